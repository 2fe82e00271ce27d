// Number rules shared by the whole game: 16-bit counters that saturate
// instead of wrapping, sums of outside times that saturate too, and the
// rounding of a double into an Integer.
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

// Times from outside (a front end's clock) are summed without overflow:
// past the range, a sum stays at its end.
inline std::int64_t saturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}
inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return r;
}

// Storing a double into a 32-bit float variable.
constexpr float toSingle(double v) { return static_cast<float>(v); }

}  // namespace dulmar
