// Recordings: what a session keeps plays the same game again from its text,
// on any clock; a text that is not a recording of these rules is refused
// with one line that says where; and the keys' aim point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "game/decimal.h"
#include "game/quote.h"
#include "game/recording.h"
#include "game/session.h"
#include "game/state_json.h"
#include "support/play_recording.h"

namespace dulmar {
namespace {

// The dump without its "time", which counts from the program's start in a
// live game and from the game's start in a replay.
std::string withoutTime(const Game& game) {
    std::string d = dumpJson(game);
    return d.substr(d.find(','));
}

Recording readBack(std::string_view text) {
    auto r = readReplay(text);
    if (auto* e = std::get_if<ReplayError>(&r)) ADD_FAILURE() << e->message() << "\n" << text;
    return std::get_if<Recording>(&r) ? std::get<Recording>(r) : Recording{};
}

std::string replayed(const Recording& r) {
    Game g = gameFrom(r.start);
    testing::playRecording(g, r);
    return withoutTime(g);
}

// A player who aims with the pointer and the keys, shoots while balls roll,
// starts new games and answers game-end boxes, on a clock that stalls.
struct RandomPlayer {
    std::mt19937 rng;
    std::int64_t t = 300;
    explicit RandomPlayer(unsigned seed) : rng(seed) {}
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    void step(Session& s) {
        const int k = pick(0, 99);
        t += k < 2 ? 4000 : pick(0, 80);
        // Each draw into a variable of its own: the order in which a
        // call's arguments are worked out is the compiler's to choose.
        if (s.game().endBoxOpen() && k < 30) {
            s.play(Input::endBoxClosed(t));
        } else if (k < 30) {
            const float x = static_cast<float>(pick(0, 3150)) / 10;
            const float y = static_cast<float>(pick(0, 464));
            s.play(Input::aim(t, x, y));
        } else if (k < 40) {
            const int dx = pick(-10, 10);
            const int dy = pick(-10, 10);
            s.moveAim(dx, dy, t);
        } else if (k < 44) {
            s.play(Input::shoot(t));
        } else if (k < 45) {
            s.play(Input::newGame(t));
        } else if (k < 46) {
            s.play(Input::endBoxClosed(t));  // a stray answer, with no box open
        } else {
            s.play(Input::time(t));
        }
    }
};

TEST(Recording, EverySessionPlaysAgainFromItsTextAndItsLink) {
    int endedGames = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        RandomPlayer player(seed);
        Session s;
        std::string atBoxClose;
        int checked = 0, endedChecked = 0, laterGames = 0;
        for (int i = 0; i < 6000; ++i) {
            // A box may open and be answered within one step (the ticks
            // due before an answer open it): counted, not only seen open.
            const bool open = s.game().endBoxOpen();
            const std::uint64_t opened = s.game().endBoxesOpened();
            const std::uint64_t games = s.game().gamesBegun();
            player.step(s);
            if ((open || s.game().endBoxesOpened() != opened) && !s.game().endBoxOpen() &&
                s.game().gamesBegun() != games)
                atBoxClose = withoutTime(s.game());
            if (i % 97 != 0) continue;
            const Recording r = s.recording();
            const bool ended = !r.records.empty() && r.records.back().kind == Input::Kind::EndBoxClosed;
            const std::string text = writeReplay(r).value();
            ASSERT_EQ(readBack(text), r) << text;
            auto fromLink = readReplayFragment(replayToFragment(r).value());
            ASSERT_TRUE(std::holds_alternative<Recording>(fromLink))
                << std::get<ReplayError>(fromLink).message();
            ASSERT_EQ(std::get<Recording>(fromLink), r);
            // A game ended by its box is kept until the next shot: it plays
            // to the moment its box was answered.
            ASSERT_EQ(replayed(readBack(text)), ended ? atBoxClose : withoutTime(s.game()))
                << "seed " << seed << " step " << i << "\n"
                << text;
            ++checked;
            endedChecked += ended;
            laterGames += r.start != startStateOf(Game());
        }
        EXPECT_GT(checked, 50);
        // The cases that need a start of their own were met.
        EXPECT_GT(laterGames, 0) << "seed " << seed;
        endedGames += endedChecked;
    }
    EXPECT_GT(endedGames, 0);
}

TEST(Recording, PlaysToItsEndPastAnOpenBox) {
    // The white ball is lost at 2,840 ms; the box stays open to the end.
    const Recording r = readBack("dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nend 6000\n");
    Game g = gameFrom(r.start);
    testing::playRecording(g, r);
    EXPECT_TRUE(g.endBoxOpen());
    EXPECT_EQ(g.now(), 6000);
}

TEST(Recording, KeepsOnlyTheAimThatCounts) {
    Session s;
    for (int i = 0; i < 200; ++i) s.play(Input::aim(10 + i, static_cast<float>(i), 400));
    s.play(Input::shoot(300));
    for (int i = 0; i < 200; ++i) s.play(Input::aim(400 + i, 160, static_cast<float>(i)));
    const Recording r = s.recording();
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0], Input::aim(209, 199, 400));
    EXPECT_EQ(r.records[1], Input::shoot(300));
    EXPECT_EQ(r.records[2], Input::aim(599, 160, 199));
}

TEST(Recording, AGameOfTwentyShotsMakesAShortLink) {
    // Twenty shots from both kinds of start: the program's, and a new game
    // after a game whose balls still rolled.
    for (const bool afterAGame : {false, true}) {
        Session s;
        std::mt19937 rng(3);
        std::int64_t t = 0;
        if (afterAGame) {
            s.play(Input::aim(t += 500, 40, 20));
            s.play(Input::shoot(t += 10));
            s.play(Input::newGame(t += 1500));
        }
        for (int shot = 0; shot < 20 && !s.game().endBoxOpen(); ++shot) {
            for (int move = 0; move < 40; ++move)
                s.play(Input::aim(t += 16, static_cast<float>(rng() % 3150) / 10.0f,
                                  static_cast<float>(rng() % 464)));
            s.play(Input::shoot(t += 200));
            s.play(Input::time(t += 9000 + static_cast<std::int64_t>(rng() % 20'000)));
        }
        const std::string link = replayToFragment(s.recording()).value();
        EXPECT_LT(link.size(), 1500u) << link;
    }
}

// Each shot while the white ball rolls draws a cue line that stays, and a
// new game keeps them all: its start holds as many as were drawn.
TEST(Recording, AStartWithManyLinesReadsBack) {
    Session s;
    std::int64_t t = 100;
    s.play(Input::aim(t, 160, 440));
    for (int i = 0; i < 200; ++i) s.play(Input::shoot(t += 15));
    s.play(Input::newGame(t += 15));
    s.play(Input::aim(t += 400, 100, 300));
    s.play(Input::shoot(t += 20));
    s.play(Input::time(t += 2000));
    const Recording r = s.recording();
    ASSERT_GE(r.start.lines.size(), 200u);
    const std::string text = writeReplay(r).value();
    EXPECT_EQ(readBack(text), r);
    const auto fromLink = readReplayFragment(replayToFragment(r).value());
    ASSERT_TRUE(std::holds_alternative<Recording>(fromLink)) << std::get<ReplayError>(fromLink).message();
    EXPECT_EQ(std::get<Recording>(fromLink), r);
    EXPECT_EQ(replayed(readBack(text)), withoutTime(s.game()));
}

// A front end keeps the lines it drew and draws only those added: the lines'
// generation stays while lines are added, and changes when they are
// cleared, and when a replay's start puts other lines in their place, even
// as many as there were.
TEST(Recording, TheLinesGenerationChangesWithEveryNewDrawing) {
    Session s;
    const Game& game = s.game();
    const std::uint64_t fresh = game.linesGeneration();
    s.play(Input::aim(100, 160, 440));
    s.play(Input::shoot(100));
    ASSERT_EQ(game.lines().size(), 1u);
    EXPECT_EQ(game.linesGeneration(), fresh);
    s.play(Input::time(300));
    ASSERT_TRUE(game.lines().empty());
    const std::uint64_t cleared = game.linesGeneration();
    EXPECT_NE(cleared, fresh);
    s.play(Input::aim(3000, 100, 300));
    s.play(Input::shoot(3000));
    ASSERT_EQ(game.lines().size(), 1u);
    EXPECT_EQ(game.linesGeneration(), cleared);

    Recording r;
    r.start = startStateOf(Game());
    r.start.lines = {{10, 20, 30, 40, 0xff0000}};
    s.startReplay(r, 3100);
    ASSERT_EQ(game.lines().size(), 1u);
    const std::uint64_t replayed = game.linesGeneration();
    EXPECT_NE(replayed, cleared);
    EXPECT_NE(replayed, fresh);
    const Game copy = game;
    EXPECT_EQ(copy.linesGeneration(), replayed);
}

// What is written is always read back: a text of exactly the largest size
// is, and a game one byte longer is written in neither form.
TEST(Recording, AGameTooLongForAReplayIsNotWritten) {
    Recording r;
    r.start = startStateOf(Game());
    const std::size_t base = writeReplay(r).value().size();  // up to "end 0\n"
    const std::size_t room = kReplayMaxBytes - base;
    r.records.assign(room / 7, Input::shoot(0));  // "shot 0\n"
    // Each further digit of the end time is one byte more.
    r.endMs = 1;
    for (std::size_t i = 0; i < room % 7; ++i) r.endMs *= 10;
    const std::optional<std::string> largest = writeReplay(r);
    ASSERT_TRUE(largest.has_value());
    EXPECT_EQ(largest->size(), kReplayMaxBytes);
    EXPECT_EQ(readBack(*largest), r);
    ASSERT_TRUE(replayToFragment(r).has_value());
    EXPECT_TRUE(std::holds_alternative<Recording>(readReplayFragment(*replayToFragment(r))));

    r.endMs *= 10;
    EXPECT_FALSE(writeReplay(r).has_value());
    EXPECT_FALSE(replayToFragment(r).has_value());
}

struct BadText {
    const char* name;
    std::string text;
    const char* message;  // what ReplayError::message() starts with
};

TEST(Recording, RefusesWhatIsNotARecordingOfTheseRules) {
    const std::string head = "dulmar-replay 1\nrules 1\n";
    const std::vector<BadText> cases = {
        {"empty", "", "empty"},
        {"empty first line", "\ndulmar-replay 1\n", "line 1: not a Dulmar replay: an empty first line"},
        {"other file", "#!/bin/sh\nrm -rf /\n", "line 1: not a Dulmar replay: '#!/bin/sh'"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "line 1: not a Dulmar replay: '\\x7fELF\\x02\\x01\\x01\\x00\\x00\\x00'"},
        {"newer format", "dulmar-replay 2\nrules 1\nend 0\n", "line 1: replay format 2 is not the one"},
        {"other rules", "dulmar-replay 1\nrules 2\nend 0\n", "line 2: recorded with rules version 2"},
        {"no rules", "dulmar-replay 1\nend 0\n", "line 2: expected the rules version"},
        {"cut short", head + "aim 10 1 2\nshot 20\n", "line 4: cut short: no 'end' line"},
        {"cut mid-line", head + "aim 10 1", "line 3: missing word after '1'"},
        {"altered word", head + "aim 10 1 2x\nend 20\n", "line 3: not a number: '2x'"},
        {"unknown word", head + "jump 10\nend 20\n", "line 3: unknown word 'jump'"},
        {"time backwards", head + "shot 20\nshot 10\nend 30\n", "line 4: time goes back: '10'"},
        {"end before", head + "shot 20\nend 10\n", "line 4: time goes back: '10'"},
        {"past the end of time", head + "end 9007199254740993\n",
         "line 3: not a time from 0 to 9007199254740992"},
        {"negative time", head + "shot -1\nend 0\n", "line 3: not a time"},
        {"infinite", head + "aim 1 1e39 0\nend 1\n", "line 3: not a number: '1e39'"},
        {"nan", head + "aim 1 nan 0\nend 1\n", "line 3: not a number: 'nan'"},
        {"after end", head + "end 1\nshot 2\n", "line 4: more after 'end'"},
        {"after the box", head + "box 1\nshot 2\nend 3\n", "line 4: 'shot' after the game-end box"},
        {"start after a record", head + "shot 1\nmouse 1 2\nend 3\n",
         "line 4: 'mouse' after the first record"},
        {"ball twice", head + "ball 2 0 0 0 0 20\nball 2 0 0 0 0 20\nend 0\n",
         "line 4: ball 2 a second time"},
        {"ball 11", head + "ball 11 0 0 0 0 20\nend 0\n", "line 3: not a ball from 1 to 10: '11'"},
        {"ball 5 between pixels", head + "ball 5 0 0 1.5 0 20\nend 0\n", "line 3: ball 5's position"},
        {"bad colour", head + "line 0 0 1 1 fffff\nend 0\n", "line 3: not a colour"},
        {"two spaces", head + "shot  1\nend 1\n", "line 3: words are separated by one space"},
        {"trailing space", head + "shot 1 \nend 1\n", "line 3: a space at the end of the line"},
        {"long line", head + "aim 1 2 3 4 5 6 7 8 9 10 11 12\nend 1\n", "line 3: extra word '8'"},
        {"control bytes", head + "\x1b[31mred\nend 1\n", "line 3: unknown word '\\x1b[31mred'"},
        {"too large", head + std::string(kReplayMaxBytes, 'x'), "too large for a replay"},
        {"too large after a byte-order mark",
         "\xef\xbb\xbf" + head + std::string(kReplayMaxBytes - 2 - head.size(), 'x'),
         "too large for a replay"},
        // A byte-order mark is skipped only where an editor puts one.
        {"byte-order mark twice", "\xef\xbb\xbf\xef\xbb\xbf" + head + "end 1\n",
         "line 1: not a Dulmar replay: '\\xef\\xbb\\xbf"},
        {"byte-order mark on a later line", head + "\xef\xbb\xbfshot 1\nend 1\n",
         "line 3: unknown word '\\xef\\xbb\\xbfshot'"},
        {"a line after blank lines after end", head + "end 1\n\n \t\nshot 2\n", "line 6: more after 'end'"},
        {"a space-separated word after end", head + "end 1\n \n 2\n", "line 5: more after 'end'"},
        // Numbers only as the writer writes them.
        {"negative zero time", head + "shot -0\nend 1\n", "line 3: not a time from 0"},
        {"negative zero end", head + "end -0\n", "line 3: not a time from 0"},
        {"negative zero rules", "dulmar-replay 1\nrules -0\nend 0\n", "line 2: not a rules version: '-0'"},
        {"zero-led time", head + "shot 01\nend 1\n", "line 3: not a time from 0"},
        {"plus sign", head + "aim 1 +1 0\nend 1\n", "line 3: not a number: '+1'"},
        {"point last", head + "aim 1 +1. 0\nend 1\n", "line 3: not a number: '+1.'"},
        {"point first", head + "aim 1 .5 0\nend 1\n", "line 3: not a number: '.5'"},
        {"point without digits", head + "aim 1 1. 0\nend 1\n", "line 3: not a number: '1.'"},
        {"zero-led number", head + "aim 1 007 0\nend 1\n", "line 3: not a number: '007'"},
        {"capital exponent", head + "aim 1 1E0 0\nend 1\n", "line 3: not a number: '1E0'"},
        {"long exponent", head + "aim 1 1e-9999 0\nend 1\n", "line 3: not a number: '1e-9999'"},
        {"exponent of three digits", head + "aim 1 1e-045 0\nend 1\n", "line 3: not a number: '1e-045'"},
        {"below the smallest float", head + "aim 1 1e-99 0\nend 1\n", "line 3: not a number: '1e-99'"},
        {"a start number", head + "mouse .5 1\nend 1\n", "line 3: not a number: '.5'"},
    };
    for (const BadText& c : cases) {
        auto r = readReplay(c.text);
        ASSERT_TRUE(std::holds_alternative<ReplayError>(r)) << c.name;
        const std::string m = std::get<ReplayError>(r).message();
        EXPECT_EQ(m.rfind(c.message, 0), 0u) << c.name << ": " << m;
        EXPECT_EQ(m.find('\n'), std::string::npos) << c.name;
        EXPECT_LT(m.size(), 200u) << c.name;
    }
    // Windows line ends are read as the same lines; a line that holds only
    // its carriage return is still an empty line.
    EXPECT_TRUE(std::holds_alternative<Recording>(readReplay(head + "\r\nshot 1\r\nend 1\r\n")) == false);
    EXPECT_TRUE(
        std::holds_alternative<Recording>(readReplay("dulmar-replay 1\r\nrules 1\r\nshot 1\r\nend 1\r\n")));
}

// What editors add around a replay: a byte-order mark before it, blank
// lines after it, Windows line ends; and numbers in each form the writer
// gives them.
TEST(Recording, ReadsWhatEditorsAddAndNumbersAsWritten) {
    const std::string body = "dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nend 900\n";
    const Recording plain = readBack(body);
    const std::string crlf = "dulmar-replay 1\r\nrules 1\r\naim 500 90 416\r\nshot 520\r\nend 900\r\n";
    for (const std::string& text : {"\xef\xbb\xbf" + body, body + "\n", body + "\n\n\n", body + " \t\n  ",
                                    body + "\r\n", crlf + "\r\n\r\n", "\xef\xbb\xbf" + crlf + "\r\n"})
        EXPECT_EQ(readBack(text), plain) << text;
    // A link has no byte-order mark; its trailing line ends are blank lines.
    auto link = readReplayFragment("dulmar-replay,1;rules,1;aim,500,90,416;shot,520;end,900;;");
    ASSERT_TRUE(std::holds_alternative<Recording>(link)) << std::get<ReplayError>(link).message();
    EXPECT_EQ(std::get<Recording>(link), plain);
    EXPECT_TRUE(
        std::holds_alternative<ReplayError>(readReplayFragment("\xef\xbb\xbf"
                                                               "dulmar-replay,1;rules,1;end,0")));

    const struct {
        const char* word;
        float value;
    } forms[] = {
        {"0", 0.0f},          {"-0", -0.0f},        {"160.5", 160.5f}, {"-0.8", -0.8f},     {"1e-07", 1e-7f},
        {"1e-7", 1e-7f},      {"1.5e-07", 1.5e-7f}, {"1e+10", 1e10f},  {"1e10", 1e10f},     {"1e-45", 1e-45f},
        {"3.4e+38", 3.4e38f}, {"0.0", 0.0f},        {"10.50", 10.5f},  {"-1e-45", -1e-45f},
    };
    for (const auto& f : forms) {
        const Recording r =
            readBack(std::string("dulmar-replay 1\nrules 1\naim 0 ") + f.word + " 1\nend 0\n");
        ASSERT_EQ(r.records.size(), 1u) << f.word;
        EXPECT_EQ(r.records[0].x, f.value) << f.word;
        EXPECT_EQ(std::signbit(r.records[0].x), std::signbit(f.value)) << f.word;
    }
}

// Characters that show nothing, or turn the rest of the line around, are
// written byte by byte as the control bytes are; others stay.
TEST(Quote, WritesInvisibleCharactersAsBytes) {
    const struct {
        const char* word;
        const char* quoted;
    } cases[] = {
        {"\xef\xbb\xbf"
         "dulmar-replay",
         "'\\xef\\xbb\\xbf"
         "dulmar-replay'"},  // U+FEFF
        {"abc\xe2\x80\xae"
         "fed",
         "'abc\\xe2\\x80\\xae"
         "fed'"},  // U+202E
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
         "'\\xe2\\x80\\xaa\\xe2\\x80\\xab\\xe2\\x80\\xac\\xe2\\x80\\xad'"},  // U+202A-202D
        {"a\xc2\xad"
         "b",
         "'a\\xc2\\xad"
         "b'"},                                                            // U+00AD
        {"\xd8\x80\xd8\x85", "'\\xd8\\x80\\xd8\\x85'"},                    // U+0600, U+0605
        {"\xd8\x9c\xdb\x9d\xdc\x8f", "'\\xd8\\x9c\\xdb\\x9d\\xdc\\x8f'"},  // U+061C, 06DD, 070F
        {"\xe1\xa0\x8e", "'\\xe1\\xa0\\x8e'"},                             // U+180E
        {"\xe2\x80\x8b\xe2\x80\x8f", "'\\xe2\\x80\\x8b\\xe2\\x80\\x8f'"},  // U+200B, 200F
        {"\xe2\x80\xa8\xe2\x80\xa9", "'\\xe2\\x80\\xa8\\xe2\\x80\\xa9'"},  // U+2028, 2029
        {"\xe2\x81\xa0\xe2\x81\xa4", "'\\xe2\\x81\\xa0\\xe2\\x81\\xa4'"},  // U+2060, 2064
        {"\xe2\x81\xa6\xe2\x81\xaf", "'\\xe2\\x81\\xa6\\xe2\\x81\\xaf'"},  // U+2066, 206F
        {"\xef\xbf\xb9\xef\xbf\xbb", "'\\xef\\xbf\\xb9\\xef\\xbf\\xbb'"},  // U+FFF9, FFFB
        {"\xf3\xa0\x80\x81\xf3\xa0\x81\xbf", "'\\xf3\\xa0\\x80\\x81\\xf3\\xa0\\x81\\xbf'"},  // U+E0001, E007F
        {"\xf0\x9d\x85\xb3", "'\\xf0\\x9d\\x85\\xb3'"},                                      // U+1D173
        // Their neighbours are seen, and stay.
        {"\xc2\xae\xe2\x80\xa7\xe2\x80\xb0\xe2\x81\xb0\xef\xbf\xbc\xd8\x86",
         "'\xc2\xae\xe2\x80\xa7\xe2\x80\xb0\xe2\x81\xb0\xef\xbf\xbc\xd8\x86'"},
        {"\xe2\x80\x8a\xe2\x80\x90", "'\xe2\x80\x8a\xe2\x80\x90'"},  // U+200A, U+2010
    };
    for (const auto& c : cases) EXPECT_EQ(quoteWord(c.word), c.quoted) << c.quoted;
    // A replay's error line, as the driver, the window and the page show it.
    auto r = readReplay(
        "\xef\xbb\xbf\xef\xbb\xbf"
        "dulmar-replay 1\n");
    ASSERT_TRUE(std::holds_alternative<ReplayError>(r));
    EXPECT_EQ(std::get<ReplayError>(r).message(),
              "line 1: not a Dulmar replay: '\\xef\\xbb\\xbf"
              "dulmar-replay'");
}

TEST(Decimal, EveryFloatWrittenReadsBackExactly) {
    std::mt19937 rng(11);
    for (int i = 0; i < 200'000; ++i) {
        std::uint32_t bits = rng();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string s = formatFloat(v);
        const auto back = parseFloat(s);
        ASSERT_TRUE(back.has_value()) << s;
        ASSERT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << s;
    }
    EXPECT_EQ(formatFloat(160.5f), "160.5");
    EXPECT_EQ(formatFloat(152), "152");
    EXPECT_EQ(formatFloat(-0.8f), "-0.8");
    for (const char* bad : {"",    "-",   ".",       "1.2.3", "0x10",  "inf",   "1e",      "1e+",   " 1",
                            "1 ",  "1,5", "1e99999", "+1",    "+1.",   ".5",    "1.",      "-.5",   "01",
                            "-01", "1E0", "1e-9999", "1e100", "1e-99", "1e-46", "0.1e-45", "1e+-1", "--1"})
        EXPECT_FALSE(parseFloat(bad).has_value()) << bad;
}

// --- The session: a replay on a front end's clock, and the keys.

TEST(Session, AReplayPlaysAtRealSpeedAndHandsTheGameBack) {
    RandomPlayer player(21);
    Session live;
    for (int i = 0; i < 1500; ++i) player.step(live);
    live.play(Input::newGame(player.t += 10));
    for (int i = 0; i < 600 && !live.game().endBoxOpen(); ++i) player.step(live);
    const Recording r = live.recording();

    // Played from front-end time 50,000 on a clock that stalls now and then.
    Session s;
    s.startReplay(r, 50'000);
    ASSERT_TRUE(s.replaying());
    std::int64_t t = 50'000;
    std::mt19937 rng(5);
    int steps = 0;
    while (s.replaying()) {
        t += rng() % 50 == 0 ? 3000 : static_cast<std::int64_t>(rng() % 40);
        s.play(Input::time(t));
        if (!s.replaying()) break;
        // The player's pointer and keys do nothing meanwhile.
        EXPECT_FALSE(s.play(Input::aim(t, 1, 1)));
        EXPECT_FALSE(s.play(Input::shoot(t)));
        EXPECT_FALSE(s.moveAim(1, 0, t)) << "while replaying";
        ASSERT_LT(++steps, 1'000'000);
    }
    EXPECT_EQ(withoutTime(s.game()), replayed(r));
    // The recording goes on from the replay: it still plays the same game.
    EXPECT_EQ(s.recording().records, r.records);
    // Then the player plays on.
    EXPECT_TRUE(s.play(Input::aim(t + 10, 100, 100)));
    EXPECT_EQ(s.game().state().mouseX, 100);
}

TEST(Session, ANewGameEndsAReplay) {
    Session live;
    live.play(Input::aim(100, 160.5f, 420));
    live.play(Input::shoot(120));
    live.play(Input::time(8000));
    Session s;
    s.startReplay(live.recording(), 0);
    s.play(Input::time(500));
    EXPECT_TRUE(s.replaying());
    EXPECT_TRUE(s.play(Input::newGame(600)));
    EXPECT_FALSE(s.replaying());
    EXPECT_EQ(s.game().state().shotCount, 0);
    EXPECT_EQ(s.game().nextDue(), kNever);
}

// What a front end may plan ahead runs only to the replay's next record
// or its end: after it the game takes input the ticks alone do not show.
TEST(Session, AReplaySaysWhenItsNextRecordFallsDue) {
    const Recording r = readBack("dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nend 6000\n");
    Session s;
    EXPECT_EQ(s.nextReplayEventOnGameClock(), kNever);
    s.startReplay(r, 0);
    // A front end on time, 10 ms a step, so no stall is dropped.
    for (std::int64_t t = 0; t < 6000; t += 10) {
        s.play(Input::time(t));
        const std::int64_t want = t < 500 ? 500 : t < 520 ? 520 : 6000;
        ASSERT_EQ(s.nextReplayEventOnGameClock(), want) << "at " << t;
    }
    s.play(Input::time(6000));
    EXPECT_FALSE(s.replaying());
    EXPECT_EQ(s.nextReplayEventOnGameClock(), kNever);
}

// The white ball is lost at 2,840 ms, and the box answered at 3,000.
constexpr char kLostAndAnswered[] =
    "dulmar-replay 1\nrules 1\naim 500 90 416\nshot 520\nbox 3000\nend 3000\n";

// The same game played live, on time, to its box; the box answered at 3,000.
void loseAndAnswer(Session& s) {
    s.play(Input::aim(500, 90, 416));
    s.play(Input::shoot(520));
    for (std::int64_t t = 520; t <= 2900; t += 10) s.play(Input::time(t));
    ASSERT_TRUE(s.game().endBoxOpen());
    s.play(Input::endBoxClosed(3000));
}

// The game a replay's box begins is as fresh as one a player's box begins:
// the first arrow press starts below the white ball.
TEST(Session, AReplaysBoxBeginsAFreshGameForTheKeys) {
    Session live;
    ASSERT_NO_FATAL_FAILURE(loseAndAnswer(live));
    ASSERT_TRUE(live.moveAim(0, 1, 3100));

    Session s;
    s.startReplay(readBack(kLostAndAnswered), 0);
    for (std::int64_t t = 0; s.replaying(); t += 10) s.play(Input::time(t));
    ASSERT_TRUE(s.moveAim(0, 1, 4000));
    EXPECT_EQ(s.aimX(), live.aimX());
    EXPECT_EQ(s.aimY(), live.aimY());
    const Ball& white = s.game().ball(kCueBall);
    EXPECT_EQ(s.aimY(), white.top + 8.5f + kKeyAimStartDistance);
}

// A game ended by its box is saved until the next shot; a replay opened
// meanwhile is the game from then on.
TEST(Session, AReplayOpenedAfterAnEndedGameIsTheOneSaved) {
    Session s;
    ASSERT_NO_FATAL_FAILURE(loseAndAnswer(s));
    ASSERT_EQ(s.recording().records.size(), 3u) << "the ended game";
    const Recording other = readBack("dulmar-replay 1\nrules 1\naim 500 200 400\nshot 900\nend 2000\n");
    s.startReplay(other, 5000);
    s.play(Input::time(5600));
    const Recording saved = s.recording();
    ASSERT_EQ(saved.records.size(), 1u);
    EXPECT_EQ(saved.records[0], Input::aim(500, 200, 400));
}

// Two balls hidden in one pocket wake each other for ever: the table is
// at rest all the same, and the aim's words are due.
TEST(Session, TheTableRestsWhileHiddenBallsTick) {
    Session s;
    s.play(Input::aim(0, 143, 39));
    s.play(Input::shoot(0));
    EXPECT_FALSE(s.game().atRest());
    for (std::int64_t t = 0; t <= 60'000; t += 20) s.play(Input::time(t));
    EXPECT_NE(s.game().nextDue(), kNever);
    EXPECT_TRUE(s.game().atRest());
}

TEST(Session, TheKeysMoveTheAimPointOnTheTable) {
    Session s;
    const Ball white = s.game().ball(kCueBall);
    // The first press of a game: straight below the white ball, a gentle shot.
    ASSERT_TRUE(s.moveAim(1, 0, 10));
    EXPECT_TRUE(s.keyAimShown());
    EXPECT_EQ(s.aimX(), white.left + 8.5f);
    EXPECT_EQ(s.aimY(), white.top + 8.5f + kKeyAimStartDistance);
    EXPECT_EQ(s.aimDescription(), "Aim 30 pixels below the white ball; a shot rolls it up");
    s.moveAim(kKeyAimBigStep, -kKeyAimBigStep, 20);
    EXPECT_EQ(s.aimX(), white.left + 8.5f + 10);
    // Held to the picture.
    for (int i = 0; i < 60; ++i) s.moveAim(kKeyAimBigStep, kKeyAimBigStep, 30 + i);
    EXPECT_EQ(s.aimX(), kTablePictureWidth - 1);
    EXPECT_EQ(s.aimY(), kTablePictureHeight - 1);
    for (int i = 0; i < 60; ++i) s.moveAim(-kKeyAimBigStep, -kKeyAimBigStep, 100 + i);
    EXPECT_EQ(s.aimX(), 0);
    EXPECT_EQ(s.aimY(), 0);
    EXPECT_EQ(s.aimDescription().rfind("Aim ", 0), 0u);
    EXPECT_NE(s.aimDescription().find("above and left of the white ball; a shot rolls it down and right"),
              std::string::npos);
    // The pointer takes the aim back; a key then moves on from the pointer's.
    s.play(Input::aim(200, 50, 60));
    EXPECT_FALSE(s.keyAimShown());
    s.moveAim(0, 1, 210);
    EXPECT_EQ(s.aimX(), 50);
    EXPECT_EQ(s.aimY(), 61);
    // A new game starts from below the white ball again.
    s.play(Input::newGame(300));
    EXPECT_FALSE(s.keyAimShown());
    s.moveAim(-1, 0, 310);
    EXPECT_EQ(s.aimY(), white.top + 8.5f + kKeyAimStartDistance);
}

TEST(Session, TheDescriptionNamesEveryDirection) {
    struct Case {
        float dx, dy;
        const char* words;
    } const cases[] = {
        {40, 0, "Aim 40 pixels right of the white ball; a shot rolls it left"},
        {0, -40, "Aim 40 pixels above the white ball; a shot rolls it down"},
        {-30, 30, "Aim 42 pixels below and left of the white ball; a shot rolls it up and right"},
        {1, 0, "Aim 1 pixel right of the white ball; a shot rolls it left"},
        {0, 0, "Aim on the white ball"},
        // A replay may aim anywhere: held at a billion pixels.
        {3e38f, 0, "Aim 1000000000 pixels right of the white ball; a shot rolls it left"},
    };
    for (const Case& c : cases) {
        Session s;
        const Ball w = s.game().ball(kCueBall);
        s.play(Input::aim(1, w.left + 8.5f + c.dx, w.top + 8.5f + c.dy));
        EXPECT_EQ(s.aimDescription(), c.words);
    }
}

}  // namespace
}  // namespace dulmar
