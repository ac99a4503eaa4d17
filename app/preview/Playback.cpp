// Playback and frame stepping in the player area. Everything runs on the UI
// thread: the play loop and the seeks let pending events run between frames,
// so Pause, Stop, a second Play or closing the window are handled inside
// them and end them through Paused and StopRequested.
#include "app/preview/MainWindow.h"
#include "app/shell/ScopedFlag.h"
#include "app/video/AVProbe.h"
#include "app/video/FrameSeek.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <chrono>

void TForm1::Delay(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    // At least one pass always runs. Between passes the thread sleeps until
    // the next event or the end of the wait instead of spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (elapsedMs() < ms) {
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(int(ms - elapsedMs()) + 1);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

std::int64_t TForm1::PlayPosition() const
{
    if (probe && probe->FrameTime() != 0)
        return probe->FrameTime();
    return CurrentPosition;
}

void TForm1::ShowNextFrame()
{
    if (!probe)
        return;
    ProbeUse use(*this);
    probe->ReadFrame(-1);
    ShowFrameRead();
}

void TForm1::ShowFrameRead()
{
    if (!probe || !probe->FrameReady())
        return;
    CurrentPosition += FrameInterval;
    FrameCopy = probe->FrameBitmap();
    RenderFrameCopy();
}

bool TForm1::SeekToTime(std::int64_t target)
{
    if (!probe)
        return false;
    ProbeUse use(*this);
    CurrentPosition = target;
    framory::FrameSeekHooks hooks;
    hooks.afterRead = [this](bool) { CurrentPosition += FrameInterval; };
    // Esc held down, or the window closing, cuts the seek short and leaves
    // the picture on screen as it was.
    hooks.goOn = [this] {
        Delay(1);
        return !StopRequested && !Closing();
    };
    const framory::FrameSeekResult reached = framory::SeekToFrameAt(*probe, target, hooks);
    if (reached.outcome == framory::FrameSeekResult::Stopped)
        return false;

    // A seek that starts at the video's first frame shows the frame after
    // it: when the frame reached directly follows the first one, it is the
    // one shown.
    if (reached.outcome == framory::FrameSeekResult::Reached && reached.hasPrevious && reached.previousFrameTime <= 0) {
        CurrentPosition += FrameInterval;
        FrameCopy = probe->FrameBitmap();
        RenderFrameCopy();
        return true;
    }
    // Otherwise the frame after the first one at or after the target.
    ShowNextFrame();
    CurrentPosition += FrameInterval;
    return true;
}

void TForm1::PLAY_BUTTONClick()
{
    if (!probe || Closing())
        return;
    ProbeUse use(*this);
    Timer1.start();
    Paused = false;
    while (!Paused) {
        if (probe->FrameTime() == 0 && CurrentPosition >= EndTime)
            break;
        if (probe->FrameTime() >= EndTime)
            break;
        ShowNextFrame();
        Delay(30);
        if (Closing() || !probe->FrameReady())
            break;
    }
    Timer1.stop();
    Paused = true;
}

void TForm1::PAUSE_BUTTONClick()
{
    Paused = true;
    Timer1.stop();
}

void TForm1::STOP_BUTTONClick()
{
    Paused = true;
    Timer1.stop();
    if (!probe || Closing())
        return;
    ProbeUse use(*this);
    SeekToTime(StartTime);
    TimelineFrame = FrameOfTime(StartTime);
    {
        const framory::ScopedFlag updating(FieldsUpdating);
        ShowTimeInFields(StartTime, SH_EDIT, SM_EDIT, SS_EDIT);
    }
    PaintBox1->repaint();
}

void TForm1::PREV_BUTTONClick()
{
    if (!probe || Closing())
        return;
    ProbeUse use(*this);
    const std::int64_t target = PlayPosition() - 800000;
    if (target < 0)
        return;
    if (!SeekToTime(target))
        return;
    ShowPlayPosition(target);
}

void TForm1::Timer1Timer()
{
    const std::int64_t p = PlayPosition();
    if (p > 0)
        ShowPlayPosition(p);
}

void TForm1::ShowPlayPosition(std::int64_t t)
{
    {
        const framory::ScopedFlag updating(FieldsUpdating);
        ShowTimeInFields(t, SH_EDIT, SM_EDIT, SS_EDIT);
        ShowTimeInFields(EndTime, EH_EDIT, EM_EDIT, ES_EDIT);
    }
    TimelineFrame = FrameOfTime(t);
    PaintBox1->repaint();
}

void TForm1::NEXT_BUTTONClick()
{
    if (!probe || Closing())
        return;
    ProbeUse use(*this);
    ShowNextFrame();
    Timer1Timer();
}
