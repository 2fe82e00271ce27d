// The rules and the look as the web page calls them: plain C functions over
// one session (the game, its recording, the keys' aim and a replay), taking
// the page's clock in milliseconds. The page feeds input and time in and
// takes out what changed; it holds no rule of its own.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "web/web_api.h"

#include "game/events.h"
#include "game/numeric.h"
#include "game/quote.h"
#include "game/recording.h"
#include "game/session.h"
#include "game/state_json.h"
#include "look/look.h"
#include "player/demo.h"
#include "player/player.h"
#include "version.h"
#include "web_calls.h"

using dulmar::Game;
using dulmar::Input;
using dulmar::saturatingAdd;
using dulmar::Session;
using dulmar::web::game;
using dulmar::web::session;
namespace look = dulmar::look;

Session& dulmar::web::session() {
    static Session s;
    return s;
}

Game& dulmar::web::game() { return session().game(); }

namespace {

// The page's clock in whole milliseconds. Any number is taken: one that is
// not a time the game can reach is held to the end of its clock, or to 0.
std::int64_t ms(double now) {
    if (!(now > 0)) return 0;
    if (now >= static_cast<double>(dulmar::kEndOfTimeMs)) return dulmar::kEndOfTimeMs;
    return static_cast<std::int64_t>(now);
}

// One input record; the rules run what fell due before it, then the input.
// 0 where the session took no notice (an aim or shot during a replay).
int play(const Input& in) { return session().play(in) ? 1 : 0; }

bool isBall(int n) { return n >= 1 && n <= dulmar::kBalls; }

std::string& scratch() {
    static std::string s;
    return s;
}

void writeRect(dulmar::JsonWriter& o, look::Rect r) {
    o.beginArray().value(r.x).value(r.y).value(r.width).value(r.height).endArray();
}

void writePanel(dulmar::JsonWriter& o, const char* key, const look::Panel& p) {
    o.key(key).beginObject().member("name", p.objectName);
    writeRect(o.key("rect"), p.place);
    o.key("text").colour(p.text).member("label", p.accessibleName).member("description", p.description);
    writeRect(o.key("textBox"), look::textBox(p));
    o.endObject();
}

void writeShades(dulmar::JsonWriter& o, const char* key, const look::SunkenBorder& b) {
    o.key(key).beginObject();
    o.key("outerDark").colour(b.outerDark).key("outerLight").colour(b.outerLight);
    o.key("innerDark").colour(b.innerDark).key("innerLight").colour(b.innerLight);
    o.endObject();
}

look::Rgba& picture() {
    static look::Rgba p;
    return p;
}

// Bytes the page hands over (a replay's text or link, a file's name), and
// a replay read from them, waiting to be played.
std::string& inbox() {
    static std::string s;
    return s;
}
std::optional<dulmar::Recording>& pendingReplay() {
    static std::optional<dulmar::Recording> r;
    return r;
}

// The hint being worked out, and what told the table it was worked out
// for: a shot, a new game, a replay or a box since makes it another.
std::optional<dulmar::player::HintSearch>& hintSearch() {
    static std::optional<dulmar::player::HintSearch> s;
    return s;
}
struct TableMark {
    std::uint64_t courseChanges = 0, gamesBegun = 0, box = 0;
    bool replaying = false;
    const dulmar::Game* game = nullptr;
    bool operator==(const TableMark&) const = default;
};
TableMark& hintTable() {
    static TableMark m;
    return m;
}
TableMark tableNow() {
    return {game().courseChanges(), game().gamesBegun(), session().endBoxId(), session().replaying(),
            &game()};
}

std::vector<std::int32_t>& plan() {
    static std::vector<std::int32_t> p;
    return p;
}
std::vector<float>& lineData() {
    static std::vector<float> d;
    return d;
}
double& planEnd() {
    static double e = -1;
    return e;
}

}  // namespace

extern "C" {

// --- Input and time, each event one record on the page's clock; 1 where
// the session took it, 0 where it was ignored (the table during a replay).
int dm_advance(double now) { return play(Input::time(ms(now))); }
int dm_aim(double now, float x, float y) { return play(Input::aim(ms(now), x, y)); }
// A touch or a pen on the table (Session::tap): aims, and a double tap shoots.
int dm_tap(double now, float x, float y, double stamp) {
    return session().tap(x, y, ms(stamp), ms(now)) ? 1 : 0;
}
// The mouse's `number`th press of a run at (x, y) (Session::press): 1
// where it shot.
int dm_press(double now, int number, float x, float y, double stamp) {
    return session().press(number, x, y, ms(stamp), ms(now)) ? 1 : 0;
}
int dm_new_game(double now) { return play(Input::newGame(ms(now))); }
// The player answered game-end box `box` (dm_end_box_id when it opened);
// 0 where it was no longer open (a replay answered it).
int dm_answer_end_box(double now, double box) {
    if (!(box >= 1) || box > 9007199254740992.0) return 0;
    return session().answerEndBox(static_cast<std::uint64_t>(box), ms(now)) ? 1 : 0;
}
double dm_end_box_id() { return static_cast<double>(session().endBoxId()); }

// A table key (the layout's "keys") went down at `now`, with the event's
// own time `stamp`; `atTable`: the table has the focus, else the press only
// counts as held. 1 where the table takes it.
int dm_key_down(double now, int key, int shift, int repeat, double stamp, int atTable) {
    if (key < 0 || key > static_cast<int>(dulmar::Key::Enter)) return 0;
    return session().keyDown(static_cast<dulmar::Key>(key), shift != 0, repeat != 0, ms(stamp), ms(now),
                             atTable != 0)
               ? 1
               : 0;
}
void dm_key_up(int key, double stamp) {
    if (key >= 0 && key <= static_cast<int>(dulmar::Key::Enter))
        session().keyUp(static_cast<dulmar::Key>(key), ms(stamp));
}
void dm_keys_lost() { session().keysLost(); }

// The keys' aim point, while the page shows it.
int dm_key_aim_shown() { return session().keyAimShown() ? 1 : 0; }
float dm_aim_x() { return session().aimX(); }
float dm_aim_y() { return session().aimY(); }
// The last shot taken back (Session::undo): 1 where there was one.
int dm_undo(double now) { return session().undo(ms(now)) ? 1 : 0; }
int dm_can_undo() { return session().canUndo() ? 1 : 0; }

// The keys' aim put at (x, y) and shown as their mark (Session::aimAt).
int dm_aim_at(double now, float x, float y) { return session().aimAt(x, y, ms(now)) ? 1 : 0; }

// --- The computer's hint (player::HintSearch), a few shots a call, so that
// the page holds no frame back: begun on the table as it stands, then
// stepped until done.
void dm_hint_begin() {
    hintSearch().emplace(game());
    hintTable() = tableNow();
}
int dm_hint_step(int shots) { return !hintSearch() || hintSearch()->advance(shots > 0 ? shots : 1) ? 1 : 0; }
int dm_hint_fresh() { return hintSearch() && hintSearch()->done() && hintTable() == tableNow() ? 1 : 0; }
float dm_hint_aim_x() { return hintSearch() && hintSearch()->done() ? hintSearch()->result().shot.aimX : 0; }
float dm_hint_aim_y() { return hintSearch() && hintSearch()->done() ? hintSearch()->result().shot.aimY : 0; }
const char* dm_hint_words() {
    scratch() = hintSearch() && hintSearch()->done() ? dulmar::player::hintWords(hintSearch()->result()) : "";
    return scratch().c_str();
}

// --- The computer playing on (player::Demo), in steps the page takes
// between its frames.
dulmar::player::Demo& demo() {
    static dulmar::player::Demo d;
    return d;
}
int dm_demo_start(double now) { return demo().start(session(), ms(now)) ? 1 : 0; }
void dm_demo_advance(int shots, double now) {
    demo().advance(session(), ms(now), static_cast<std::size_t>(shots > 0 ? shots : 1));
}
int dm_demo_playing() { return demo().playing() ? 1 : 0; }
int dm_demo_searching() { return demo().searching() ? 1 : 0; }
double dm_demo_next_due() {
    const std::int64_t due = demo().nextDue(session());
    return due == dulmar::kNever ? -1 : static_cast<double>(due);
}
void dm_demo_stop() { demo().stop(); }
const char* dm_demo_end_words() {
    scratch() = demo().endWords();
    return scratch().c_str();
}

// The table's words for a screen reader (Session::tableWords): "" for the
// table's own description.
const char* dm_table_words() { return session().tableWords().c_str(); }
// What happened since the last call, in words, one sentence each.
const char* dm_take_event_words() {
    std::string& o = scratch();
    o.clear();
    for (const dulmar::Event& e : session().takeEvents()) {
        if (!o.empty()) o += ' ';
        o += dulmar::eventWords(e);
    }
    return o.c_str();
}

// --- Recordings and replays.
// The game so far as a replay's text, or as a link's fragment; an empty
// string when the game is too long for a replay (over kReplayMaxBytes),
// which no reader would take back.
const char* dm_recording_text() {
    scratch() = dulmar::writeReplay(session().recording()).value_or(std::string());
    return scratch().c_str();
}
const char* dm_recording_fragment() {
    scratch() = dulmar::replayToFragment(session().recording()).value_or(std::string());
    return scratch().c_str();
}
// Room for `size` bytes that the page writes in, for the calls below; null
// where memory is refused or more is asked than a replay may hold.
std::uint8_t* dm_inbox(double size) {
    if (!(size >= 0) || size > static_cast<double>(dulmar::kReplayMaxBytes + 1)) return nullptr;
    try {
        inbox().assign(static_cast<std::size_t>(size), '\0');
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return reinterpret_cast<std::uint8_t*>(inbox().data());
}
// The inbox's bytes as an error message shows a word from outside.
const char* dm_quote_inbox() {
    scratch() = dulmar::quoteWord(inbox());
    return scratch().c_str();
}
// Reads the inbox as a replay's text (fragment 0) or a link's fragment
// (1): "" and the replay kept for dm_start_replay, or why it cannot be
// played, in one line. The game in play is left as it is either way.
const char* dm_read_replay(int fragment) {
    auto read = fragment ? dulmar::readReplayFragment(inbox()) : dulmar::readReplay(inbox());
    inbox() = {};
    if (const auto* error = std::get_if<dulmar::ReplayError>(&read)) {
        scratch() = error->message();
    } else {
        pendingReplay() = std::move(std::get<dulmar::Recording>(read));
        scratch().clear();
    }
    return scratch().c_str();
}
// Plays the replay last read, from this moment, or once the game-end box
// open now is answered (Session::startReplay); 0 if there is none.
int dm_start_replay(double now) {
    if (!pendingReplay()) return 0;
    session().startReplay(*pendingReplay(), ms(now));
    pendingReplay().reset();
    return 1;
}
int dm_replaying() { return session().replaying() ? 1 : 0; }

// --- What changed, as Update::packed(); the layout's "changes" names the bits.
std::uint32_t dm_take_changes() { return session().takeUpdate().packed(); }

float dm_ball_left(int n) { return isBall(n) ? game().ball(n).left : 0; }
float dm_ball_top(int n) { return isBall(n) ? game().ball(n).top : 0; }
int dm_ball_visible(int n) { return isBall(n) && game().ball(n).visible ? 1 : 0; }

const char* dm_text(int id) {
    if (id < 0 || id >= dulmar::kTexts) return "";
    return game().text(static_cast<dulmar::TextId>(id)).c_str();
}

// How many lines are drawn on the table.
int dm_line_count() { return static_cast<int>(game().lines().size()); }
// Changes whenever the lines are cleared or replaced, never when one is
// added (Game::linesGeneration): the page draws only the lines added since
// its last paint until it does.
double dm_lines_generation() { return static_cast<double>(game().linesGeneration()); }
// The lines from index `from` on, copied to dm_lines_data() as five floats
// each (x1, y1, x2, y2, and the colour, which a float holds exactly): the
// part of each that shows (look::segmentOnTable), as the desktop draws
// it, its ends NaN where none does; how many were copied.
int dm_lines_from(int from) {
    std::vector<float>& out = lineData();
    out.clear();
    const auto& lines = game().lines();
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t i = from > 0 ? static_cast<std::size_t>(from) : 0; i < lines.size(); ++i) {
        const dulmar::Line& l = lines[i];
        const auto s = dulmar::look::segmentOnTable(l.x1, l.y1, l.x2, l.y2);
        const auto f = [](double v) { return static_cast<float>(v); };
        if (s)
            out.insert(out.end(),
                       {f(s->x1), f(s->y1), f(s->x2), f(s->y2), static_cast<float>(l.rgb & 0xFFFFFF)});
        else
            out.insert(out.end(), {kNone, kNone, kNone, kNone, static_cast<float>(l.rgb & 0xFFFFFF)});
    }
    return static_cast<int>(out.size() / 5);
}
const float* dm_lines_data() { return lineData().data(); }

// --- The game-end box: its text while it is to be shown, else "".
const char* dm_end_box_text() {
    scratch() = std::string(game().endBoxText());
    return scratch().c_str();
}
const char* dm_end_box_title() { return dulmar::kEndBoxTitle; }

// --- The balls' course ahead (Session::planCourse), for the page to hand
// to the browser's compositor instead of drawing a frame for each tick: for
// every change of a ball, five numbers: the ball, the milliseconds after
// the game's present, its corner at the nearest device pixel at `ratio`,
// and 1 if shown. dm_plan_end() then says when the plan stops, or -1 when
// nothing is due. The session takes the page to show it: a gap in the
// page's calls within the plan is no stall.
int dm_plan(double ratio, double horizonMs) {
    std::vector<std::int32_t>& out = plan();
    out.clear();
    planEnd() = -1;
    if (!(ratio > 0) || !(horizonMs >= 0)) return 0;
    const dulmar::Course course =
        session().planCourse(static_cast<std::int64_t>(std::min(horizonMs, double{dulmar::kMaxPlanMs})));
    for (const dulmar::CourseStep& s : course.steps)
        out.insert(out.end(), {s.ball, static_cast<std::int32_t>(s.atMs),
                               static_cast<std::int32_t>(look::nearestDevicePixel(s.place.left, ratio)),
                               static_cast<std::int32_t>(look::nearestDevicePixel(s.place.top, ratio)),
                               s.place.visible ? 1 : 0});
    planEnd() = static_cast<double>(course.endMs);
    return static_cast<int>(out.size() / 5);
}
// The page is hidden from `now` on: the plan's time after it is missed.
void dm_hidden(double now) { session().stopShowing(ms(now)); }
const std::int32_t* dm_plan_data() { return plan().data(); }
// When the page is to bring the game up to date and plan again, in
// milliseconds after the plan's start; -1: nothing falls due.
double dm_plan_end() { return planEnd(); }
// 1 while the last plan still shows the game at `now` (Session::planHolds).
int dm_plan_holds(double now) { return session().planHolds(ms(now)) ? 1 : 0; }

// The whole state as one JSON line, as the driver's `dump` prints it.
const char* dm_state() {
    scratch() = dulmar::dumpJson(game());
    return scratch().c_str();
}

// --- The look. A picture is made into one buffer, valid until the next, at
// the ratio that fits: 1 for a ratio that is not a positive number, at most
// the look's largest (its bytes bounded), and none at all where memory is
// refused (a null pointer, width and height 0).
const std::uint8_t* dm_table_picture(double dpr) {
    picture() = look::tablePicture(dpr);
    return picture().bytes.empty() ? nullptr : picture().bytes.data();
}
const std::uint8_t* dm_ball_picture(int n, double dpr) {
    picture() = look::ballPicture(n, dpr);
    return picture().bytes.empty() ? nullptr : picture().bytes.data();
}
const std::uint8_t* dm_aim_mark_picture(double dpr) {
    picture() = look::aimMarkPicture(dpr);
    return picture().bytes.empty() ? nullptr : picture().bytes.data();
}
int dm_picture_width() { return picture().width; }
int dm_picture_height() { return picture().height; }
// The ratio the last picture was made at: the page lays balls on its pixels.
double dm_picture_ratio() { return picture().ratio; }

// The About box's text with the version in it.
const char* dm_about_text() {
    std::string& o = scratch();
    o = look::kAboutText;
    o.replace(o.find("%1"), 2, dulmar::kVersion);
    return o.c_str();
}

// The window's controls, places and fixed texts, as JSON.
const char* dm_layout() {
    dulmar::JsonWriter o;
    o.beginObject();
    o.key("client").beginArray().value(look::kClientWidth).value(look::kClientHeight).endArray();
    o.key("window").beginArray().value(look::kWindowWidth).value(look::kWindowHeight).endArray();
    o.key("menuBar").beginObject().member("height", look::kMenuBarHeight);
    o.key("face").colour(look::kMenuBarFace).key("edge").colour(look::kMenuBarEdge).endObject();
    writeRect(o.key("table"), look::kTableBox);
    writeShades(o, "tableBorderShades", look::kTableBorderShades);
    writeShades(o, "counterBorder", look::kCounterBorder);
    o.member("labelFrame", look::kLabelFrame).member("tableBorder", look::kTableBorder);
    o.key("tablePicture").beginArray().value(look::kTableWidth).value(look::kTableHeight).endArray();
    o.member("ballSize", look::kBallSize).member("linePen", look::kLinePenWidth);
    o.member("tableName", look::kTableName).member("tableDescription", look::kTableDescription);
    o.key("panelBackground").colour(look::kPanelBackground);
    writePanel(o, "info", look::kInfoPanel);
    writePanel(o, "shots", look::kShotsPanel);
    writePanel(o, "ballsLeft", look::kBallsLeftPanel);
    writePanel(o, "clock", look::kClockPanel);
    writePanel(o, "replay", look::kReplayPanel);
    o.member("replayText", look::kReplayText);
    o.key("aimMark").beginObject().member("size", look::kAimMarkSize).member("centre", look::kAimMarkCentre);
    o.endObject();
    // The browser's key names for the session's keys.
    using dulmar::Key;
    const std::pair<const char*, Key> keys[] = {{"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
                                                {"ArrowUp", Key::Up},     {"ArrowDown", Key::Down},
                                                {" ", Key::Space},        {"Enter", Key::Enter}};
    o.key("keys").beginObject();
    for (const auto& [name, key] : keys) o.member(name, static_cast<int>(key));
    o.endObject();
    o.key("replayFile").beginObject().member("extension", dulmar::kReplayExtension);
    o.member("mimeType", dulmar::kReplayMimeType).member("defaultName", dulmar::kReplayDefaultName);
    o.member("maxBytes", dulmar::kReplayMaxBytes).endObject();
    o.member("clockPeriod", look::kClockPeriodMs);
    // How dm_take_changes() packs its bits, and which text is which.
    using dulmar::Changes;
    using dulmar::Update;
    const std::pair<const char*, int> bits[] = {{"ballsShift", Changes::kBallsShift},
                                                {"textsShift", Changes::kTextsShift},
                                                {"linesBit", Changes::kLinesBit},
                                                {"endBoxOpenedBit", Changes::kEndBoxOpenedBit},
                                                {"endBoxClosedBit", Changes::kEndBoxClosedBit},
                                                {"aimMarkBit", Update::kAimMarkBit},
                                                {"tableWordsBit", Update::kTableWordsBit},
                                                {"replayBit", Update::kReplayBit},
                                                {"eventsBit", Update::kEventsBit},
                                                {"endBoxTakenDownBit", Update::kEndBoxTakenDownBit}};
    o.key("changes").beginObject().member("balls", dulmar::kBalls);
    for (const auto& [name, bit] : bits) o.member(name, bit);
    o.key("texts").beginObject();
    o.member("shots", static_cast<int>(dulmar::TextId::Shots));
    o.member("ballsLeft", static_cast<int>(dulmar::TextId::BallsLeft));
    o.member("info", static_cast<int>(dulmar::TextId::Info));
    o.endObject().endObject();
    // The page's menus, which its HTML is built from.
    o.key("menus").beginArray();
    for (const look::Menu& m : look::kPageMenus) {
        o.beginObject().member("name", m.objectName).member("caption", m.caption).key("items").beginArray();
        for (std::size_t i = 0; i < m.size; ++i) {
            const auto& item = m.items[i];
            o.beginObject().member("name", item.objectName).member("caption", item.caption);
            o.member("shortcut", item.shortcut).endObject();
        }
        o.endArray().endObject();
    }
    o.endArray();
    o.key("instructions").beginObject().member("title", look::kInstructionsTitle);
    o.key("size").beginArray().value(look::kInstructionsWidth).value(look::kInstructionsHeight).endArray();
    writeRect(o.key("ok"), look::kInstructionsOk);
    o.key("background").colour(look::kInstructionsBackground);
    writeRect(o.key("backdrop"), look::kInstructionsBackdrop);
    writeRect(o.key("linePanel"), look::kInstructionsLinePanel);
    const std::pair<const char*, look::DialogFont> fonts[] = {{"backdrop", look::kInstructionsBackdropFont},
                                                              {"line", look::kInstructionsLineFont},
                                                              {"enjoy", look::kInstructionsEnjoyFont},
                                                              {"ok", look::kInstructionsOkFont}};
    o.key("fonts").beginObject();
    for (const auto& [name, f] : fonts)
        o.key(name).beginArray().value(f.points).value(f.bold ? 1 : 0).value(f.italic ? 1 : 0).endArray();
    o.endObject();
    o.key("narrowing").beginArray().value(look::kInstructionsLineMargins);
    o.value(look::kInstructionsNarrowingStep).value(look::kInstructionsNarrowest).endArray();
    o.key("lines").beginArray();
    for (const look::InstructionLine& l : look::kInstructionLines) {
        o.beginObject().member("name", l.objectName);
        writeRect(o.key("rect"), l.place);
        o.member("text", l.text).endObject();
    }
    o.endArray().endObject();
    o.endObject();
    scratch() = o.take();
    return scratch().c_str();
}

}  // extern "C"
