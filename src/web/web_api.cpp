// The rules and the look as the web page calls them: plain C functions over
// one game, taking the page's clock in milliseconds. The page feeds input
// and time in and takes out what changed; it holds no rule of its own.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/game.h"
#include "look/look.h"
#include "script.h"
#include "version.h"

using dulmar::Game;
namespace look = dulmar::look;

namespace {

Game& game() {
    static Game g;
    return g;
}

// The page's clock: whole milliseconds, never backwards.
std::int64_t ms(double now) { return std::isfinite(now) && now > 0 ? static_cast<std::int64_t>(now) : 0; }

bool isBall(int n) { return n >= 1 && n <= dulmar::kBalls; }

std::string& scratch() {
    static std::string s;
    return s;
}

void appendRect(std::string& o, look::Rect r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%d, %d, %d, %d]", r.x, r.y, r.width, r.height);
    o += buf;
}

void appendColour(std::string& o, std::uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\"#%06x\"", static_cast<unsigned>(rgb));
    o += buf;
}

void appendPanel(std::string& o, const char* key, const look::Panel& p) {
    o += '"';
    o += key;
    o += "\": {\"name\": ";
    dulmar::appendJsonString(o, p.objectName);
    o += ", \"rect\": ";
    appendRect(o, p.place);
    o += ", \"text\": ";
    appendColour(o, p.text);
    o += ", \"label\": ";
    dulmar::appendJsonString(o, p.accessibleName);
    o += ", \"description\": ";
    dulmar::appendJsonString(o, p.description);
    o += ", \"textBox\": ";
    appendRect(o, look::textBox(p));
    o += "}";
}

void appendShades(std::string& o, const char* key, const look::SunkenBorder& b) {
    o += ", \"";
    o += key;
    o += "\": {\"outerDark\": ";
    appendColour(o, b.outerDark);
    o += ", \"outerLight\": ";
    appendColour(o, b.outerLight);
    o += ", \"innerDark\": ";
    appendColour(o, b.innerDark);
    o += ", \"innerLight\": ";
    appendColour(o, b.innerLight);
    o += "}";
}

look::Rgba& picture() {
    static look::Rgba p;
    return p;
}

}  // namespace

extern "C" {

// --- Input and time. Each input first brings the game up to its moment.
EMSCRIPTEN_KEEPALIVE void dm_advance(double now) { game().advanceTo(ms(now)); }

EMSCRIPTEN_KEEPALIVE void dm_aim(double now, float x, float y) {
    game().advanceTo(ms(now));
    game().aim(x, y);
}

EMSCRIPTEN_KEEPALIVE void dm_shoot(double now) {
    game().advanceTo(ms(now));
    game().shoot();
}

EMSCRIPTEN_KEEPALIVE void dm_new_game(double now) {
    game().advanceTo(ms(now));
    game().newGame();
}

// When the next tick falls due on the page's clock; -1 for never.
EMSCRIPTEN_KEEPALIVE double dm_next_due() {
    const std::int64_t due = game().nextDueOnFrontEndClock();
    return due == dulmar::kNever ? -1 : static_cast<double>(due);
}

// --- What changed: bits 0-9 the balls, 10-12 the texts, 13 the lines.
EMSCRIPTEN_KEEPALIVE std::uint32_t dm_take_changes() {
    const dulmar::Changes c = game().takeChanges();
    return std::uint32_t{c.balls} | std::uint32_t{c.texts} << 10 | (c.lines ? 1u << 13 : 0u);
}

EMSCRIPTEN_KEEPALIVE float dm_ball_left(int n) { return isBall(n) ? game().ball(n).left : 0; }
EMSCRIPTEN_KEEPALIVE float dm_ball_top(int n) { return isBall(n) ? game().ball(n).top : 0; }
EMSCRIPTEN_KEEPALIVE int dm_ball_visible(int n) { return isBall(n) && game().ball(n).visible ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE const char* dm_text(int id) {
    if (id < 0 || id >= dulmar::kTexts) return "";
    return game().text(static_cast<dulmar::TextId>(id)).c_str();
}

// The lines drawn on the table, oldest first: x1, y1, x2, y2 and the
// colour as 0xRRGGBB.
EMSCRIPTEN_KEEPALIVE int dm_line_count() { return static_cast<int>(game().lines().size()); }
EMSCRIPTEN_KEEPALIVE double dm_line(int i, int k) {
    const auto& lines = game().lines();
    if (i < 0 || static_cast<std::size_t>(i) >= lines.size()) return 0;
    const dulmar::Line& l = lines[static_cast<std::size_t>(i)];
    switch (k) {
        case 0: return l.x1;
        case 1: return l.y1;
        case 2: return l.x2;
        case 3: return l.y2;
        default: return l.rgb;
    }
}

// --- The game-end box: its text while it is to be shown, else "".
EMSCRIPTEN_KEEPALIVE const char* dm_end_box_text() {
    scratch() = std::string(game().endBoxText());
    return scratch().c_str();
}
EMSCRIPTEN_KEEPALIVE const char* dm_end_box_title() { return dulmar::kEndBoxTitle; }
EMSCRIPTEN_KEEPALIVE void dm_acknowledge_end_box(double now) {
    if (!game().endBoxOpen()) return;
    game().acknowledgeEndBox();
    // The game stood still while the box was open.
    game().advanceTo(ms(now));
}

// The whole state as one JSON line, as the driver's `dump` prints it.
EMSCRIPTEN_KEEPALIVE const char* dm_state() {
    scratch() = dulmar::dumpJson(game());
    return scratch().c_str();
}

// For measuring harnesses: ball n at (left, top) rolling with that
// velocity, a fresh motion time, damping 1, its timer running.
EMSCRIPTEN_KEEPALIVE void dm_kick(int n, float left, float top, float velX, float velY) {
    if (!isBall(n)) return;
    dulmar::GameState& s = game().state();
    game().placeBall(n, left, top);
    game().setBallVisible(n, true);
    s.velX(n) = velX;
    s.velY(n) = velY;
    s.moveTicks(n) = 0;
    s.pocketTicks(n) = 0;
    s.damping = 1;
    game().wakeBall(n);
}

// --- The look. A picture is made into one buffer, valid until the next, at
// the ratio that fits: 1 for a ratio that is not a positive number, at most
// the look's largest (its bytes bounded), and none at all where memory is
// refused (a null pointer, width and height 0).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* dm_table_picture(double dpr) {
    picture() = look::tablePicture(dpr);
    return picture().bytes.empty() ? nullptr : picture().bytes.data();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* dm_ball_picture(int n, double dpr) {
    picture() = look::ballPicture(n, dpr);
    return picture().bytes.empty() ? nullptr : picture().bytes.data();
}
EMSCRIPTEN_KEEPALIVE int dm_picture_width() { return picture().width; }
EMSCRIPTEN_KEEPALIVE int dm_picture_height() { return picture().height; }
// The ratio the last picture was made at: the page lays balls on its pixels.
EMSCRIPTEN_KEEPALIVE double dm_picture_ratio() { return picture().ratio; }

// The About box's text with the version in it.
EMSCRIPTEN_KEEPALIVE const char* dm_about_text() {
    std::string& o = scratch();
    o = look::kAboutText;
    o.replace(o.find("%1"), 2, dulmar::kVersion);
    return o.c_str();
}

// The window's controls, places and fixed texts, as JSON.
EMSCRIPTEN_KEEPALIVE const char* dm_layout() {
    std::string& o = scratch();
    o = "{\"client\": [";
    o += std::to_string(look::kClientWidth) + ", " + std::to_string(look::kClientHeight) + "]";
    o += ", \"window\": [" + std::to_string(look::kWindowWidth) + ", " + std::to_string(look::kWindowHeight) +
         "]";
    o += ", \"menuBar\": {\"height\": " + std::to_string(look::kMenuBarHeight) + ", \"face\": ";
    appendColour(o, look::kMenuBarFace);
    o += ", \"edge\": ";
    appendColour(o, look::kMenuBarEdge);
    o += "}, \"table\": ";
    appendRect(o, look::kTableBox);
    appendShades(o, "tableBorderShades", look::kTableBorderShades);
    appendShades(o, "counterBorder", look::kCounterBorder);
    o += ", \"labelFrame\": " + std::to_string(look::kLabelFrame);
    o += ", \"tableBorder\": " + std::to_string(look::kTableBorder);
    o += ", \"tablePicture\": [" + std::to_string(look::kTableWidth) + ", " +
         std::to_string(look::kTableHeight) + "]";
    o += ", \"ballSize\": " + std::to_string(look::kBallSize);
    o += ", \"linePen\": " + std::to_string(look::kLinePenWidth);
    o += ", \"tableName\": ";
    dulmar::appendJsonString(o, look::kTableName);
    o += ", \"tableDescription\": ";
    dulmar::appendJsonString(o, look::kTableDescription);
    o += ", \"panelBackground\": ";
    appendColour(o, look::kPanelBackground);
    o += ", ";
    appendPanel(o, "info", look::kInfoPanel);
    o += ", ";
    appendPanel(o, "shots", look::kShotsPanel);
    o += ", ";
    appendPanel(o, "ballsLeft", look::kBallsLeftPanel);
    o += ", ";
    appendPanel(o, "clock", look::kClockPanel);
    o += ", \"clockPeriod\": " + std::to_string(look::kClockPeriodMs);
    o += ", \"instructions\": {\"title\": ";
    dulmar::appendJsonString(o, look::kInstructionsTitle);
    o += ", \"size\": [" + std::to_string(look::kInstructionsWidth) + ", " +
         std::to_string(look::kInstructionsHeight) + "], \"ok\": ";
    appendRect(o, look::kInstructionsOk);
    o += ", \"background\": ";
    appendColour(o, look::kInstructionsBackground);
    o += ", \"lines\": [";
    for (std::size_t i = 0; i < look::kInstructionLines.size(); ++i) {
        const look::InstructionLine& l = look::kInstructionLines[i];
        o += i == 0 ? "{\"name\": " : ", {\"name\": ";
        dulmar::appendJsonString(o, l.objectName);
        o += ", \"rect\": ";
        appendRect(o, l.place);
        o += ", \"text\": ";
        dulmar::appendJsonString(o, l.text);
        o += "}";
    }
    o += "]}}";
    return o.c_str();
}

}  // extern "C"
