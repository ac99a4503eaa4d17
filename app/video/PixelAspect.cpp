/*
 * Turns a file's sample aspect ratio into a checked, reduced fraction and uses it to work out the
 * shown width.
 */
#include "app/video/PixelAspect.h"

#include <cstdint>
#include <algorithm>
#include <numeric>

namespace framory {

int TPixelAspect::DisplayWidth(int storedWidth) const
{
    if (Square() || Den <= 0 || Num <= 0)
        return storedWidth;
    // Doubled so that the half survives the division: 720 at 32:27 gives 1706, then 1707 / 2 =
    // 853.
    const std::int64_t twice = std::int64_t{storedWidth} * Num * 2 / Den;
    return static_cast<int>(std::max<std::int64_t>(1, (twice + 1) / 2));
}

TPixelAspect PixelAspectOf(int num, int den)
{
    if (num <= 0 || den <= 0)
        return {};
    const std::int64_t n = num, d = den;
    if (n > 8 * d || d > 8 * n)
        return {};
    const int common = std::gcd(num, den);
    return {num / common, den / common};
}

} // namespace framory
