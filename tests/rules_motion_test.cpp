// Ball steps and contacts: motion time, cushions, pockets, counting, the
// end of a game, and the contact push.
#include "game/numeric.h"
#include "rules_fixture.h"

namespace dulmar {
namespace {

// The pair holds the damping and the number of ticks the run should last.
class MotionTime : public TableTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// A run ends on the first tick whose count reaches 180 / damping. With damping 7 that is 25.7, so
// tick 26 ends it; with 179 it is just over 1, so it takes two ticks.
TEST_P(MotionTime, RunLastsCeilOf180OverDamping) {
    const auto [damping, ticks] = GetParam();
    // The other balls must be out of reach, since a contact would raise the damping in mid-run and
    // shorten it.
    clearTableExcept({7});
    game.placeBall(7, 150, 150);
    s().damping = static_cast<std::int16_t>(damping);
    wake(7);
    EXPECT_EQ(ticksUntilStopped(7), ticks);
    // The count goes back to zero, so the next run gets its full time.
    EXPECT_EQ(s().moveTicks(7), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MotionTime,
                         ::testing::Values(std::pair{1, 180}, std::pair{2, 90}, std::pair{3, 60},
                                           std::pair{4, 45}, std::pair{5, 36}, std::pair{6, 30},
                                           std::pair{7, 26}, std::pair{8, 23}, std::pair{9, 20},
                                           std::pair{10, 18}, std::pair{179, 2}, std::pair{180, 1},
                                           std::pair{32767, 1}));

TEST_F(TableTest, LastTickOfARunDoesNotMoveAndClearsTheVelocity) {
    clearTableExcept({8});
    game.placeBall(8, 150, 150);
    // The ball moves 0.8 times its velocity per tick, here 0.2 pixels. Over 179 ticks that is
    // 35.8, so it stays well short of the right cushion at 256 and no bounce disturbs the
    // comparison.
    s().velX(8) = 0.25f;
    wake(8);
    for (int i = 1; i < 180; ++i) {
        const float left = game.ball(8).left;
        game.tickBall(8);
        ASSERT_GT(game.ball(8).left, left) << i;
    }
    const float before = game.ball(8).left;
    game.tickBall(8);
    EXPECT_FALSE(game.timer(8).enabled);
    EXPECT_EQ(game.ball(8).left, before);
    EXPECT_EQ(s().velX(8), 0);
}

// The limit is worked out from the damping at each tick, not fixed when the run starts. A ball due
// to stop at tick 180 therefore stops at 120 once the damping has become 2.
TEST_F(TableTest, RaisedDampingShortensARunningBall) {
    clearTableExcept({2});
    game.placeBall(2, 150, 150);
    wake(2);
    s().moveTicks(2) = 119;
    s().damping = 2;
    game.tickBall(2);  // 120 >= 90
    EXPECT_FALSE(game.timer(2).enabled);
}

// The bounce depends on position alone. A ball on the top cushion that already moves down at 5 is
// turned back to -4, pushed against the line, and released by the second bounce at 3.2.
TEST_F(TableTest, CushionReflectsEvenWhenMovingAway) {
    clearTableExcept({3});
    game.placeBall(3, 100, 48);
    s().velY(3) = 5;
    wake(3);
    game.tickBall(3);  // -4: moves up to 44.8, clamped back onto 48
    EXPECT_EQ(s().velY(3), -4.0f);
    EXPECT_EQ(game.ball(3).top, 48);
    game.tickBall(3);
    // The product is formed in double precision and then rounded to float, so the expected value
    // has to be rounded the same way to compare equal.
    EXPECT_EQ(s().velY(3), toSingle(-0.8 * -4.0f));
    EXPECT_FLOAT_EQ(game.ball(3).top, 48 + 3.2f * 0.8f);
}

// Each tick puts the ball back on the parking point (32, 40) and then adds 0.8 times its velocity.
// The drawn spot is therefore the same on all 49 ticks, 29.6 and 38.4, instead of drifting away.
TEST_F(TableTest, ParkedBallIsDrawnBesideItsparkingPointAndCountedAfter50Ticks) {
    clearTableExcept({4});
    game.placeBall(4, 45, 45);
    s().velX(4) = -3;
    s().velY(4) = -2;
    wake(4);
    for (int i = 1; i < 50; ++i) {
        game.tickBall(4);
        ASSERT_TRUE(game.ball(4).visible);
        EXPECT_EQ(game.ball(4).left, toSingle(32 + -3.0f * 0.8));
        EXPECT_EQ(game.ball(4).top, toSingle(40 + -2.0f * 0.8));
    }
    EXPECT_EQ(s().ballsLeft, 9);
    // The 50th pocket tick hides the ball, stops its timer and lowers the count, all at once.
    game.tickBall(4);
    EXPECT_FALSE(game.ball(4).visible);
    EXPECT_FALSE(game.timer(4).enabled);
    EXPECT_EQ(s().pocketTicks(4), 0);
    EXPECT_EQ(s().ballsLeft, 8);
    EXPECT_EQ(game.text(TextId::BallsLeft), "Balls left : 8");
    // This flag, kept per ball and pocket, is what prevents a second count in the same pocket.
    EXPECT_EQ(s().pocketFlag(4, 1), 1);
    // Woken again where it lies, it stays hidden and parked and is not counted
    // again in the same pocket; its timer keeps running.
    wake(4);
    for (int i = 0; i < 120; ++i) game.tickBall(4);
    EXPECT_FALSE(game.ball(4).visible);
    EXPECT_TRUE(game.timer(4).enabled);
    EXPECT_EQ(s().ballsLeft, 8);
    EXPECT_EQ(s().pocketTicks(4), 120);
}

// Flags belong to one pocket each, so ball 9, already flagged for pocket 1, is counted once more
// in pocket 6 even though it is hidden. The count has no floor at zero: 0 becomes -1.
TEST_F(TableTest, CountedAgainInAnotherPocketAndBallsLeftGoesNegative) {
    clearTableExcept({9});
    s().ballsLeft = 0;
    s().pocketFlag(9, 1) = 1;
    game.placeBall(9, 260, 420);  // pocket 6, flag clear
    game.setBallVisible(9, false);
    wake(9);
    for (int i = 0; i < 50; ++i) game.tickBall(9);
    EXPECT_EQ(s().ballsLeft, -1);
    EXPECT_EQ(game.text(TextId::BallsLeft), "Balls left : -1");
    EXPECT_EQ(s().pocketFlag(9, 6), 1);
}

// Being in a pocket's zone doesn't hold a fast ball. Zone 3 ends at top 238, and a step of 0.8 *
// 20 = 16 from the parking point at 226 carries the ball beyond it.
TEST_F(TableTest, RollsPastTheMiddlePocket) {
    clearTableExcept({2});
    game.placeBall(2, 38, 225);  // in pocket 3's zone
    s().velY(2) = 20;
    wake(2);
    game.tickBall(2);  // parked at (26, 226), moved to (26, 242), clamped to (40, 242)
    EXPECT_EQ(game.ball(2).left, 40);
    EXPECT_EQ(game.ball(2).top, 242);
    EXPECT_EQ(s().pocketTicks(2), 1);
    game.tickBall(2);  // on the left-lower cushion now, not in the pocket
    // Leaving the pocket doesn't clear the pocket ticks already gathered; they stay at 1.
    EXPECT_EQ(s().pocketTicks(2), 1);
    // The side cushion turns only the horizontal velocity, so the ball rolls on by the same 16
    // pixels, from 242 to 258.
    EXPECT_EQ(game.ball(2).top, 258);
}

// At count 180 the run is over, but the timer must go on: without further ticks the ball could
// never gather the 50 pocket ticks needed to be counted.
TEST_F(TableTest, MotionTimeOutInAPocketStillParksAndKeepsTheTimer) {
    clearTableExcept({10});
    game.placeBall(10, 255, 410);
    s().moveTicks(10) = 179;
    wake(10);
    game.tickBall(10);
    EXPECT_TRUE(game.timer(10).enabled);
    EXPECT_EQ(s().moveTicks(10), 0);
    EXPECT_EQ(game.ball(10).left, 264);
    EXPECT_EQ(game.ball(10).top, 416);
}

// Ball 5 steps from a snapshot rounded to whole pixels, with halves going to the even one. A
// velocity of 3.125 leads to 152.5, which becomes 152; -1.875 leads to 148.5, which becomes 148.
TEST_F(TableTest, BallFiveMovesInWholePixels) {
    clearTableExcept({5});
    const struct {
        float vel, step;
    } cases[] = {{0.5f, 0}, {1.5f, 1}, {0.7f, 1}, {-0.625f, 0}, {-1.875f, -2}, {3.125f, 2}};
    for (const auto& c : cases) {
        game.placeBall(5, 150, 150);
        s().velX(5) = c.vel;
        s().velY(5) = 0;
        // The move count is reset so that each case starts a fresh run.
        s().moveTicks(5) = 0;
        wake(5);
        game.tickBall(5);
        EXPECT_EQ(game.ball(5).left, 150 + c.step) << c.vel;
    }
    // The snapshot itself rounds a fractional shape position, halves to even.
    game.placeBall(5, 100.5f, 101.5f);
    // Ball 1's contact check refreshes the snapshot of its partner too, so ball 5 is rounded
    // without a tick of its own.
    game.checkContacts(1);
    EXPECT_EQ(s().ballX(5), 100);
    EXPECT_EQ(s().ballY(5), 102);
}

TEST_F(TableTest, WhiteBallLostAfter50PocketTicks) {
    clearTableExcept({1});
    // Ball 3 is kept running to show that losing the white ball leaves the other timers alone
    // until the box is answered.
    wake(3);  // another ball still rolling
    game.placeBall(1, 30, 420);
    s().velX(1) = -2;
    s().velY(1) = 3;
    s().moveTicks(1) = 5;
    wake(1);
    for (int i = 1; i < 50; ++i) {
        game.tickBall(1);
        // ASSERT stops at the first tick on which the box opens too early. Until tick 50 the ball
        // is redrawn at the same spot, 30.4 and 418.4.
        ASSERT_FALSE(game.endBoxOpen()) << i;
        EXPECT_EQ(game.ball(1).left, toSingle(32 + -2.0f * 0.8));
        EXPECT_EQ(game.ball(1).top, toSingle(416 + 3.0f * 0.8));
    }
    game.tickBall(1);
    // The box is up: the texts are written, the white ball is gone, the
    // others are left as they were.
    ASSERT_TRUE(game.endBoxOpen());
    EXPECT_EQ(game.text(TextId::Info), "The white ball is gone!!! Click OK to start a new game.");
    EXPECT_FALSE(game.ball(1).visible);
    EXPECT_TRUE(game.timer(3).enabled);
    // Answering the box is what starts the new game, so everything about the lost position has to
    // be checked before this line.
    EXPECT_EQ(answerBox(), "Dulmar: Please try again!");
    // The new game: racked, all timers off.
    EXPECT_EQ(game.ball(1).left, 152);
    EXPECT_EQ(game.ball(1).top, 360);
    EXPECT_TRUE(game.ball(1).visible);
    for (int n = 1; n <= kBalls; ++n) EXPECT_FALSE(game.timer(n).enabled);
    EXPECT_EQ(game.text(TextId::Shots), "Shots : 0");
    EXPECT_EQ(s().ballsLeft, 9);
}

// The shot sets the pocket ticks from 40 back to 0, so the ball gets another full 50 ticks before
// it is lost. Without that reset the box would open after 10.
TEST_F(TableTest, ShotResetsTheWhiteBallsPocketTime) {
    clearTableExcept({1});
    game.placeBall(1, 30, 420);
    wake(1);
    for (int i = 0; i < 40; ++i) game.tickBall(1);
    EXPECT_EQ(s().pocketTicks(1), 40);
    game.aim(40.5f, 424.5f);  // on the ball's centre: no motion
    game.shoot();
    for (int i = 0; i < 49; ++i) game.tickBall(1);
    EXPECT_FALSE(game.endBoxOpen());
    game.tickBall(1);
    EXPECT_TRUE(game.endBoxOpen());
}

struct BlackCase {
    std::int16_t ballsLeft;
    bool won;
};
void PrintTo(const BlackCase& c, std::ostream* os) { *os << "BallsLeft " << c.ballsLeft; }

class BlackBall : public TableTest, public ::testing::WithParamInterface<BlackCase> {};

// The ball is counted first and the result is then compared with zero. From 1 the count becomes 0
// and the game is won; from 0 it becomes -1 and play goes on without a box.
TEST_P(BlackBall, CountAnnouncesAndWinsOnlyAtZero) {
    const BlackCase c = GetParam();
    clearTableExcept({6});
    s().ballsLeft = c.ballsLeft;
    game.placeBall(6, 264, 40);
    wake(6);
    for (int i = 0; i < 50; ++i) game.tickBall(6);
    const std::string gone =
        "The black ball is gone!!! Select New Game from the menu or press F2 to start a new game.";
    if (c.won) {
        // The text must be read before the box is answered, because the new game puts the
        // instructions back in its place.
        EXPECT_EQ(game.text(TextId::Info), gone);
        EXPECT_EQ(answerBox(), "Dulmar: You Won!!!");
        EXPECT_EQ(s().ballsLeft, 9);
        EXPECT_TRUE(game.ball(6).visible);
        EXPECT_EQ(game.ball(6).left, 152);
    } else {
        EXPECT_FALSE(game.endBoxOpen());
        EXPECT_EQ(game.text(TextId::Info), gone);
        // The saturating decrement matters for the case that starts at the lowest 16-bit value,
        // which must stay there and not wrap round to a positive count.
        EXPECT_EQ(s().ballsLeft, saturatingDecrement(c.ballsLeft));
        EXPECT_FALSE(game.ball(6).visible);
        EXPECT_EQ(s().pocketFlag(6, 2), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BlackBall,
                         ::testing::Values(BlackCase{1, true}, BlackCase{4, false}, BlackCase{2, false},
                                           BlackCase{0, false}, BlackCase{kInt16Min, false}));

// An ordinary ball's count has the same lower limit as the black ball's, and the text shows the
// held value.
TEST_F(TableTest, BallsLeftHoldsAtItsLowerLimit) {
    clearTableExcept({7});
    s().ballsLeft = kInt16Min;
    game.placeBall(7, 30, 30);
    wake(7);
    for (int i = 0; i < 50; ++i) game.tickBall(7);
    EXPECT_EQ(s().ballsLeft, kInt16Min);
    EXPECT_EQ(game.text(TextId::BallsLeft), "Balls left : -32768");
}

// Contacts ------------------------------------------------------------------

TEST_F(TableTest, FirstShotContactSetsDampingToFour) {
    // Ball 3 stays at its racked place (160, 280), so placing ball 1 at top 297 puts the two
    // exactly 17 apart, the largest distance that still counts as a contact.
    clearTableExcept({1, 3});
    game.placeBall(1, 160, 297);
    s().shotCount = 1;
    game.checkContacts(1);
    EXPECT_EQ(s().damping, 4);
    EXPECT_EQ(s().velX(1), 0);
    // The push is the distance along each axis divided by the damping just updated: 17 / 4 = 4.25,
    // with the opposite sign for the other ball.
    EXPECT_EQ(s().velY(1), 4.25f);
    EXPECT_EQ(s().velX(3), 0);
    EXPECT_EQ(s().velY(3), -4.25f);
    EXPECT_TRUE(game.timer(3).enabled);
    EXPECT_EQ(game.timer(3).periodMs, kTimerPeriodMs);
    const auto i = static_cast<std::size_t>(pairIndex(1, 3));
    // The stored difference is the lower ball's position minus the higher one's, 297 - 280.
    EXPECT_EQ(s().pairDY[i], 17);
    EXPECT_EQ(s().pairDist[i], 17);

    s().shotCount = 2;
    s().damping = 1;
    game.checkContacts(1);
    // After the second shot a contact adds one to the damping instead of setting it to 4.
    EXPECT_EQ(s().damping, 2);
    // The velocity is replaced, not added to: 17 / 2 = 8.5, with nothing left of the earlier 4.25.
    EXPECT_EQ(s().velY(1), 8.5f);
    EXPECT_EQ(s().velY(3), -8.5f);
    game.checkContacts(1);
    EXPECT_EQ(s().damping, 3);
}

// Partners are handled in ascending order and each contact raises the damping first. Ball 7 is
// pushed with 14 / 2 = 7, then ball 9 with 14 / 3. The second contact overwrites both components
// of ball 4's velocity, which is why its horizontal part ends at 0.
TEST_F(TableTest, TwoContactsInOneTick) {
    clearTableExcept({4, 7, 9});
    game.placeBall(4, 100, 100);
    game.placeBall(7, 114, 100);
    game.placeBall(9, 100, 86);
    s().shotCount = 3;
    wake(4);
    game.checkContacts(4);
    EXPECT_EQ(s().damping, 3);
    EXPECT_EQ(s().velX(4), 0);
    EXPECT_EQ(s().velY(4), toSingle(14.0 / 3));
    EXPECT_EQ(s().velX(7), 7);
    EXPECT_EQ(s().velY(7), 0);
    EXPECT_EQ(s().velX(9), 0);
    EXPECT_EQ(s().velY(9), toSingle(-14.0 / 3));
    EXPECT_TRUE(game.timer(7).enabled);
    EXPECT_TRUE(game.timer(9).enabled);
}

struct DistanceCase {
    float dx, dy;
    bool contact;
};
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << "apart by (" << c.dx << ", " << c.dy << ")"; }

class ContactDistance : public TableTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(ContactDistance, AtMost17PixelsTouch) {
    const DistanceCase c = GetParam();
    clearTableExcept({2, 8});
    game.placeBall(2, 150, 150);
    game.placeBall(8, 150 + c.dx, 150 + c.dy);
    // With a shot count of 2 a contact raises the damping from 1 to 2, which the last check relies
    // on; a count of 1 would give 4.
    s().shotCount = 2;
    game.checkContacts(2);
    EXPECT_EQ(game.timer(8).enabled, c.contact);
    EXPECT_EQ(s().damping, c.contact ? 2 : 1);
}

// The offset (8, 15) is exactly 17 long and touches, while (17, 1) is about 17.03 and doesn't. Two
// balls on the same spot also count as touching.
INSTANTIATE_TEST_SUITE_P(Pairs, ContactDistance,
                         ::testing::Values(DistanceCase{17, 0, true}, DistanceCase{8, 15, true},
                                           DistanceCase{17, 1, false}, DistanceCase{-12, 12, true},
                                           DistanceCase{0, 17.001f, false}, DistanceCase{0, 0, true}));

// Both balls' ticks could test the same pair. The higher ball leaves it alone while the lower
// one's timer runs, so a contact isn't registered twice, raising the damping by two in one round.
TEST_F(TableTest, LowerBallsTimerDecidesWhoTestsThePair) {
    clearTableExcept({3, 6});
    game.placeBall(3, 150, 150);
    game.placeBall(6, 160, 150);
    s().shotCount = 2;
    wake(3);
    wake(6);
    game.checkContacts(6);  // ball 3 runs: ball 6's tick skips the pair
    EXPECT_EQ(s().damping, 1);
    game.setTimerEnabled(3, false);
    game.checkContacts(6);  // ball 3 at rest: registered and woken
    EXPECT_EQ(s().damping, 2);
    EXPECT_TRUE(game.timer(3).enabled);
    game.checkContacts(3);  // the lower ball's tick tests without condition
    EXPECT_EQ(s().damping, 3);
}

// With no distance between the balls the push is zero on both axes, and it replaces the old
// velocity of 5. The damping goes from 32766 to 32767 and holds there on the second contact.
TEST_F(TableTest, CoincidentBallsGetNoVelocityAndDampingSaturates) {
    clearTableExcept({2, 4});
    game.placeBall(2, 32, 40);
    game.placeBall(4, 32, 40);
    s().velX(2) = 5;
    s().shotCount = 3;
    s().damping = kInt16Max - 1;
    game.checkContacts(2);
    game.checkContacts(2);
    EXPECT_EQ(s().damping, kInt16Max);
    EXPECT_EQ(s().velX(2), 0);
    EXPECT_EQ(s().velX(4), 0);
}

// Contacts ignore visibility: a pocketed ball keeps its place on the table and can be woken by a
// later arrival, but being struck doesn't show it again.
TEST_F(TableTest, HiddenCountedBallIsStillStruckAndStaysHidden) {
    clearTableExcept({2, 8});
    game.placeBall(8, 32, 40);
    game.setBallVisible(8, false);
    s().pocketFlag(8, 1) = 1;
    game.placeBall(2, 40, 45);  // pocket 1: parked at (32, 40), on top of ball 8
    s().shotCount = 2;
    wake(2);
    game.tickBall(2);
    EXPECT_TRUE(game.timer(8).enabled);
    EXPECT_FALSE(game.ball(8).visible);
}

// The line is erased by the tick that begins a run, when the move count is still 0. A second shot
// doesn't reset that count, so after 37 ticks the next one is number 38 and the new line stays
// drawn.
TEST_F(TableTest, CueLineErasedOnlyOnTheFirstTickOfARun) {
    clearTableExcept({1});
    game.aim(160.5f, 420);
    game.shoot();
    EXPECT_EQ(game.lines().size(), 1u);
    game.tickBall(1);
    EXPECT_TRUE(game.lines().empty());
    // A shot mid-run: the new line stays.
    for (int i = 0; i < 36; ++i) game.tickBall(1);
    game.shoot();
    game.tickBall(1);
    EXPECT_EQ(s().moveTicks(1), 38);
    EXPECT_EQ(game.lines().size(), 1u);
}

}  // namespace
}  // namespace dulmar
