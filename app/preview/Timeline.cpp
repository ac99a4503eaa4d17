/*
 * Draws the timeline strip and turns clicks, marker drags and the player's position into frames,
 * times and range bounds. Pixels and frames are tied by one scale, kSpan over TotalFrames, so a
 * total of 0 is turned away before it is used. In a drag the press stores the pointer, the moves
 * shift only the panels and the bar, and the release hands over to DropMarker, which stores the
 * bound and seeks. SetStart and SetEnd go the other way: they take the time first and move the
 * panel to it.
 */
#include "app/preview/Timeline.h"

#include "app/preview/TimelineGeometry.h"
#include "app/shell/RoundEven.h"
#include "app/shell/ScopedFlag.h"
#include "app/video/AVProbe.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace framory {

using namespace timeline;

void Timeline::Paint(QPainter& canvas)
{
    if (state_.TotalFrames == 0)
        return;
    // Each paint starts from a fresh copy of the strip's picture, so a fill that was longer last
    // time leaves nothing behind when the position moves back.
    timelineBitmap_ = c_.Image1->Picture().convertToFormat(QImage::Format_RGB32);
    const std::int64_t p = RoundEven(double(state_.TimelineFrame) * (double(kSpan) / double(state_.TotalFrames)));
    if (p >= 0 && !timelineBitmap_.isNull()) {
        QPainter fill(&timelineBitmap_);
        const QImage& column = c_.Image2->Picture();
        // columns past the bitmap's right edge fall away
        const std::int64_t last = std::min<std::int64_t>(p, timelineBitmap_.width());
        // The loop includes both ends, so even frame 0 draws one column.
        for (std::int64_t i = 0; i <= last; ++i)
            fill.drawImage(QPoint(int(kFillLeft + i), 0), column);
    }
    canvas.drawImage(QPoint(0, 0), timelineBitmap_);
}

void Timeline::Click(int x)
{
    if (state_.TotalFrames == 0 || x - kFillLeft < 0 || !state_.probe || state_.Closing())
        return;
    // The seek lets events run, so the window can close inside it; this hold keeps the probe until
    // the click is done.
    VideoState::ProbeUse use(state_);
    // The reverse of the fill's scale: with 414 frames, x = 106 is 100 pixels into the span and
    // gives frame 200.
    const std::int64_t f = RoundEven(double(x - kFillLeft) / (double(kSpan) / double(state_.TotalFrames)));
    state_.TimelineFrame = f;
    // A click right of the span asks for a time past the end; the seek then
    // simply runs out of frames.
    const std::int64_t t = state_.TimeOfFrame(f);
    // A seek cut short leaves the strip and the start fields as they were drawn.
    if (!player_.SeekToTime(t))
        return;
    c_.PaintBox1->repaint();
    const ScopedFlag updating(state_.FieldsUpdating);
    range_.ShowTimeInFields(t, c_.SH_EDIT, c_.SM_EDIT, c_.SS_EDIT);
}

void Timeline::MarkerHook(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Past this check the event is a mouse event, which the cast below relies on.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return;
    // The marker's picture lies inside its panel; either one is the marker.
    const bool onStart = watched == c_.Panel1 || watched == c_.Image3;
    const bool onEnd = watched == c_.Panel2 || watched == c_.Image4;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The panel moves under the pointer during a drag, so a position relative to it would shift
    // with each move; screen coordinates stay steady.
    const int pointerX = int(std::floor(mouse->globalPosition().x()));

    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && (onStart || onEnd)) {
        DragLastX = pointerX;
        MarkerDragging = true;
    }
    if (state_.TotalFrames == 0)
        return;

    const ScopedFlag updating(state_.FieldsUpdating);
    if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton && MarkerDragging) {
        // The drag ends here even while PLAY_BUTTON is disabled; only the drop is left out then.
        MarkerDragging = false;
        if (onStart && c_.PLAY_BUTTON->isEnabled())
            DropMarker(false);
        else if (onEnd && c_.PLAY_BUTTON->isEnabled())
            DropMarker(true);
    } else if (type == QEvent::MouseMove && MarkerDragging && c_.PLAY_BUTTON->isEnabled() && (onStart || onEnd)) {
        const int dx = pointerX - DragLastX;
        if (onStart) {
            int left = c_.Panel1->x() + dx;
            if (left < kStripLeft)
                left = kStripLeft;
            // The markers never share a position: with the end marker at 300 the start marker
            // stops at 299. This keeps the start before the end on screen.
            if (left >= c_.Panel2->x())
                left = c_.Panel2->x() - 1;
            c_.Panel1->move(left, c_.Panel1->y());
        } else {
            int left = c_.Panel2->x() + dx;
            if (left > kEndMarkerRight)
                left = kEndMarkerRight;
            if (c_.Panel1->x() >= left)
                left = c_.Panel1->x() + 1;
            c_.Panel2->move(left, c_.Panel2->y());
        }
        // The next move is measured from here, so dx is one step and not the whole way since the
        // press.
        DragLastX = pointerX;
        range_.PlaceWorkBar();
    }
}

void Timeline::DropMarker(bool endMarker)
{
    QWidget* marker = endMarker ? c_.Panel2 : c_.Panel1;
    // Undoes MarkerLeft: a marker at 324 with 414 frames is 50 pixels in, which is frame 100.
    const std::int64_t f = RoundEven(double(marker->x() - kStripLeft) / (double(kSpan) / double(state_.TotalFrames)));
    state_.TimelineFrame = f;
    // The drop clamps to the video's length and never lands on time 0.
    std::int64_t t = state_.TimeOfFrame(f);
    // The upper limit comes first, so that for a video length of 0 the result of -1 is still
    // lifted to 1 below.
    if (t >= state_.VideoDuration)
        t = state_.VideoDuration - 1;
    if (t <= 0)
        t = 1;
    if (endMarker)
        state_.EndTime = t;
    else
        state_.StartTime = t;

    window_.setCursor(Qt::WaitCursor);
    // The bound is already stored and the result is not looked at, so Esc during the seek does not
    // take the drop back.
    player_.SeekToTime(t);
    window_.setCursor(Qt::ArrowCursor);
    c_.PaintBox1->repaint();

    {
        const ScopedFlag updating(state_.FieldsUpdating);
        if (endMarker)
            range_.ShowTimeInFields(t, c_.EH_EDIT, c_.EM_EDIT, c_.ES_EDIT);
        else
            range_.ShowTimeInFields(t, c_.SH_EDIT, c_.SM_EDIT, c_.SS_EDIT);
    }
    range_.ShowWorkArea();
    range_.UpdateImageCount();
}

void Timeline::SetStart()
{
    if (state_.TotalFrames == 0)
        return;
    const std::int64_t p = player_.PlayPosition();
    // A position equal to the end is refused too, so the range cannot become empty.
    if (!(p < state_.EndTime && p >= 0))
        return;
    state_.StartTime = p;
    state_.TimelineFrame = state_.FrameOfTime(p);
    // The panel moves first because PlaceWorkBar reads its x.
    c_.Panel1->move(range_.MarkerLeft(state_.TimelineFrame), c_.Panel1->y());
    range_.PlaceWorkBar();
    range_.ShowWorkArea();
    range_.UpdateImageCount();
    c_.PaintBox1->repaint();
}

void Timeline::SetEnd()
{
    if (state_.TotalFrames == 0)
        return;
    const std::int64_t p = player_.PlayPosition();
    if (!(p > 0 && p > state_.StartTime))
        return;
    state_.EndTime = p;
    state_.TimelineFrame = state_.FrameOfTime(p);
    c_.Panel2->move(range_.MarkerLeft(state_.TimelineFrame), c_.Panel2->y());
    range_.PlaceWorkBar();
    range_.ShowWorkArea();
    range_.UpdateImageCount();
    c_.PaintBox1->repaint();
    const ScopedFlag updating(state_.FieldsUpdating);
    range_.ShowTimeInFields(state_.EndTime, c_.EH_EDIT, c_.EM_EDIT, c_.ES_EDIT);
}

} // namespace framory
