/*
 * Converts between times and frames, counts the range's pictures and decides when the probe may
 * go. Closing raises the flags that end the loops, then frees the probe at once or leaves that to
 * the last ProbeUse.
 */
#include "app/preview/VideoState.h"

#include "app/shell/RoundEven.h"
#include "app/video/AVProbe.h"
#include "app/video/PictureCount.h"

namespace framory {

VideoState::VideoState() : probe(std::make_unique<TAVProbe>()) {}

// Defined here because unique_ptr needs the complete TAVProbe to delete it, and the header only
// declares it.
VideoState::~VideoState() = default;

void VideoState::CountPictures(double picturesPerSecond)
{
    PicturesPerSecond = picturesPerSecond;
    RangeSeconds = RangeSecondsOf(StartTime, EndTime);
    ImageCount = PictureCountOf(RangeSeconds, PicturesPerSecond);
}

std::int64_t VideoState::FrameOfTime(std::int64_t t) const
{
    // At 25 frames per second 2500000 gives 62.5, which rounds to the even 62.
    return RoundEven(double(t) / 1000000.0 * double(FrameRate));
}

std::int64_t VideoState::TimeOfFrame(std::int64_t f) const
{
    if (FrameRate == 0)
        return 0;
    return RoundEven(double(f) / double(FrameRate) * 1000000.0);
}

void VideoState::BeginClosing()
{
    Paused = true;
    StopRequested = true;
    closing_ = true;
    if (probeUsers_ == 0)
        ReleaseProbe();
}

void VideoState::ReleaseProbe()
{
    probe.reset();
    FrameCopy = Bitmap();
}

VideoState::ProbeUse::ProbeUse(VideoState& state) : state_(state) { ++state_.probeUsers_; }

VideoState::ProbeUse::~ProbeUse()
{
    if (--state_.probeUsers_ == 0 && state_.closing_)
        state_.ReleaseProbe();
}

} // namespace framory
