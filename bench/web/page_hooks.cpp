// Calls that only the benchmark's build of the page has (bench/web/roll.js
// keeps ten balls rolling with them); the shipped page has none of them.
#include <emscripten/emscripten.h>

#include <array>
#include <cmath>

#include "game/game.h"
#include "roll_kicks.h"
#include "web/web_api.h"

extern "C" {

// Ball n at (left, top) rolling with that velocity, a fresh motion time,
// damping 1, its timer running.
EMSCRIPTEN_KEEPALIVE void dm_kick(int n, float left, float top, float velX, float velY) {
    if (n < 1 || n > dulmar::kBalls) return;
    dulmar::Game& game = dulmar::web::game();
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

namespace {

using dulmar::bench::kKick;

// Ticks each ball has had since the harness started.
std::array<double, dulmar::kBalls> ticksSeen{};

}  // namespace

// All ten balls set rolling from their restart places.
EMSCRIPTEN_KEEPALIVE void dm_start_rolling() {
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        const auto& k = kKick[static_cast<std::size_t>(n - 1)];
        dm_kick(n, k[0], k[1], k[2], k[3]);
    }
}

// After an advance of the page's clock, as bench/dulmar_roll.cpp does after
// each wake-up of the window's ball clock: every ball that ticked has its
// ticks counted and starts a fresh run where it stands with its speed, or
// from its restart place when it was pocketed or slowed. In the module, so
// that the harness costs the page no reading of its state.
EMSCRIPTEN_KEEPALIVE void dm_keep_rolling() {
    dulmar::Game& game = dulmar::web::game();
    const dulmar::GameState& s = game.state();
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        const int ticks = s.moveTicks(n);
        if (ticks <= 0) continue;
        ticksSeen[static_cast<std::size_t>(n - 1)] += ticks;
        const bool slow = std::fabs(s.velX(n)) + std::fabs(s.velY(n)) < 2;
        const auto& k = kKick[static_cast<std::size_t>(n - 1)];
        if (s.pocketTicks(n) > 0 || slow)
            dm_kick(n, k[0], k[1], k[2], k[3]);
        else
            dm_kick(n, game.ball(n).left, game.ball(n).top, s.velX(n), s.velY(n));
    }
}

// The ticks ball n has had under dm_keep_rolling.
EMSCRIPTEN_KEEPALIVE double dm_ticks_seen(int n) {
    if (n < 1 || n > dulmar::kBalls) return 0;
    return ticksSeen[static_cast<std::size_t>(n - 1)];
}

}  // extern "C"
