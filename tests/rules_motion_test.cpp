// Ball steps and contacts: motion time, cushions, pockets, counting, the
// end of a game, and the contact push.
#include "game/numeric.h"
#include "rules_fixture.h"

namespace dulmar {
namespace {

class MotionTime : public TableTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MotionTime, RunLastsCeilOf180OverDamping) {
    const auto [damping, ticks] = GetParam();
    clearTableExcept({7});
    table.moveShape(7, 150, 150);
    s().Damping = static_cast<std::int16_t>(damping);
    wake(7);
    EXPECT_EQ(ticksUntilStopped(7), ticks);
    EXPECT_EQ(s().moveTicks(7), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, MotionTime,
                         ::testing::Values(std::pair{1, 180}, std::pair{2, 90}, std::pair{3, 60},
                                           std::pair{4, 45}, std::pair{5, 36}, std::pair{6, 30},
                                           std::pair{7, 26}, std::pair{8, 23}, std::pair{9, 20},
                                           std::pair{10, 18}, std::pair{179, 2},
                                           std::pair{180, 1}, std::pair{32767, 1}));

TEST_F(TableTest, LastTickOfARunDoesNotMoveAndClearsTheVelocity) {
    clearTableExcept({8});
    table.moveShape(8, 150, 150);
    s().velX(8) = 0.25f;
    wake(8);
    for (int i = 1; i < 180; ++i) {
        const float left = table.shapeLeft(8);
        game.Timer_Timer(8);
        ASSERT_GT(table.shapeLeft(8), left) << i;
    }
    const float before = table.shapeLeft(8);
    game.Timer_Timer(8);
    EXPECT_FALSE(table.timerEnabled(8));
    EXPECT_EQ(table.shapeLeft(8), before);
    EXPECT_EQ(s().velX(8), 0);
}

TEST_F(TableTest, RaisedDampingShortensARunningBall) {
    clearTableExcept({2});
    table.moveShape(2, 150, 150);
    wake(2);
    s().moveTicks(2) = 119;
    s().Damping = 2;
    game.Timer_Timer(2);  // 120 >= 90
    EXPECT_FALSE(table.timerEnabled(2));
}

TEST_F(TableTest, CushionReflectsEvenWhenMovingAway) {
    clearTableExcept({3});
    table.moveShape(3, 100, 48);
    s().velY(3) = 5;
    wake(3);
    game.Timer_Timer(3);  // -4: moves up to 44.8, clamped back onto 48
    EXPECT_EQ(s().velY(3), -4.0f);
    EXPECT_EQ(table.shapeTop(3), 48);
    game.Timer_Timer(3);
    EXPECT_EQ(s().velY(3), toSingle(-0.8 * -4.0f));
    EXPECT_FLOAT_EQ(table.shapeTop(3), 48 + 3.2f * 0.8f);
}

TEST_F(TableTest, ParkedBallIsDrawnBesideItsParkingPointAndCountedAfter50Ticks) {
    clearTableExcept({4});
    table.moveShape(4, 45, 45);
    s().velX(4) = -3;
    s().velY(4) = -2;
    wake(4);
    for (int i = 1; i < 50; ++i) {
        game.Timer_Timer(4);
        ASSERT_TRUE(table.shapeVisible(4));
        EXPECT_EQ(table.shapeLeft(4), toSingle(32 + -3.0f * 0.8));
        EXPECT_EQ(table.shapeTop(4), toSingle(40 + -2.0f * 0.8));
    }
    EXPECT_EQ(s().BallsLeft, 9);
    game.Timer_Timer(4);
    EXPECT_FALSE(table.shapeVisible(4));
    EXPECT_FALSE(table.timerEnabled(4));
    EXPECT_EQ(s().pocketTicks(4), 0);
    EXPECT_EQ(s().BallsLeft, 8);
    EXPECT_EQ(table.text(TextId::Text2), "Balls left : 8");
    EXPECT_EQ(s().pocketFlag(4, 1), 1);
    // Woken again where it lies, it stays hidden and parked and is not counted
    // again in the same pocket; its timer keeps running.
    wake(4);
    for (int i = 0; i < 120; ++i) game.Timer_Timer(4);
    EXPECT_FALSE(table.shapeVisible(4));
    EXPECT_TRUE(table.timerEnabled(4));
    EXPECT_EQ(s().BallsLeft, 8);
    EXPECT_EQ(s().pocketTicks(4), 120);
}

TEST_F(TableTest, CountedAgainInAnotherPocketAndBallsLeftGoesNegative) {
    clearTableExcept({9});
    s().BallsLeft = 0;
    s().pocketFlag(9, 1) = 1;
    table.moveShape(9, 260, 420);  // pocket 6, flag clear
    table.setShapeVisible(9, false);
    wake(9);
    for (int i = 0; i < 50; ++i) game.Timer_Timer(9);
    EXPECT_EQ(s().BallsLeft, -1);
    EXPECT_EQ(table.text(TextId::Text2), "Balls left : -1");
    EXPECT_EQ(s().pocketFlag(9, 6), 1);
}

TEST_F(TableTest, RollsPastTheMiddlePocket) {
    clearTableExcept({2});
    table.moveShape(2, 38, 225);  // in pocket 3's zone
    s().velY(2) = 20;
    wake(2);
    game.Timer_Timer(2);  // parked at (26, 226), moved to (26, 242), clamped to (40, 242)
    EXPECT_EQ(table.shapeLeft(2), 40);
    EXPECT_EQ(table.shapeTop(2), 242);
    EXPECT_EQ(s().pocketTicks(2), 1);
    game.Timer_Timer(2);  // on the left-lower cushion now, not in the pocket
    EXPECT_EQ(s().pocketTicks(2), 1);
    EXPECT_EQ(table.shapeTop(2), 258);
}

TEST_F(TableTest, MotionTimeOutInAPocketStillParksAndKeepsTheTimer) {
    clearTableExcept({10});
    table.moveShape(10, 255, 410);
    s().moveTicks(10) = 179;
    wake(10);
    game.Timer_Timer(10);
    EXPECT_TRUE(table.timerEnabled(10));
    EXPECT_EQ(s().moveTicks(10), 0);
    EXPECT_EQ(table.shapeLeft(10), 264);
    EXPECT_EQ(table.shapeTop(10), 416);
}

TEST_F(TableTest, BallFiveMovesInWholePixels) {
    clearTableExcept({5});
    const struct {
        float vel, step;
    } cases[] = {{0.5f, 0}, {1.5f, 1}, {0.7f, 1}, {-0.625f, 0}, {-1.875f, -2}, {3.125f, 2}};
    for (const auto& c : cases) {
        table.moveShape(5, 150, 150);
        s().velX(5) = c.vel;
        s().velY(5) = 0;
        s().moveTicks(5) = 0;
        wake(5);
        game.Timer_Timer(5);
        EXPECT_EQ(table.shapeLeft(5), 150 + c.step) << c.vel;
    }
    // The snapshot itself rounds a fractional shape position, halves to even.
    table.moveShape(5, 100.5f, 101.5f);
    game.CheckContacts(1);
    EXPECT_EQ(s().ballX(5), 100);
    EXPECT_EQ(s().ballY(5), 102);
}

TEST_F(TableTest, WhiteBallLostAfter50PocketTicks) {
    clearTableExcept({1});
    wake(3);  // another ball still rolling
    table.moveShape(1, 30, 420);
    s().velX(1) = -2;
    s().velY(1) = 3;
    s().moveTicks(1) = 5;
    wake(1);
    std::string labelDuringBox;
    bool whiteVisibleDuringBox = true, thirdTimerDuringBox = false;
    duringBox = [&] {
        labelDuringBox = table.text(TextId::lblinfo);
        whiteVisibleDuringBox = table.shapeVisible(1);
        thirdTimerDuringBox = table.timerEnabled(3);
        // A tick delivered while the box is open is dropped.
        const float left = table.shapeLeft(3);
        game.Timer_Timer(3);
        EXPECT_EQ(table.shapeLeft(3), left);
        EXPECT_EQ(table.text(TextId::Text2), "Balls left : 9");
    };
    for (int i = 1; i < 50; ++i) {
        game.Timer_Timer(1);
        ASSERT_TRUE(boxes.empty()) << i;
        EXPECT_EQ(table.shapeLeft(1), toSingle(32 + -2.0f * 0.8));
        EXPECT_EQ(table.shapeTop(1), toSingle(416 + 3.0f * 0.8));
    }
    game.Timer_Timer(1);
    ASSERT_EQ(boxes, std::vector<std::string>{"Dulmar: Please try again!"});
    EXPECT_EQ(labelDuringBox, "The white ball is gone!!! Click OK to start a new game.");
    EXPECT_FALSE(whiteVisibleDuringBox);
    EXPECT_TRUE(thirdTimerDuringBox);
    // The new game: racked, all timers off.
    EXPECT_EQ(table.shapeLeft(1), 152);
    EXPECT_EQ(table.shapeTop(1), 360);
    EXPECT_TRUE(table.shapeVisible(1));
    for (int n = 1; n <= kBalls; ++n) EXPECT_FALSE(table.timerEnabled(n));
    EXPECT_EQ(table.text(TextId::Text1), "Shots : 0");
    EXPECT_EQ(s().BallsLeft, 9);
}

TEST_F(TableTest, ShotResetsTheWhiteBallsPocketTime) {
    clearTableExcept({1});
    table.moveShape(1, 30, 420);
    wake(1);
    for (int i = 0; i < 40; ++i) game.Timer_Timer(1);
    EXPECT_EQ(s().pocketTicks(1), 40);
    game.PicBk_MouseMove(0, 0, 40.5f, 424.5f);  // on the ball's centre: no motion
    game.PicBk_DBLClick();
    for (int i = 0; i < 49; ++i) game.Timer_Timer(1);
    EXPECT_TRUE(boxes.empty());
    game.Timer_Timer(1);
    EXPECT_EQ(boxes.size(), 1u);
}

struct BlackCase {
    std::int16_t ballsLeft;
    bool won;
};
void PrintTo(const BlackCase& c, std::ostream* os) { *os << "BallsLeft " << c.ballsLeft; }

class BlackBall : public TableTest, public ::testing::WithParamInterface<BlackCase> {};

TEST_P(BlackBall, CountAnnouncesAndWinsOnlyAtZero) {
    const BlackCase c = GetParam();
    clearTableExcept({6});
    s().BallsLeft = c.ballsLeft;
    table.moveShape(6, 264, 40);
    wake(6);
    std::string labelDuringBox;
    duringBox = [&] { labelDuringBox = table.text(TextId::lblinfo); };
    for (int i = 0; i < 50; ++i) game.Timer_Timer(6);
    const std::string gone =
        "The black ball is gone!!! Select New Game from the menu or press F2 to start a new game.";
    if (c.won) {
        EXPECT_EQ(boxes, std::vector<std::string>{"Dulmar: You Won!!!"});
        EXPECT_EQ(labelDuringBox, gone);
        EXPECT_EQ(s().BallsLeft, 9);
        EXPECT_TRUE(table.shapeVisible(6));
        EXPECT_EQ(table.shapeLeft(6), 152);
    } else {
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(table.text(TextId::lblinfo), gone);
        EXPECT_EQ(s().BallsLeft, saturatingDecrement(c.ballsLeft));
        EXPECT_FALSE(table.shapeVisible(6));
        EXPECT_EQ(s().pocketFlag(6, 2), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BlackBall,
                         ::testing::Values(BlackCase{1, true}, BlackCase{4, false},
                                           BlackCase{2, false}, BlackCase{0, false},
                                           BlackCase{kInt16Min, false}));

TEST_F(TableTest, BallsLeftHoldsAtItsLowerLimit) {
    clearTableExcept({7});
    s().BallsLeft = kInt16Min;
    table.moveShape(7, 30, 30);
    wake(7);
    for (int i = 0; i < 50; ++i) game.Timer_Timer(7);
    EXPECT_EQ(s().BallsLeft, kInt16Min);
    EXPECT_EQ(table.text(TextId::Text2), "Balls left : -32768");
}

// Contacts ------------------------------------------------------------------

TEST_F(TableTest, FirstShotContactSetsDampingToFour) {
    clearTableExcept({1, 3});
    table.moveShape(1, 160, 297);
    s().ShotCount = 1;
    game.CheckContacts(1);
    EXPECT_EQ(s().Damping, 4);
    EXPECT_EQ(s().velX(1), 0);
    EXPECT_EQ(s().velY(1), 4.25f);
    EXPECT_EQ(s().velX(3), 0);
    EXPECT_EQ(s().velY(3), -4.25f);
    EXPECT_TRUE(table.timerEnabled(3));
    EXPECT_EQ(table.timerInterval(3), kTimerPeriodMs);
    const auto i = static_cast<std::size_t>(pairIndex(1, 3));
    EXPECT_EQ(s().PairDY[i], 17);
    EXPECT_EQ(s().PairDist[i], 17);

    s().ShotCount = 2;
    s().Damping = 1;
    game.CheckContacts(1);
    EXPECT_EQ(s().Damping, 2);
    EXPECT_EQ(s().velY(1), 8.5f);
    EXPECT_EQ(s().velY(3), -8.5f);
    game.CheckContacts(1);
    EXPECT_EQ(s().Damping, 3);
}

TEST_F(TableTest, TwoContactsInOneTick) {
    clearTableExcept({4, 7, 9});
    table.moveShape(4, 100, 100);
    table.moveShape(7, 114, 100);
    table.moveShape(9, 100, 86);
    s().ShotCount = 3;
    wake(4);
    game.CheckContacts(4);
    EXPECT_EQ(s().Damping, 3);
    EXPECT_EQ(s().velX(4), 0);
    EXPECT_EQ(s().velY(4), toSingle(14.0 / 3));
    EXPECT_EQ(s().velX(7), 7);
    EXPECT_EQ(s().velY(7), 0);
    EXPECT_EQ(s().velX(9), 0);
    EXPECT_EQ(s().velY(9), toSingle(-14.0 / 3));
    EXPECT_TRUE(table.timerEnabled(7));
    EXPECT_TRUE(table.timerEnabled(9));
}

struct DistanceCase {
    float dx, dy;
    bool contact;
};
void PrintTo(const DistanceCase& c, std::ostream* os) {
    *os << "apart by (" << c.dx << ", " << c.dy << ")";
}

class ContactDistance : public TableTest, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(ContactDistance, AtMost17PixelsTouch) {
    const DistanceCase c = GetParam();
    clearTableExcept({2, 8});
    table.moveShape(2, 150, 150);
    table.moveShape(8, 150 + c.dx, 150 + c.dy);
    s().ShotCount = 2;
    game.CheckContacts(2);
    EXPECT_EQ(table.timerEnabled(8), c.contact);
    EXPECT_EQ(s().Damping, c.contact ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ContactDistance,
                         ::testing::Values(DistanceCase{17, 0, true}, DistanceCase{8, 15, true},
                                           DistanceCase{17, 1, false}, DistanceCase{-12, 12, true},
                                           DistanceCase{0, 17.001f, false},
                                           DistanceCase{0, 0, true}));

TEST_F(TableTest, LowerBallsTimerDecidesWhoTestsThePair) {
    clearTableExcept({3, 6});
    table.moveShape(3, 150, 150);
    table.moveShape(6, 160, 150);
    s().ShotCount = 2;
    wake(3);
    wake(6);
    game.CheckContacts(6);  // ball 3 runs: ball 6's tick skips the pair
    EXPECT_EQ(s().Damping, 1);
    table.setTimerEnabled(3, false);
    game.CheckContacts(6);  // ball 3 at rest: registered and woken
    EXPECT_EQ(s().Damping, 2);
    EXPECT_TRUE(table.timerEnabled(3));
    game.CheckContacts(3);  // the lower ball's tick tests without condition
    EXPECT_EQ(s().Damping, 3);
}

TEST_F(TableTest, CoincidentBallsGetNoVelocityAndDampingSaturates) {
    clearTableExcept({2, 4});
    table.moveShape(2, 32, 40);
    table.moveShape(4, 32, 40);
    s().velX(2) = 5;
    s().ShotCount = 3;
    s().Damping = kInt16Max - 1;
    game.CheckContacts(2);
    game.CheckContacts(2);
    EXPECT_EQ(s().Damping, kInt16Max);
    EXPECT_EQ(s().velX(2), 0);
    EXPECT_EQ(s().velX(4), 0);
}

TEST_F(TableTest, HiddenCountedBallIsStillStruckAndStaysHidden) {
    clearTableExcept({2, 8});
    table.moveShape(8, 32, 40);
    table.setShapeVisible(8, false);
    s().pocketFlag(8, 1) = 1;
    table.moveShape(2, 40, 45);  // pocket 1: parked at (32, 40), on top of ball 8
    s().ShotCount = 2;
    wake(2);
    game.Timer_Timer(2);
    EXPECT_TRUE(table.timerEnabled(8));
    EXPECT_FALSE(table.shapeVisible(8));
}

TEST_F(TableTest, CueLineErasedOnlyOnTheFirstTickOfARun) {
    clearTableExcept({1});
    game.PicBk_MouseMove(0, 0, 160.5f, 420);
    game.PicBk_DBLClick();
    EXPECT_EQ(table.lines().size(), 1u);
    game.Timer_Timer(1);
    EXPECT_TRUE(table.lines().empty());
    // A shot mid-run: the new line stays.
    for (int i = 0; i < 36; ++i) game.Timer_Timer(1);
    game.PicBk_DBLClick();
    game.Timer_Timer(1);
    EXPECT_EQ(s().moveTicks(1), 38);
    EXPECT_EQ(table.lines().size(), 1u);
}

}  // namespace
}  // namespace dulmar
