#include "geometry.h"

#include <array>

#include "../game/window_system.h"

namespace dulmar {

using namespace table;

namespace {

constexpr std::array<Point, 6> kParking{{
    {32, 40}, {264, 40}, {26, 226}, {270, 222}, {32, 416}, {264, 416},
}};

}  // namespace

Point ParkingPoint(int pocket) { return kParking.at(static_cast<std::size_t>(pocket - 1)); }

void ClampToCushions(WindowSystem& ws, int ball) {
    // Top, bottom, left-upper, left-lower, right-upper, right-lower. Each
    // test sees the position the tests before it left; l and t follow every
    // clamp, so the shape need not be read again.
    float l = ws.shapeLeft(ball);
    float t = ws.shapeTop(ball);
    const auto setTop = [&](double line) {
        t = static_cast<float>(line);
        ws.moveShape(ball, l, t);
    };
    const auto setLeft = [&](double line) {
        l = static_cast<float>(line);
        ws.moveShape(ball, l, t);
    };
    if (inEndSpan(l) && t < kTopLine) setTop(kTopLine);
    if (inEndSpan(l) && t > kBottomLine) setTop(kBottomLine);
    if (inUpperSpan(t) && l < kLeftLine) setLeft(kLeftLine);
    if (inLowerSpan(t) && l < kLeftLine) setLeft(kLeftLine);
    if (inUpperSpan(t) && l > kRightLine) setLeft(kRightLine);
    if (inLowerSpan(t) && l > kRightLine) setLeft(kRightLine);
}

}  // namespace dulmar
