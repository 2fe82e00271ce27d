// Number rules shared by the whole game: 16-bit counters that saturate
// instead of wrapping, and the rounding of a double into an Integer.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace dulmar {

inline constexpr std::int16_t kInt16Max = std::numeric_limits<std::int16_t>::max();
inline constexpr std::int16_t kInt16Min = std::numeric_limits<std::int16_t>::min();

// A counter held at its limit cannot wrap into a negative (or huge) value
// that would upset the tick and ball counts.
constexpr std::int16_t saturatingIncrement(std::int16_t v) {
    return v == kInt16Max ? v : static_cast<std::int16_t>(v + 1);
}

constexpr std::int16_t saturatingDecrement(std::int16_t v) {
    return v == kInt16Min ? v : static_cast<std::int16_t>(v - 1);
}

// Storing a double into a 16-bit Integer: nearest whole number, an exact
// half to the even neighbour; values past the range stay at its ends.
inline std::int16_t roundToInt16(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::nearbyint(v);  // default rounding: half to even
    if (r >= kInt16Max) return kInt16Max;
    if (r <= kInt16Min) return kInt16Min;
    return static_cast<std::int16_t>(r);
}

// Storing a double into a 32-bit float variable.
constexpr float toSingle(double v) { return static_cast<float>(v); }

}  // namespace dulmar
