// What the probe's source files share: the unit of its times, the way a
// stream's clock maps to it, and the largest picture it passes on.
#pragma once

#include "app/video/FFmpegFunctions.h"

#include <cstdint>

namespace framory {

inline constexpr AVRational kMicroseconds{1, 1000000};

// The largest picture the reader passes on: 8192 x 8192, twice the area of
// 8K video. Anything bigger comes from a damaged or hostile file.
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{8192} * 8192;

// A time in microseconds from the stream's start as a time stamp of the
// stream (its own time base, counted from its start time where it has one).
inline std::int64_t StreamTimestamp(const AVStream* st, std::int64_t microseconds)
{
    std::int64_t ticks = ff::av_rescale_q(microseconds, kMicroseconds, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE)
        ticks += st->start_time;
    return ticks;
}

// The other way: a time stamp of the stream as microseconds from its start.
inline std::int64_t StreamMicroseconds(const AVStream* st, std::int64_t timestamp)
{
    if (st->start_time != AV_NOPTS_VALUE)
        timestamp -= st->start_time;
    return ff::av_rescale_q(timestamp, st->time_base, kMicroseconds);
}

} // namespace framory
