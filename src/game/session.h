// A player's session with the game, as every front end runs it: the game,
// the recording of it kept as it is played, the aim point the keys move,
// and the replay that may be playing. A front end hands each event over
// with one call and draws what game().takeChanges() reports.
#pragma once

#include <cstdint>
#include <string>

#include "game/game.h"
#include "game/input.h"
#include "game/recording.h"

namespace dulmar {

// The aim point that the first arrow press of a game takes: straight below
// the white ball's centre by this much, a gentle shot (6 pixels a tick,
// slowed as a weak shot).
inline constexpr float kKeyAimStartDistance = 30;
inline constexpr int kKeyAimStep = 1;
inline constexpr int kKeyAimBigStep = 10;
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

    // A player's event at a moment of the front end's clock. While a replay
    // plays, the table takes no aim or shot (false: ignored); a new game
    // ends the replay, and so does answering its game-end box. Time always
    // moves on.
    bool play(const Input& in);

    // An arrow key: moves the aim point by (dx, dy) table pixels, held to
    // the table picture, and plays it as an aim. The first of a game starts
    // from straight below the white ball instead.
    bool moveAim(int dx, int dy, std::int64_t frontEndMs);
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
    // The front end stops showing the game at this moment of its clock (a
    // page hidden): the game runs up to it, and a plan's time after it is
    // time missed, held to the rules' catching up.
    void stopShowing(std::int64_t frontEndMs);

    // --- Replays.
    Recording recording() const { return recorder_.recording(game_); }
    // Plays `recording` from its start at real speed from this moment of
    // the front end's clock; the game in play is left.
    void startReplay(const Recording& recording, std::int64_t frontEndMs);
    bool replaying() const { return replay_.has_value(); }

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
    Input applyLive(const Input& in);
    // What a record did to the keys' aim: a new game forgets it, an aim
    // takes it. Live and replayed records alike.
    void noteAim(const Input& in, std::uint64_t gamesBefore);

    Game game_;
    Recorder recorder_;
    bool keyAim_ = false;
    // An aim was taken in this game (by the pointer or the keys).
    bool aimTaken_ = false;
    std::optional<Replay> replay_;
};

}  // namespace dulmar
