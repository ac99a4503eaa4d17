// Showing frames in the player area.
#include "app/shell/MainWindow.h"
#include "app/video/AVProbe.h"

#include <QPainter>

#include <cmath>

namespace {

// The largest rectangle of the source's proportions centred in the target.
QRect FittedRect(int sw, int sh, const QRect& t)
{
    const double a = double(sw) / t.width();
    const double b = double(sh) / t.height();
    QRect r = t;
    if (a >= b) {
        const int m = int(std::nearbyint((t.height() - sh / a) / 2));
        r.setTop(t.top() + m);
        r.setBottom(t.bottom() - m);
    } else {
        const int m = int(std::nearbyint((t.width() - sw / b) / 2));
        r.setLeft(t.left() + m);
        r.setRight(t.right() - m);
    }
    return r;
}

} // namespace

void TForm1::ShowNextFrame()
{
    ProbeUse use(*this);
    probe->ReadFrame(-1);
    if (!probe->FrameReady())
        return;
    CurrentPosition += FrameInterval;
    FrameCopy = probe->FrameBitmap();
    if (FrameCopy.isEmpty() || FrameCopy.bitsPerPixel() != 24)
        return;

    // A plain fitted draw with black borders; the effects join it later.
    const QImage frame(FrameCopy.bits(), FrameCopy.width(), FrameCopy.height(), FrameCopy.stride(),
                       QImage::Format_BGR888);
    QImage& canvas = display->Canvas();
    QPainter p(&canvas);
    p.fillRect(canvas.rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(FittedRect(frame.width(), frame.height(), canvas.rect()), frame);
    p.end();
    display->repaint();
}

void TForm1::PLAY_BUTTONClick()
{
    // Without a video there is nothing to play. Playback itself arrives with
    // the playback handlers.
    if (TotalFrames == 0)
        return;
}

void TForm1::PAUSE_BUTTONClick() { Paused = true; }

void TForm1::PaintBox1Paint(QPainter& canvas)
{
    // The strip's background; the position fill comes with the timeline.
    canvas.drawImage(QPoint(0, 0), Image1->Picture());
}
