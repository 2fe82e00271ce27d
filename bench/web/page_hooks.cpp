// Calls that only the benchmark's build of the page has (bench/web/roll.js
// keeps ten balls rolling with them); the shipped page has none of them.
#include <emscripten/emscripten.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "game/game.h"
#include "roll_kicks.h"
#include "web/web_api.h"

namespace {

using dulmar::bench::kKick;

// Ticks each ball has had since the harness started.
std::array<double, dulmar::kBalls> ticksSeen{};

// Ball n at (left, top) rolling with that velocity, a fresh motion time,
// damping 1, its timer running.
void kick(dulmar::Game& game, int n, float left, float top, float velX, float velY) {
    dulmar::GameState& s = game.state();
    game.placeBall(n, left, top);
    game.setBallVisible(n, true);
    s.velX(n) = velX;
    s.velY(n) = velY;
    s.moveTicks(n) = 0;
    s.pocketTicks(n) = 0;
    s.damping = 1;
    game.wakeBall(n);
}

// After the ticks of each moment, as bench/dulmar_roll.cpp does after each
// wake-up of the window's ball clock: every ball that ticked starts a fresh
// run where it stands with its speed, or from its restart place when it was
// pocketed or slowed. Ticks are counted on the game (countTicks), not on a
// copy that the page plans with. In the module, so that the harness costs
// the page no reading of its state.
void keepRolling(dulmar::Game& game, bool countTicks) {
    const dulmar::GameState& s = game.state();
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        const int ticks = s.moveTicks(n);
        if (ticks <= 0) continue;
        if (countTicks) ticksSeen[static_cast<std::size_t>(n - 1)] += ticks;
        const bool slow = std::fabs(s.velX(n)) + std::fabs(s.velY(n)) < 2;
        const auto& k = kKick[static_cast<std::size_t>(n - 1)];
        if (s.pocketTicks(n) > 0 || slow)
            kick(game, n, k[0], k[1], k[2], k[3]);
        else
            kick(game, n, game.ball(n).left, game.ball(n).top, s.velX(n), s.velY(n));
    }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void dm_kick(int n, float left, float top, float velX, float velY) {
    if (n < 1 || n > dulmar::kBalls) return;
    kick(dulmar::web::game(), n, left, top, velX, velY);
}

// All ten balls set rolling from their restart places, and kept rolling
// from then on, in the game and in every plan of it.
EMSCRIPTEN_KEEPALIVE void dm_start_rolling() {
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        const auto& k = kKick[static_cast<std::size_t>(n - 1)];
        kick(dulmar::web::game(), n, k[0], k[1], k[2], k[3]);
    }
    dulmar::web::afterPlannedTicks = [](dulmar::Game& copy) { keepRolling(copy, false); };
}

// The page's advance to `now` taken one moment of ticks at a time, each
// followed by keepRolling, as dm_plan runs its copy: the game then does
// what the page's plan showed.
EMSCRIPTEN_KEEPALIVE void dm_advance_rolling(double now) {
    for (;;) {
        const std::int64_t due = dulmar::web::session().nextDueOnFrontEndClock();
        if (due == dulmar::kNever || static_cast<double>(due) > now) break;
        dm_advance(static_cast<double>(due));
        keepRolling(dulmar::web::game(), true);
    }
    dm_advance(now);
}

// The ticks ball n has had under keepRolling.
EMSCRIPTEN_KEEPALIVE double dm_ticks_seen(int n) {
    if (n < 1 || n > dulmar::kBalls) return 0;
    return ticksSeen[static_cast<std::size_t>(n - 1)];
}

}  // extern "C"
