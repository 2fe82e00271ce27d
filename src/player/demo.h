// The computer playing the game from the table as it stands: a hint, its
// aim shown for a moment as the keys' mark, then the shot, again and again,
// all of it as the player's own inputs to the session, so that the
// recording and the screen are those of any game.
#pragma once

#include <cstdint>
#include <string>

#include "game/session.h"

namespace dulmar::player {

// How long the demo shows its aim before it shoots, and the most shots it
// plays.
inline constexpr std::int64_t kDemoAimMs = 700;
inline constexpr int kDemoMostShots = 50;

class Demo {
public:
    enum class End { Playing, GameOver, NoWinLeft, NoShot, MostShots, Stopped };

    // Begins on the session's table at this moment of the front end's clock;
    // false (and over at once) during a replay or with the box open.
    bool start(Session& session, std::int64_t frontEndMs);
    // Does what is due by this moment: a shot whose aim has been shown long
    // enough, or the next aim once the table is at rest for a player.
    void advance(Session& session, std::int64_t frontEndMs);
    // When it next has something to do, on the front end's clock (0: at
    // once); kNever once it is over. A front end calls advance() then.
    std::int64_t nextDue(const Session& session) const;
    // The player did something: the demo ends.
    void stop() { end(End::Stopped); }

    bool playing() const { return end_ == End::Playing; }
    End ended() const { return end_; }
    int shots() const { return shots_; }
    // How it ended, in words, once over; "" while it plays or where the
    // game's own box says it.
    std::string endWords() const;

private:
    void end(End why) {
        if (end_ == End::Playing) end_ = why;
    }

    End end_ = End::Stopped;
    int shots_ = 0;
    // The aim shown, and when it shoots.
    bool aiming_ = false;
    std::int64_t shootAt_ = 0;
    // The game's clock at the last shot, for the player's rest.
    std::int64_t shotAtGameMs_ = 0;
    // Game::gamesBegun() of the game it plays: another game is its end.
    std::uint64_t game_ = 0;
};

}  // namespace dulmar::player
