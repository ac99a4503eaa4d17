#include "app/video/FrameSeek.h"

#include "app/video/AVProbe.h"

#include <algorithm>

namespace framory {

namespace {

// The first step back when a seek landed after its target; it doubles with
// every further try.
constexpr std::int64_t kFirstStepBack = 1000000;
// Reads tried after a seek before the seek counts as giving nothing.
constexpr int kFirstFrameTries = 10;

} // namespace

FrameSeekResult SeekToFrameAt(TAVProbe& probe, std::int64_t target, const FrameSeekHooks& hooks)
{
    FrameSeekResult result;
    const auto read = [&] {
        probe.ReadFrame(-1);
        if (hooks.afterRead)
            hooks.afterRead(probe.FrameReady());
        return probe.FrameReady();
    };

    probe.SetReadFlag(SeekAny, false);
    probe.SetReadFlag(SeekBackward, true);
    std::int64_t seekAt = target;
    std::int64_t step = kFirstStepBack;
    bool gotFrame = false;
    for (;;) {
        probe.Seek(-1, seekAt);
        gotFrame = false;
        for (int tries = 0; tries < kFirstFrameTries && !gotFrame; ++tries) {
            probe.ReadFrame(-1);
            gotFrame = probe.FrameReady();
            if (gotFrame && hooks.afterRead)
                hooks.afterRead(true);
        }
        // Decoding starts after the target, or not at all (past the last key
        // frame): the demuxer landed on a later key frame than the one
        // wanted. A seek to the start is as far back as it goes.
        if ((!gotFrame || probe.FrameTime() > target) && seekAt > 0) {
            seekAt = std::max<std::int64_t>(0, std::min(seekAt, target) - step);
            step *= 2;
            continue;
        }
        break;
    }
    if (!gotFrame)
        return result; // Ended: nothing could be read after the seek

    std::int64_t t = probe.FrameTime();
    // A still picture gives itself again and again, with no time: it is
    // every time's frame.
    while (t < target && !probe.StillImageOpen()) {
        if (hooks.goOn && !hooks.goOn()) {
            result.outcome = FrameSeekResult::Stopped;
            return result;
        }
        const std::int64_t before = t;
        result.hasPrevious = true;
        result.previousFrameTime = before;
        if (!read())
            return result;
        t = probe.FrameTime();
    }
    result.outcome = FrameSeekResult::Reached;
    return result;
}

} // namespace framory
