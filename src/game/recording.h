// Recordings of games: what a player did, as the game's applied input
// records, so that a game can be kept, sent and watched again exactly.
//
// A recording starts where a game starts (the program's start, a new game,
// the new game after a game-end box) and holds every record that changed
// something, with its time in milliseconds from that start on the game's
// own clock. The rules are exact on every machine, so the same records
// played on the same start give the same game. docs/replay-format.md
// describes the text form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/game.h"
#include "game/input.h"

namespace dulmar {

// Raised whenever a change to the rules makes any kept game play
// differently; a recording from other rules is refused, never played as
// another game.
inline constexpr int kRulesVersion = 1;
inline constexpr int kReplayFormatVersion = 1;
inline constexpr char kReplayMagic[] = "dulmar-replay";
// How a replay file is named and typed on every desktop and in the page.
inline constexpr char kReplayExtension[] = "dulmar";
inline constexpr char kReplayMimeType[] = "application/x-dulmar-replay";
inline constexpr char kReplayDefaultName[] = "game.dulmar";
// Far above any real game (a 20-shot game is under a kilobyte), and small
// enough to read at once in a page.
inline constexpr std::size_t kReplayMaxBytes = 1 << 20;

// What a new game keeps from the game before it: the aim point, each
// ball's velocity, position snapshot and timer period, and the lines still
// on the table. Nothing else survives a new game.
struct StartState {
    float mouseX = 0;
    float mouseY = 0;
    std::array<float, kBalls> velX{}, velY{}, snapX{}, snapY{};
    std::array<int, kBalls> periodMs{};
    std::vector<Line> lines;

    friend bool operator==(const StartState&, const StartState&) = default;
};

// The start a game has when it begins now (read right after a new game).
StartState startStateOf(const Game& game);
// A fresh game at time 0 with that start: the game the recording began in.
Game gameFrom(const StartState& start);

struct Recording {
    StartState start;
    // Aim and Shoot records, and at most one EndBoxClosed, the last;
    // times from the game's start, never decreasing.
    std::vector<Input> records;
    // Where the recording stops: the game's time when it was taken.
    std::int64_t endMs = 0;

    friend bool operator==(const Recording&, const Recording&) = default;
};

// Keeps the recording of the game in play as its records are applied.
class Recorder {
public:
    // A game begins now, in `game` (the program's start, or a new game).
    void begin(const Game& game);
    // A record as Game::apply returned it, and the game after it.
    void record(const Input& applied, const Game& after);
    // The game so far, stopped at the game's present; right after a game
    // ended by its box, until the next shot, the game that ended.
    Recording recording(const Game& game) const;

private:
    Recording current_;
    std::int64_t startMs_ = 0;
    std::uint64_t game_ = 0;  // Game::gamesBegun() of the game recorded
    // A game ended by its box, kept until the next shot.
    std::optional<Recording> ended_;
};

// The text form, ending with a newline; nullopt when it would be longer
// than kReplayMaxBytes, which no reader takes: a game that long (some
// 24,000 aims and shots) cannot be kept, and a front end says so instead
// of writing it.
std::optional<std::string> writeReplay(const Recording& recording);

struct ReplayError {
    int line = 0;  // 1-based; 0 for a fault of the whole text
    std::string reason;
    // "line K: REASON", or REASON alone.
    std::string message() const;
};
std::variant<Recording, ReplayError> readReplay(std::string_view text);

// The text form inside a link's fragment: words joined by ',' and lines by
// ';', characters a fragment holds as they are; nullopt where writeReplay
// gives nullopt.
std::optional<std::string> replayToFragment(const Recording& recording);
std::variant<Recording, ReplayError> readReplayFragment(std::string_view fragment);

}  // namespace dulmar
