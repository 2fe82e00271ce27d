// The one session that the page's compiled calls (web_api.cpp) work on, for
// a build that adds calls of its own (the benchmark's page).
#pragma once

#include "game/game.h"
#include "game/session.h"

namespace dulmar::web {

Session& session();
// The session's game.
Game& game();

// Run on each copy of the game that dm_plan runs on, after the ticks of
// each moment: none in the shipped page. The benchmark's build keeps its
// balls rolling with it, as it does to the game itself, so that a plan
// shows what the game will do.
extern void (*afterPlannedTicks)(Game& copy);

}  // namespace dulmar::web

// The page's advance of its clock (web_api.cpp), for the benchmark's own.
extern "C" int dm_advance(double now);
