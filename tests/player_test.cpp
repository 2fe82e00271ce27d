// The computer player: its shots are every distinct shot of a table, its
// outcomes are what the rules do, and its hint is the best there is, the
// same on any number of threads.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "game/events.h"
#include "game/game.h"
#include "game/session.h"
#include "player/player.h"

namespace dulmar {
namespace {

// A mid-game table: the break that sinks the most, played to rest.
Game afterTheBestBreak() {
    Game g;
    const player::Hint h = player::hint(g, 1);
    player::play(g, h.shot, &g);
    return g;
}

TEST(PlayerShots, AreEveryDistinctShotOnce) {
    for (const Game& g : {Game(), afterTheBestBreak()}) {
        const std::vector<player::Shot> shots = player::shotsOf(g);
        std::set<std::pair<int, int>> seen;
        for (const player::Shot& s : shots) {
            ASSERT_TRUE(s.aimX >= 0 && s.aimX <= kTablePictureWidth - 1 && s.aimY >= 0 &&
                        s.aimY <= kTablePictureHeight - 1);
            // The aim gives the velocity the shot says, as the rules shoot.
            Game copy = g;
            copy.aim(s.aimX, s.aimY);
            copy.shoot();
            ASSERT_EQ(copy.state().velX(kCueBall), static_cast<float>(s.vx));
            ASSERT_EQ(copy.state().velY(kCueBall), static_cast<float>(s.vy));
            EXPECT_TRUE(seen.insert({s.vx, s.vy}).second) << s.vx << ", " << s.vy;
        }
        // Every aim pixel of the picture gives one of them.
        for (int y = 0; y < kTablePictureHeight; y += 7)
            for (int x = 0; x < kTablePictureWidth; x += 3) {
                Game copy = g;
                copy.aim(static_cast<float>(x), static_cast<float>(y));
                copy.shoot();
                ASSERT_TRUE(seen.count({static_cast<int>(copy.state().velX(kCueBall)),
                                        static_cast<int>(copy.state().velY(kCueBall))}))
                    << x << ", " << y;
            }
    }
}

// A table built so that the answer is known: the white ball, the black
// one and two object balls, every other ball hidden and counted. The hint
// must sink as many as the best of every aim pixel on the picture, tried
// one by one.
TEST(PlayerHint, SinksAsManyAsTheBestOfEveryAim) {
    Game g;
    for (int n = 2; n <= kBalls; ++n) g.setBallVisible(n, false);
    g.setBallVisible(4, true);
    g.setBallVisible(9, true);
    g.setBallVisible(kBlackBall, true);
    g.placeBall(kBlackBall, 150, 200);
    g.state().ballsLeft = 3;
    g.placeBall(kCueBall, 150, 300);
    g.placeBall(4, 60, 80);    // near the top-left pocket
    g.placeBall(9, 230, 380);  // near the bottom-right one
    std::size_t best = 0;
    for (int y = 0; y < kTablePictureHeight; ++y)
        for (int x = 0; x < kTablePictureWidth; ++x) {
            const player::Outcome o = player::play(g, {0, 0, static_cast<float>(x), static_cast<float>(y)});
            if (o.safe()) best = std::max(best, o.sunk.size());
        }
    ASSERT_GT(best, 0u) << "the table was built so that a shot sinks a ball";
    const player::Hint h = player::hint(g);
    EXPECT_EQ(h.outcome.sunk.size(), best);
    EXPECT_TRUE(h.outcome.safe());
    // What it says is what the shot does in play.
    Session s;
    s.game() = g;
    s.aimAt(h.shot.aimX, h.shot.aimY, 0);
    s.play(Input::shoot(0));
    // As a front end's clock runs: no stall dropped.
    for (std::int64_t t = 20; t <= 70'000; t += 20) s.play(Input::time(t));
    std::vector<int> sunk;
    for (const Event& e : s.takeEvents())
        if (e.kind == Event::Kind::BallSunk) sunk.push_back(e.ball);
    EXPECT_EQ(sunk, h.outcome.sunk);
}

TEST(PlayerHint, IsTheSameOnAnyNumberOfThreads) {
    for (const Game& g : {Game(), afterTheBestBreak()}) {
        const player::Hint one = player::hint(g, 1);
        for (const unsigned threads : {2u, 3u, 8u}) {
            const player::Hint many = player::hint(g, threads);
            EXPECT_EQ(many.shot.aimX, one.shot.aimX) << threads;
            EXPECT_EQ(many.shot.aimY, one.shot.aimY) << threads;
            EXPECT_EQ(many.outcome.sunk, one.outcome.sunk) << threads;
            EXPECT_EQ(many.leaves, one.leaves) << threads;
        }
    }
}

// The page's search, a few shots at a time, gives the threads' answer.
TEST(PlayerHint, InSlicesIsTheSameAsAtOnce) {
    const Game g = afterTheBestBreak();
    const player::Hint whole = player::hint(g);
    player::HintSearch search(g);
    int slices = 0;
    while (!search.advance(97)) ++slices;
    EXPECT_GT(slices, 10);
    EXPECT_EQ(search.result().shot.aimX, whole.shot.aimX);
    EXPECT_EQ(search.result().shot.aimY, whole.shot.aimY);
    EXPECT_EQ(search.result().outcome.sunk, whole.outcome.sunk);
    EXPECT_EQ(search.result().tried, whole.tried);
}

TEST(PlayerHint, FromTheRackSinksThree) {
    const player::Hint h = player::hint(Game());
    EXPECT_EQ(h.outcome.sunk.size(), 3u);
    EXPECT_TRUE(h.outcome.safe());
    EXPECT_EQ(player::hintWords(h).rfind("Hint: this shot sinks the ", 0), 0u) << player::hintWords(h);
}

TEST(PlayerHint, WordsForEachCase) {
    player::Hint h;
    EXPECT_EQ(player::hintWords(h), "Hint: there is no shot to give.");
    h.any = true;
    EXPECT_EQ(
        player::hintWords(h),
        "Hint: no shot sinks a ball safely; this one keeps the white and the black ball on the table and "
        "leaves the most balls to sink next.");
    h.outcome.sunk = {4};
    EXPECT_EQ(player::hintWords(h), "Hint: this shot sinks the red ball.");
    h.outcome.sunk = {4, 2};
    EXPECT_EQ(player::hintWords(h), "Hint: this shot sinks the red and the blue ball.");
    h.outcome.sunk = {4, 2, 3};
    EXPECT_EQ(player::hintWords(h), "Hint: this shot sinks the red, the blue and the yellow ball.");
    h.outcome.sunk = {4, 6};
    h.outcome.won = true;
    EXPECT_EQ(player::hintWords(h), "Hint: this shot wins: it sinks the red and the black ball.");
    h.outcome.whiteLost = true;
    EXPECT_EQ(player::hintWords(h).rfind("Hint: every shot loses the white ball", 0), 0u);
}

// Two balls left on one spot push each other for ever: a player's rest
// comes within a minute of the shot all the same, and from there no shown
// ball moves by a pixel, goes or comes, and no text changes, ten minutes on.
TEST(PlayerRest, IsReachedAndNothingShownChangesAfter) {
    Game g;
    const player::Outcome o = player::play(g, {0, 0, 8.87690258f, 416.237457f}, &g);
    EXPECT_TRUE(o.safe());
    EXPECT_FALSE(g.atRest()) << "the rules' own rest never comes on this table";
    EXPECT_LE(g.now(), player::kRestHorizonMs);
    Game later = g;
    later.runUntil(g.now() + 600'000);
    for (int n = 1; n <= kBalls; ++n) {
        EXPECT_EQ(later.ball(n).visible, g.ball(n).visible) << n;
        if (!g.ball(n).visible) continue;
        EXPECT_LT(std::abs(later.ball(n).left - g.ball(n).left), 1.0f) << n;
        EXPECT_LT(std::abs(later.ball(n).top - g.ball(n).top), 1.0f) << n;
    }
    for (const TextId t : {TextId::Shots, TextId::BallsLeft, TextId::Info})
        EXPECT_EQ(later.text(t), g.text(t));
}

}  // namespace
}  // namespace dulmar
