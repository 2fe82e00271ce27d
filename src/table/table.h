// The table, described once: the picture's size, the balls' size, the
// cushion lines, the pocket zones and parking points, the rack, and the
// picture's rail, cloth and pocket openings, all in table-picture pixels. A position (L, T) is a ball's left
// and top. The rules' geometry, the game's rack and the look's picture are made from these numbers, and no
// other file declares them again.
#pragma once

#include <array>

namespace dulmar {

struct Point {
    float left;
    float top;
};

namespace table {
// The table picture, in the pixels positions are given in.
inline constexpr int kPictureWidth = 315;
inline constexpr int kPictureHeight = 464;

// A ball fills a kBallSize square; its centre lies kBallCentre in from the
// square's left and top.
inline constexpr int kBallSize = 17;
inline constexpr double kBallCentre = kBallSize / 2.0;
// Two balls touch when their positions lie no farther apart than this: the
// balls' diameter.
inline constexpr double kContactDistance = kBallSize;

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

// Where a ball is held while it lies in a pocket, pockets 1 .. 6: top
// left, top right, middle left, middle right, bottom left, bottom right.
inline constexpr std::array<Point, 6> kParking{{
    {32, 40},
    {264, 40},
    {26, 226},
    {270, 222},
    {32, 416},
    {264, 416},
}};

// Where balls 1 .. 10 stand as a game begins. Ball 1 (white) 104 pixels
// below the black ball, and the nine object balls in a tilted
// three-by-three block: neighbours are sqrt(320) apart, just over the
// contact distance, so a fresh rack never touches.
inline constexpr std::array<Point, 10> kRack{{
    {152, 360},
    {128, 264},
    {160, 280},
    {144, 232},
    {176, 248},
    {152, 256},
    {144, 272},
    {136, 248},
    {168, 264},
    {160, 240},
}};

// The picture's own shapes, in its pixels: pixel x covers [x - 0.5,
// x + 0.5), and every range holds both its ends. The rail, with black
// outside it; the cloth, with the cushions' edge one pixel round it.
struct PixelRange {
    int left, top, right, bottom;
};
inline constexpr PixelRange kRail{10, 12, 302, 453};
inline constexpr PixelRange kCloth{42, 49, 270, 424};
// The pocket openings, pockets 1 .. 6 as kParking, each a disc of
// kPocketRadius on the rail whose outermost pixel is its outline. The
// half-pixel centres are deliberate: they keep each opening where the
// balls' pocket zones expect it.
struct Disc {
    double x, y;
};
inline constexpr std::array<Disc, 6> kPocketOpenings{{
    {39, 45},
    {276.5, 45.5},
    {30, 231},
    {282, 229.5},
    {38.5, 427.5},
    {276, 429},
}};
inline constexpr double kPocketRadius = 16;
inline constexpr double kPocketInnerRadius = kPocketRadius - 1;
// A ball's disc in its kBallSize square, round kBallCentre; its outline
// pen, 1 wide, is centred on it.
inline constexpr double kBallRadius = 8;
}  // namespace table

}  // namespace dulmar
