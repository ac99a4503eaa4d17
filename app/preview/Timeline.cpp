// The timeline strip, the two range markers and the Set Start / Set End
// buttons. The strip's span of usable pixels covers the video's whole seconds.
#include "app/preview/TimelineGeometry.h"
#include "app/preview/MainWindow.h"
#include "app/shell/RoundEven.h"
#include "app/shell/ScopedFlag.h"
#include "app/video/AVProbe.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

using framory::RoundEven;
using namespace framory::timeline;

} // namespace

void TForm1::PaintBox1Paint(QPainter& canvas)
{
    if (TotalFrames == 0)
        return;
    TimelineBitmap = Image1->Picture().convertToFormat(QImage::Format_RGB32);
    const std::int64_t p = RoundEven(double(TimelineFrame) * (double(kSpan) / double(TotalFrames)));
    if (p >= 0 && !TimelineBitmap.isNull()) {
        QPainter fill(&TimelineBitmap);
        const QImage& column = Image2->Picture();
        // columns past the bitmap's right edge fall away
        const std::int64_t last = std::min<std::int64_t>(p, TimelineBitmap.width());
        for (std::int64_t i = 0; i <= last; ++i)
            fill.drawImage(QPoint(int(kFillLeft + i), 0), column);
    }
    canvas.drawImage(QPoint(0, 0), TimelineBitmap);
}

void TForm1::PaintBox1MouseDown(int x)
{
    if (TotalFrames == 0 || x - kFillLeft < 0 || !probe || Closing())
        return;
    ProbeUse use(*this);
    const std::int64_t f = RoundEven(double(x - kFillLeft) / (double(kSpan) / double(TotalFrames)));
    TimelineFrame = f;
    // A click right of the span asks for a time past the end; the seek then
    // simply runs out of frames.
    const std::int64_t t = TimeOfFrame(f);
    if (!SeekToTime(t))
        return;
    PaintBox1->repaint();
    const framory::ScopedFlag updating(FieldsUpdating);
    ShowTimeInFields(t, SH_EDIT, SM_EDIT, SS_EDIT);
}

void TForm1::MarkerHook(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return;
    // The marker's picture lies inside its panel; either one is the marker.
    const bool onStart = watched == Panel1 || watched == Image3;
    const bool onEnd = watched == Panel2 || watched == Image4;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const int pointerX = int(std::floor(mouse->globalPosition().x()));

    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && (onStart || onEnd)) {
        DragLastX = pointerX;
        MarkerDragging = true;
    }
    if (TotalFrames == 0)
        return;

    const framory::ScopedFlag updating(FieldsUpdating);
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && MarkerDragging) {
        MarkerDragging = false;
        if (onStart && PLAY_BUTTON->isEnabled())
            DropMarker(false);
        else if (onEnd && PLAY_BUTTON->isEnabled())
            DropMarker(true);
    } else if (type == QEvent::MouseMove && MarkerDragging && PLAY_BUTTON->isEnabled() && (onStart || onEnd)) {
        const int dx = pointerX - DragLastX;
        if (onStart) {
            int left = Panel1->x() + dx;
            if (left < kStripLeft)
                left = kStripLeft;
            if (left >= Panel2->x())
                left = Panel2->x() - 1;
            Panel1->move(left, Panel1->y());
        } else {
            int left = Panel2->x() + dx;
            if (left > kEndMarkerRight)
                left = kEndMarkerRight;
            if (Panel1->x() >= left)
                left = Panel1->x() + 1;
            Panel2->move(left, Panel2->y());
        }
        DragLastX = pointerX;
        PlaceWorkBar();
    }
}

void TForm1::DropMarker(bool endMarker)
{
    QWidget* marker = endMarker ? Panel2 : Panel1;
    const std::int64_t f = RoundEven(double(marker->x() - kStripLeft) / (double(kSpan) / double(TotalFrames)));
    TimelineFrame = f;
    // The drop clamps to the video's length and never lands on time 0.
    std::int64_t t = TimeOfFrame(f);
    if (t >= VideoDuration)
        t = VideoDuration - 1;
    if (t <= 0)
        t = 1;
    if (endMarker)
        EndTime = t;
    else
        StartTime = t;

    setCursor(Qt::WaitCursor);
    SeekToTime(t);
    setCursor(Qt::ArrowCursor);
    PaintBox1->repaint();

    {
        const framory::ScopedFlag updating(FieldsUpdating);
        if (endMarker)
            ShowTimeInFields(t, EH_EDIT, EM_EDIT, ES_EDIT);
        else
            ShowTimeInFields(t, SH_EDIT, SM_EDIT, SS_EDIT);
    }
    ShowWorkArea();
    UpdateImageCount();
}

void TForm1::SpeedButton1Click()
{
    if (TotalFrames == 0)
        return;
    const std::int64_t p = PlayPosition();
    if (!(p < EndTime && p >= 0))
        return;
    StartTime = p;
    TimelineFrame = FrameOfTime(p);
    Panel1->move(MarkerLeft(TimelineFrame), Panel1->y());
    PlaceWorkBar();
    ShowWorkArea();
    UpdateImageCount();
    PaintBox1->repaint();
}

void TForm1::SpeedButton2Click()
{
    if (TotalFrames == 0)
        return;
    const std::int64_t p = PlayPosition();
    if (!(p > 0 && p > StartTime))
        return;
    EndTime = p;
    TimelineFrame = FrameOfTime(p);
    Panel2->move(MarkerLeft(TimelineFrame), Panel2->y());
    PlaceWorkBar();
    ShowWorkArea();
    UpdateImageCount();
    PaintBox1->repaint();
    const framory::ScopedFlag updating(FieldsUpdating);
    ShowTimeInFields(EndTime, EH_EDIT, EM_EDIT, ES_EDIT);
}
