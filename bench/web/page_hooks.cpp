// Calls that only the benchmark's build of the page has (bench/web/roll.js
// keeps ten balls rolling with them); the shipped page has none of them.
#include <emscripten/emscripten.h>

#include "game/game.h"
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

}  // extern "C"
