// Where the rolling benchmarks put a ball back on the cloth, and with what
// speed: bench/dulmar_roll.cpp in the window program, bench/web/page_hooks.cpp
// in the page's module.
#pragma once

#include <array>

#include "game/game.h"

namespace dulmar::bench {

// Restart places on the cloth, away from the pockets, and speeds of two to
// four pixels a tick: every tick moves a ball onto another pixel. Left, top,
// velX, velY of each ball.
inline constexpr std::array<std::array<float, 4>, kBalls> kKick{{
    {80, 100, 3, 2},
    {200, 110, -2, 3},
    {120, 160, 2.5f, -2},
    {230, 200, -3, -2},
    {70, 250, 2, 2.5f},
    {180, 300, -2.5f, 2},
    {100, 340, 3, -2.5f},
    {220, 360, -2, -3},
    {150, 200, 2, 3},
    {130, 380, -3, 2},
}};

}  // namespace dulmar::bench
