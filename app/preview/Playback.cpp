#include "app/preview/Playback.h"

#include "app/preview/FrameRendering.h"
#include "app/shell/ScopedFlag.h"
#include "app/video/AVProbe.h"
#include "app/video/FrameSeek.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <chrono>

namespace framory {

void Player::Delay(int ms)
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

std::int64_t Player::PlayPosition() const
{
    if (state_.probe && state_.probe->FrameTime() != 0)
        return state_.probe->FrameTime();
    return state_.CurrentPosition;
}

void Player::ShowNextFrame()
{
    if (!state_.probe)
        return;
    VideoState::ProbeUse use(state_);
    state_.probe->ReadFrame(-1);
    ShowFrameRead();
}

void Player::ShowFrameRead()
{
    if (!state_.probe || !state_.probe->FrameReady())
        return;
    state_.CurrentPosition += state_.FrameInterval;
    state_.FrameCopy = state_.probe->FrameBitmap();
    ShowFrameCopy(c_, state_);
}

bool Player::SeekToTime(std::int64_t target)
{
    if (!state_.probe)
        return false;
    VideoState::ProbeUse use(state_);
    state_.CurrentPosition = target;
    FrameSeekHooks hooks;
    hooks.afterRead = [this](bool) { state_.CurrentPosition += state_.FrameInterval; };
    // Esc held down, or the window closing, cuts the seek short and leaves
    // the picture on screen as it was.
    hooks.goOn = [this] {
        Delay(1);
        return !state_.StopRequested && !state_.Closing();
    };
    const FrameSeekResult reached = SeekToFrameAt(*state_.probe, target, hooks);
    if (reached.outcome == FrameSeekResult::Stopped)
        return false;

    // A seek that starts at the video's first frame shows the frame after
    // it: when the frame reached directly follows the first one, it is the
    // one shown.
    if (reached.outcome == FrameSeekResult::Reached && reached.hasPrevious && reached.previousFrameTime <= 0) {
        state_.CurrentPosition += state_.FrameInterval;
        state_.FrameCopy = state_.probe->FrameBitmap();
        ShowFrameCopy(c_, state_);
        return true;
    }
    // Otherwise the frame after the first one at or after the target.
    ShowNextFrame();
    state_.CurrentPosition += state_.FrameInterval;
    return true;
}

void Player::Play()
{
    if (!state_.probe || state_.Closing())
        return;
    VideoState::ProbeUse use(state_);
    c_.Timer1.start();
    state_.Paused = false;
    while (!state_.Paused) {
        if (state_.probe->FrameTime() == 0 && state_.CurrentPosition >= state_.EndTime)
            break;
        if (state_.probe->FrameTime() >= state_.EndTime)
            break;
        ShowNextFrame();
        Delay(30);
        if (state_.Closing() || !state_.probe->FrameReady())
            break;
    }
    c_.Timer1.stop();
    state_.Paused = true;
}

void Player::Pause()
{
    state_.Paused = true;
    c_.Timer1.stop();
}

void Player::Stop()
{
    state_.Paused = true;
    c_.Timer1.stop();
    if (!state_.probe || state_.Closing())
        return;
    VideoState::ProbeUse use(state_);
    SeekToTime(state_.StartTime);
    state_.TimelineFrame = state_.FrameOfTime(state_.StartTime);
    {
        const ScopedFlag updating(state_.FieldsUpdating);
        range_.ShowTimeInFields(state_.StartTime, c_.SH_EDIT, c_.SM_EDIT, c_.SS_EDIT);
    }
    c_.PaintBox1->repaint();
}

void Player::Previous()
{
    if (!state_.probe || state_.Closing())
        return;
    VideoState::ProbeUse use(state_);
    const std::int64_t target = PlayPosition() - 800000;
    if (target < 0)
        return;
    if (!SeekToTime(target))
        return;
    range_.ShowPlayPosition(target);
}

void Player::ShowClock()
{
    const std::int64_t p = PlayPosition();
    if (p > 0)
        range_.ShowPlayPosition(p);
}

void Player::Next()
{
    if (!state_.probe || state_.Closing())
        return;
    VideoState::ProbeUse use(state_);
    ShowNextFrame();
    ShowClock();
}

void Player::PlayOrPause()
{
    if (state_.Paused)
        Play();
    else
        Pause();
}

} // namespace framory
