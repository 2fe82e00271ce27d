// The table as the balls see it: which cushion or pocket zone a position
// touches, where a pocketed ball is parked, and a position pulled back onto
// the cushions. The numbers are the table's own (table/table.h); every
// test here is a pure function of a position.
#pragma once

#include <array>
#include <cstddef>

#include "table/table.h"

namespace dulmar {

namespace table {
constexpr bool inEndSpan(double left) { return kEndSpanLow < left && left < kEndSpanHigh; }
constexpr bool inUpperSpan(double top) { return kUpperSpanLow < top && top < kUpperSpanHigh; }
constexpr bool inLowerSpan(double top) { return kLowerSpanLow < top && top < kLowerSpanHigh; }
}  // namespace table

// True when the ball touches the top or bottom cushion: reflect VelY.
constexpr bool onTopOrBottomCushion(double left, double top) {
    return table::inEndSpan(left) && (top <= table::kTopLine || top >= table::kBottomLine);
}

// True when the ball touches a side cushion: reflect VelX.
constexpr bool onSideCushion(double left, double top) {
    return (table::inUpperSpan(top) || table::inLowerSpan(top)) &&
           (left <= table::kLeftLine || left >= table::kRightLine);
}

// True when (left, top) lies in the zone of pocket p (1 .. 6).
constexpr bool inPocketZone(int pocket, double left, double top) {
    using namespace table;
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

// The first pocket, in order 1 .. 6, whose zone holds (left, top); 0 if none.
constexpr int pocketZoneAt(double left, double top) {
    for (int p = 1; p <= 6; ++p)
        if (inPocketZone(p, left, top)) return p;
    return 0;
}

// Where a ball is held while it lies in pocket p (1 .. 6).
constexpr Point parkingPoint(int pocket) { return table::kParking.at(static_cast<std::size_t>(pocket - 1)); }

// A position pulled back onto any cushion line it has passed: top, bottom,
// left-upper, left-lower, right-upper, right-lower, each test seeing what
// the tests before it left.
constexpr Point clampToCushions(Point p) {
    using namespace table;
    const auto l = static_cast<double>(p.left);
    if (inEndSpan(l) && p.top < kTopLine) p.top = static_cast<float>(kTopLine);
    if (inEndSpan(l) && p.top > kBottomLine) p.top = static_cast<float>(kBottomLine);
    if (inUpperSpan(p.top) && p.left < kLeftLine) p.left = static_cast<float>(kLeftLine);
    if (inLowerSpan(p.top) && p.left < kLeftLine) p.left = static_cast<float>(kLeftLine);
    if (inUpperSpan(p.top) && p.left > kRightLine) p.left = static_cast<float>(kRightLine);
    if (inLowerSpan(p.top) && p.left > kRightLine) p.left = static_cast<float>(kRightLine);
    return p;
}

}  // namespace dulmar
