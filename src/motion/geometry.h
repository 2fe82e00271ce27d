// The table as the balls see it: cushion lines, cushion segments, pocket
// zones and parking points, in table-picture pixels. A position (L, T) is a
// ball's left and top. Every pixel constant of the table lives here, and
// every test here is a pure function of a position.
#pragma once

#include <array>

namespace dulmar {

struct Point {
    float left;
    float top;
};

namespace table {
// Cushion lines: the left or top a ball has when it touches that cushion.
inline constexpr double kTopLine = 48;
inline constexpr double kBottomLine = 408;
inline constexpr double kLeftLine = 40;
inline constexpr double kRightLine = 256;
// Open spans of the cushion segments (both ends belong to the pockets).
inline constexpr double kEndSpanLow = 48;  // top and bottom cushions: 48 < L < 252
inline constexpr double kEndSpanHigh = 252;
inline constexpr double kUpperSpanLow = 52;  // upper side cushions: 52 < T < 220
inline constexpr double kUpperSpanHigh = 220;
inline constexpr double kLowerSpanLow = 238;  // lower side cushions: 238 < T < 404
inline constexpr double kLowerSpanHigh = 404;
// Pocket zones (every bound inclusive, no outer bound).
inline constexpr double kCornerLeft = 48;  // corner pockets: L <= 48 or L >= 252
inline constexpr double kCornerRight = 252;
inline constexpr double kCornerTop = 52;  // ... and T <= 52 or T >= 404
inline constexpr double kCornerBottom = 404;
inline constexpr double kMiddleTop = 220;     // middle pockets: 220 <= T <= 238
inline constexpr double kMiddleBottom = 238;  // ... and L <= 40 or L >= 256

inline constexpr std::array<Point, 6> kParking{{
    {32, 40},
    {264, 40},
    {26, 226},
    {270, 222},
    {32, 416},
    {264, 416},
}};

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
