#pragma once
// How many pictures a range gives at a rate: the one rule the main window's
// "Total" and the conversion run both follow.
#include <cmath>
#include <cstdint>

namespace framory {

// The range's length in seconds (times in microseconds, as the probe gives
// them).
inline double RangeSecondsOf(std::int64_t startUs, std::int64_t endUs)
{
    return double(endUs) / 1000000.0 - double(startUs) / 1000000.0;
}

// Seconds times pictures per second, rounded half to even; a range shorter
// than one picture's time still gives one picture.
inline std::int32_t PictureCountOf(double rangeSeconds, double picturesPerSecond)
{
    const auto count = std::int32_t(std::nearbyint(rangeSeconds * picturesPerSecond));
    if (count == 0 && rangeSeconds > 0 && picturesPerSecond > 0)
        return 1;
    return count;
}

} // namespace framory
