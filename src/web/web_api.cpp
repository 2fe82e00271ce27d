// The rules and the look as the web page calls them: plain C functions over
// one game, taking the page's clock in milliseconds. The page feeds input
// and time in and takes out what changed; it holds no rule of its own.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "web/web_api.h"

#include "game/game.h"
#include "game/state_json.h"
#include "look/look.h"
#include "version.h"

using dulmar::Game;
using dulmar::Input;
using dulmar::web::game;
namespace look = dulmar::look;

Game& dulmar::web::game() {
    static Game g;
    return g;
}

namespace {

// The page's clock in whole milliseconds. Any number is taken: one that is
// not a time the game can reach is held to the end of its clock, or to 0.
std::int64_t ms(double now) {
    if (!(now > 0)) return 0;
    if (now >= static_cast<double>(dulmar::kEndOfTimeMs)) return dulmar::kEndOfTimeMs;
    return static_cast<std::int64_t>(now);
}

// One input record; the rules run what fell due before it, then the input.
void play(const Input& in) { game().apply(in); }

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

// --- Input and time, each event one record on the page's clock.
EMSCRIPTEN_KEEPALIVE void dm_advance(double now) { play(Input::time(ms(now))); }
EMSCRIPTEN_KEEPALIVE void dm_aim(double now, float x, float y) { play(Input::aim(ms(now), x, y)); }
EMSCRIPTEN_KEEPALIVE void dm_shoot(double now) { play(Input::shoot(ms(now))); }
EMSCRIPTEN_KEEPALIVE void dm_new_game(double now) { play(Input::newGame(ms(now))); }
EMSCRIPTEN_KEEPALIVE void dm_end_box_closed(double now) { play(Input::endBoxClosed(ms(now))); }

// When the next tick falls due on the page's clock; -1 for never.
EMSCRIPTEN_KEEPALIVE double dm_next_due() {
    const std::int64_t due = game().nextDueOnFrontEndClock();
    return due == dulmar::kNever ? -1 : static_cast<double>(due);
}

// --- What changed, as Changes::packed(); the layout's "changes" names the bits.
EMSCRIPTEN_KEEPALIVE std::uint32_t dm_take_changes() { return game().takeChanges().packed(); }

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

// The whole state as one JSON line, as the driver's `dump` prints it.
EMSCRIPTEN_KEEPALIVE const char* dm_state() {
    scratch() = dulmar::dumpJson(game());
    return scratch().c_str();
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
    // How dm_take_changes() packs its bits, and which text is which.
    using dulmar::Changes;
    o += ", \"changes\": {\"balls\": " + std::to_string(dulmar::kBalls);
    o += ", \"ballsShift\": " + std::to_string(Changes::kBallsShift);
    o += ", \"textsShift\": " + std::to_string(Changes::kTextsShift);
    o += ", \"linesBit\": " + std::to_string(Changes::kLinesBit);
    o += ", \"endBoxOpenedBit\": " + std::to_string(Changes::kEndBoxOpenedBit);
    o += ", \"endBoxClosedBit\": " + std::to_string(Changes::kEndBoxClosedBit);
    o += ", \"texts\": {\"shots\": " + std::to_string(static_cast<int>(dulmar::TextId::Shots));
    o += ", \"ballsLeft\": " + std::to_string(static_cast<int>(dulmar::TextId::BallsLeft));
    o += ", \"info\": " + std::to_string(static_cast<int>(dulmar::TextId::Info)) + "}}";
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
