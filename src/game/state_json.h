// The game's whole state as one JSON line: what the driver's `dump` prints,
// what the page hands to its tests, and what tests compare across front ends.
#pragma once

#include <string>
#include <string_view>

namespace dulmar {

class Game;

// The whole state as one JSON line, without the newline.
std::string dumpJson(const Game& game);

// Appends s to out as a JSON string, quoted and escaped.
void appendJsonString(std::string& out, std::string_view s);

// Appends a 32-bit float with 9 significant digits, which read back as a
// float give the stored value exactly; JSON has no NaN or infinity, so
// those are written as the strings "nan", "inf" and "-inf".
void appendJsonFloat(std::string& out, float v);

}  // namespace dulmar
