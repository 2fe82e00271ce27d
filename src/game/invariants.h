// What must hold between any two events of a game, whatever the player
// did: used by the fuzzer and the soak run.
#pragma once

#include <cmath>
#include <string>

#include "game/game.h"

namespace dulmar {

// Returns an empty string when every invariant holds, else what broke.
inline std::string checkInvariants(const Game& game) {
    const GameState& s = game.state();
    for (int n = 1; n <= kBalls; ++n) {
        const Ball& b = game.ball(n);
        if (!std::isfinite(b.left) || !std::isfinite(b.top))
            return "ball " + std::to_string(n) + " position not finite";
        if (!std::isfinite(s.velX(n)) || !std::isfinite(s.velY(n)))
            return "ball " + std::to_string(n) + " velocity not finite";
        if (s.moveTicks(n) < 0 || s.pocketTicks(n) < 0)
            return "ball " + std::to_string(n) + " tick counter wrapped";
        if (!b.visible && !game.endBoxOpen()) {
            // Only a counted object ball is off the table between events;
            // the lost white ball is hidden only until its box is answered.
            bool counted = false;
            for (int p = 1; n >= 2 && p <= kPockets; ++p) counted |= s.pocketFlag(n, p) == 1;
            if (!counted) return "ball " + std::to_string(n) + " hidden but not counted";
        }
    }
    if (s.damping < 1) return "Damping below 1";
    if (s.shotCount < 0) return "shot counter wrapped";
    if (s.ballsLeft > 9) return "balls-left counter wrapped";
    if (game.text(TextId::Shots) != "Shots : " + std::to_string(s.shotCount))
        return "the shot counter's text disagrees with the count";
    if (game.text(TextId::BallsLeft) != "Balls left : " + std::to_string(s.ballsLeft))
        return "the balls-left text disagrees with the count";
    return {};
}

}  // namespace dulmar
