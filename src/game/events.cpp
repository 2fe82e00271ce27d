/*
 * Turns an event record into one English sentence, with the ball's name looked up from its number
 * and the count put in as digits.
 */
#include "game/events.h"

namespace dulmar {

const char* ballName(int n) {
    // By the balls' looks: the white cue ball, the black ball and the
    // eight coloured ones.
    static constexpr const char* kNames[] = {"white", "blue",  "yellow", "red",  "magenta",
                                             "black", "brown", "grey",   "teal", "light grey"};
    // Ball 6 reads kNames[5], "black"; 0 or 11 would index outside the array, so the range test
    // comes first.
    return n >= 1 && n <= 10 ? kNames[n - 1] : "";
}

// Only a sunk ball's sentence uses e.ball. Its name's first letter is raised by ASCII arithmetic,
// which relies on the names starting in lower case: ball 10 with count 3 gives "Light grey ball
// sunk, 3 left."
std::string eventWords(const Event& e) {
    const std::string count = std::to_string(e.count);
    switch (e.kind) {
        case Event::Kind::Shot: return "Shot " + count + ".";
        case Event::Kind::BallSunk: {
            std::string name = ballName(e.ball);
            if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
            return name + " ball sunk, " + count + " left.";
        }
        case Event::Kind::BlackSunkEarly: return "The black ball went down too early: no win this game.";
        case Event::Kind::Won: return "You won in " + count + (e.count == 1 ? " shot." : " shots.");
        case Event::Kind::Lost: return "The white ball is sunk: game lost.";
        case Event::Kind::ReplayBegun: return "Replay playing.";
        case Event::Kind::ReplayEnded: return "Replay over: your game.";
        case Event::Kind::ShotTakenBack:
            return "Shot taken back: " + count + (e.count == 1 ? " shot so far." : " shots so far.");
    }
    // Reached only when kind holds a value outside the enumerators, since each case returns.
    return "";
}

}  // namespace dulmar
