#include "player/demo.h"

#include "player/player.h"

namespace dulmar::player {

bool Demo::start(Session& session, std::int64_t frontEndMs) {
    session.play(Input::time(frontEndMs));
    end_ = End::Playing;
    shots_ = 0;
    aiming_ = false;
    shotAtGameMs_ = session.game().now() - kRestHorizonMs;
    game_ = session.game().gamesBegun();
    if (session.replaying() || session.endBoxId() != 0) {
        end_ = End::Stopped;
        return false;
    }
    advance(session, frontEndMs);
    return true;
}

void Demo::advance(Session& session, std::int64_t frontEndMs, std::size_t shots) {
    if (!playing()) return;
    session.play(Input::time(frontEndMs));
    const Game& game = session.game();
    if (session.replaying()) return end(End::Stopped);
    // A game won or lost: its box shows as after any game (and a front
    // end that answers it at once begins the next game).
    if (session.endBoxId() != 0 || game.gamesBegun() != game_) return end(End::GameOver);
    if (aiming_) {
        if (frontEndMs < shootAt_) return;
        aiming_ = false;
        session.play(Input::shoot(frontEndMs));
        ++shots_;
        shotAtGameMs_ = session.game().now();
        return;
    }
    if (!search_) {
        if (!atRest(game, shotAtGameMs_)) return;
        if (noWinLeft(game)) return end(End::NoWinLeft);
        if (shots_ >= kDemoMostShots) return end(End::MostShots);
        if (shots > 0) search_.emplace(game);
    }
    Hint h;
    if (search_) {
        if (!search_->advance(shots > 0 ? shots : static_cast<std::size_t>(-1))) return;
        h = search_->result();
        search_.reset();
    } else {
        h = hint(game);
    }
    if (!h.any || !h.outcome.safe()) return end(End::NoShot);
    session.aimAt(h.shot.aimX, h.shot.aimY, frontEndMs);
    aiming_ = true;
    shootAt_ = frontEndMs + kDemoAimMs;
}

std::int64_t Demo::nextDue(const Session& session) const {
    if (!playing()) return kNever;
    if (aiming_) return shootAt_;
    if (search_) return 0;
    // At rest for a player: the next aim at once. Else the table comes to
    // rest at one of its ticks (a minute after the shot at the latest).
    if (atRest(session.game(), shotAtGameMs_) || session.endBoxId() != 0 ||
        session.game().gamesBegun() != game_)
        return 0;
    return session.nextDueOnFrontEndClock();
}

std::string Demo::endWords() const {
    switch (end_) {
        case End::NoWinLeft: return "Demo over: no win is left in this game.";
        case End::NoShot:
            return "Demo over: every shot loses the white ball or sinks the black one too early.";
        case End::MostShots: return "Demo over after 50 shots.";
        case End::Stopped: return "Demo stopped.";
        case End::Playing:
        case End::GameOver: return "";
    }
    return "";
}

}  // namespace dulmar::player
