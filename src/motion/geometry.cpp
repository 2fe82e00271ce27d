#include "geometry.h"

#include <array>

#include "../game/window_system.h"

namespace dulmar {

using namespace table;

namespace {

bool inEndSpan(double left) { return kEndSpanLow < left && left < kEndSpanHigh; }
bool inUpperSpan(double top) { return kUpperSpanLow < top && top < kUpperSpanHigh; }
bool inLowerSpan(double top) { return kLowerSpanLow < top && top < kLowerSpanHigh; }
bool inSideSpan(double top) { return inUpperSpan(top) || inLowerSpan(top); }

constexpr std::array<Point, 6> kParking{{
    {32, 40}, {264, 40}, {26, 226}, {270, 222}, {32, 416}, {264, 416},
}};

}  // namespace

bool OnTopOrBottomCushion(double left, double top) {
    return inEndSpan(left) && (top <= kTopLine || top >= kBottomLine);
}

bool OnSideCushion(double left, double top) {
    return inSideSpan(top) && (left <= kLeftLine || left >= kRightLine);
}

bool InPocketZone(int pocket, double left, double top) {
    switch (pocket) {
    case 1: return left <= kCornerLeft && top <= kCornerTop;
    case 2: return left >= kCornerRight && top <= kCornerTop;
    case 3: return kMiddleTop <= top && top <= kMiddleBottom && left <= kLeftLine;
    case 4: return kMiddleTop <= top && top <= kMiddleBottom && left >= kRightLine;
    case 5: return top >= kCornerBottom && left <= kCornerLeft;
    case 6: return top >= kCornerBottom && left >= kCornerRight;
    default: return false;
    }
}

int PocketZoneAt(double left, double top) {
    for (int p = 1; p <= 6; ++p)
        if (InPocketZone(p, left, top)) return p;
    return 0;
}

Point ParkingPoint(int pocket) { return kParking.at(static_cast<std::size_t>(pocket - 1)); }

void ClampToCushions(WindowSystem& ws, int ball) {
    const auto clamp = [&](bool past, bool setsTop, double line) {
        if (!past) return;
        const float l = ws.shapeLeft(ball);
        const float t = ws.shapeTop(ball);
        if (setsTop)
            ws.moveShape(ball, l, static_cast<float>(line));
        else
            ws.moveShape(ball, static_cast<float>(line), t);
    };
    // Top, bottom, left-upper, left-lower, right-upper, right-lower; each
    // reads the position the tests before it left.
    const auto L = [&] { return static_cast<double>(ws.shapeLeft(ball)); };
    const auto T = [&] { return static_cast<double>(ws.shapeTop(ball)); };
    clamp(inEndSpan(L()) && T() < kTopLine, true, kTopLine);
    clamp(inEndSpan(L()) && T() > kBottomLine, true, kBottomLine);
    clamp(inUpperSpan(T()) && L() < kLeftLine, false, kLeftLine);
    clamp(inLowerSpan(T()) && L() < kLeftLine, false, kLeftLine);
    clamp(inUpperSpan(T()) && L() > kRightLine, false, kRightLine);
    clamp(inLowerSpan(T()) && L() > kRightLine, false, kRightLine);
}

}  // namespace dulmar
