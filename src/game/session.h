// A player's session with the game, as every front end runs it: the game,
// the recording of it kept as it is played, the keys and the aim point
// they move, the game-end box, and the replay that may be playing or
// waiting. A front end hands each event over with one call, draws what
// takeUpdate() reports and announces what takeEvents() gives; it decides
// no rule of play itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/events.h"
#include "game/game.h"
#include "game/input.h"
#include "game/recording.h"

namespace dulmar {

// The keys the table takes: the arrows aim, Space and Enter shoot.
enum class Key : std::uint8_t { Left, Right, Up, Down, Space, Enter };

// What a front end is to show since it last took an update: the table's
// changes, and what the session itself shows.
struct Update {
    Changes changes;
    bool aimMark = false;     // the keys' aim mark appeared, moved or went: keyAimShown(), aimX(), aimY()
    bool tableWords = false;  // tableWords() changed
    bool replay = false;      // replaying() changed
    bool events = false;      // takeEvents() has something
    // The box closed, answered by a replay's record rather than by the
    // player: the front end takes its box down.
    bool endBoxTakenDown = false;

    bool any() const { return changes.any() || aimMark || tableWords || replay || events || endBoxTakenDown; }

    // The same as one 32-bit word, after the table's bits; published with
    // the page's layout.
    static constexpr int kAimMarkBit = Changes::kEndBoxClosedBit + 1;
    static constexpr int kTableWordsBit = kAimMarkBit + 1;
    static constexpr int kReplayBit = kAimMarkBit + 2;
    static constexpr int kEventsBit = kAimMarkBit + 3;
    static constexpr int kEndBoxTakenDownBit = kAimMarkBit + 4;
    std::uint32_t packed() const {
        return changes.packed() | std::uint32_t{aimMark} << kAimMarkBit |
               std::uint32_t{tableWords} << kTableWordsBit | std::uint32_t{replay} << kReplayBit |
               std::uint32_t{events} << kEventsBit | std::uint32_t{endBoxTakenDown} << kEndBoxTakenDownBit;
    }
};

// The aim point that the first arrow press of a game takes: straight below
// the white ball's centre by this much, a gentle shot (6 pixels a tick,
// slowed as a weak shot).
inline constexpr float kKeyAimStartDistance = 30;
inline constexpr int kKeyAimStep = 1;
inline constexpr int kKeyAimBigStep = 10;
// Two taps this close in time (ms, less than) and place (table pixels,
// less than) are a double tap.
inline constexpr std::int64_t kDoubleTapMs = 500;
inline constexpr float kDoubleTapDistance = 24;
// A press numbered 1 this soon (ms, at most) and this close (table
// pixels, at most) after a third goes on with the run: a system that
// numbers the presses of a run 1, 2, 3, 1, 2, 3 (Chromium on Linux) began
// it again. The desktop's double-click, 400 ms and 5 pixels.
inline constexpr std::int64_t kRunRestartMs = 400;
inline constexpr float kRunRestartDistance = 5;
// The furthest ahead a course is planned, in ms of the game's clock.
inline constexpr std::int64_t kMaxPlanMs = 5000;

// A ball's place after one of its ticks in a planned course: `atMs` after
// the game's present.
struct CourseStep {
    int ball = 0;
    std::int64_t atMs = 0;
    Ball place;
};

// The balls' course ahead, with no input: every change of a ball's place
// or visibility in order, and `endMs` after the present where the plan
// stops (-1: nothing is due, the course is the present for ever).
struct Course {
    std::vector<CourseStep> steps;
    std::int64_t endMs = -1;
};

class Session {
public:
    Session();

    Game& game() { return game_; }
    const Game& game() const { return game_; }

    // What to show since the last call (and forgets it); the table's part
    // is what game().takeChanges() would have given.
    Update takeUpdate();
    // What happened since the last call, oldest first, and forgets it.
    std::vector<Event> takeEvents();

    // A player's event at a moment of the front end's clock. While a replay
    // plays, the table takes no aim or shot (false: ignored); a new game
    // ends the replay, and so does answering its game-end box. A new game
    // while the box is open is its answer. Time always moves on.
    bool play(const Input& in);

    // An arrow key: moves the aim point by (dx, dy) table pixels, held to
    // the table picture, and plays it as an aim. The first of a game starts
    // from straight below the white ball instead.
    bool moveAim(int dx, int dy, std::int64_t frontEndMs);
    // The keys' aim put at (x, y), held to the table picture, and shown as
    // their mark: where a hint puts it, for Space or Enter to take and the
    // arrows to adjust. False during a replay.
    bool aimAt(float x, float y, std::int64_t frontEndMs);

    // --- The keys. A key went down (`atTable`: the table has the focus;
    // else the press only counts as held, as the Enter that answers a box
    // does); true where the table takes it. An arrow moves the aim point a
    // step, kKeyAimBigStep with Shift, and repeats; Space and Enter shoot,
    // but only on a fresh press: not a repeat, not a key still held, and
    // not a press at the very moment (`stamp`, the event's own time) of
    // that key's release, which is how X11 sends a repeat.
    bool keyDown(Key key, bool shift, bool repeat, std::int64_t stamp, std::int64_t frontEndMs,
                 bool atTable = true);
    void keyUp(Key key, std::int64_t stamp);
    // The keys held now will be released elsewhere (the focus went away).
    void keysLost() { heldKeys_ = 0; }

    // --- A touch or a pen, which has no hover: a tap at table point (x, y)
    // aims there; a second tap soon after (kDoubleTapMs by the events' own
    // `stamp`) and close by (under kDoubleTapDistance) shoots, as a
    // double-click does. False during a replay.
    bool tap(float x, float y, std::int64_t stamp, std::int64_t frontEndMs);

    // --- A mouse button pressed at table point (x, y), the `number`th
    // press of a run of quick clicks as the system counts them (its
    // double-click time and distance): every second press of a run shoots,
    // the second of a double-click and the fourth of a quick run. True
    // where it shot.
    bool press(int number, float x, float y, std::int64_t stamp, std::int64_t frontEndMs);

    // The table's words for a screen reader: where the keys' aim stands
    // from the white ball, brought up to date once no ball moves (a rolling
    // white ball would make them stale at once); "" while the keys hold no
    // aim, when a front end gives the table's own description.
    const std::string& tableWords() const { return words_; }

    // --- The game-end box: which one is open (0: none). Each box the game
    // opens has a number of its own, which the front end gives back when
    // the player answers it; an answer to a box no longer open (one a
    // replay answered, whose closing the front end then reports) is
    // ignored. A replay that waits for the box starts once it is answered.
    std::uint64_t endBoxId() const { return game_.endBoxOpen() ? boxesBefore_ + game_.endBoxesOpened() : 0; }
    bool answerEndBox(std::uint64_t id, std::int64_t frontEndMs);
    // The aim point was last moved by keys: a front end shows it.
    bool keyAimShown() const { return keyAim_ && !replaying(); }
    float aimX() const { return game_.state().mouseX; }
    float aimY() const { return game_.state().mouseY; }
    // Where the aim stands from the white ball, in words, for a screen
    // reader: "Aim 30 pixels below the white ball".
    std::string aimDescription() const;

    // With no input, the rules are a known function of time: the balls'
    // course from now on, worked out on a copy of the game, for a front end
    // that hands it to something that shows it on its own (a page's
    // compositor). It stops at the first tick that changes anything else (a
    // text, the lines, the game-end box), before a replay's next record or
    // its end, at the horizon (at most kMaxPlanMs), or at the rally's last
    // tick. The front end shows it as its clock runs: a gap in its calls
    // within the plan is no stall (Game::showingUntil).
    Course planCourse(std::int64_t horizonMs);
    // The last plan still shows the game at this moment of the front end's
    // clock: its end has not come, the game's clock kept pace with the
    // front end's since (no stall dropped, no clock gone back, no other
    // game put in its place), and no input changed the course (an aim
    // does not). Where it does not, the front end plans again.
    bool planHolds(std::int64_t frontEndMs) const;
    // The front end stops showing the game at this moment of its clock (a
    // page hidden): the game runs up to it, and a plan's time after it is
    // time missed, held to the rules' catching up.
    void stopShowing(std::int64_t frontEndMs);

    // --- Undo. Before each shot the session keeps the game as it stood,
    // with its recording: undo() puts the last of them back (every ball,
    // count, text and line, and the recording without the shot) and the
    // game goes on from there, at this moment of the front end's clock.
    // A new game, a won game's answered box and a replay leave nothing to
    // undo; the shot that lost the white ball can be taken back once its
    // box is answered, until a shot of the next game. Nothing while a
    // replay plays or a box is open.
    bool canUndo() const { return !replay_ && !game_.endBoxOpen() && !undo_.empty(); }
    bool undo(std::int64_t frontEndMs);

    // --- Replays.
    Recording recording() const { return recorder_.recording(game_); }
    // Plays `recording` from its start at real speed from this moment of
    // the front end's clock; the game in play is left. While a game-end box
    // is open it waits (false) and starts when the box is answered, by the
    // player or by the replay playing; a later one takes its place.
    bool startReplay(const Recording& recording, std::int64_t frontEndMs);
    bool replaying() const { return replay_.has_value(); }
    bool replayWaiting() const { return waitingReplay_.has_value(); }

    // When the next thing happens (a tick, or a replay's record), on the
    // front end's clock; kNever when nothing will.
    std::int64_t nextDueOnFrontEndClock() const;
    // When the replay's next record, or its end, falls due on the game's
    // clock; kNever when no replay plays. Until then only ticks run.
    std::int64_t nextReplayEventOnGameClock() const;

private:
    struct Replay {
        Recording recording;
        std::size_t next = 0;
        // Front-end time minus game time, moved as Game::advanceTo moves
        // its own: a stall holds the replay still.
        std::int64_t offset = 0;
    };
    // Runs the replay up to this moment of the front end's clock; ends it
    // at its end, handing the game to the player.
    void advanceReplay(std::int64_t frontEndMs);
    void finishReplay(std::int64_t frontEndMs);
    void beginReplay(const Recording& recording, std::int64_t frontEndMs);
    // Moves the game's events to the session's, in order.
    void collectEvents();
    Input applyLive(const Input& in);
    // What a record did to the keys' aim: a new game forgets it, an aim
    // takes it. Live and replayed records alike.
    void noteAim(const Input& in, std::uint64_t gamesBefore);

    // The game before a shot, to go back to.
    struct UndoPoint {
        Game game;
        Recorder recorder;
        bool keyAim;
        bool aimTaken;
    };
    // What a record did to the undo points: a shot keeps one first, a new
    // game or a won game's end forgets them.
    void noteUndo(const Input& in, bool boxWasOpen, bool lostBox);

    Game game_;
    Recorder recorder_;
    std::vector<UndoPoint> undo_;
    // Game::gamesBegun() of the game the undo points are of.
    std::uint64_t undoGame_ = 0;
    // The front end's clock at its last call.
    std::int64_t frontEndMs_ = 0;
    // The last plan: where it began on both clocks, where it ends on the
    // front end's, and the game's count of course changes then.
    struct Plan {
        bool made = false;
        std::int64_t gameMs = 0;
        std::int64_t frontEndMs = 0;
        std::int64_t endFrontEndMs = 0;
        std::uint64_t courseChanges = 0;
    };
    Plan plan_;
    bool keyAim_ = false;
    // An aim was taken in this game (by the pointer or the keys).
    bool aimTaken_ = false;
    std::optional<Replay> replay_;
    std::optional<Recording> waitingReplay_;
    std::vector<Event> events_;

    // The last tap that may begin a double tap.
    struct Tap {
        float x, y;
        std::int64_t stamp;
    };
    std::optional<Tap> lastTap_;
    // The last mouse press, as the system numbered it, and its place in
    // the run as the session counts it.
    struct Press {
        int number = 0;
        float x = 0, y = 0;
        std::int64_t stamp = 0;
        int inRun = 0;
    };
    Press lastPress_;
    // Keys held down, a bit each, and the last release of any.
    unsigned heldKeys_ = 0;
    struct Release {
        Key key = Key::Left;
        std::int64_t stamp = -1;
    } lastRelease_;

    // Boxes that games before this one opened (a replay's start puts
    // another game in its place): no two boxes share a number.
    std::uint64_t boxesBefore_ = 0;
    bool playerAnswered_ = false;  // the last box closed was answered by the player
    // What the front end was last told: the mark, the words and what they
    // were worked out from, and whether a replay plays.
    bool markShown_ = false;
    float markX_ = 0, markY_ = 0;
    std::string words_;
    std::array<float, 4> wordsFrom_{};
    bool replayShown_ = false;
};

}  // namespace dulmar
