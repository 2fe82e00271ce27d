/*
 * Walks a const game once, from single values through the drawn lines and balls to the pocket
 * flags, appending to one writer. The order of the calls is the order of the output, so moving a
 * member changes the dumped text.
 */
#include "game/state_json.h"

#include "game/game.h"
#include "game/json.h"

namespace dulmar {

std::string dumpJson(const Game& game) {
    const GameState& s = game.state();
    JsonWriter o;
    o.beginObject();
    o.member("time", game.now());
    o.member("ShotCount", s.shotCount).member("BallsLeft", s.ballsLeft).member("Damping", s.damping);
    o.member("MouseX", s.mouseX).member("MouseY", s.mouseY);
    o.member("Text1", game.text(TextId::Shots));
    o.member("Text2", game.text(TextId::BallsLeft));
    o.member("lblinfo", game.text(TextId::Info));
    // The key is written before the loop, so a game with no lines still gets an empty array.
    o.key("Lines").beginArray();
    for (const Line& l : game.lines())
        o.beginArray().value(l.x1).value(l.y1).value(l.x2).value(l.y2).endArray();
    o.endArray();
    o.key("balls").beginArray();
    // Balls count from 1 but the array from 0: ball n is at balls[n - 1].
    for (int n = 1; n <= kBalls; ++n) {
        o.beginObject();
        o.member("Left", game.ball(n).left).member("Top", game.ball(n).top);
        o.member("Visible", game.ball(n).visible);
        o.member("Timer", game.timer(n).enabled).member("Interval", game.timer(n).periodMs);
        o.member("MoveTicks", s.moveTicks(n)).member("PocketTicks", s.pocketTicks(n));
        o.member("VelX", s.velX(n)).member("VelY", s.velY(n));
        // Ball 5's pair is whole numbers, which %.9g writes as integers.
        o.member("BallX", toSingle(s.ballX(n))).member("BallY", toSingle(s.ballY(n)));
        o.endObject();
    }
    o.endArray();
    o.key("PocketFlag").beginArray();
    // Rows start at ball 2, so ball 7 and pocket 3 are found at PocketFlag[5][2].
    for (int n = 2; n <= kBalls; ++n) {
        o.beginArray();
        for (int p = 1; p <= kPockets; ++p) o.value(s.pocketFlag(n, p));
        o.endArray();
    }
    o.endArray();
    o.endObject();
    return o.take();
}

}  // namespace dulmar
