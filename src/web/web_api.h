// The one session that the page's compiled calls (web_api.cpp) work on, for
// a build that adds calls of its own (the benchmark's page).
#pragma once

#include "game/game.h"
#include "game/session.h"

namespace dulmar::web {

Session& session();
// The session's game.
Game& game();

}  // namespace dulmar::web
