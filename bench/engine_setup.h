// The games the engine benchmarks run, natively (engine_bench.cpp) and in
// WebAssembly (web/engine_wasm.cpp), so that both time the same work.
#pragma once

#include "game/game.h"

namespace dulmar::bench {

// All ten balls rolling in open cloth, away from each other.
inline void setUpRolling(Game& game) {
    for (int n = 1; n <= kBalls; ++n) {
        const float l = 60.0f + 36.0f * static_cast<float>((n - 1) % 5);
        const float t = 80.0f + 150.0f * static_cast<float>((n - 1) / 5);
        game.placeBall(n, l, t);
        game.state().velX(n) = 0.5f;
        game.state().velY(n) = 0.75f;
        game.setTimerPeriod(n, kTimerPeriodMs);
        game.setTimerEnabled(n, true);
    }
}

// Until every timer has stopped; a ball parked for good in a pocket it was
// already counted in never stops, so give up after a minute of table time.
inline void runToRest(Game& game) {
    while (game.nextDue() != kNever && game.now() < 60'000) game.runUntil(game.now() + 20);
}

}  // namespace dulmar::bench
