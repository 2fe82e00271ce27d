// The game: its variables, what stands on the table, the ball timers'
// schedule, and the handlers that change them.
//
// Everything runs on one thread as calls that each run to their end. The
// rules own every piece of state they read; a front end (the Qt window, the
// headless driver, a web page) passes input and time in, and takes out what
// changed, to be drawn, and a request to show the game-end box. Positions
// are pixels of the 315 x 464 table picture, as floats.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/events.h"
#include "game/input.h"
#include "game/numeric.h"
#include "table/table.h"

namespace dulmar {

// A ball for each place in the rack, a pocket for each parking point.
inline constexpr int kBalls = static_cast<int>(table::kRack.size());
inline constexpr int kPockets = static_cast<int>(table::kParking.size());
inline constexpr int kCueBall = 1;
inline constexpr int kBlackBall = 6;
// Ball 5's snapshot is kept in whole pixels, as two 16-bit integers.
inline constexpr int kWholePixelBall = 5;
inline constexpr int kPairs = kBalls * (kBalls - 1) / 2;
inline constexpr int kTimerPeriodMs = 20;
// A late front end runs at most this much missed time at once; the rest
// is dropped (see Game::advanceTo).
inline constexpr std::int64_t kMaxCatchUpMs = 100;
inline constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
// The end of the game's clock: 2^53 ms, which a double still holds exactly,
// and far from any 64-bit overflow.
inline constexpr std::int64_t kEndOfTimeMs = std::int64_t{1} << 53;
inline constexpr char kEndBoxTitle[] = "Dulmar";
// The game-end boxes' texts: the white ball lost, the game won.
inline constexpr char kLostBoxText[] = "Please try again!";
inline constexpr char kWonBoxText[] = "You Won!!!";
// The table picture, in the pixels positions are given in.
inline constexpr int kTablePictureWidth = table::kPictureWidth;
inline constexpr int kTablePictureHeight = table::kPictureHeight;

// Index of the unordered pair {a, b}, a < b, in the order (1,2), (1,3), ...,
// (1,10), (2,3), ..., (9,10).
constexpr int pairIndex(int a, int b) { return (a - 1) * kBalls - (a - 1) * a / 2 + (b - a - 1); }

// The shot counter, the balls-left counter and the information text.
enum class TextId { Shots, BallsLeft, Info };
inline constexpr int kTexts = 3;

// A ball on the table: the left and top of its 17 x 17 shape.
struct Ball {
    float left = 0;
    float top = 0;
    bool visible = true;
};

// A ball's timer. It fires every periodMs while enabled; a period of 0
// never fires. dueMs is the next firing, valid while it can fire.
struct BallTimer {
    bool enabled = false;
    int periodMs = 0;
    std::int64_t dueMs = 0;
};

// A line drawn on the table, under the balls; the pen is 2 pixels wide.
struct Line {
    float x1, y1, x2, y2;
    std::uint32_t rgb;  // 0xRRGGBB

    friend bool operator==(const Line&, const Line&) = default;
};

struct Table {
    std::array<Ball, kBalls> balls{};
    std::array<std::string, kTexts> texts{};
    std::vector<Line> lines;  // oldest first, since the drawing was last cleared
};

// What changed since the front end last took the changes. A new game (and
// the game as it starts) reports everything, so a front end draws the whole
// table from the changes alone.
struct Changes {
    std::uint16_t balls = 0;    // bit n - 1: ball n moved, appeared or vanished
    std::uint8_t texts = 0;     // bit of each TextId written
    bool lines = false;         // a line drawn, or the drawing cleared
    bool endBoxOpened = false;  // a game-end box is to be shown: endBoxText()
    bool endBoxClosed = false;  // the box was answered (and a new game began)

    bool ball(int n) const { return (balls >> (n - 1) & 1u) != 0; }
    bool text(TextId id) const { return (texts >> static_cast<int>(id) & 1u) != 0; }
    bool any() const { return balls != 0 || texts != 0 || lines || endBoxOpened || endBoxClosed; }

    // The same as one 32-bit word, for a front end across a language
    // boundary; the bits are published with the page's layout.
    static constexpr int kBallsShift = 0;
    static constexpr int kTextsShift = kBalls;
    static constexpr int kLinesBit = kTextsShift + kTexts;
    static constexpr int kEndBoxOpenedBit = kLinesBit + 1;
    static constexpr int kEndBoxClosedBit = kLinesBit + 2;
    std::uint32_t packed() const {
        return std::uint32_t{balls} << kBallsShift | std::uint32_t{texts} << kTextsShift |
               std::uint32_t{lines} << kLinesBit | std::uint32_t{endBoxOpened} << kEndBoxOpenedBit |
               std::uint32_t{endBoxClosed} << kEndBoxClosedBit;
    }
};

// The game variables. Counters are 16-bit signed, the rest 32-bit floats;
// the accessors take the ball number.
struct GameState {
    std::array<std::array<std::int16_t, kPockets>, kBalls - 1> pocketFlags{};  // balls 2..10
    std::int16_t shotCount = 0;
    std::int16_t ballsLeft = 0;
    std::int16_t damping = 0;
    float mouseX = 0;
    float mouseY = 0;
    std::array<std::int16_t, kBalls> moveTickCounts{};
    std::array<std::int16_t, kBalls> pocketTickCounts{};
    std::array<float, kBalls> velXs{};
    std::array<float, kBalls> velYs{};
    // Each ball's position snapshot; ball 5's holds whole numbers only.
    std::array<float, kBalls> snapXs{};
    std::array<float, kBalls> snapYs{};
    // Contact work values of each pair.
    std::array<float, kPairs> pairDX{};
    std::array<float, kPairs> pairDY{};
    std::array<float, kPairs> pairDist{};

    std::int16_t& pocketFlag(int ball, int pocket) { return pocketFlags[ball - 2][pocket - 1]; }
    std::int16_t pocketFlag(int ball, int pocket) const { return pocketFlags[ball - 2][pocket - 1]; }
    std::int16_t& moveTicks(int ball) { return moveTickCounts[ball - 1]; }
    std::int16_t moveTicks(int ball) const { return moveTickCounts[ball - 1]; }
    std::int16_t& pocketTicks(int ball) { return pocketTickCounts[ball - 1]; }
    std::int16_t pocketTicks(int ball) const { return pocketTickCounts[ball - 1]; }
    float& velX(int ball) { return velXs[ball - 1]; }
    float velX(int ball) const { return velXs[ball - 1]; }
    float& velY(int ball) { return velYs[ball - 1]; }
    float velY(int ball) const { return velYs[ball - 1]; }

    double ballX(int ball) const { return snapXs[ball - 1]; }
    double ballY(int ball) const { return snapYs[ball - 1]; }
    // Stores into the variable's own type: a float, or for ball 5 a 16-bit
    // integer (which a float holds exactly).
    void setBallX(int ball, double v) { snapXs[ball - 1] = snapshotValue(ball, v); }
    void setBallY(int ball, double v) { snapYs[ball - 1] = snapshotValue(ball, v); }

private:
    static float snapshotValue(int ball, double v) {
        return ball == kWholePixelBall ? static_cast<float>(roundToInt16(v)) : toSingle(v);
    }
};

class Game {
public:
    // A game as the program starts it: racked, counters written, every ball
    // timer off with period 0, nothing drawn, time 0.
    Game();

    GameState& state() { return s_; }
    const GameState& state() const { return s_; }
    const Table& table() const { return table_; }
    // For the driver's and the tests' set-ups; changes made here are not
    // reported by takeChanges().
    Table& table() { return table_; }
    const Ball& ball(int n) const { return table_.balls[idx(n)]; }
    const BallTimer& timer(int n) const { return timers_[idx(n)]; }
    const std::string& text(TextId id) const { return table_.texts[static_cast<std::size_t>(id)]; }
    const std::vector<Line>& lines() const { return table_.lines; }
    // Changes whenever the lines are cleared, never when one is added, and
    // no two games constructed share a value, so a game put in another's
    // place (a replay's start) has a value of its own: with lines().size(),
    // a front end that keeps what it drew tells lines added to its drawing
    // from another drawing. (Lines set through table() are not seen.)
    std::uint64_t linesGeneration() const { return linesGeneration_; }

    // What changed since the last call, and forgets it.
    Changes takeChanges() {
        const Changes c = changes_;
        changes_ = {};
        return c;
    }
    // Everything is to be drawn again (a game put in another's place).
    void markAllChanged() {
        changes_.balls = (1u << kBalls) - 1;
        changes_.texts = (1u << kTexts) - 1;
        changes_.lines = true;
    }
    // What happened since the last call, oldest first, and forgets it.
    std::vector<Event> takeEvents() { return std::exchange(events_, {}); }
    bool hasEvents() const { return !events_.empty(); }

    // --- Input on a front end's clock, the one way a front end plays:
    // runs every tick due by the record's moment (as advanceTo does, with a
    // long stall dropped), then the input. Returns the record on the game's
    // own clock, as a recording keeps it.
    Input apply(const Input& in);
    // The same for a record already on the game's clock (a replay, the
    // driver's virtual clock): the ticks up to its moment all run.
    void applyOnGameClock(const Input& in);

    // --- The player's handlers, at the present moment.
    void newGame();
    // How many games have begun, the first included: a new game, and the
    // one an answered game-end box starts, each count one.
    std::uint64_t gamesBegun() const { return gamesBegun_; }
    // The pointer moved over the table to (x, y).
    void aim(float x, float y);
    // A double-click on the table.
    void shoot();

    // --- The game-end box. A tick that wins or loses the game asks for it;
    // while it is open no ball tick runs, and the new game starts when the
    // front end reports it closed.
    bool endBoxOpen() const { return endBoxText_ != nullptr; }
    // How many boxes this game has opened, the one open now included.
    std::uint64_t endBoxesOpened() const { return endBoxesOpened_; }
    std::string_view endBoxText() const { return endBoxText_ ? endBoxText_ : ""; }
    void acknowledgeEndBox();

    // --- One tick of ball n (1 .. 10), and its contact stage.
    void tickBall(int n);
    void checkContacts(int n);

    // --- Set-ups that bypass play (the driver's place, show, hide, timer).
    void placeBall(int n, float left, float top);
    void setBallVisible(int n, bool visible);
    void setTimerEnabled(int n, bool enabled);
    void setTimerPeriod(int n, int milliseconds);
    // What a contact does to a ball at rest: period 20 ms, enabled.
    void wakeBall(int n) {
        setTimerPeriod(n, kTimerPeriodMs);
        setTimerEnabled(n, true);
    }

    // --- Time. The game's own clock, in milliseconds from its start.
    std::int64_t now() const { return now_; }
    // No ball on the table moves: none shown has a running timer. Balls
    // hidden in a pocket may go on waking each other for ever.
    bool atRest() const;
    // When the next tick falls due; kNever when none will (or while the
    // game-end box is open, when ticks are dropped).
    std::int64_t nextDue() const;
    // Runs every tick due up to and including time t, then makes t the
    // present. Stops early, at the instant of the tick, when a tick opens
    // the game-end box; the ticks due while the box is open are dropped.
    void runUntil(std::int64_t t);

    // The same on a front end's clock, which may jump: a front end whose
    // event loop was late by up to kMaxCatchUpMs has every missed tick run
    // now, in order, so it shows what the driver shows; a longer stall (a
    // suspended machine, a hidden page, a clock that leapt ahead) holds the
    // game still for the rest, so the balls never leap and the catch-up
    // stays short. A time earlier than the last is time standing still, and
    // the game goes on from there at the next later one. Any value is taken;
    // the game's clock never passes kEndOfTimeMs.
    void advanceTo(std::int64_t frontEndMs);
    // nextDue() on the front end's clock.
    std::int64_t nextDueOnFrontEndClock() const;
    // Ties the front end's clock to the game's present: frontEndMs is now
    // (after a replay, which ran on a clock of its own).
    void continueAt(std::int64_t frontEndMs);
    // The front end shows the balls' course worked out ahead up to this
    // moment of the game's clock, running on its own (a page's compositor):
    // a gap in the front end's calls up to then is no stall, since the
    // player saw that time pass. A shot, a new game or an answered box
    // changes the course and ends what was shown.
    void showingUntil(std::int64_t gameMs) { shownUntil_ = gameMs; }
    // Counts the inputs that changed the balls' course (all but aims and
    // time), so that a front end knows a plan made before one is old.
    std::uint64_t courseChanges() const { return courseChanges_; }
    // The front end shows nothing from the present on (a hidden page).
    void stopShowing() { shownUntil_ = std::min(shownUntil_, now_); }
    // Of a gap up to game time t, the part a stall drops: all but
    // kMaxCatchUpMs past `next`, the first thing due in it, and nothing
    // before shownUntil. The one stall rule, for live play and replays.
    std::int64_t stalledMs(std::int64_t t, std::int64_t next) const;

private:
    static std::size_t idx(int n) { return static_cast<std::size_t>(n - 1); }
    void moveBall(int n, float left, float top);
    void setText(TextId id, std::string value);
    void drawLine(float x1, float y1, float x2, float y2, std::uint32_t rgb);
    void clearDrawing();
    void writeShots();
    void writeBallsLeft();
    void writeInstructions();
    void openEndBox(const char* text) {
        endBoxText_ = text;
        ++endBoxesOpened_;
        changes_.endBoxOpened = true;
    }
    void happened(Event::Kind kind, int ball = 0, int count = 0) { events_.push_back({kind, ball, count}); }
    void dropDueTicks(std::int64_t until);
    static std::uint64_t newLinesGeneration();
    void endShownCourse(const Input& in);

    GameState s_;
    Table table_;
    std::array<BallTimer, kBalls> timers_{};
    Changes changes_;
    std::vector<Event> events_;
    const char* endBoxText_ = nullptr;
    std::uint64_t linesGeneration_ = newLinesGeneration();
    std::uint64_t gamesBegun_ = 0;
    std::uint64_t endBoxesOpened_ = 0;
    std::int64_t now_ = 0;
    // Front-end time minus game time: moves by what a stall dropped, or by
    // how far a front end's clock went back.
    std::int64_t frontEndOffset_ = 0;
    // Game time up to which the front end shows a planned course.
    std::int64_t shownUntil_ = 0;
    std::uint64_t courseChanges_ = 0;
};

}  // namespace dulmar
