// The session as every front end runs it: what happened comes out as
// events in order, with their words; the game-end box is answered once,
// by whoever answers first; a replay that comes while the box is open
// waits for it; the keys' fresh presses shoot and held ones do not; and
// the table's words for a screen reader wait for the balls to rest.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "game/events.h"
#include "game/recording.h"
#include "game/session.h"
#include "game/state_json.h"
#include "support/play_recording.h"

namespace dulmar {
namespace {

using K = Event::Kind;

}  // namespace

// Read in a failure as what it is.
void PrintTo(const Event& e, std::ostream* os) {
    *os << "{kind " << static_cast<int>(e.kind) << ", ball " << e.ball << ", count " << e.count << "}";
}

namespace {

Recording readBack(std::string_view text) {
    auto r = readReplay(text);
    if (auto* e = std::get_if<ReplayError>(&r)) ADD_FAILURE() << e->message() << "\n" << text;
    return std::get_if<Recording>(&r) ? std::get<Recording>(r) : Recording{};
}

// A front end on time: a call every 10 ms up to `until`.
void runOnTime(Session& s, std::int64_t from, std::int64_t until) {
    for (std::int64_t t = from; t <= until; t += 10) s.play(Input::time(t));
}

std::vector<K> kinds(const std::vector<Event>& events) {
    std::vector<K> out;
    for (const Event& e : events) out.push_back(e.kind);
    return out;
}

// A break that loses the white ball at 2,840 ms.
constexpr char kLost[] = "dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nend 2900\n";

TEST(SessionEvents, EachGameEndIsToldInOrderWithItsWords) {
    struct Case {
        const char* name;
        int ballsLeft;  // set up before the black ball rolls into a pocket
        std::vector<Event> want;
    } const cases[] = {
        {"the black ball last wins", 1, {{K::BallSunk, kBlackBall, 0}, {K::Won, 0, 0}}},
        {"the black ball early", 4, {{K::BallSunk, kBlackBall, 3}, {K::BlackSunkEarly, kBlackBall, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.takeEvents();
        Game& g = s.game();
        g.state().ballsLeft = static_cast<std::int16_t>(c.ballsLeft);
        g.placeBall(kBlackBall, 30, 30);
        g.wakeBall(kBlackBall);
        runOnTime(s, 0, 1500);
        EXPECT_EQ(s.takeEvents(), c.want);
    }
    EXPECT_EQ(eventWords({K::Won, 0, 7}), "You won in 7 shots.");
    EXPECT_EQ(eventWords({K::Won, 0, 1}), "You won in 1 shot.");
    EXPECT_EQ(eventWords({K::BallSunk, 9, 4}), "Teal ball sunk, 4 left.");
    EXPECT_EQ(eventWords({K::BallSunk, 10, 0}), "Light grey ball sunk, 0 left.");
    EXPECT_EQ(eventWords({K::Shot, 0, 3}), "Shot 3.");

    // The white ball lost: a shot, then the loss, and the box to answer.
    Session s;
    s.play(Input::aim(500, 90, 416));
    s.play(Input::shoot(520));
    runOnTime(s, 520, 2900);
    const std::vector<Event> events = s.takeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), (Event{K::Shot, 0, 1}));
    EXPECT_EQ(events.back(), (Event{K::Lost, 0, 0}));
    EXPECT_TRUE(s.takeEvents().empty()) << "taken once";
}

// A replay tells what its game tells, between its beginning and its end.
TEST(SessionEvents, AReplayTellsTheEventsOfTheGameItPlays) {
    Session live;
    live.play(Input::aim(500, 90, 416));
    live.play(Input::shoot(520));
    runOnTime(live, 520, 2900);
    std::vector<Event> want = live.takeEvents();
    want.insert(want.begin(), Event{K::ReplayBegun});
    want.push_back(Event{K::ReplayEnded});

    Session s;
    s.takeEvents();
    s.startReplay(readBack(kLost), 10'000);
    // Played on a clock that stalls: the events are the same all the same.
    for (std::int64_t t = 10'000; s.replaying(); t += t % 7 == 0 ? 900 : 30) s.play(Input::time(t));
    EXPECT_EQ(s.takeEvents(), want);
}

// The box to answer is the one open: the player's answer to a box that a
// replay answered already (the front end closing its own box) does nothing.
TEST(SessionBox, AnAnswerCountsOnceForTheBoxOpen) {
    Session s;
    s.startReplay(readBack("dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nbox 4200\nend 6000\n"), 0);
    runOnTime(s, 0, 3000);
    Update u = s.takeUpdate();
    ASSERT_TRUE(u.changes.endBoxOpened);
    const std::uint64_t box = s.endBoxId();
    ASSERT_NE(box, 0u);
    runOnTime(s, 3000, 4300);
    u = s.takeUpdate();
    EXPECT_TRUE(u.changes.endBoxClosed);
    EXPECT_TRUE(u.endBoxTakenDown) << "the replay answered it";
    EXPECT_EQ(s.endBoxId(), 0u);
    const std::uint64_t games = s.game().gamesBegun();
    EXPECT_FALSE(s.answerEndBox(box, 4310)) << "the front end closing its box";
    EXPECT_EQ(s.game().gamesBegun(), games) << "no second new game";
    EXPECT_TRUE(s.replaying()) << "the replay goes on to its end";

    // A live box: answered by the player once; again, nothing.
    Session live;
    live.play(Input::aim(500, 90, 416));
    live.play(Input::shoot(520));
    runOnTime(live, 520, 2900);
    live.takeUpdate();
    const std::uint64_t liveBox = live.endBoxId();
    EXPECT_FALSE(live.answerEndBox(liveBox + 1, 2950)) << "another box";
    EXPECT_TRUE(live.answerEndBox(liveBox, 3000));
    u = live.takeUpdate();
    EXPECT_TRUE(u.changes.endBoxClosed);
    EXPECT_FALSE(u.endBoxTakenDown) << "the player's own answer";
    EXPECT_FALSE(live.answerEndBox(liveBox, 3010));
    EXPECT_EQ(live.recording().records.back(), Input::endBoxClosed(3000));
}

TEST(SessionBox, AReplayThatComesWhileTheBoxIsOpenWaitsForItsAnswer) {
    const Recording other = readBack("dulmar-replay 1\nrules 1\naim 100 200 400\nshot 200\nend 2000\n");
    struct Case {
        const char* name;
        bool replayAnswers;  // the box is a replay's, which its record answers
    } const cases[] = {{"the player answers", false}, {"the replay answers", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        if (c.replayAnswers) {
            s.startReplay(
                readBack("dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nbox 4200\nend 4200\n"), 0);
        } else {
            s.play(Input::aim(500, 90, 416));
            s.play(Input::shoot(520));
        }
        runOnTime(s, 0, 3000);
        ASSERT_TRUE(s.game().endBoxOpen());
        s.takeUpdate();
        s.takeEvents();
        EXPECT_FALSE(s.startReplay(other, 3100));
        EXPECT_TRUE(s.replayWaiting());
        EXPECT_TRUE(s.game().endBoxOpen()) << "the box stays, with its game";
        if (!c.replayAnswers) s.answerEndBox(s.endBoxId(), 3500);
        runOnTime(s, 3100, 4500);
        EXPECT_FALSE(s.replayWaiting());
        ASSERT_TRUE(s.replaying());
        const std::vector<K> events = kinds(s.takeEvents());
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2], K::ReplayBegun);
        EXPECT_EQ(events.back(), K::Shot) << "the replay's own shot";
        EXPECT_EQ(s.recording().start, other.start);
        runOnTime(s, 4500, 7000);
        EXPECT_FALSE(s.replaying());
        EXPECT_EQ(s.recording().records, other.records) << "the waiting replay played whole";
    }
}

// What a key does: a table of presses and releases, and the shots they give.
TEST(SessionKeys, OnlyAFreshPressShoots) {
    struct Press {
        enum { Down, Up, Lost } what;
        Key key;
        bool repeat = false;
        std::int64_t stamp = 0;
        bool atTable = true;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        int shots;
    } const cases[] = {
        {"a press", {{Press::Down, Key::Space}}, 1},
        {"a press and its repeats",
         {{Press::Down, Key::Enter, false, 1},
          {Press::Down, Key::Enter, true, 2},
          {Press::Down, Key::Enter, true, 3}},
         1},
        {"a repeat a browser does not flag",
         {{Press::Down, Key::Space, false, 1}, {Press::Down, Key::Space, false, 2}},
         1},
        {"two presses",
         {{Press::Down, Key::Space, false, 1},
          {Press::Up, Key::Space, false, 2},
          {Press::Down, Key::Space, false, 3}},
         2},
        {"X11's repeat: a release and a press at one moment",
         {{Press::Down, Key::Enter, false, 1},
          {Press::Up, Key::Enter, false, 5},
          {Press::Down, Key::Enter, false, 5}},
         1},
        {"the Enter that answered a box, held onto the table",
         {{Press::Down, Key::Enter, false, 1, false}, {Press::Down, Key::Enter, false, 2}},
         0},
        {"a key held as the focus went and came back",
         {{Press::Down, Key::Space, false, 1},
          {Press::Lost, Key::Space},
          {Press::Down, Key::Space, false, 9}},
         2},
        {"Space held, Enter pressed",
         {{Press::Down, Key::Space, false, 1}, {Press::Down, Key::Enter, false, 2}},
         2},
        {"arrows never shoot", {{Press::Down, Key::Left}, {Press::Down, Key::Up, true}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        std::int64_t t = 100;
        for (const Press& p : c.presses) {
            t += 10;
            if (p.what == Press::Down)
                EXPECT_EQ(s.keyDown(p.key, false, p.repeat, p.stamp, t, p.atTable), p.atTable);
            else if (p.what == Press::Up)
                s.keyUp(p.key, p.stamp);
            else
                s.keysLost();
        }
        EXPECT_EQ(s.game().state().shotCount, c.shots);
    }
}

// A touch aims; a second soon after and close by shoots, once.
TEST(SessionTaps, ADoubleTapShootsAsADoubleClick) {
    struct Tap {
        float x, y;
        std::int64_t stamp;
    };
    struct Case {
        const char* name;
        std::vector<Tap> taps;
        int shots;
    } const cases[] = {
        {"one tap", {{160, 400, 0}}, 0},
        {"a double tap", {{160, 400, 0}, {165, 405, 300}}, 1},
        {"too slow", {{160, 400, 0}, {160, 400, kDoubleTapMs}}, 0},
        {"too far", {{160, 400, 0}, {160 + kDoubleTapDistance, 400, 100}}, 0},
        {"three taps: one shot, the third begins anew", {{160, 400, 0}, {160, 400, 100}, {160, 400, 200}}, 1},
        {"four quick taps: two shots", {{160, 400, 0}, {160, 400, 100}, {160, 400, 200}, {160, 400, 300}}, 2},
        {"a slow tap begins the next pair", {{100, 100, 0}, {160, 400, 600}, {161, 401, 700}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        std::int64_t t = 1000;
        for (const Tap& tap : c.taps) EXPECT_TRUE(s.tap(tap.x, tap.y, tap.stamp, t += 10));
        EXPECT_EQ(s.game().state().shotCount, c.shots);
        EXPECT_EQ(s.game().state().mouseX, c.taps.back().x) << "each tap aims";
    }
    // During a replay the table takes no tap, and none counts after it.
    Session s;
    s.startReplay(readBack(kLost), 0);
    EXPECT_FALSE(s.tap(160, 400, 10, 10));
    runOnTime(s, 0, 3000);
    ASSERT_FALSE(s.replaying());
    s.takeUpdate();
    const std::int16_t shots = s.game().state().shotCount;
    s.tap(160, 400, 3100, 3100);
    EXPECT_EQ(s.game().state().shotCount, shots) << "the tap during the replay began no pair";
}

// The presses of a run as systems number them: Qt on the desktop 1, 2,
// 1, 2; Chromium on Linux 1, 2, 3, 1, 2, 3, whose 1 after a 3 goes on with
// the run only as soon and as close as a double-click.
TEST(SessionPresses, EverySecondPressOfARunShoots) {
    struct Press {
        int number;
        float x;
        std::int64_t stamp;
    };
    struct Case {
        const char* name;
        std::vector<Press> presses;
        int shots;
    } const cases[] = {
        {"one press", {{1, 160, 0}}, 0},
        {"two single presses", {{1, 160, 0}, {1, 160, 100}}, 0},
        {"a double-click", {{1, 160, 0}, {2, 160, 100}}, 1},
        {"a double-click as Qt tells it, the second press twice",
         {{1, 160, 0}, {1, 160, 100}, {2, 160, 100}},
         1},
        {"a second press whose first came off the table", {{2, 160, 100}}, 1},
        {"the same after an earlier double-click", {{1, 160, 0}, {2, 160, 100}, {2, 160, 2000}}, 2},
        {"the same after an earlier run of three",
         {{1, 160, 0}, {2, 160, 100}, {3, 160, 200}, {2, 160, 2000}},
         2},
        {"two double-clicks as Qt counts them",
         {{1, 160, 0}, {2, 160, 100}, {1, 160, 200}, {2, 160, 300}},
         2},
        {"three quick clicks", {{1, 160, 0}, {2, 160, 100}, {3, 160, 200}}, 1},
        {"four, the fourth numbered 1 again", {{1, 160, 0}, {2, 160, 100}, {3, 160, 200}, {1, 160, 300}}, 2},
        {"six as Chromium counts them",
         {{1, 160, 0}, {2, 160, 100}, {3, 160, 200}, {1, 160, 300}, {2, 160, 400}, {3, 160, 500}},
         3},
        {"a 1 too late after the 3",
         {{1, 160, 0}, {2, 160, 100}, {3, 160, 200}, {1, 160, 200 + kRunRestartMs + 1}},
         1},
        {"a 1 too far from the 3",
         {{1, 160, 0}, {2, 160, 100}, {3, 160, 200}, {1, 160 + kRunRestartDistance + 1, 300}},
         1},
        {"a 1 after a 2 begins anew", {{1, 160, 0}, {2, 160, 100}, {1, 160, 150}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        std::int64_t t = 1000;
        int shot = 0;
        for (const Press& p : c.presses) shot += s.press(p.number, p.x, 400, p.stamp, t += 10) ? 1 : 0;
        EXPECT_EQ(s.game().state().shotCount, c.shots);
        EXPECT_EQ(shot, c.shots) << "each shot is told";
    }
    // During a replay a press shoots nothing.
    Session s;
    s.startReplay(readBack(kLost), 0);
    s.press(1, 160, 400, 10, 10);
    EXPECT_FALSE(s.press(2, 160, 400, 20, 20));
}

TEST(SessionKeys, ArrowsStepAndRepeatAndShiftStepsFurther) {
    Session s;
    const Ball white = s.game().ball(kCueBall);
    s.keyDown(Key::Down, false, false, 1, 10);
    EXPECT_EQ(s.aimY(), white.top + 8.5f + kKeyAimStartDistance);
    s.keyDown(Key::Down, false, true, 2, 20);
    s.keyDown(Key::Down, false, true, 3, 30);
    EXPECT_EQ(s.aimY(), white.top + 8.5f + kKeyAimStartDistance + 2);
    s.keyDown(Key::Left, true, false, 4, 40);
    EXPECT_EQ(s.aimX(), white.left + 8.5f - kKeyAimBigStep);
    // Space shoots from there, as a double-click there would.
    s.keyDown(Key::Space, false, false, 5, 50);
    EXPECT_EQ(s.game().state().shotCount, 1);
    EXPECT_EQ(s.recording().records.front(), Input::aim(40, s.aimX(), s.aimY()));
}

// A tick while the balls roll tells the front end nothing about the mark,
// the words or the replay; the words come when the table rests.
TEST(SessionUpdate, TheWordsWaitForTheTableToRest) {
    Session s;
    Update u = s.takeUpdate();
    EXPECT_TRUE(u.changes.any()) << "the game as it starts";
    EXPECT_EQ(s.tableWords(), "");
    s.keyDown(Key::Down, false, false, 1, 10);
    u = s.takeUpdate();
    EXPECT_TRUE(u.aimMark);
    EXPECT_TRUE(u.tableWords);
    EXPECT_EQ(s.tableWords(), "Aim 30 pixels below the white ball; a shot rolls it up");
    EXPECT_FALSE(s.takeUpdate().any()) << "nothing new";

    s.keyDown(Key::Space, false, false, 2, 20);
    s.keyDown(Key::Right, false, false, 3, 30);
    u = s.takeUpdate();
    EXPECT_TRUE(u.aimMark);
    EXPECT_FALSE(u.tableWords) << "the white ball rolls";
    EXPECT_TRUE(u.events);
    int ticks = 0;
    for (std::int64_t t = 40; !s.game().atRest(); t += 20) {
        s.play(Input::time(t));
        if (s.game().atRest()) break;
        u = s.takeUpdate();
        ++ticks;
        EXPECT_FALSE(u.aimMark || u.tableWords || u.replay) << "a tick at " << t;
    }
    EXPECT_GT(ticks, 10);
    u = s.takeUpdate();
    EXPECT_TRUE(u.tableWords) << "at rest";
    EXPECT_EQ(s.tableWords(), s.aimDescription());
    // The pointer takes the aim: the table's own words again.
    s.play(Input::aim(5000, 10, 10));
    u = s.takeUpdate();
    EXPECT_TRUE(u.aimMark);
    EXPECT_TRUE(u.tableWords);
    EXPECT_EQ(s.tableWords(), "");

    // A replay shows and hides its label once each.
    s.startReplay(readBack(kLost), 6000);
    EXPECT_TRUE(s.takeUpdate().replay);
    runOnTime(s, 6000, 9000);
    u = s.takeUpdate();
    EXPECT_TRUE(u.replay);
    EXPECT_FALSE(s.replaying());
}

TEST(SessionUpdate, ThePackedWordHasABitForEachField) {
    const Update fields[] = {
        [] {
            Update u;
            u.aimMark = true;
            return u;
        }(),
        [] {
            Update u;
            u.tableWords = true;
            return u;
        }(),
        [] {
            Update u;
            u.replay = true;
            return u;
        }(),
        [] {
            Update u;
            u.events = true;
            return u;
        }(),
        [] {
            Update u;
            u.changes.endBoxClosed = true;
            return u;
        }(),
    };
    std::uint32_t seen = 0;
    for (const Update& u : fields) {
        const std::uint32_t bits = u.packed();
        EXPECT_EQ(__builtin_popcount(bits), 1);
        EXPECT_EQ(seen & bits, 0u);
        seen |= bits;
    }
}

// --- Undo.

// A session's front-end clock, run as a front end's runs: 20 ms steps.
void runFor(Session& s, std::int64_t& t, std::int64_t ms) {
    for (const std::int64_t end = t + ms; t < end;) s.play(Input::time(t += 20));
}

std::string stateWithoutTime(const Game& g) {
    const std::string d = dumpJson(g);
    return d.substr(d.find(','));
}

// Each undo puts back the game as it stood just before its shot, every
// field of it, even one taken while balls rolled; what the recording then
// plays is the table shown; and the game goes on from there.
TEST(SessionUndo, PutsBackTheTableBeforeTheShotAndItsRecording) {
    Session s;
    std::int64_t t = 300;
    s.play(Input::aim(t, 160, 440));
    s.play(Input::shoot(t));
    runFor(s, t, 700);
    std::vector<std::string> before;
    before.push_back(stateWithoutTime(s.game()));
    const std::int64_t firstAt = s.game().now();
    s.play(Input::aim(t, 60, 300));
    before.back() = stateWithoutTime(s.game());  // the aim is the shot's own
    s.play(Input::shoot(t));                     // while the break still rolls
    runFor(s, t, 6000);
    before.push_back(stateWithoutTime(s.game()));
    s.play(Input::aim(t, 233, 91));
    before.back() = stateWithoutTime(s.game());
    s.play(Input::shoot(t));
    runFor(s, t, 6000);
    ASSERT_TRUE(s.canUndo());
    s.takeEvents();
    for (int k = 1; k >= 0; --k) {
        ASSERT_TRUE(s.undo(t));
        EXPECT_EQ(stateWithoutTime(s.game()), before[static_cast<std::size_t>(k)]) << k;
        // The recording plays the table shown.
        Game replayed = gameFrom(s.recording().start);
        testing::playRecording(replayed, s.recording());
        EXPECT_EQ(stateWithoutTime(replayed), before[static_cast<std::size_t>(k)]) << k;
        runFor(s, t, 100);
    }
    EXPECT_EQ(s.game().now(), firstAt + 100) << "no time passed for the game between the shot and its undo";
    const std::vector<Event> told = s.takeEvents();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front(), (Event{Event::Kind::ShotTakenBack, 0, 2}));
    // The first shot, then nothing.
    ASSERT_TRUE(s.undo(t));
    EXPECT_EQ(s.game().state().shotCount, 0);
    EXPECT_FALSE(s.canUndo());
    EXPECT_FALSE(s.undo(t));
}

// The shot that lost the white ball comes back once its box is answered,
// until the next game's first shot; a new game leaves nothing to undo, and
// nor does an open box. Box numbers are never given twice.
TEST(SessionUndo, TakesBackALostGameButNotANewOne) {
    Session s;
    std::int64_t t = 300;
    s.play(Input::aim(t, 0, 150));  // the white ball into the left middle pocket
    const std::string beforeLoss = stateWithoutTime(s.game());
    s.play(Input::shoot(t));
    runFor(s, t, 5000);
    ASSERT_TRUE(s.game().endBoxOpen());
    const std::uint64_t lostBox = s.endBoxId();
    EXPECT_FALSE(s.canUndo()) << "not while the box is open";
    ASSERT_TRUE(s.answerEndBox(lostBox, t));
    EXPECT_EQ(s.game().state().shotCount, 0) << "a new game";
    ASSERT_TRUE(s.canUndo());
    ASSERT_TRUE(s.undo(t));
    const std::string restored = stateWithoutTime(s.game());
    EXPECT_EQ(restored.substr(restored.find("\"ShotCount\"")),
              beforeLoss.substr(beforeLoss.find("\"ShotCount\"")));
    // Lost again: a box of a number of its own.
    s.play(Input::shoot(t));
    runFor(s, t, 5000);
    ASSERT_TRUE(s.game().endBoxOpen());
    EXPECT_GT(s.endBoxId(), lostBox);
    ASSERT_TRUE(s.answerEndBox(s.endBoxId(), t));
    // The next game's first shot makes the lost game's points go.
    s.play(Input::aim(t, 160, 440));
    s.play(Input::shoot(t));
    ASSERT_TRUE(s.undo(t));
    EXPECT_EQ(s.game().state().shotCount, 0);
    EXPECT_FALSE(s.undo(t));
    // A new game leaves nothing.
    s.play(Input::shoot(t));
    s.play(Input::newGame(t));
    EXPECT_FALSE(s.canUndo());
}

}  // namespace
}  // namespace dulmar
