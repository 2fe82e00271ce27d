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

// A finite 32-bit float from a decimal with an optional sign, fraction and
// exponent; nothing else (no spaces, no "inf", no hexadecimal), and nothing
// that overflows the float's range.
std::optional<float> parseFloat(std::string_view word);

// A whole number from lo to hi, written in decimal digits with an optional
// minus sign and no leading zeros.
std::optional<std::int64_t> parseWhole(std::string_view word, std::int64_t lo, std::int64_t hi);

}  // namespace dulmar
