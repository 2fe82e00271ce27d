// The table as the balls see it: cushion lines, cushion segments, pocket
// zones and parking points, in table-picture pixels. A position (L, T) is a
// ball shape's left and top. Every pixel constant of the table lives here.
#pragma once

namespace dulmar {

class WindowSystem;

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
inline constexpr double kEndSpanLow = 48;     // top and bottom cushions: 48 < L < 252
inline constexpr double kEndSpanHigh = 252;
inline constexpr double kUpperSpanLow = 52;   // upper side cushions: 52 < T < 220
inline constexpr double kUpperSpanHigh = 220;
inline constexpr double kLowerSpanLow = 238;  // lower side cushions: 238 < T < 404
inline constexpr double kLowerSpanHigh = 404;
// Pocket zones (every bound inclusive, no outer bound).
inline constexpr double kCornerLeft = 48;     // corner pockets: L <= 48 or L >= 252
inline constexpr double kCornerRight = 252;
inline constexpr double kCornerTop = 52;      // ... and T <= 52 or T >= 404
inline constexpr double kCornerBottom = 404;
inline constexpr double kMiddleTop = 220;     // middle pockets: 220 <= T <= 238
inline constexpr double kMiddleBottom = 238;  // ... and L <= 40 or L >= 256
}  // namespace table

// True when the ball touches the top or bottom cushion: reflect VelY.
bool OnTopOrBottomCushion(double left, double top);
// True when the ball touches a side cushion: reflect VelX.
bool OnSideCushion(double left, double top);
// True when (left, top) lies in the zone of pocket p (1 .. 6).
bool InPocketZone(int pocket, double left, double top);
// The first pocket, in order 1 .. 6, whose zone holds (left, top); 0 if none.
int PocketZoneAt(double left, double top);
// Where a ball is held while it lies in pocket p (1 .. 6).
Point ParkingPoint(int pocket);
// Pulls ball n's shape back onto any cushion line it has passed. Each test
// reads the shape afresh, so it sees what the tests before it set.
void ClampToCushions(WindowSystem& ws, int ball);

}  // namespace dulmar
