// What the game looks like, for every front end: the table picture, the ten
// balls, the window's controls with their places and colours, and the
// fixed texts around the table. Plain C++ without any toolkit, so that the
// desktop window and the web page draw from one description.
//
// Colours are 0xRRGGBB. Places are pixels of the window's client area.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "table/table.h"

namespace dulmar::look {

// The table picture is the one the rules place balls and aims on.
inline constexpr int kTableWidth = table::kPictureWidth;
inline constexpr int kTableHeight = table::kPictureHeight;
inline constexpr int kBallSize = table::kBallSize;

inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kMaroon = 0x800000;
inline constexpr std::uint32_t kGreen = 0x008000;

// The table colour at a point given in pixel-index coordinates: pixel (x, y)
// of the picture at scale 1 is the point (x, y); at scale s a device pixel is
// sampled at its own centre, mapped into the same coordinates.
std::uint32_t tableColourAt(double x, double y);

// A picture is made at most at ten device pixels a table pixel: the table
// is then 3150 x 4640, taller than any screen shows it whole, in 58 MB.
inline constexpr double kLargestRatio = 10;
inline constexpr std::int64_t kLargestPictureBytes = 64 << 20;

// The ratio pictures are made at for a device pixel ratio: 1 for one that is
// not a positive finite number, and at most kLargestRatio.
double fittingRatio(double devicePixelRatio);

// The side of a picture of `logical` pixels at a device pixel ratio, fitted.
int deviceSide(int logical, double devicePixelRatio);

// How far off the table a place is drawn at most, in pixels of any kind:
// far beyond any screen, and far within an int, with room for the
// rectangles around it. A replay may aim anywhere, and the cue line and
// the white ball follow the aim.
inline constexpr double kFarthestPixel = 1 << 28;

// A pixel place held within kFarthestPixel either way, to be made an int.
inline double heldPixel(double v) {
    if (!(v >= -kFarthestPixel)) return -kFarthestPixel;  // NaN too
    return v > kFarthestPixel ? kFarthestPixel : v;
}

// The device pixel nearest a logical place at `ratio` device pixels a
// logical one: where every front end lays a ball or the aim mark. Held.
inline double nearestDevicePixel(float logical, double ratio) {
    return heldPixel(std::floor(static_cast<double>(logical) * ratio + 0.5));
}
// Its bytes as RGBA, counted in 64 bits.
std::int64_t pictureBytes(int logicalWidth, int logicalHeight, double devicePixelRatio);

// --- The balls.
enum class Hatch { None, Rising, Falling, Horizontal, Vertical };

struct BallLook {
    std::uint32_t fill;
    std::uint32_t outline;
    Hatch hatch;
};

// Ball n (1 .. 10).
const BallLook& ballLook(int ball);

// Hatch lines lie at these offsets from the ball's centre (8.5, 8.5), along
// y for horizontal and slanted lines and along x for vertical ones: 8 pixels
// apart, and never through the centre pixel, which shows the colour.
inline constexpr std::array<double, 4> kHatchOffsets{-12, -4, 4, 12};

// A picture as straight (not premultiplied) RGBA bytes, row by row, made at
// `ratio` device pixels a logical one. Empty, with no size, when the system
// refused the memory.
struct Rgba {
    int width = 0;
    int height = 0;
    double ratio = 1;
    std::vector<std::uint8_t> bytes;
};

// The 315 x 464 table picture at fittingRatio(devicePixelRatio).
Rgba tablePicture(double devicePixelRatio);
// Ball n on a transparent 17 x 17 square at fittingRatio(devicePixelRatio):
// the disc of radius 8 about (8.5, 8.5) in its fill, the hatch one device
// pixel wide, and an outline one logical pixel wide, with edges smoothed.
// Every front end shows these pixels as they are, at the nearest device
// pixel to the ball's place.
Rgba ballPicture(int ball, double devicePixelRatio);

// --- The keys' aim point: a ring, white between two black ones, so that
// it shows on the cloth, the cushions and every ball. Its centre, at
// (kAimMarkCentre, kAimMarkCentre) of its square, lies on the aim point.
inline constexpr int kAimMarkSize = 13;
inline constexpr double kAimMarkCentre = 6.5;
struct Ring {
    double inner, outer;
    std::uint32_t colour;
};
inline constexpr std::array<Ring, 3> kAimMarkRings{{{1.5, 3, kBlack}, {3, 4.5, 0xFFFFFF}, {4.5, 6, kBlack}}};
// The mark at fittingRatio(devicePixelRatio), edges smoothed.
Rgba aimMarkPicture(double devicePixelRatio);

// --- The window around the table: a menu bar above the client area.
inline constexpr int kClientWidth = 483;
inline constexpr int kClientHeight = 485;
inline constexpr int kMenuBarHeight = 18;
inline constexpr int kWindowWidth = kClientWidth;
inline constexpr int kWindowHeight = kMenuBarHeight + kClientHeight;
// The menu bar's face, and its lowest row, a line a shade darker.
inline constexpr std::uint32_t kMenuBarFace = 0xEFEFEF;
inline constexpr std::uint32_t kMenuBarEdge = 0xD6D6D6;
inline constexpr int kClockPeriodMs = 1000;

struct Rect {
    int x, y, width, height;
};

// A sunken border two pixels wide, as a desktop draws one: each line dark
// above and left, light below and right. Where two lines meet, the outer
// line lies over the inner and the light one over the dark, so that the
// top row ends and the left column ends one pixel short in the light.
struct SunkenBorder {
    std::uint32_t outerDark, outerLight, innerDark, innerLight;
};

// The table's picture box: the picture inside a 2-pixel sunken border.
inline constexpr int kTableBorder = 2;
inline constexpr Rect kTableBox{8, 8, kTableWidth + 2 * kTableBorder, kTableHeight + 2 * kTableBorder};
inline constexpr SunkenBorder kTableBorderShades{0x9F9F9F, 0xFFFFFF, 0x9F9F9F, 0xFFFFFF};
inline constexpr int kLinePenWidth = 2;

// The part of a line drawn on the table that can show: the segment from
// (x1, y1) to (x2, y2), in table pixels, cut to the picture grown by
// kLineReach on every side; nothing where no part shows (or an end is no
// number). A replay may draw a line from any place to any other, and a
// canvas or a painter gives up on ends far enough away, each at its own
// distance: cut here once, a line shows in every front end as far as it
// crosses the table. The reach is far beyond the pen, so that a line with
// both ends within it is drawn exactly as given (a cut end moves where a
// painter's steps fall), and near enough for any canvas. A cut end lies
// exactly on the edge it was cut at; the other coordinate is worked out
// from the original ends, as closely as doubles hold it.
struct Segment {
    double x1, y1, x2, y2;
};
inline constexpr double kLineReach = 1024;
std::optional<Segment> segmentOnTable(double x1, double y1, double x2, double y2);

// How far a control's text box lies inside its place, on each side.
struct Insets {
    int left, top, right, bottom;
};

// A text beside the table: all on maroon. A label has a one-pixel box in
// its text colour; a counter a sunken border.
struct Panel {
    const char* objectName;
    Rect place;
    std::uint32_t text;
    const char* accessibleName;
    const char* description;
    Insets textBox;
};
inline constexpr std::uint32_t kPanelBackground = kMaroon;
inline constexpr int kLabelFrame = 1;
inline constexpr SunkenBorder kCounterBorder{0x9F9F9F, 0xFFFFFF, 0x767676, 0xCACACA};
inline constexpr int kCounterBorderWidth = 2;
// The information text starts three pixels in from its box, at the top and
// the left; the clock's is centred in all the box holds; a counter's text
// lies two pixels in from its border across and one along.
inline constexpr Panel kInfoPanel{
    "lblinfo",   {344, 48, 121, 89}, 0xFF80FF, "Information", "How to shoot, and what happened in the game",
    {4, 4, 1, 1}};
inline constexpr Panel kShotsPanel{"Text1", {360, 200, 97, 27},          0xFF00FF,
                                   "Shots", "Shots played in this game", {4, 3, 4, 3}};
inline constexpr Panel kBallsLeftPanel{
    "Text2", {360, 296, 97, 25}, 0xC000C0, "Balls left", "Object balls still on the table", {4, 3, 4, 3}};
inline constexpr Panel kClockPanel{"Label1", {360, 384, 97, 25}, 0xC000C0,
                                   "Clock",  "The time of day",  {1, 1, 1, 1}};

// Shown only while a recorded game plays, below the clock: that the table
// takes no aim or shot, and how to leave.
inline constexpr Panel kReplayPanel{"replayLabel",
                                    {344, 424, 121, 44},
                                    0xFFFF80,
                                    "Replay",
                                    "A recorded game is playing; the table takes no aim or shot",
                                    {4, 4, 1, 1}};
inline constexpr char kReplayText[] = "Replay playing. F2 starts a new game.";

static_assert(kInfoPanel.textBox.left == kInfoPanel.textBox.top && kInfoPanel.textBox.right == kLabelFrame &&
                  kInfoPanel.textBox.bottom == kLabelFrame,
              "the desktop indents a label's text alike on the sides it is aligned to");

// A panel's text box in client pixels.
constexpr Rect textBox(const Panel& p) {
    return {p.place.x + p.textBox.left, p.place.y + p.textBox.top,
            p.place.width - p.textBox.left - p.textBox.right,
            p.place.height - p.textBox.top - p.textBox.bottom};
}
inline constexpr const char* kTableName = "Billiard table";
inline constexpr const char* kTableDescription =
    "The pointer is the tip of the cue; double-click to shoot the white ball away from it.";

// --- The instructions dialog.
inline constexpr const char* kInstructionsTitle = "Playing Instructions";
inline constexpr int kInstructionsWidth = 369;
inline constexpr int kInstructionsHeight = 255;
struct InstructionLine {
    const char* objectName;
    Rect place;
    const char* text;
};
// Front to back; each line starts with a blank, the sixth is only one.
inline constexpr std::array<InstructionLine, 7> kInstructionLines{{
    {"Text1", {32, 32, 305, 17}, " There are many versions of dulmar or billiard games."},
    {"Text2", {32, 48, 305, 19}, " For example, you may try to sink all the balls but"},
    {"Text3", {32, 64, 305, 19}, " the black one must go last, and the white one must"},
    {"Text4", {32, 80, 305, 19}, " be the only one left on the table. So, double click"},
    {"Text5", {32, 96, 305, 19}, " behind the white ball to shoot and start the game."},
    {"Text6", {32, 112, 305, 19}, " "},
    {"Text8", {128, 160, 225, 38}, " Enjoy It !!!"},
}};
inline constexpr Rect kInstructionsOk{144, 208, 83, 35};
inline constexpr std::uint32_t kInstructionsBackground = 0xC0C0C0;
// The grey text area behind everything: taller than the dialog on purpose.
inline constexpr Rect kInstructionsBackdrop{0, 0, kInstructionsWidth, 401};
// The first six line boxes lie 16 pixels apart but are up to 19 high, so
// each covers the tails of the letters above it: they paint no background,
// and this panel behind all six paints it once.
inline constexpr Rect kInstructionsLinePanel{
    kInstructionLines[0].place.x, kInstructionLines[0].place.y, kInstructionLines[0].place.width,
    kInstructionLines[5].place.y + kInstructionLines[5].place.height - kInstructionLines[0].place.y};
// The fonts, in points of the face the dialog was laid out for.
struct DialogFont {
    double points;
    bool bold;
    bool italic;
};
inline constexpr DialogFont kInstructionsBackdropFont{9.75, true, false};
inline constexpr DialogFont kInstructionsLineFont{9.75, false, true};
inline constexpr DialogFont kInstructionsEnjoyFont{12, false, true};
inline constexpr DialogFont kInstructionsOkFont{8.25, true, false};
// The lines were written for a narrow face: where the one shown is wider,
// the first six are narrowed (never shrunk), in steps of this many percent
// down to the narrowest, until the longest fits its box less the margins
// (two pixels each side, and room for the caret).
inline constexpr int kInstructionsLineMargins = 6;
inline constexpr int kInstructionsNarrowingStep = 2;
inline constexpr int kInstructionsNarrowest = 50;

// --- The menus, as each front end shows them: the window's and the page's
// share their items but for what only one of them does (the window exits
// and asks for a file to save to; the page copies a link and downloads).
// A caption marks its access key with '&'; a shortcut is a key name both
// front ends read ("F2", "Ctrl+O"), or "". An item with no caption is a
// separator.
struct MenuItem {
    const char* objectName;
    const char* caption;
    const char* shortcut;
};
struct Menu {
    const char* objectName;
    const char* caption;
    std::array<MenuItem, 8> items;
    std::size_t size;  // how many of `items` it has
};
inline constexpr MenuItem kNewItem{"mnuNew", "&New", "F2"};
// The computer's shot for the table as it stands, shown as the keys' aim.
inline constexpr MenuItem kHintItem{"mnuHint", "H&int", "H"};
// The computer plays the game from the table as it stands (player::Demo).
inline constexpr MenuItem kDemoItem{"mnuDemo", "&Demo", "D"};
// The last shot taken back (Session::undo).
inline constexpr MenuItem kUndoItem{"mnuUndo", "&Undo Shot", "Ctrl+Z"};
inline constexpr MenuItem kOpenReplayItem{"mnuOpenReplay", "&Open Replay...", "Ctrl+O"};
inline constexpr MenuItem kInstructionsItem{"mnuInstructions", "&Playing Instructions...", "F1"};
inline constexpr MenuItem kAboutItem{"mnuAbout", "&About Dulmar", ""};
inline constexpr MenuItem kSaveReplayFileItem{"mnuSaveReplay", "&Save Replay...", "Ctrl+S"};
inline constexpr MenuItem kExitItem{"mnuExit", "E&xit", ""};
inline constexpr std::array<Menu, 2> kWindowMenus{{
    {"mnuGame",
     "&Game",
     {{kNewItem,
       kHintItem,
       kDemoItem,
       kUndoItem,
       kOpenReplayItem,
       {"mnuSaveReplay", "&Save Replay...", "Ctrl+S"},
       {"o", "", ""},
       {"mnuExit", "E&xit", ""}}},
     8},
    {"mnuHelp", "&Help", {{kInstructionsItem, {"", "", ""}, kAboutItem}}, 3},
}};
inline constexpr std::array<Menu, 2> kPageMenus{{
    {"mnuGame",
     "&Game",
     {{kNewItem,
       kHintItem,
       kDemoItem,
       kUndoItem,
       {"", "", ""},
       {"mnuCopyLink", "&Copy Replay Link", ""},
       {"mnuSaveReplay", "&Save Replay", ""},
       {"mnuOpenReplay", "&Open Replay...", ""}}},
     8},
    {"mnuHelp", "&Help", {{kInstructionsItem, {"", "", ""}, kAboutItem}}, 3},
}};

// --- The About box; %1 is the version.
inline constexpr const char* kAboutTitle = "About Dulmar";
inline constexpr const char* kAboutText =
    "Dulmar %1\n\n"
    "Pocket billiards on an upright table with ten balls.\n\n"
    "Free software under the MIT licence.";

}  // namespace dulmar::look
