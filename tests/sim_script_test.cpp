// The script driver: its language, its errors and its virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "dulmar-sim/script.h"

namespace dulmar {
namespace {

struct Result {
    int status;
    std::string out, err;
};

// Feeds the script through in-memory streams and keeps both outputs, so a test can check what was
// printed before a failure as well as the status: 0 for a script read to its end, 2 for one
// stopped by a bad line.
Result run(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    const int status = runScript(in, out, err);
    return {status, out.str(), err.str()};
}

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

INSTANTIATE_TEST_SUITE_P(Lines, SimErrors,
                         ::testing::Values(BadLine{"jump\n", "dulmar-sim: line 1: "},
                                           BadLine{"\n# note\n  \nnew extra\n", "dulmar-sim: line 4: "},
                                           BadLine{"tick\n", "dulmar-sim: line 1: "},
                                           BadLine{"tick 0\n", "dulmar-sim: line 1: "},
                                           BadLine{"tick 11\n", "dulmar-sim: line 1: "},
                                           BadLine{"tick 2.0\n", "dulmar-sim: line 1: "},
                                           BadLine{"mouse 1e3 4\n", "dulmar-sim: line 1: "},
                                           BadLine{"mouse abc 4\n", "dulmar-sim: line 1: "},
                                           BadLine{"mouse 1..2 4\n", "dulmar-sim: line 1: "},
                                           BadLine{"mouse nan 4\n", "dulmar-sim: line 1: "},
                                           BadLine{"run -20\n", "dulmar-sim: line 1: "},
                                           BadLine{"set ShotCount 32768\n", "dulmar-sim: line 1: "},
                                           BadLine{"set Damping -32769\n", "dulmar-sim: line 1: "},
                                           BadLine{"set Damping 1.5\n", "dulmar-sim: line 1: "},
                                           BadLine{"set BallX 5 40000\n", "dulmar-sim: line 1: "},
                                           BadLine{"set PocketFlag 1 1 1\n", "dulmar-sim: line 1: "},
                                           BadLine{"set PocketFlag 2 7 1\n", "dulmar-sim: line 1: "},
                                           BadLine{"set Speed 3\n", "dulmar-sim: line 1: "},
                                           BadLine{"timer 3 maybe\n", "dulmar-sim: line 1: "},
                                           BadLine{"place 3 1 2 3\n", "dulmar-sim: line 1: "}));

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

}  // namespace
}  // namespace dulmar
