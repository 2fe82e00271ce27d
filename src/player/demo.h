// The computer playing the game from the table as it stands: a hint, its
// aim shown for a moment as the keys' mark, then the shot, again and again,
// all of it as the player's own inputs to the session, so that the
// recording and the screen are those of any game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/session.h"
#include "player/player.h"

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
    // enough, or the next aim once the table is at rest for a player. With
    // `shots` above 0 the next aim is searched for that many shots a call
    // (HintSearch, for a front end that must not hold a frame back: the
    // page), else at once on the machine's threads.
    void advance(Session& session, std::int64_t frontEndMs, std::size_t shots = 0);
    // A search for the next aim is under way: call advance() again at once.
    bool searching() const { return search_.has_value(); }
    // When it next has something to do, on the front end's clock (0: at
    // once); kNever once it is over. A front end calls advance() then.
    std::int64_t nextDue(const Session& session) const;
    // The player did something: the demo ends.
    void stop() {
        end(End::Stopped);
        search_.reset();
    }

    bool playing() const { return end_ == End::Playing; }
    End ended() const { return end_; }
    int shots() const { return shots_; }
    // How it ended, in words, once over; "" while it plays or where the
    // game's own box says it.
    std::string endWords() const;

private:
    void end(End why) {
        if (end_ == End::Playing) end_ = why;
        search_.reset();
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
    std::optional<HintSearch> search_;
};

}  // namespace dulmar::player
