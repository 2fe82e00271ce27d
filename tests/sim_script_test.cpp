// The script driver: its language, its errors and its virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dulmar-sim/script.h"

namespace dulmar {
namespace {

struct Result {
    int status;
    std::string out, err;
};

Result run(const std::string& script, const ScriptOptions& options = {}) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = runScript(in, out, err, options);
    return {status, out.str(), err.str()};
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

struct BadLine {
    const char* script;
    const char* error;  // the start of what stderr must say
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// BadLine. It labels a failing case with its script.
void PrintTo(const BadLine& c, std::ostream* os) { *os << '"' << c.script << '"'; }

class SimErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(SimErrors, StopsWithLineNumberAndStatus2) {
    const BadLine c = GetParam();
    const Result r = run(c.script);
    EXPECT_EQ(r.status, 2);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the message begins with the expected text. The reason after the prefix is left unchecked.
    EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
    // The first newline must also be the last byte. With empty stderr both sides wrap to npos and
    // compare equal; the prefix check above is what catches that case.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SimErrors,
    ::testing::Values(
        BadLine{"jump\n", "dulmar-sim: line 1: "},
        BadLine{"\n# note\n  \nnew extra\n", "dulmar-sim: line 4: "},
        BadLine{"tick\n", "dulmar-sim: line 1: "}, BadLine{"tick 0\n", "dulmar-sim: line 1: "},
        BadLine{"tick 11\n", "dulmar-sim: line 1: "}, BadLine{"tick 2.0\n", "dulmar-sim: line 1: "},
        BadLine{"mouse 1e3 4\n", "dulmar-sim: line 1: "}, BadLine{"mouse abc 4\n", "dulmar-sim: line 1: "},
        BadLine{"mouse 1..2 4\n", "dulmar-sim: line 1: "}, BadLine{"mouse nan 4\n", "dulmar-sim: line 1: "},
        BadLine{"run -20\n", "dulmar-sim: line 1: "},
        BadLine{"set ShotCount 32768\n", "dulmar-sim: line 1: "},
        BadLine{"set Damping -32769\n", "dulmar-sim: line 1: "},
        BadLine{"set Damping 1.5\n", "dulmar-sim: line 1: "},
        BadLine{"set BallX 5 40000\n", "dulmar-sim: line 1: "},
        BadLine{"set PocketFlag 1 1 1\n", "dulmar-sim: line 1: "},
        BadLine{"set PocketFlag 2 7 1\n", "dulmar-sim: line 1: "},
        BadLine{"set Speed 3\n", "dulmar-sim: line 1: "}, BadLine{"timer 3 maybe\n", "dulmar-sim: line 1: "},
        BadLine{"place 3 1 2 3\n", "dulmar-sim: line 1: "},
        BadLine{"key tab\n", "dulmar-sim: line 1: unknown key 'tab'"},
        BadLine{"press\n", "dulmar-sim: line 1: "},
        BadLine{"press 0 1 2\n", "dulmar-sim: line 1: press number out of range"},
        BadLine{"press 2 160\n", "dulmar-sim: line 1: missing word after '160'"},
        BadLine{"tap 1\n", "dulmar-sim: line 1: missing word"},
        BadLine{"session now\n", "dulmar-sim: line 1: extra word 'now'"},
        BadLine{"box answer\n", "dulmar-sim: line 1: no game-end box is open"},
        BadLine{"box maybe\n", "dulmar-sim: line 1: "}, BadLine{"events loud\n", "dulmar-sim: line 1: "},
        BadLine{"replay /no/such/file.dulmar\n", "dulmar-sim: line 1: cannot read '/no/such/file.dulmar': "},
        BadLine{"save /no/such/folder/x.dulmar\n",
                "dulmar-sim: line 1: cannot save '/no/such/folder/x.dulmar': "}));

// Lines run as they are read: the first dump prints, new prints nothing, and bogus ends the script
// before the second dump, leaving one output line.
TEST(Sim, OutputBeforeABadLineStands) {
    const Result r = run("dump\nnew\nbogus\ndump\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    EXPECT_NE(r.err.find("line 3"), std::string::npos);
}

TEST(Sim, SetStoresIntoTheVariablesOwnTypeAndTouchesNothingElse) {
    const Result r =
        run("set ShotCount 5\nset MouseX 0.1\nset BallX 5 100.5\nset BallY 5 -3.5\n"
            "set VelX 2 -1.25\nset PocketFlag 10 6 1\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"ShotCount\": 5,"), std::string::npos);
    // Setting ShotCount to 5 leaves the displayed text at 0, because set does not refresh it.
    EXPECT_NE(r.out.find("\"Text1\": \"Shots : 0\""), std::string::npos);
    // 0.1 is held in single precision, and nine significant digits show the nearest float.
    EXPECT_NE(r.out.find("\"MouseX\": 0.100000001,"), std::string::npos);
    // 100.5 becomes 100 and -3.5 becomes -4, which rules out both dropping the fraction and
    // rounding halves away from zero.
    EXPECT_NE(r.out.find("\"BallX\": 100, \"BallY\": -4}"), std::string::npos);
    EXPECT_NE(r.out.find("\"VelX\": -1.25,"), std::string::npos);
    // The closing brackets tie the match to the last entry of the last row, the one for 10 and 6.
    EXPECT_NE(r.out.find("[0, 0, 0, 0, 0, 1]]}"), std::string::npos);
}

// The virtual clock: a timer's first tick one period after it is enabled,
// then every period; "run" includes its last instant.
TEST(Sim, TimersFireOnePeriodAfterTheyStart) {
    // The period here is 20 ms. The runs end at 19, 20 and 60 ms, giving 0, 1 and 3 ticks; the
    // third run fires at 40 and at its own end, 60.
    const Result r =
        run("place 7 150 150\nset VelX 7 1\ntimer 7 on\nrun 19\ndump\nrun 1\ndump\nrun 40\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string a, b, c;
    std::getline(lines, a);
    std::getline(lines, b);
    std::getline(lines, c);
    EXPECT_NE(a.find("\"MoveTicks\": 0, \"PocketTicks\": 0, \"VelX\": 1,"), std::string::npos);
    EXPECT_NE(b.find("\"time\": 20,"), std::string::npos);
    EXPECT_NE(b.find("\"MoveTicks\": 1, \"PocketTicks\": 0, \"VelX\": 1,"), std::string::npos);
    EXPECT_NE(c.find("\"MoveTicks\": 3, \"PocketTicks\": 0, \"VelX\": 1,"), std::string::npos);
}

TEST(Sim, TimerWithoutPeriodNeverFires) {
    // The load leaves every period 0; a ball enabled so stays put.
    const Result r = run("place 2 100 100\nset VelX 2 5\nrun 100\ndump\n");
    ASSERT_EQ(r.status, 0);
    // A VelX of 5 moves nothing by itself: Left is still 100 after 100 ms because no tick ran.
    EXPECT_NE(r.out.find("{\"Left\": 100, \"Top\": 100, \"Visible\": true, \"Timer\": false, "
                         "\"Interval\": 0"),
              std::string::npos);
}

TEST(Sim, MessageBoxesPrintWhenShown) {
    const Result r = run("place 6 264 40\nset BallsLeft 1\ntimer 6 on\nrun 1000\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Comparing the whole output also proves that the box appears just once in the 1000 ms.
    EXPECT_EQ(r.out, "{\"message\": \"You Won!!!\", \"title\": \"Dulmar\"}\n");
}

// The dump without its first key, "time".
std::string lastDump(const std::string& out) {
    const std::size_t from = out.rfind("{\"time\"");
    return from == std::string::npos ? "" : out.substr(out.find(',', from));
}

// The keys as the skins have them: the first arrow aims 30 pixels below the
// white ball, Space shoots from there as a double-click would, and only a
// fresh press shoots.
TEST(Sim, KeysPlayAsThePointerDoes) {
    const Result pointer = run("mouse 160.5 398.5\ndblclick\nrun 3000\ndump\n");
    const Result keys = run("key down\nkey space\nrun 3000\ndump\n");
    ASSERT_EQ(keys.status, 0) << keys.err;
    EXPECT_EQ(lastDump(keys.out), lastDump(pointer.out));
    struct Case {
        const char* script;
        const char* shots;
    } const cases[] = {
        {"press space\nrepeat space\nrepeat space\n", "\"ShotCount\": 1,"},
        {"press enter\nrelease enter\npress enter\n", "\"ShotCount\": 2,"},
        {"key space\nkey space\nkey enter\n", "\"ShotCount\": 3,"},
        {"key left\nrepeat shift+up\n", "\"ShotCount\": 0,"},
    };
    for (const Case& c : cases) {
        const Result r = run(std::string(c.script) + "dump\n");
        ASSERT_EQ(r.status, 0) << c.script << r.err;
        EXPECT_NE(r.out.find(c.shots), std::string::npos) << c.script << r.out;
    }
    const Result moved = run("key down\nkey shift+left\nrepeat shift+left\nkey up\ndump\n");
    EXPECT_NE(moved.out.find("\"MouseX\": 140.5, \"MouseY\": 397.5"), std::string::npos) << moved.out;
}

// A held box holds the game, as on the screen: no tick runs and no new
// game starts until it is answered.
TEST(Sim, AHeldBoxWaitsForItsAnswer) {
    const std::string lose = "box hold\nmouse 90 416\ndblclick\nrun 3000\n";
    const Result r = run(lose + "run 5000\ndump\nbox answer\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << "the box once, two dumps: " << r.out;
    EXPECT_EQ(r.out.rfind("{\"message\": \"Please try again!\"", 0), 0u) << r.out;
    const std::size_t second = r.out.find("{\"time\"", r.out.find("{\"time\"") + 1);
    EXPECT_NE(r.out.find("\"ShotCount\": 1,"), std::string::npos) << "held: still the lost game";
    EXPECT_NE(r.out.find("\"ShotCount\": 0,", second), std::string::npos) << "answered: a new game";
    EXPECT_NE(r.out.find("\"time\": 8000,"), std::string::npos) << "time goes on while it is held";
}

TEST(Sim, EventsAreToldWhenAsked) {
    const Result r = run("events on\nmouse 90 416\ndblclick\nrun 3000\nevents off\ndblclick\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"event\": \"shot\", \"count\": 1, \"words\": \"Shot 1.\"}\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("{\"message\": \"Please try again!\", \"title\": \"Dulmar\"}\n"
                         "{\"event\": \"lost\", \"words\": \"The white ball is sunk: game lost.\"}\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\"shot\"", 20), std::string::npos) << "nothing told once off: " << r.out;
}

// What one script saves, another plays at real speed on the virtual clock,
// to the same game.
TEST(Sim, ASavedGameReplaysToTheSameTable) {
    const std::string path = ::testing::TempDir() + "sim-saved.dulmar";
    const Result live =
        run("mouse 160 440\ndblclick\nrun 700\nkey down\nkey space\nrun 2000\nsave " + path + "\ndump\n");
    ASSERT_EQ(live.status, 0) << live.err;
    const Result played = run("run 50\nreplay " + path + "\nmouse 1 1\ndblclick\nrun 2700\ndump\n");
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(lastDump(played.out), lastDump(live.out)) << "the pointer does nothing during a replay";
    const Result bad = run("save " + path + "\n");
    ASSERT_EQ(bad.status, 0);
    std::ofstream(path) << "dulmar-replay 1\nrules 9\n";
    const Result refused = run("replay " + path + "\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("line 2: "), std::string::npos) << refused.err;
}

// A new game while a held box is open answers the box: the next game is
// played and saved as the table shows it, and its replay plays it again.
TEST(Sim, ANewGameAnswersAHeldBox) {
    const std::string path = ::testing::TempDir() + "sim-new-under-box.dulmar";
    const Result live =
        run("box hold\nmouse 244 -10\ndblclick\nrun 4323\nnew\nmouse 160 460\ndblclick\n"
            "run 5000\nsave " +
            path + "\ndump\nbox answer\n");
    EXPECT_EQ(live.status, 2) << "no box is left open to answer: " << live.err;
    EXPECT_NE(live.err.find("no game-end box is open"), std::string::npos) << live.err;
    EXPECT_NE(lastDump(live.out).find("\"ShotCount\": 1,"), std::string::npos) << live.out;
    EXPECT_EQ(lastDump(live.out).find("\"Left\": 152, \"Top\": 360,"), std::string::npos)
        << "the white ball left the rack: " << live.out;
    const Result played = run("replay " + path + "\nrun 20000\ndump\n");
    ASSERT_EQ(played.status, 0) << played.err;
    const auto withoutTime = [](std::string dump) { return dump.substr(dump.find(',')); };
    EXPECT_EQ(withoutTime(lastDump(played.out)), withoutTime(lastDump(live.out)));
}

// A run that keeps off the file system (a fuzzer's) refuses save and
// replay, and creates or opens nothing.
TEST(Sim, WithFilesOffNothingIsWrittenOrRead) {
    ScriptOptions off;
    off.files = false;
    const std::string path = ::testing::TempDir() + "sim-files-off.dulmar";
    std::remove(path.c_str());
    const Result save = run("mouse 160 440\ndblclick\nsave " + path + "\n", off);
    EXPECT_EQ(save.status, 2);
    EXPECT_EQ(save.err, "dulmar-sim: line 3: save writes no file in this run\n");
    EXPECT_FALSE(exists(path));
    ASSERT_EQ(run("save " + path + "\n").status, 0) << "the same line saves with files on";
    const Result replay = run("replay " + path + "\n", off);
    EXPECT_EQ(replay.status, 2);
    EXPECT_EQ(replay.err, "dulmar-sim: line 1: replay reads no file in this run\n");
}

// The pointer's presses as the system numbers them, and a touch screen's
// taps, play as the skins hand them to the session: every second press of
// a run shoots, and so does a second tap soon after and near the first.
TEST(Sim, PressesAndTapsPlayAsTheSkinsHandThemOver) {
    const Result dbl = run("mouse 160 440\ndblclick\nrun 3000\ndump\n");
    ASSERT_EQ(dbl.status, 0) << dbl.err;
    struct Case {
        const char* name;
        const char* script;
        int shots;
    };
    const Case cases[] = {
        {"a double-click's two presses", "press 1 160 440\npress 2 160 440\nrun 3000\ndump\n", 1},
        {"two lone clicks", "press 1 160 440\nrun 600\npress 1 160 440\nrun 3000\ndump\n", 0},
        {"Chromium's run of four",
         "press 1 160 440\npress 2 160 440\npress 3 160 440\npress 1 160 440\ndump\n", 2},
        {"a double tap", "tap 160 440\ntap 160 440\nrun 3000\ndump\n", 1},
        {"two taps too far apart in time", "tap 160 440\nrun 600\ntap 160 440\nrun 3000\ndump\n", 0},
    };
    for (const Case& c : cases) {
        const Result r = run(c.script);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_NE(lastDump(r.out).find("\"ShotCount\": " + std::to_string(c.shots) + ","), std::string::npos)
            << c.name << ": " << r.out;
        if (c.shots == 1) {
            const auto rest = [](const std::string& d) { return d.substr(d.find(',')); };
            EXPECT_EQ(rest(lastDump(r.out)), rest(lastDump(dbl.out)))
                << c.name << ": the double-click's game";
        }
    }
}

// `session` prints the session's own part: the open box, the replay, the
// keys' aim and the table's words.
TEST(Sim, SessionPrintsWhatTheDumpLeavesOut) {
    const Result r = run("session\nkey down\nsession\nbox hold\nmouse 90 416\ndblclick\nrun 3000\nsession\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string first, second, box, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, box);
    std::getline(lines, third);
    EXPECT_EQ(
        first,
        "{\"session\": {\"endBox\": 0, \"replaying\": false, \"replayWaiting\": false, \"keyAimShown\": "
        "false, \"aimX\": 0, \"aimY\": 0, \"tableWords\": \"\"}}");
    EXPECT_EQ(
        second,
        "{\"session\": {\"endBox\": 0, \"replaying\": false, \"replayWaiting\": false, \"keyAimShown\": "
        "true, \"aimX\": 160.5, \"aimY\": 398.5, \"tableWords\": \"Aim 30 pixels below the white ball; a "
        "shot rolls it up\"}}");
    EXPECT_EQ(box.rfind("{\"message\": \"Please try again!\"", 0), 0u) << r.out;
    EXPECT_EQ(third.rfind("{\"session\": {\"endBox\": 1, ", 0), 0u) << r.out;
}

// `hint` gives the computer's shot and leaves the game as it was; played
// as it says, the shot sinks what it said.
TEST(Sim, AHintIsTheShotItSays) {
    const Result r = run("hint\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string line = r.out.substr(0, r.out.find('\n'));
    ASSERT_EQ(line.rfind("{\"hint\": {\"aimX\": ", 0), 0u) << line;
    EXPECT_EQ(lastDump(r.out), lastDump(run("dump\n").out)) << "the game is left as it was";
    const auto number = [&](const char* key) {
        const std::size_t at = line.find(key) + std::string(key).size();
        return line.substr(at, line.find(',', at) - at);
    };
    const std::size_t list = line.find('[');
    const std::string sinks = line.substr(list, line.find(']') - list + 1);
    const Result played = run("events on\nmouse " + number("\"aimX\": ") + " " + number("\"aimY\": ") +
                              "\ndblclick\nrun 10000\n");
    std::string sunk = "[";
    const std::string sunkBall = "\"sunk\", \"ball\": ";
    for (std::size_t at = 0; (at = played.out.find(sunkBall, at)) != std::string::npos;) {
        at += sunkBall.size();
        if (sunk.size() > 1) sunk += ", ";
        sunk += played.out.substr(at, played.out.find(',', at) - at);
    }
    sunk += "]";
    EXPECT_EQ(sunk, sinks) << line << "\n" << played.out;
    EXPECT_EQ(run("box hold\nmouse 90 416\ndblclick\nrun 3000\nhint\n").err,
              "dulmar-sim: line 5: no hint while the game-end box is open\n");
}

// `demo` plays the computer's shots as a player's, on the virtual clock:
// from the rack it wins, each shot a hint of the table it stood at; its
// game saved plays again to the same table.
TEST(Sim, ADemoWinsFromTheRackAsAPlayerWould) {
    const std::string path = ::testing::TempDir() + "sim-demo.dulmar";
    const Result r = run("box hold\ndemo\nsave " + path + "\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"message\": \"You Won!!!\", \"title\": \"Dulmar\"}\n{\"demo\": {\"shots\": ", 0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\"end\": \"game over\""), std::string::npos) << r.out;
    EXPECT_NE(lastDump(r.out).find("\"BallsLeft\": 0,"), std::string::npos);
    const Result played = run("box hold\nreplay " + path + "\nrun 100000\ndump\n");
    ASSERT_EQ(played.status, 0) << played.err;
    const auto rest = [](const std::string& d) { return d.substr(d.find(',')); };
    EXPECT_EQ(rest(lastDump(played.out)), rest(lastDump(r.out)));
    ScriptOptions off;
    off.player = false;
    EXPECT_EQ(run("demo\n", off).err, "dulmar-sim: line 1: demo plays no shots in this run\n");
}

// A replay plays on a clock of its own and hands the game back at the
// driver's time: the driver's clock runs on from there as before, every
// `run` its full length.
TEST(Sim, TheClockRunsOnAfterAReplay) {
    const std::string path = ::testing::TempDir() + "sim-clock.dulmar";
    std::ofstream(path) << "dulmar-replay 1\nrules 1\naim 100 160 440\nshot 100\nend 2000\n";
    const Result r = run("run 50\nreplay " + path + "\nrun 3000\ndump\nrun 1000\ndump\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The replay's game began at the driver's 50 ms: 3,050 ms later it is
    // at 3,000 ms of its own clock, and 1,000 ms after that at 4,000.
    const std::size_t second = r.out.find("{\"time\"", 1);
    EXPECT_EQ(r.out.rfind("{\"time\": 3000,", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("{\"time\": 4000,"), second) << r.out;
}

}  // namespace
}  // namespace dulmar
