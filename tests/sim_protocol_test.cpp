// The driver's protocol at its edges: dumps a strict JSON reader takes in
// every state, errors that quote the input safely, the limits of virtual
// time, and failed reads and writes reported as such.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "dulmar-sim/script.h"
#include "support/sim_output_check.h"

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

// --- Non-finite floats ----------------------------------------------------

// A Damping of -1 is raised to 0 by a contact, which then divides by it:
// 0/0 for the axis the two balls share, +-x/0 for the other.
TEST(SimDump, NonFiniteFloatsAreStringsAndEveryDumpIsStrictJson) {
    struct Case {
        const char* script;
        std::vector<const char*> expected;  // parts of the last dump
    };
    const Case cases[] = {
        {"set Damping -1\nplace 1 128 270\ntick 1\ndump\n", {"\"VelX\": \"nan\", \"VelY\": \"-inf\""}},
        {"set Damping -1\nplace 1 128 258\ntick 1\nplace 2 200 100\ntimer 7 off\ntick 1\ndump\n",
         {"\"VelX\": \"nan\", \"VelY\": \"inf\""}},
        // The ball then rolls with those velocities: positions follow.
        {"set Damping -1\nplace 1 128 270\ntick 1\nplace 1 60 60\ntick 2\nrun 200\ndump\n",
         {"\"Left\": \"nan\", \"Top\": \"-inf\"", "\"BallX\": \"nan\", \"BallY\": \"-inf\""}},
    };
    for (const Case& c : cases) {
        const Result r = run(c.script);
        ASSERT_EQ(r.status, 0) << c.script << r.err;
        EXPECT_EQ(check::outputError(r.out), "") << c.script;
        for (const char* part : c.expected)
            EXPECT_NE(r.out.find(part), std::string::npos) << c.script << "\nwants " << part;
        EXPECT_EQ(r.out.find("nan,"), std::string::npos) << "a bare nan in " << c.script;
        EXPECT_EQ(r.out.find("inf,"), std::string::npos) << "a bare inf in " << c.script;
    }
}

// The strict reader itself must refuse what the driver used to write.
TEST(SimDump, StrictReaderRefusesWhatIsNotJson) {
    const char* bad[] = {"{\"a\": nan}",      "{\"a\": -inf}",
                         "{\"a\": NaN}",      "{\"a\": Infinity}",
                         "{\"a\": 1.}",       "{\"a\": 01}",
                         "{\"a\": \"\x01\"}", "{\"a\": \"\xff\"}",
                         "{\"a\": 1} x",      "{\"a\" 1}",
                         "{\"a\": \"\\q\"}",  "[1]",
                         "{\"a\": [1,]}",     "{\"a\": \"\xed\xa0\x80\"}"};
    for (const char* line : bad) EXPECT_NE(check::jsonObjectError(line), "") << line;
    EXPECT_EQ(check::jsonObjectError("{\"a\": [-0.5e+3, true, null, \"\\u00e9\xc3\xa9\"]}"), "");
}

// Every kept scenario's dumps, read strictly.
TEST(SimDump, KeptScenariosAreStrictJson) {
    for (const char* name : {"black-too-early", "black-win", "break", "rally", "white-lost"}) {
        std::ifstream f(std::string(DULMAR_SCENARIOS) + "/" + name + ".sim");
        ASSERT_TRUE(f) << name;
        const std::string script{std::istreambuf_iterator<char>(f), {}};
        const Result r = run(script);
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(check::outputError(r.out), "") << name;
    }
}

// --- Quoting the input in error messages -----------------------------------

struct Quoted {
    std::string line;
    std::string error;  // all of stderr
};
void PrintTo(const Quoted& c, std::ostream* os) { *os << ::testing::PrintToString(c.line.substr(0, 60)); }

class SimQuoting : public ::testing::TestWithParam<Quoted> {};

TEST_P(SimQuoting, QuotesTheWordReadablyAndShort) {
    const Quoted& c = GetParam();
    const Result r = run(c.line + "\ndump\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "") << "nothing runs after the bad line";
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(check::errorOutputError(r.err, r.status, 2), "");
}

const std::string k40(40, 'a');

INSTANTIATE_TEST_SUITE_P(
    Words, SimQuoting,
    ::testing::Values(
        // A NUL inside the line is part of the word, not its end.
        Quoted{std::string("dump\0", 5), "dulmar-sim: line 1: unknown command 'dump\\x00'\n"},
        Quoted{std::string("tick 3\0", 7), "dulmar-sim: line 1: not a whole number: '3\\x00'\n"},
        Quoted{"\x1b]0;title\x07\x1b[2J",
               "dulmar-sim: line 1: unknown command '\\x1b]0;title\\x07\\x1b[2J'\n"},
        Quoted{"du\x7fmp", "dulmar-sim: line 1: unknown command 'du\\x7fmp'\n"},
        // Exactly 40 bytes are shown whole; one more is cut with "...".
        Quoted{k40, "dulmar-sim: line 1: unknown command '" + k40 + "'\n"},
        Quoted{k40 + "b", "dulmar-sim: line 1: unknown command '" + k40 + "'...\n"},
        Quoted{"set " + std::string(10'000'000, 'x') + " 1",
               "dulmar-sim: line 1: unknown variable '" + std::string(40, 'x') + "'...\n"},
        // Valid UTF-8 stays; a character cut at byte 40 does not become a
        // broken one.
        Quoted{"t\xc3\xa9l\xc3\xa9", "dulmar-sim: line 1: unknown command 't\xc3\xa9l\xc3\xa9'\n"},
        Quoted{"\xf0\x9f\x8e\xb1", "dulmar-sim: line 1: unknown command '\xf0\x9f\x8e\xb1'\n"},
        Quoted{std::string(39, 'a') + "\xc3\xa9",
               "dulmar-sim: line 1: unknown command '" + std::string(39, 'a') + "\\xc3'...\n"},
        // Bytes outside valid UTF-8: stray, overlong, surrogate, too high,
        // and the C1 controls.
        Quoted{"run \xff\xfe", "dulmar-sim: line 1: not a whole number: '\\xff\\xfe'\n"},
        Quoted{"\xc0\xaf\xe0\x80\xaf", "dulmar-sim: line 1: unknown command '\\xc0\\xaf\\xe0\\x80\\xaf'\n"},
        Quoted{"\xed\xa0\x80", "dulmar-sim: line 1: unknown command '\\xed\\xa0\\x80'\n"},
        Quoted{"\xf4\x90\x80\x80", "dulmar-sim: line 1: unknown command '\\xf4\\x90\\x80\\x80'\n"},
        Quoted{"a\xc2\x9b"
               "31m",
               "dulmar-sim: line 1: unknown command 'a\\xc2\\x9b31m'\n"},
        // Every word an error names is quoted the same way.
        Quoted{"timer 3 \x1b", "dulmar-sim: line 1: timer wants 'on' or 'off', not '\\x1b'\n"},
        Quoted{"new \x1b", "dulmar-sim: line 1: extra word '\\x1b'\n"},
        Quoted{"set \x1b", "dulmar-sim: line 1: unknown variable '\\x1b'\n"},
        Quoted{"mouse 1 2\x1b", "dulmar-sim: line 1: not a number: '2\\x1b'\n"},
        Quoted{"set Damping 9" + std::string(50, '9'),
               "dulmar-sim: line 1: 16-bit integer out of range -32768 to 32767: '" + std::string(40, '9') +
                   "'...\n"}));

// --- Virtual time ----------------------------------------------------------

TEST(SimTime, RunTakesAtMostADayPerLine) {
    Result r = run("run 86400000\ndump\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"time\": 86400000,", 0), 0u) << r.out.substr(0, 40);
    r = run("run 86400001\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "dulmar-sim: line 1: milliseconds out of range 0 to 86400000: '86400001'\n");
    // A year, the old limit, takes 365 lines now.
    r = run("run 31536000000\n");
    EXPECT_EQ(r.status, 2);
}

// The clock stops at 2^53 ms: the run that reaches it exactly is read, the
// next millisecond is not. The script starts two days short of it; from 0 it
// would take 10^8 lines of a day each.
TEST(SimTime, VirtualTimeNeverPasses2To53Ms) {
    ScriptOptions late;
    late.startMs = kEndOfTimeMs - 2 * kMaxRunMs + 5;
    const Result r = run("dump\nrun 86400000\nrun 86399995\ndump\nrun 1\ndump\n", late);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out.rfind("{\"time\": 9007199081940997,", 0), 0u) << r.out.substr(0, 40);
    EXPECT_NE(r.out.find("\n{\"time\": 9007199254740992,"), std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2);
    EXPECT_EQ(r.err, "dulmar-sim: line 5: run 1 would take virtual time past 2^53 ms\n");
}

// The budget a fuzzer gives a script: runs are cut, nothing else changes.
TEST(SimTime, BudgetCutsRunsShortAndLeavesTheRestOfTheScript) {
    const std::string script =
        "place 7 150 150\nset VelX 7 1\ntimer 7 on\nrun 50\ndump\nrun 100\ndump\nrun 100\n"
        "dump\nbogus\n";
    ScriptOptions budget;
    budget.virtualMsBudget = 120;
    const Result cut = run(script, budget);
    const Result whole = run(script);
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(cut.err, whole.err);
    std::istringstream lines(cut.out);
    std::string a, b, c;
    std::getline(lines, a);
    std::getline(lines, b);
    std::getline(lines, c);
    EXPECT_NE(a.find("{\"time\": 50,"), std::string::npos);
    EXPECT_NE(b.find("{\"time\": 120,"), std::string::npos);
    EXPECT_NE(b.find("\"MoveTicks\": 6,"), std::string::npos);
    EXPECT_EQ(c, b) << "once the budget is spent, time stands still";
    EXPECT_NE(whole.out.find("{\"time\": 250,"), std::string::npos);
}

// --- Failed reads and writes -------------------------------------------------

// Stream buffers that fail the way a file descriptor does.
class FailingReader : public std::streambuf {
public:
    FailingReader(std::string before, int error) : text_(std::move(before)), error_(error) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

protected:
    int_type underflow() override {
        if (error_ == 0) return traits_type::eof();
        throw std::system_error(error_, std::generic_category(), "read");
    }

private:
    std::string text_;
    int error_;
};

class FailingWriter : public std::streambuf {
public:
    explicit FailingWriter(std::size_t room, int error) : room_(room), error_(error) {}
    std::string written;

protected:
    int_type overflow(int_type c) override {
        if (written.size() >= room_) {
            if (error_ == 0) return traits_type::eof();  // fails, saying nothing
            throw std::system_error(error_, std::generic_category(), "write");
        }
        written += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t room_;
    int error_;
};

TEST(SimIo, AFailedReadIsStatus1WithItsReason) {
    FailingReader reader("dump\nnew\n", EISDIR);
    std::istream in(&reader);
    std::ostringstream out, err;
    EXPECT_EQ(runScript(in, out, err), 1);
    EXPECT_EQ(err.str(), "dulmar-sim: cannot read the script: Is a directory\n");
    const std::string printed = out.str();
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << "the lines read before the failure ran";
}

TEST(SimIo, AFailedWriteIsStatus1AndStopsTheScript) {
    struct Case {
        const char* script;
        std::size_t room;
        int error;
        const char* expected;
    };
    const Case cases[] = {
        {"dump\n", 0, ENOSPC, "dulmar-sim: cannot write the output: No space left on device\n"},
        {"dump\nbogus\n", 100, EPIPE, "dulmar-sim: cannot write the output: Broken pipe\n"},
        // A message box written from inside a tick.
        {"place 6 264 40\nset BallsLeft 1\ntimer 6 on\nrun 1000\n", 0, EBADF,
         "dulmar-sim: cannot write the output: Bad file descriptor\n"},
        {"dump\n", 10, 0, "dulmar-sim: cannot write the output: input/output error\n"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.script);
        FailingWriter writer(c.room, c.error);
        std::ostream out(&writer);
        std::ostringstream err;
        EXPECT_EQ(runScript(in, out, err), 1) << c.script;
        EXPECT_EQ(err.str(), c.expected) << c.script;
    }
}

TEST(SimIo, ACallersStreamIsLeftAsItWas) {
    std::istringstream in("dump\n");
    std::ostringstream out, err;
    ASSERT_EQ(runScript(in, out, err), 0);
    EXPECT_EQ(out.exceptions(), std::ios::goodbit);
    EXPECT_EQ(in.exceptions(), std::ios::goodbit);
}

}  // namespace
}  // namespace dulmar
