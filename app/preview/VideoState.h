#pragma once
// What the main window knows of the open video and of what the user chose in
// it: the probe and the frame on screen, the video's facts, the range, the
// images per second and the picture count they give, the chosen effect, and
// the flags the player's loops check. The window's areas (player, timeline,
// range fields, output size, opening, capture) each read and change it; none
// of them reaches into another through it.
#include "app/assets/EffectTable.h"
#include "platform/bitmap/Bitmap.h"

#include <cstdint>
#include <memory>

namespace framory {

class TAVProbe;

class VideoState {
public:
    VideoState();
    ~VideoState();
    VideoState(const VideoState&) = delete;
    VideoState& operator=(const VideoState&) = delete;

    // ---- the video reader and the frame on screen, as decoded
    std::unique_ptr<TAVProbe> probe;
    Bitmap FrameCopy;

    // ---- the video's facts (times in microseconds)
    std::int64_t VideoDuration = 0;
    std::int32_t VideoWidth = 0;
    std::int32_t VideoHeight = 0;
    // whole frames per second, at least 1 once a video is open
    std::int64_t FrameRate = 0;
    // whole seconds times FrameRate: the frames the timeline spans
    std::int64_t TotalFrames = 0;
    std::int64_t FrameInterval = 0;

    // ---- the range and where the player is
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    std::int64_t TimelineFrame = 0;
    std::int64_t CurrentPosition = 0;
    // the time of the picture a run is at
    std::int64_t PictureTime = 0;

    // ---- the range's length, the rate (images per second) and the
    // pictures they give
    double RangeSeconds = 0;
    double PicturesPerSecond = 0;
    std::int32_t ImageCount = 0;
    // Takes the rate and counts by the rule every run follows
    // (app/video/PictureCount.h).
    void CountPictures(double picturesPerSecond);

    // ---- the effect every shown and written picture gets
    Effect effect = Effect::None;

    // ---- the player's loops end when these say so
    bool Paused = true;
    bool StopRequested = false;
    // the program itself writes into the time fields: their handlers keep out
    bool FieldsUpdating = false;

    std::int64_t FrameOfTime(std::int64_t t) const;
    std::int64_t TimeOfFrame(std::int64_t f) const;

    // The window is closing: every loop ends at its next check, and the probe
    // goes with the last ProbeUse, or now when none holds it.
    void BeginClosing();
    bool Closing() const { return closing_; }
    int ProbeUsers() const { return probeUsers_; }

    // Long loops that use the probe hold one of these, so that closing the
    // window in the middle of them releases the probe only once they end.
    class ProbeUse {
    public:
        explicit ProbeUse(VideoState& state);
        ~ProbeUse();
        ProbeUse(const ProbeUse&) = delete;
        ProbeUse& operator=(const ProbeUse&) = delete;

    private:
        VideoState& state_;
    };

private:
    void ReleaseProbe();
    int probeUsers_ = 0;
    bool closing_ = false;
};

} // namespace framory
