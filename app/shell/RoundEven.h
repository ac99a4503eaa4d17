#pragma once
// How the main program turns floating-point times, positions and counts into
// whole numbers.
#include <cmath>
#include <cstdint>

namespace framory {

// The nearest integer, halves to even (the default rounding mode).
inline std::int64_t RoundEven(double v) { return std::int64_t(std::nearbyint(v)); }

} // namespace framory
