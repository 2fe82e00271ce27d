// What happened in play, in order, beside what changed to be drawn: a front
// end announces these (to a screen reader) in the words eventWords() gives,
// the same in every front end.
#pragma once

#include <cstdint>
#include <string>

namespace dulmar {

struct Event {
    enum class Kind : std::uint8_t {
        Shot,            // count: the shot's number in this game
        BallSunk,        // ball: the object ball counted; count: balls left after it
        BlackSunkEarly,  // the black ball counted while others are left: no win this game
        Won,             // count: the shots it took
        Lost,            // the white ball is gone
        ReplayBegun,
        ReplayEnded,    // at its end, or left for a new game or an answered box
        ShotTakenBack,  // count: the shots of the game as it stands again
    };

    Kind kind = Kind::Shot;
    int ball = 0;
    int count = 0;

    friend bool operator==(const Event&, const Event&) = default;
};

// The event in words, one short sentence: "Blue ball sunk, 8 left."
std::string eventWords(const Event& e);
// "white", "blue", ...: ball n (1 to 10) by its look; "" for no ball.
const char* ballName(int n);

}  // namespace dulmar
