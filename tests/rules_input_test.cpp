// Input records: the rules run what fell due before a record, then the
// input; the records they applied, on the game's own clock, play the same
// game again; and a front end's clock may say anything.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/state_json.h"
#include "rules_fixture.h"

namespace dulmar {
namespace {

using InputTest = TableTest;

TEST_F(InputTest, DueTicksRunBeforeTheInputAndTheRecordComesBackOnTheGameClock) {
    game.apply(Input::aim(1000, 160.5f, 470));
    game.apply(Input::shoot(1000));
    // Ticks fall at 1020, 1040, 1060; the shot at 1065 comes after all three.
    const Input applied = game.apply(Input::shoot(1065));
    EXPECT_EQ(s().shotCount, 2);
    EXPECT_EQ(s().moveTicks(1), 3);
    // The first tick erased the first cue line; the one left is the second's.
    ASSERT_EQ(game.lines().size(), 1u);
    EXPECT_EQ(game.lines()[0].y2, game.ball(1).top + 8.5f);
    EXPECT_NE(game.ball(1).top, 360.0f);
    EXPECT_EQ(applied, Input::shoot(1065));

    // A stall: 10 s late, 100 ms of it caught up, the rest dropped. The
    // record says when it happened on the game's clock.
    const Input late = game.apply(Input::aim(11'065, 1, 2));
    EXPECT_EQ(late, Input::aim(1065 + 20 + kMaxCatchUpMs, 1, 2));
}

TEST_F(InputTest, TheAppliedRecordsReplayTheSameGame) {
    // A player's game on a clock that stalls, jumps and goes back, with its
    // game-end boxes answered after a while.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> kind(0, 99), step(0, 60), pos(0, 470);
    std::vector<Input> applied;
    std::int64_t t = 500;
    for (int i = 0; i < 4000; ++i) {
        const int k = kind(rng);
        t += k < 2 ? 5000 : k < 3 ? -3000 : step(rng);
        Input in = Input::time(t);
        if (game.endBoxOpen() && k < 30)
            in = Input::endBoxClosed(t);
        else if (k < 40)
            in = Input::aim(t, static_cast<float>(pos(rng)) * 0.75f, static_cast<float>(pos(rng)));
        else if (k < 45)
            in = Input::shoot(t);
        else if (k < 46)
            in = Input::newGame(t);
        applied.push_back(game.apply(in));
    }
    ASSERT_GT(s().shotCount + s().ballsLeft, 0);

    Game replay;
    for (const Input& in : applied) replay.applyOnGameClock(in);
    EXPECT_EQ(dumpJson(replay), dumpJson(game));
}

struct ClockCase {
    const char* name;
    std::int64_t jump;  // where the front end's clock leaps to, from 1000
};

class FrontEndClock : public TableTest, public ::testing::WithParamInterface<ClockCase> {};

// Whatever one reading of the clock says, the rules stay defined (the
// sanitizer build checks that) and the game goes on with the next readings.
TEST_P(FrontEndClock, AnyReadingIsAStallOrAStandstillAndTheGameGoesOn) {
    clearTableExcept({});
    game.apply(Input::time(1000));
    roll(game, 2, 100);
    s().moveTicks(2) = -1000;  // a long run
    game.apply(Input::time(GetParam().jump));
    const std::int16_t afterJump = s().moveTicks(2);
    EXPECT_LE(afterJump, -1000 + 6) << "more than 100 ms was caught up";

    // The next frames come at the front end's ordinary pace again.
    for (std::int64_t frame = 1016; frame <= 1016 + 16 * 25; frame += 16) game.apply(Input::time(frame));
    EXPECT_GE(s().moveTicks(2) - afterJump, 18) << "the game stood still after the leap";
    const std::int64_t due = game.nextDueOnFrontEndClock();
    EXPECT_GT(due, 1016 + 16 * 25);
    EXPECT_LE(due, 1016 + 16 * 25 + kTimerPeriodMs);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

INSTANTIATE_TEST_SUITE_P(Readings, FrontEndClock,
                         ::testing::Values(ClockCase{"aMinuteAhead", 61'000},
                                           ClockCase{"farAhead", 1'000'000'000'000'000},
                                           ClockCase{"endOfTime", kEndOfTimeMs}, ClockCase{"largest", kMax},
                                           ClockCase{"back", 400}, ClockCase{"negative", -5},
                                           ClockCase{"smallest", kMin}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputTest, ChangesTellAFrontEndEverything) {
    // The game as it starts, and any new game, report the whole table.
    for (int round = 0; round < 2; ++round) {
        const Changes c = game.takeChanges();
        EXPECT_EQ(c.balls, (1u << kBalls) - 1);
        EXPECT_EQ(c.texts, (1u << kTexts) - 1);
        EXPECT_TRUE(c.lines);
        EXPECT_FALSE(c.endBoxOpened || c.endBoxClosed);
        game.apply(Input::newGame(0));
    }

    // The white ball lost: the box opens once, and closes with a new game.
    game.takeChanges();
    game.placeBall(1, 30, 420);
    s().pocketTicks(1) = 49;
    game.wakeBall(1);
    game.apply(Input::time(20));
    Changes c = game.takeChanges();
    EXPECT_TRUE(c.endBoxOpened);
    EXPECT_FALSE(c.endBoxClosed);
    game.apply(Input::time(900));
    EXPECT_FALSE(game.takeChanges().any());
    game.apply(Input::endBoxClosed(1000));
    c = game.takeChanges();
    EXPECT_TRUE(c.endBoxClosed);
    EXPECT_FALSE(c.endBoxOpened);
    EXPECT_EQ(c.balls, (1u << kBalls) - 1);
    // A second answer finds no box, and changes nothing.
    game.apply(Input::endBoxClosed(1001));
    EXPECT_FALSE(game.takeChanges().any());
}

TEST(ChangesPacked, EveryFieldHasItsOwnBits) {
    const Changes all{0x3FF, 0x7, true, true, true};
    EXPECT_EQ(all.packed(), (1u << (Changes::kEndBoxClosedBit + 1)) - 1);
    const auto bit = [](int b) { return 1u << b; };
    EXPECT_EQ((Changes{1u << 9, 0, false, false, false}.packed()), bit(Changes::kBallsShift + 9));
    EXPECT_EQ((Changes{0, 1u << 2, false, false, false}.packed()), bit(Changes::kTextsShift + 2));
    EXPECT_EQ((Changes{0, 0, true, false, false}.packed()), bit(Changes::kLinesBit));
    EXPECT_EQ((Changes{0, 0, false, true, false}.packed()), bit(Changes::kEndBoxOpenedBit));
    EXPECT_EQ((Changes{0, 0, false, false, true}.packed()), bit(Changes::kEndBoxClosedBit));
}

}  // namespace
}  // namespace dulmar
