// The calls the main window makes on a video it opens and previews, as one
// routine: the fuzz target runs it on every generated input and the hostile
// input tests run it on every kept crasher, so both see the same sequence.
// Reading is bounded (MaxFrames per pass), so an input whose frames never end
// still finishes.
#pragma once

#include "app/video/AVProbe.h"

#include <QString>

#include <cstdint>

namespace framory::fuzz {

constexpr int MaxFrames = 20;

// Reads up to count frames forward; stops at the first frame that does not
// come. Returns the number of frames delivered.
inline int ReadForward(TAVProbe& probe, int count)
{
    int delivered = 0;
    for (int i = 0; i < count; ++i) {
        const Bitmap& frame = probe.ReadFrame(-1);
        if (!probe.FrameReady())
            break;
        ++delivered;
        // Touch the last byte of the last row: a bitmap whose rows do not
        // fit its memory shows here.
        if (frame.width() > 0 && frame.height() > 0) {
            volatile std::uint8_t last = frame.scanLine(frame.height() - 1)[frame.stride() - 1];
            (void)last;
        }
        (void)probe.FrameBitmap();
    }
    return delivered;
}

// Opens name and walks it; returns whether it opened. Leaves the probe closed.
inline bool ExerciseProbe(TAVProbe& probe, const QString& name)
{
    if (!probe.LoadFile(name))
        return false;
    TFileStreamInfo fileInfo;
    probe.GetFileStreamInfo(fileInfo);
    TVideoStreamInfo videoInfo;
    const bool hasVideo = probe.GetVideoStreamInfo(videoInfo);
    for (int i = 0; i < probe.StreamCount() && i < 4; ++i) {
        TVideoStreamInfo other;
        probe.GetVideoStreamInfo(i, other);
    }
    if (hasVideo) {
        ReadForward(probe, MaxFrames);
        // The main window's way to a time: a backward seek to a key frame.
        probe.SetReadFlag(SeekAny, false);
        probe.SetReadFlag(SeekBackward, true);
        const std::int64_t middle = fileInfo.Duration > 0 ? fileInfo.Duration / 2 : 1000000;
        if (probe.Seek(-1, middle))
            ReadForward(probe, 3);
        if (probe.Seek(-1, 0))
            ReadForward(probe, 2);
        probe.SetReadFlag(SeekBackward, false);
        probe.SetReadFlag(SeekAny, true);
        // A timed read seeks by itself and may drop frames before the target;
        // the same time again is served from the kept copy.
        (void)probe.ReadFrame(-1, 400000).get();
        (void)probe.ReadFrame(-1, 400000).get();
        ReadForward(probe, 2);
    }
    probe.CloseFile();
    return true;
}

} // namespace framory::fuzz
