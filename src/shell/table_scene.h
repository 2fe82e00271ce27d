// What stands on the table, as plain data: the window system writes it, the
// table view only reads it when painting.
#pragma once

#include <QRgb>

#include <array>
#include <vector>

#include "game/game.h"

namespace dulmar {

struct BallShape {
    // Position of record, in table pixels; drawn at the nearest pixel.
    float left = 0;
    float top = 0;
    bool visible = false;
};

struct DrawnLine {
    float x1, y1, x2, y2;
    QRgb colour;
};

struct TableScene {
    std::array<BallShape, kBalls> balls{};
    std::vector<DrawnLine> lines;

    BallShape& ball(int n) { return balls[static_cast<std::size_t>(n - 1)]; }
    const BallShape& ball(int n) const { return balls[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace dulmar
