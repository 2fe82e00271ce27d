// The computer player: a layer on the rules that knows what every shot
// does. A shot is the white ball's whole-number velocity (Game::shoot), so
// a table has only a few thousand distinct shots; each is played to rest
// on a copy of the game, and the outcomes are compared. Nothing here
// writes into a live game: a choice is handed back as an aim point, which
// a front end plays as the player's own aim (Session::aimAt), so that the
// recording, the replays and the screen stay exact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/game.h"

namespace dulmar::player {

// One distinct shot of a table: the white ball's velocity, and the aim
// point that gives it, in the middle of the part of its 5 x 5 cell that
// lies on the table picture.
struct Shot {
    int vx = 0, vy = 0;
    float aimX = 0, aimY = 0;
};

// Every distinct shot of the table as it stands, in one fixed order (by
// vy, then vx).
std::vector<Shot> shotsOf(const Game& game);

// Rest, as a player sees it: nothing more will change that a player can
// see or that counts. The rules do not always stop: balls hidden in one
// pocket may wake each other for ever (hidden, they show nothing and are
// counted already), and two balls left on one spot may push each other by
// a few millionths of a pixel a tick for ever. So the table is at rest
// when no shown ball's timer runs (Game::atRest), or when kRestHorizonMs
// of game time have passed since the shot: the longest roll of shown
// balls seen in play ends well within it, and what still runs then moves
// no ball by a pixel in a minute, pockets none and counts none.
inline constexpr std::int64_t kRestHorizonMs = 60'000;
bool atRest(const Game& game, std::int64_t shotAtMs);

// No win is left this game where the black ball's count can no longer
// bring the balls left to 0: the black ball gone while others are left,
// or the balls left at 0 (or below) with the black still on the table
// (the rules can count a ball twice).
bool noWinLeft(const Game& game);

// What a shot did, played to rest on a copy.
struct Outcome {
    std::vector<int> sunk;  // the balls counted, in the order they were
    bool whiteLost = false;
    bool blackEarly = false;
    bool won = false;
    bool winLost = false;  // it left no win in this game (noWinLeft)
    // Neither the white ball lost nor the black one sunk before the last,
    // and a win still left.
    bool safe() const { return !whiteLost && !blackEarly && !winLost; }
};

// Plays shot on a copy of game to rest (or to the game-end box) and says
// what it did; `after`, where given, gets the table it left.
Outcome play(const Game& game, const Shot& shot, Game* after = nullptr);

// How many (object ball, pocket) pairs a next shot could sink straight
// from this table: the white ball's way to the ghost ball, and the
// object ball's way from there to the pocket, clear of every other ball
// shown. The black ball counts only as the last. A cheap judge of the
// table a shot leaves, where playing every next shot would take far
// longer.
int openPots(const Game& game);

// The computer's choice of shot, and what it will do.
struct Hint {
    bool any = false;  // the table had a shot to give
    Shot shot;
    Outcome outcome;
    // The tie-break's score of the table it leaves (openPots).
    int leaves = 0;
    // The shots played to choose it.
    std::size_t tried = 0;
};

// The shot that sinks the most balls and is safe, ties broken by the most
// open pots it leaves, then by the order of shotsOf; where no safe shot
// sinks a ball, the safe shot that leaves the most open pots. `threads`:
// how many threads play the shots (0: as many as the machine has, at
// most 8); the answer is the same for any number.
Hint hint(const Game& game, unsigned threads = 0);

// The same hint worked out a few shots at a time, on one thread, for a
// front end that must not hold a frame back (the page): the same answer
// as hint(), bit for bit. It keeps its own copy of the table.
class HintSearch {
public:
    explicit HintSearch(const Game& game);
    // Plays up to `shots` more shots; true once the hint is known.
    bool advance(std::size_t shots);
    bool done() const { return done_; }
    // The hint, once done().
    const Hint& result() const { return hint_; }

private:
    friend Hint hint(const Game&, unsigned);
    // Once every outcome is known: the shots tied for the most sunk.
    void findTied();
    // Once every tied shot's table is judged: the choice.
    void choose();

    Game game_;
    std::vector<Shot> shots_;
    std::vector<Outcome> outcomes_;
    std::vector<std::size_t> tied_;
    std::vector<int> leaves_;
    std::size_t next_ = 0;  // the next shot to play, then the next tied one
    bool judging_ = false;
    bool done_ = false;
    Hint hint_;
};

// The hint in words, one whole sentence for each case: "Hint: this shot
// sinks the red and the blue ball."
std::string hintWords(const Hint& h);

}  // namespace dulmar::player
