// The one game that the page's compiled calls (web_api.cpp) work on, for a
// build that adds calls of its own (the benchmark's page).
#pragma once

#include "game/game.h"

namespace dulmar::web {

Game& game();

}  // namespace dulmar::web
