// Going to a time in the video: the one way the preview and the conversion
// run position the reader.
#pragma once

#include <cstdint>
#include <functional>

namespace framory {

class TAVProbe;

struct FrameSeekHooks {
    // After every read that the seek makes, whether a frame came or not.
    std::function<void(bool frameCame)> afterRead;
    // Between two frames of the forward reading: false cuts the seek short.
    std::function<bool()> goOn;
};

struct FrameSeekResult {
    enum Outcome {
        Reached, // the probe's frame is the first one at or after the target
        Ended,   // reading ended before the target (end of the readable data)
        Stopped, // goOn said stop
    } outcome = Ended;
    // The frame read just before the one delivered last, when the forward
    // reading after the final seek read one: its time (-1: none known).
    bool hasPrevious = false;
    std::int64_t previousFrameTime = -1;
};

// Seeks to the key frame at or before `target` and reads forward until the
// probe delivers the first frame whose time is at or after it. Demuxers that
// find their place by searching time stamps (MPEG program and transport
// streams) may land past a key frame after the target; whenever the first
// frame decoded lies after the target the seek is made again further back,
// each time twice as far, until decoding starts at or before the target (or
// at the start of the video).
FrameSeekResult SeekToFrameAt(TAVProbe& probe, std::int64_t target, const FrameSeekHooks& hooks = {});

} // namespace framory
