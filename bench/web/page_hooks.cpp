// Calls that only the benchmark's build of the page has (bench/web/roll.js
// keeps ten balls rolling with them); the shipped page has none of them.
// They only change the game at the moment of an input the page itself
// makes: the page then plans, advances and draws the game as it always
// does.
#include <emscripten/emscripten.h>

#include <algorithm>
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

}  // namespace

extern "C" {

// As a shot: every ball gets a fresh run of 180 ticks where it stands with
// its speed, or from its restart place when it was pocketed, slowed or not
// yet rolling. A run outlasts the harness's half second between two of
// these, even at the damping that contacts raise it to.
// The ticks of each ball since the last are counted.
EMSCRIPTEN_KEEPALIVE void dm_keep_rolling() {
    dulmar::Game& game = dulmar::web::game();
    const dulmar::GameState& s = game.state();
    for (int n = 1; n <= dulmar::kBalls; ++n) {
        const std::size_t i = static_cast<std::size_t>(n - 1);
        ticksSeen[i] += std::max(0, static_cast<int>(s.moveTicks(n)));
        const bool slow = std::fabs(s.velX(n)) + std::fabs(s.velY(n)) < 2;
        const auto& k = kKick[i];
        if (s.pocketTicks(n) > 0 || slow || !game.ball(n).visible)
            kick(game, n, k[0], k[1], k[2], k[3]);
        else
            kick(game, n, game.ball(n).left, game.ball(n).top, s.velX(n), s.velY(n));
    }
}

// The ticks ball n has had under the harness, as of the game's present.
EMSCRIPTEN_KEEPALIVE double dm_ticks_seen(int n) {
    if (n < 1 || n > dulmar::kBalls) return 0;
    const int current = dulmar::web::game().state().moveTicks(n);
    return ticksSeen[static_cast<std::size_t>(n - 1)] + std::max(0, current);
}

}  // extern "C"
