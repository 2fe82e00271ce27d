// Numbers in text files the program writes and reads back, the same in
// any locale: a point for the decimal mark, whatever the desktop's language.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dulmar {

// The shortest plain decimal that reads back as exactly v ("152", "160.5",
// "-0.333333343"); an exponent only for values too small or too large for
// that. v must be finite.
std::string formatFloat(float v);

// A finite 32-bit float from a decimal as formatFloat writes one: an
// optional minus sign, a whole part without leading zeros, an optional
// point with at least one digit after it, and an optional exponent of one
// or two digits after a lower-case 'e' with an optional sign ("-0",
// "160.5", "1.5e-07", "1e-7"). Nothing else (no "+1", ".5", "1.", "1E0",
// spaces, "inf" or hexadecimal), and nothing beyond the float's range
// either way: a value that overflows, or that is not zero but reads as 0.
std::optional<float> parseFloat(std::string_view word);

// A whole number from lo to hi, written in decimal digits with no leading
// zeros, and a minus sign only before a number below zero (no "-0").
std::optional<std::int64_t> parseWhole(std::string_view word, std::int64_t lo, std::int64_t hi);

}  // namespace dulmar
