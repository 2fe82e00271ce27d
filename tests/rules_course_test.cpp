// The balls' course planned ahead for a front end that shows it on its own
// (a page's compositor): the plan is the game's own course, and a front end
// that showed it is not taken for one that stalled, live or in a replay.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "game/recording.h"
#include "game/session.h"
#include "game/state_json.h"
#include "support/play_recording.h"

namespace dulmar {
namespace {

// The break that a double-click below the white ball makes, at `at` on
// the front end's clock.
Session broken(std::int64_t at) {
    Session s;
    s.play(Input::aim(at, 160, 440));
    s.play(Input::shoot(at));
    return s;
}

// That break, run on time past its first tick, which clears the cue's line
// and so ends any plan: the balls alone change from then on.
constexpr std::int64_t kRolling = 1040;
Session rolling() {
    Session s = broken(1000);
    for (std::int64_t ms = 1000; ms <= kRolling; ++ms) s.play(Input::time(ms));
    return s;
}

// The same session run on time, a millisecond a call, to time t.
std::string onTimeTo(std::int64_t t) {
    Session s = broken(1000);
    for (std::int64_t ms = 1000; ms <= t; ++ms) s.play(Input::time(ms));
    return dumpJson(s.game());
}

TEST(Course, EveryPlannedPlaceIsWhereTheGameHasThatBall) {
    Session s = broken(1000);
    Session game = broken(1000);
    int checked = 0;
    for (int plan = 0; plan < 20 && s.game().nextDue() != kNever; ++plan) {
        const std::int64_t start = s.game().now();
        const Course c = s.planCourse(400);
        ASSERT_GT(c.endMs, 0);
        ASSERT_LE(c.endMs, 400);
        for (const CourseStep& step : c.steps) {
            game.play(Input::time(start + step.atMs));
            const Ball& b = game.game().ball(step.ball);
            ASSERT_EQ(b.left, step.place.left) << "ball " << step.ball << " at " << start + step.atMs;
            ASSERT_EQ(b.top, step.place.top) << "ball " << step.ball << " at " << start + step.atMs;
            ASSERT_EQ(b.visible, step.place.visible);
            ++checked;
        }
        // The front end calls again only where the plan ends.
        s.play(Input::time(start + c.endMs));
        game.play(Input::time(start + c.endMs));
        ASSERT_EQ(dumpJson(s.game()), dumpJson(game.game()));
    }
    EXPECT_EQ(s.game().nextDue(), kNever);
    EXPECT_GT(checked, 100);
}

struct GapCase {
    const char* name;
    std::int64_t horizon;  // how far ahead the front end planned
    std::int64_t gap;      // the front end's next call, ms after kRolling
    std::int64_t want;     // the game's present then, ms after kRolling
};

class GapAfterAPlan : public ::testing::TestWithParam<GapCase> {};

// A gap that the plan covers is time shown: the game runs all of it. Past
// the plan's end only the rules' catching up is run.
TEST_P(GapAfterAPlan, RunsWhatWasShown) {
    const GapCase c = GetParam();
    Session s = rolling();
    if (c.horizon >= 0) {
        ASSERT_EQ(s.planCourse(c.horizon).endMs, c.horizon);
    }
    s.play(Input::time(kRolling + c.gap));
    EXPECT_EQ(s.game().now(), kRolling + c.want);
    if (c.want == c.gap) {
        EXPECT_EQ(dumpJson(s.game()), onTimeTo(kRolling + c.gap));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GapAfterAPlan,
                         ::testing::Values(
                             // No plan: all but 100 ms past the next tick (at 20) stands still.
                             GapCase{"unplanned", -1, 600, 120}, GapCase{"planned", 1000, 600, 600},
                             GapCase{"toThePlansEnd", 1000, 1000, 1000},
                             // Shown up to 300, then 100 ms caught up.
                             GapCase{"pastThePlansEnd", 300, 900, 400},
                             GapCase{"withinTheCatchUpPastIt", 300, 380, 380}),
                         [](const auto& info) { return std::string(info.param.name); });

// A shot changes the course: what was planned before it covers nothing after.
TEST(Course, AShotEndsWhatWasShown) {
    Session s = rolling();
    s.planCourse(1000);
    s.play(Input::shoot(kRolling + 100));
    s.play(Input::time(kRolling + 800));
    EXPECT_EQ(s.game().now(), kRolling + 220);
}

// A front end that stops showing (a hidden page) missed what it planned
// past that moment.
TEST(Course, WhatIsNotShownIsMissed) {
    Session s = rolling();
    s.planCourse(1000);
    s.stopShowing(kRolling + 200);
    EXPECT_EQ(s.game().now(), kRolling + 200);
    s.play(Input::time(kRolling + 900));
    EXPECT_EQ(s.game().now(), kRolling + 320);
}

// An aim moves no ball: the plan goes on being shown.
TEST(Course, AnAimKeepsWhatWasShown) {
    Session s = rolling();
    s.planCourse(1000);
    s.play(Input::aim(kRolling + 100, 10, 10));
    s.play(Input::time(kRolling + 800));
    EXPECT_EQ(s.game().now(), kRolling + 800);
}

// Whether the last plan still shows the game, after what a front end may
// do next: each row plans 300 ms ahead of kRolling, then plays its inputs
// (times after kRolling) and asks at `at`.
struct HoldsCase {
    const char* name;
    std::vector<Input> then;
    std::int64_t at;
    bool holds;
};

class PlanHolds : public ::testing::TestWithParam<HoldsCase> {};

TEST_P(PlanHolds, AsTheGameWent) {
    const HoldsCase c = GetParam();
    Session s = rolling();
    ASSERT_FALSE(s.planHolds(kRolling)) << "no plan made yet";
    ASSERT_EQ(s.planCourse(300).endMs, 300);
    for (Input in : c.then) {
        in.ms += kRolling;
        s.play(in);
    }
    EXPECT_EQ(s.planHolds(kRolling + c.at), c.holds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanHolds,
    ::testing::Values(HoldsCase{"atOnce", {}, 0, true}, HoldsCase{"withinIt", {Input::time(150)}, 150, true},
                      HoldsCase{"lastMillisecond", {Input::time(299)}, 299, true},
                      HoldsCase{"atItsEnd", {Input::time(300)}, 300, false},
                      HoldsCase{"anAim", {Input::aim(100, 10, 10)}, 100, true},
                      HoldsCase{"aShot", {Input::shoot(100)}, 100, false},
                      HoldsCase{"aNewGame", {Input::newGame(100)}, 100, false},
                      // The front end's clock went back: the game stood still.
                      HoldsCase{"clockBack", {Input::time(100), Input::time(50)}, 50, false}),
    [](const auto& info) { return std::string(info.param.name); });

// At rest nothing is due: the plan holds for ever, until an input other
// than an aim (here a new game, which racks the balls).
TEST(Course, AtRestAPlanHoldsUntilTheCourseChanges) {
    Session s;
    s.play(Input::time(100));
    ASSERT_EQ(s.planCourse(1000).endMs, -1);
    s.play(Input::aim(5000, 10, 10));
    EXPECT_TRUE(s.planHolds(1000000));
    s.play(Input::newGame(6000));
    EXPECT_FALSE(s.planHolds(6000));
}

// The keys' aim, like the pointer's, keeps the plan, and so does the time
// after it.
TEST(Course, AnArrowKeyKeepsThePlan) {
    Session s = rolling();
    ASSERT_EQ(s.planCourse(300).endMs, 300);
    s.keyDown(Key::Left, false, false, 1, kRolling + 100);
    EXPECT_TRUE(s.planHolds(kRolling + 100));
    s.play(Input::time(kRolling + 150));
    EXPECT_TRUE(s.planHolds(kRolling + 150));
}

TEST(Course, APlanEndsWhereTheFrontEndStopsShowing) {
    Session s = rolling();
    s.planCourse(300);
    s.stopShowing(kRolling + 100);
    EXPECT_FALSE(s.planHolds(kRolling + 100));
}

// A replay shown by plans takes its recorded length on the front end's
// clock, however seldom the front end calls within them.
TEST(Course, AReplayShownByPlansKeepsItsLength) {
    Session live = broken(1000);
    for (std::int64_t ms = 1000; ms <= 9000; ++ms) {
        if (ms == 2500) live.play(Input::aim(ms, 100, 100));
        live.play(ms == 2600 ? Input::shoot(ms) : Input::time(ms));
    }
    const Recording r = live.recording();
    ASSERT_GT(r.endMs, 7000);

    Session s;
    s.startReplay(r, 50'000);
    std::int64_t t = 50'000;
    int plans = 0;
    while (s.replaying()) {
        const Course c = s.planCourse(1000);
        // Called where the plan ends, or half a second on, as the page is.
        t += c.endMs < 0 ? 500 : std::min<std::int64_t>(std::max<std::int64_t>(c.endMs, 1), 500) + 3;
        s.play(Input::time(t));
        ASSERT_LT(++plans, 1000);
    }
    EXPECT_LE(t - 50'000, r.endMs + 3);
    Game g = gameFrom(r.start);
    testing::playRecording(g, r);
    std::string want = dumpJson(g);
    std::string got = dumpJson(s.game());
    EXPECT_EQ(got.substr(got.find(',')), want.substr(want.find(',')));
}

// Two balls hidden in one pocket wake each other for ever: a plan still
// ends, at the bound, however far ahead it is asked for.
TEST(Course, APlanOfAGameThatNeverRestsEndsAtTheBound) {
    Session s;
    s.play(Input::aim(0, 143, 39));
    s.play(Input::shoot(0));
    for (std::int64_t ms = 0; ms <= 60'000; ms += 20) s.play(Input::time(ms));
    ASSERT_NE(s.game().nextDue(), kNever);
    EXPECT_EQ(s.planCourse(1'000'000'000).endMs, kMaxPlanMs);
}

}  // namespace
}  // namespace dulmar
