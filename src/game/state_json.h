// The game's whole state as one JSON line: what the driver's `dump` prints,
// what the page hands to its tests, and what tests compare across front ends.
#pragma once

#include <string>

#include "game/json.h"

namespace dulmar {

class Game;

// The whole state as one JSON line, without the newline.
std::string dumpJson(const Game& game);

}  // namespace dulmar
