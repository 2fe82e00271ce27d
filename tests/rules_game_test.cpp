// The rack, new games and the shot.
#include <cmath>

#include "game/numeric.h"

#include "rules_fixture.h"

namespace dulmar {
namespace {

// Left and top of each ball's shape, ball 1 in row 0, so lookups use n - 1. The white ball starts
// at (152, 360); adding 8.5 to each gives the centre (160.5, 368.5) that the shot tests use.
constexpr float kRack[kBalls][2] = {{152, 360}, {128, 264}, {160, 280}, {144, 232}, {176, 248},
                                    {152, 256}, {144, 272}, {136, 248}, {168, 264}, {160, 240}};
const char* const kInstructions =
    "Double-click behind the white ball to shoot. "
    "Distance from the ball increases shot strength and length.";

using RackTest = TableTest;

// Checks only what a freshly loaded game and a restarted one have in common. Velocities, pointer,
// timer periods and drawn lines differ between the two, so each caller checks those itself.
void expectRacked(const Game& game, const GameState& s) {
    for (int n = 1; n <= kBalls; ++n) {
        EXPECT_EQ(game.ball(n).left, kRack[n - 1][0]) << n;
        EXPECT_EQ(game.ball(n).top, kRack[n - 1][1]) << n;
        EXPECT_TRUE(game.ball(n).visible) << n;
        EXPECT_FALSE(game.timer(n).enabled) << n;
        EXPECT_EQ(s.moveTicks(n), 0);
        EXPECT_EQ(s.pocketTicks(n), 0);
    }
    for (int n = 2; n <= kBalls; ++n)
        for (int p = 1; p <= kPockets; ++p) EXPECT_EQ(s.pocketFlag(n, p), 0);
    EXPECT_EQ(s.shotCount, 0);
    EXPECT_EQ(s.ballsLeft, 9);
    EXPECT_EQ(s.damping, 1);
    EXPECT_EQ(game.text(TextId::Shots), "Shots : 0");
    EXPECT_EQ(game.text(TextId::BallsLeft), "Balls left : 9");
    EXPECT_EQ(game.text(TextId::Info), kInstructions);
}

TEST_F(RackTest, LoadRacksTheBallsWithTimersOffAndNoPeriod) {
    expectRacked(game, s());
    // The period is 0 only until a ball is first woken. A new game keeps the period already set,
    // so this check can't move into expectRacked.
    for (int n = 1; n <= kBalls; ++n) EXPECT_EQ(game.timer(n).periodMs, 0);
    EXPECT_TRUE(game.lines().empty());
    EXPECT_EQ(s().mouseX, 0);
    EXPECT_EQ(s().velX(1), 0);
}

// The closest racked neighbours are 16 pixels apart one way and 8 the other, about 17.89 in all.
// Balls exactly 17 apart already touch, hence the strict comparison: a rack moved closer would set
// itself rolling on the first tick.
TEST_F(RackTest, NoTwoRackedBallsTouch) {
    for (int a = 1; a <= kBalls; ++a)
        for (int b = a + 1; b <= kBalls; ++b) {
            const double dx = kRack[a - 1][0] - kRack[b - 1][0];
            const double dy = kRack[a - 1][1] - kRack[b - 1][1];
            EXPECT_GT(std::hypot(dx, dy), 17.0) << a << "," << b;
        }
    // And the rules agree: a tick of any ball on a fresh rack finds no contact.
    for (int n = 1; n <= kBalls; ++n) game.checkContacts(n);
    EXPECT_EQ(s().damping, 1);
    // A contact wakes the other ball. With every timer off, a higher ball also tests its lower
    // partners, so the loop above looks at each pair from both sides.
    for (int n = 1; n <= kBalls; ++n) EXPECT_FALSE(game.timer(n).enabled);
}

// Everything is first set to a value a fresh game doesn't have. A field that newGame resets by
// mistake, or forgets to reset, then shows up below.
TEST_F(RackTest, NewGameResetsTheGameButKeepsMotionLeftovers) {
    // A game in full swing.
    for (int n = 1; n <= kBalls; ++n) {
        game.placeBall(n, 50.5f + static_cast<float>(n), 60.25f);
        game.setBallVisible(n, n % 2 == 0);
        wake(n);
        s().moveTicks(n) = 33;
        s().pocketTicks(n) = 12;
        s().velX(n) = 1.5f * static_cast<float>(n);
        s().velY(n) = -2.25f;
    }
    s().pocketFlag(6, 3) = 1;
    s().shotCount = 7;
    s().ballsLeft = -2;
    s().damping = 99;
    s().mouseX = 12.5f;
    s().mouseY = 7.25f;
    s().setBallX(1, 77.5);
    // Ball 5 gets a whole number because its snapshot can't hold a fraction, while ball 1's 77.5
    // must come back unchanged.
    s().setBallX(5, 41);
    s().pairDist[3] = 16.5f;
    game.table().texts[static_cast<int>(TextId::Info)] = "The black ball is gone!!! ...";
    game.table().lines.push_back({1, 2, 3, 4, 0xFFFFFF});

    game.newGame();

    expectRacked(game, s());
    // Left alone: velocities, snapshots, pointer, pair values, periods, drawing.
    EXPECT_EQ(s().velX(10), 15.0f);
    EXPECT_EQ(s().velY(3), -2.25f);
    EXPECT_EQ(s().mouseX, 12.5f);
    EXPECT_EQ(s().mouseY, 7.25f);
    EXPECT_EQ(s().ballX(1), 77.5);
    EXPECT_EQ(s().ballX(5), 41);
    EXPECT_EQ(s().pairDist[3], 16.5f);
    // Waking the balls set this period; the new game only switches the timers off.
    for (int n = 1; n <= kBalls; ++n) EXPECT_EQ(game.timer(n).periodMs, kTimerPeriodMs);
    EXPECT_EQ(game.lines().size(), 1u);
}

// Each expected velocity is the floor of (centre - pointer) / 5, per axis. Damping is 1 when at
// least one component reaches 10, and 2 otherwise.
struct ShotCase {
    float dx, dy;  // pointer offset from the cue ball's centre
    float velX, velY;
    std::int16_t damping;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShotCase; without it a failure prints raw bytes.
void PrintTo(const ShotCase& c, std::ostream* os) {
    *os << "pointer offset (" << c.dx << ", " << c.dy << ")";
}

// WithParamInterface adds the parameter to the table fixture. TestWithParam would bring in a
// second testing::Test base.
class ShotVelocity : public TableTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ShotVelocity, FromPointerOffset) {
    const ShotCase c = GetParam();
    const float cx = 160.5f, cy = 368.5f;  // the racked cue ball's centre
    // The shot reads the pointer position stored by aim, so aim has to come first. An offset of
    // 5.5 to the right gives -5.5 / 5 = -1.1, floored to -2.
    game.aim(cx + c.dx, cy + c.dy);
    game.shoot();
    EXPECT_EQ(s().velX(1), c.velX);
    EXPECT_EQ(s().velY(1), c.velY);
    EXPECT_EQ(s().damping, c.damping);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, ShotVelocity,
    ::testing::Values(ShotCase{0, 0, 0, 0, 2},   // on the centre: no motion, weak
                      ShotCase{1, 0, -1, 0, 2},  // 1 to 4 right: floor of a small negative
                      ShotCase{4, 0, -1, 0, 2}, ShotCase{5, 0, -1, 0, 2}, ShotCase{5.5f, 0, -2, 0, 2},
                      ShotCase{-1, 0, 0, 0, 2},  // 1 to 4 left: 0
                      ShotCase{-4, 0, 0, 0, 2}, ShotCase{0, 1, 0, -1, 2}, ShotCase{0, -4, 0, 0, 2},
                      ShotCase{-50, 0, 10, 0, 1},  // 10 is not below 10: full shot
                      ShotCase{-45, 0, 9, 0, 2},   // weak
                      ShotCase{0, -60, 0, 12, 1},
                      ShotCase{150, 100, -30, -20, 2},  // up and to the left is always weak
                      ShotCase{0, 100, 0, -20, 2}, ShotCase{-60, -60, 12, 12, 1}));

TEST_F(TableTest, ShotStopsEverythingAndStartsOnlyTheCueBall) {
    for (int n = 1; n <= kBalls; ++n) {
        wake(n);
        s().pocketTicks(n) = 40;
        s().moveTicks(n) = 37;
    }
    // Ball 4 carries a velocity and a pocket flag to show that a shot stops the other balls'
    // timers without wiping their state.
    s().velX(4) = 3.5f;
    s().pocketFlag(4, 2) = 1;
    s().damping = 9;
    game.aim(100.25f, 400.5f);
    game.shoot();

    for (int n = 1; n <= kBalls; ++n) {
        EXPECT_EQ(game.timer(n).enabled, n == 1) << n;
        EXPECT_EQ(s().pocketTicks(n), 0);
        EXPECT_EQ(s().moveTicks(n), 37);  // a run the shot interrupts keeps its count
    }
    EXPECT_EQ(game.timer(1).periodMs, kTimerPeriodMs);
    EXPECT_EQ(s().velX(4), 3.5f);
    EXPECT_EQ(s().pocketFlag(4, 2), 1);
    EXPECT_EQ(s().shotCount, 1);
    EXPECT_EQ(game.text(TextId::Shots), "Shots : 1");
    // The shot also takes a snapshot of the white ball where it stands, here still at its racked
    // place.
    EXPECT_EQ(s().ballX(1), 152);
    EXPECT_EQ(s().ballY(1), 360);
    // (160.5 - 100.25) / 5 = 12.05 -> 12; (368.5 - 400.5) / 5 = -6.4 -> -7.
    EXPECT_EQ(s().velX(1), 12);
    EXPECT_EQ(s().velY(1), -7);
    EXPECT_EQ(s().damping, 1);  // 12 is not below 10
    ASSERT_EQ(game.lines().size(), 1u);
    const Line l = game.lines()[0];
    // The cue line runs from the pointer to the white ball's centre.
    EXPECT_EQ(l.x1, 100.25f);
    EXPECT_EQ(l.y1, 400.5f);
    EXPECT_EQ(l.x2, 160.5f);
    EXPECT_EQ(l.y2, 368.5f);

    // A second shot: counted again, and the new line goes over the old one.
    game.shoot();
    EXPECT_EQ(game.text(TextId::Shots), "Shots : 2");
    // No tick ran between the two shots, so nothing has erased the first line yet.
    EXPECT_EQ(game.lines().size(), 2u);
}

TEST_F(TableTest, ShotCounterHoldsAtItsLimit) {
    // Starting one below the limit, the first shot reaches 32767 and the second would overflow a
    // 16-bit counter; it must stay put instead.
    s().shotCount = kInt16Max - 1;
    game.shoot();
    game.shoot();
    EXPECT_EQ(s().shotCount, kInt16Max);
    EXPECT_EQ(game.text(TextId::Shots), "Shots : 32767");
}

// Ball 5's snapshot is a 16-bit whole number: 100.5 goes down to 100 and 101.5 up to 102, both
// even, and values out of range stop at the type's limits.
TEST(Numeric, BallFiveSnapshotRoundsHalvesToEvenAndSaturates) {
    GameState s;
    const struct {
        double in;
        std::int16_t out;
    } cases[] = {{100.5, 100}, {101.5, 102}, {32.5, 32},  {33.5, 34},         {-0.5, 0},
                 {-1.5, -2},   {17.49, 17},  {17.51, 18}, {40000, kInt16Max}, {-40000, kInt16Min}};
    for (const auto& c : cases) {
        s.setBallX(5, c.in);
        EXPECT_EQ(s.ballX(5), c.out) << c.in;
        s.setBallY(5, c.in);
        EXPECT_EQ(s.ballY(5), c.out) << c.in;
    }
    s.setBallX(4, 100.5);
    EXPECT_EQ(s.ballX(4), 100.5);  // every other ball keeps its fraction
}

}  // namespace
}  // namespace dulmar
