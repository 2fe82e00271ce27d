// What must hold between any two events of a game, whatever the player
// did: used by the fuzzer and the soak run.
#pragma once

#include <cmath>
#include <string>

#include "game/game.h"
#include "headless.h"

namespace dulmar {

// Returns an empty string when every invariant holds, else what broke.
inline std::string checkInvariants(const Game& game, const HeadlessTable& table) {
    const GameState& s = game.state();
    for (int n = 1; n <= kBalls; ++n) {
        if (!std::isfinite(table.shapeLeft(n)) || !std::isfinite(table.shapeTop(n)))
            return "ball " + std::to_string(n) + " position not finite";
        if (!std::isfinite(s.velX(n)) || !std::isfinite(s.velY(n)))
            return "ball " + std::to_string(n) + " velocity not finite";
        if (s.moveTicks(n) < 0 || s.pocketTicks(n) < 0)
            return "ball " + std::to_string(n) + " tick counter wrapped";
        if (!table.shapeVisible(n)) {
            // Only a counted object ball is off the table between events;
            // the lost white ball is hidden only inside its own tick.
            bool counted = false;
            for (int p = 1; n >= 2 && p <= kPockets; ++p) counted |= s.pocketFlag(n, p) == 1;
            if (!counted) return "ball " + std::to_string(n) + " hidden but not counted";
        }
    }
    if (s.Damping < 1) return "Damping below 1";
    if (s.ShotCount < 0) return "shot counter wrapped";
    if (s.BallsLeft > 9) return "balls-left counter wrapped";
    if (table.text(TextId::Text1) != "Shots : " + std::to_string(s.ShotCount))
        return "Text1 disagrees with ShotCount";
    if (table.text(TextId::Text2) != "Balls left : " + std::to_string(s.BallsLeft))
        return "Text2 disagrees with BallsLeft";
    return {};
}

}  // namespace dulmar
