// The ball timers' schedule: when ticks fall due, in which order, what a
// late front end gets, and the ticks lost while the game-end box is open.
#include <sstream>
#include <string>
#include <vector>

#include "rules_fixture.h"

namespace dulmar {
namespace {

using ScheduleTest = TableTest;

TEST_F(ScheduleTest, FirstTickOnePeriodAfterEnablingThenEveryPeriod) {
    clearTableExcept({});
    game.runUntil(7);
    roll(game, 7, 150);
    EXPECT_EQ(game.nextDue(), 27);
    game.runUntil(26);
    EXPECT_EQ(s().moveTicks(7), 0);
    game.runUntil(27);  // a run includes its last instant
    EXPECT_EQ(s().moveTicks(7), 1);
    game.runUntil(87);
    EXPECT_EQ(s().moveTicks(7), 4);
    EXPECT_EQ(game.now(), 87);
    EXPECT_EQ(game.nextDue(), 107);
}

TEST_F(ScheduleTest, PeriodRules) {
    clearTableExcept({});
    // A new period keeps the tick already due of a running timer.
    roll(game, 2, 100);
    game.runUntil(30);
    game.setTimerPeriod(2, 50);
    EXPECT_EQ(game.timer(2).dueMs, 40);
    game.runUntil(40);
    EXPECT_EQ(s().moveTicks(2), 2);
    EXPECT_EQ(game.timer(2).dueMs, 90);
    // Enabled with period 0, a timer never fires; given a period, its first
    // tick falls one period later.
    game.setTimerEnabled(3, true);
    EXPECT_EQ(game.timer(3).periodMs, 0);
    game.setTimerEnabled(2, false);
    EXPECT_EQ(game.nextDue(), kNever);
    game.runUntil(1000);
    EXPECT_EQ(s().moveTicks(3), 0);
    game.setTimerPeriod(3, 20);
    EXPECT_EQ(game.nextDue(), 1020);
}

struct TimerStepsCase {
    const char* name;
    const char* steps;  // E enable, D disable, Pn set the period to n ms
    bool enabled;
    int period;
    bool fires;  // if so, one period after the last step
};

class TimerSteps : public TableTest, public ::testing::WithParamInterface<TimerStepsCase> {};

// A timer fires only while enabled with a period; enabling it or giving a
// stopped one a period makes its first tick fall one period later.
TEST_P(TimerSteps, FiresOnlyWhileEnabledWithAPeriod) {
    const TimerStepsCase c = GetParam();
    constexpr int ball = 4;
    game.runUntil(1000);
    std::istringstream steps(c.steps);
    for (std::string step; steps >> step;) {
        if (step == "E") game.setTimerEnabled(ball, true);
        if (step == "D") game.setTimerEnabled(ball, false);
        if (step[0] == 'P') game.setTimerPeriod(ball, std::stoi(step.substr(1)));
    }
    EXPECT_EQ(game.timer(ball).enabled, c.enabled);
    EXPECT_EQ(game.timer(ball).periodMs, c.period);
    EXPECT_EQ(game.nextDue(), c.fires ? 1000 + c.period : kNever);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimerSteps,
    ::testing::Values(TimerStepsCase{"enabledWithPeriod0", "E", true, 0, false},
                      TimerStepsCase{"periodWhileDisabledWaits", "P20", false, 20, false},
                      TimerStepsCase{"periodWhileEnabledStarts", "E P20", true, 20, true},
                      TimerStepsCase{"enabledWithAPeriod", "P20 E", true, 20, true},
                      TimerStepsCase{"disabledKeepsItsPeriod", "P20 E D", false, 20, false},
                      TimerStepsCase{"enabledAgain", "P20 E D E", true, 20, true},
                      TimerStepsCase{"period0Stops", "P20 E P0", true, 0, false},
                      TimerStepsCase{"newPeriodRestarts", "P20 E P0 P20", true, 20, true},
                      TimerStepsCase{"enablingTwice", "P20 E E", true, 20, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleTest, CoDueTicksRunInAscendingBallNumber) {
    // Balls 4 and 3 touch; 4 is woken first, but at their common instant
    // ball 3 ticks first and pushes them apart from where both stood.
    clearTableExcept({3, 4});
    game.placeBall(3, 100, 100);
    game.placeBall(4, 110, 100);
    game.wakeBall(4);
    game.wakeBall(3);
    game.runUntil(20);
    // Ball 3's contact with 4 (4 still rolling, so only the lower ball's
    // tick counts it) set both velocities; 4 then moved on its own tick.
    EXPECT_EQ(s().damping, 2);
    EXPECT_EQ(s().velX(3), -5.0f);
    EXPECT_EQ(s().velX(4), 5.0f);
    EXPECT_EQ(game.ball(3).left, 96.0f);
    EXPECT_EQ(game.ball(4).left, 114.0f);
}

struct LateCase {
    const char* name;
    std::int64_t wake;  // when the front end's timer really woke
    int ticks;          // ticks the ball has had afterwards
    std::int64_t due;   // the next tick on the front end's clock
};

class LateFrontEnd : public TableTest, public ::testing::WithParamInterface<LateCase> {};

// The ball woke at 0: its ticks fall at 20, 40, ...
TEST_P(LateFrontEnd, CatchesUpAtMostTheBound) {
    const LateCase c = GetParam();
    clearTableExcept({});
    roll(game, 2, 100);
    s().moveTicks(2) = -1000;  // a long run, never stopping here
    game.advanceTo(c.wake);
    EXPECT_EQ(s().moveTicks(2), -1000 + c.ticks);
    EXPECT_EQ(game.nextDueOnFrontEndClock(), c.due);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateFrontEnd,
                         ::testing::Values(LateCase{"early", 19, 0, 20}, LateCase{"onTime", 20, 1, 40},
                                           LateCase{"lateWithinBound", 90, 4, 100},
                                           // 100 ms late is caught up in full ...
                                           LateCase{"atBound", 120, 6, 140},
                                           // ... more is dropped: the game stood still for it.
                                           LateCase{"oneSecondLate", 1020, 6, 1040},
                                           LateCase{"suspended", 86'400'000, 6, 86'400'020}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScheduleTest, AfterAStallTheGameGoesOnFromWhereItStood) {
    clearTableExcept({});
    roll(game, 2, 100);
    game.advanceTo(5000);  // 4,980 ms late: 100 ms caught up
    const std::int64_t gameTime = game.now();
    EXPECT_EQ(gameTime, 120);
    game.advanceTo(5020);
    EXPECT_EQ(game.now(), 140);
    EXPECT_EQ(s().moveTicks(2), 7);
}

TEST_F(ScheduleTest, NoTickRunsWhileTheGameEndBoxIsOpen) {
    clearTableExcept({1});
    roll(game, 3, 200);
    game.placeBall(1, 30, 420);
    s().pocketTicks(1) = 49;
    game.setTimerEnabled(3, false);
    game.wakeBall(1);
    game.wakeBall(3);  // co-due with the white ball, after it
    game.runUntil(1000);
    // The white ball's tick at 20 lost the game; the run stopped there.
    ASSERT_TRUE(game.endBoxOpen());
    EXPECT_EQ(game.now(), 20);
    EXPECT_EQ(s().moveTicks(3), 0);
    EXPECT_EQ(game.nextDue(), kNever);

    // Neither a tick delivered directly nor time passing moves anything.
    const Ball before = game.ball(3);
    game.tickBall(3);
    game.runUntil(500);
    game.advanceTo(700);
    EXPECT_EQ(game.ball(3).top, before.top);
    EXPECT_EQ(s().moveTicks(3), 0);
    EXPECT_EQ(game.text(TextId::BallsLeft), "Balls left : 9");

    // OK: a new game, every timer off.
    EXPECT_EQ(answerBox(), "Dulmar: Please try again!");
    EXPECT_EQ(game.ball(1).left, 152);
    EXPECT_FALSE(game.timer(3).enabled);
    EXPECT_EQ(game.nextDue(), kNever);
}

TEST_F(ScheduleTest, ChangesReportWhatToDraw) {
    game.takeChanges();
    EXPECT_FALSE(game.takeChanges().any());
    game.aim(10, 10);
    EXPECT_FALSE(game.takeChanges().any());  // the pointer is not drawn
    game.shoot();
    Changes c = game.takeChanges();
    EXPECT_TRUE(c.text(TextId::Shots));
    EXPECT_FALSE(c.text(TextId::Info));
    EXPECT_TRUE(c.lines);
    EXPECT_EQ(c.balls, 0);
    game.runUntil(20);  // the first tick erases the cue line and moves the ball
    c = game.takeChanges();
    EXPECT_TRUE(c.lines);
    EXPECT_TRUE(c.ball(1));
    EXPECT_EQ(c.balls, 1u);
    game.setBallVisible(4, false);
    EXPECT_EQ(game.takeChanges().balls, 1u << 3);
}

}  // namespace
}  // namespace dulmar
