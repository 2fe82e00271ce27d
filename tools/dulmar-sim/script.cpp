#include "dulmar-sim/script.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/events.h"
#include "game/game.h"
#include "game/json.h"
#include "game/numeric.h"
#include "game/quote.h"
#include "game/recording.h"
#include "game/session.h"
#include "game/state_json.h"
#include "player/demo.h"
#include "player/player.h"

namespace dulmar {

namespace {

struct ScriptError {
    std::string reason;
};

[[noreturn]] void fail(std::string reason) { throw ScriptError{std::move(reason)}; }

// The words of a line that a command can use: the longest command takes
// five (set PocketFlag N P VALUE), and a sixth is kept to be named as the
// extra word. The rest are counted, not kept, so that a line of a million
// words costs no more than its own bytes.
class Words {
public:
    static constexpr std::size_t kKept = 6;

    explicit Words(std::string_view line) {
        const auto blank = [](char c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
        };
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && blank(line[i])) ++i;
            const std::size_t start = i;
            while (i < line.size() && !blank(line[i])) ++i;
            if (i == start) continue;
            if (count_ < kKept) kept_[count_] = line.substr(start, i - start);
            ++count_;
        }
    }
    // How many words the line has; only the first kKept can be read.
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const { return kept_.at(i); }
    std::string_view back() const { return kept_.at(count_ - 1); }

private:
    std::array<std::string_view, kKept> kept_{};
    std::size_t count_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal integer with an optional sign, no fraction and no exponent.
long long parseInteger(std::string_view w, long long lo, long long hi, std::string_view what) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    if (i == w.size()) fail("not a whole number: " + quoteWord(w));
    for (std::size_t k = i; k < w.size(); ++k)
        if (!isDigit(w[k])) fail("not a whole number: " + quoteWord(w));
    errno = 0;
    const std::string s(w);
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < lo || v > hi)
        fail(std::string(what) + " out of range " + std::to_string(lo) + " to " + std::to_string(hi) + ": " +
             quoteWord(w));
    return v;
}

std::int16_t parseInt16(std::string_view w) {
    return static_cast<std::int16_t>(parseInteger(w, kInt16Min, kInt16Max, "16-bit integer"));
}

// Decimal number with an optional sign and fraction, no exponent.
double parseDouble(std::string_view w) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    std::size_t digits = 0;
    bool point = false;
    for (std::size_t k = i; k < w.size(); ++k) {
        if (isDigit(w[k])) {
            ++digits;
        } else if (w[k] == '.' && !point) {
            point = true;
        } else {
            fail("not a number: " + quoteWord(w));
        }
    }
    if (digits == 0) fail("not a number: " + quoteWord(w));
    const std::string s(w);
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) fail("number out of range: " + quoteWord(w));
    return v;
}

float parseFloat(std::string_view w) {
    const double v = parseDouble(w);
    const float f = toSingle(v);
    if (!std::isfinite(f)) fail("number out of the 32-bit float range: " + quoteWord(w));
    return f;
}

int parseBall(std::string_view w) { return static_cast<int>(parseInteger(w, 1, kBalls, "ball")); }

// A key's name in a script: left, right, up, down, space or enter, with
// "shift+" before it for Shift held.
struct KeyWord {
    Key key;
    bool shift;
};

KeyWord parseKey(std::string_view w) {
    KeyWord k{Key::Left, false};
    std::string_view name = w;
    if (name.substr(0, 6) == "shift+") {
        k.shift = true;
        name.remove_prefix(6);
    }
    static constexpr std::pair<std::string_view, Key> kNames[] = {
        {"left", Key::Left}, {"right", Key::Right}, {"up", Key::Up},
        {"down", Key::Down}, {"space", Key::Space}, {"enter", Key::Enter}};
    for (const auto& [n, key] : kNames)
        if (name == n) {
            k.key = key;
            return k;
        }
    fail("unknown key " + quoteWord(w) + " (left, right, up, down, space or enter, with shift+ or not)");
}

// Writes all of text to fd, or says why not.
bool writeAll(int fd, const std::string& text, std::string& why) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Puts a whole file in place of the old one, as the window saves: written
// to a temporary file in the same folder, synced, then renamed over the
// old. A full disk or a killed driver leaves the old file whole (and at
// worst a temporary file beside it), never a cut one. The new file gets
// the old one's permissions, or those a plain create would give.
bool writeWholeFile(const std::string& path, const std::string& text, std::string& why) {
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat old {};
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = writeAll(fd, text, why);
    if (ok && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        why = std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

const char* eventName(Event::Kind k) {
    switch (k) {
        case Event::Kind::Shot: return "shot";
        case Event::Kind::BallSunk: return "sunk";
        case Event::Kind::BlackSunkEarly: return "black early";
        case Event::Kind::Won: return "won";
        case Event::Kind::Lost: return "lost";
        case Event::Kind::ReplayBegun: return "replay begun";
        case Event::Kind::ReplayEnded: return "replay ended";
        case Event::Kind::ShotTakenBack: return "shot taken back";
    }
    return "";
}

// The driver plays a player's session on a virtual clock that is never
// late: time moves from one thing due to the next, so no stall is dropped.
// It is the front end's clock: the game's own, until a replay plays on a
// clock of its own and hands the game back at another time.
class Interpreter {
public:
    Interpreter(std::ostream& out, const ScriptOptions& options)
        : out_(out), budgetMs_(options.virtualMsBudget), files_(options.files), player_(options.player) {
        startAt(options.startMs);
    }

    void execute(const Words& w);
    // After each line: the game-end box and the events, as a front end
    // shows them.
    void show();

private:
    void expectWords(const Words& w, std::size_t n) {
        if (w.size() < n) fail("missing word after " + quoteWord(w.back()));
        if (w.size() > n) fail("extra word " + quoteWord(w[n]));
    }
    void set(const Words& w);
    void box(const Words& w);
    void key(const Words& w);
    void replay(const Words& w);
    void save(const Words& w);
    void pointerPress(const Words& w);
    void printSession();
    void printHint();
    void demo();
    Game& game() { return session_.game(); }
    std::int64_t now() const { return clock_; }
    // A game-end box is printed when it opens and, unless held, answered
    // with OK at once.
    void answerEndBox() {
        const std::uint64_t id = session_.endBoxId();
        if (id == 0) return;
        if (id != boxShown_) {
            boxShown_ = id;
            JsonWriter line;
            line.beginObject()
                .member("message", game().endBoxText())
                .member("title", kEndBoxTitle)
                .endObject();
            out_ << line.text() << '\n';
        }
        if (!holdBoxes_) session_.answerEndBox(id, now());
    }
    void run(std::int64_t ms) {
        const std::int64_t end = now() + ms;
        for (;;) {
            const std::int64_t t = std::clamp(session_.nextDueOnFrontEndClock(), now(), end);
            clock_ = t;
            session_.play(Input::time(t));
            answerEndBox();
            if (t == end && session_.nextDueOnFrontEndClock() > end) break;
        }
    }
    // The player's input, at the present moment.
    void play(const Input& in) {
        session_.play(in);
        answerEndBox();
    }

    std::int64_t runLength(std::string_view word);
    void startAt(std::int64_t ms);

    std::ostream& out_;
    std::int64_t budgetMs_;
    bool files_;
    bool player_;
    Session session_;
    std::int64_t clock_ = 0;
    bool holdBoxes_ = false;
    std::uint64_t boxShown_ = 0;
    bool printEvents_ = false;
    // Each key event's own time: one more for each, so that no two are
    // taken for a release and a press at one moment.
    std::int64_t keyStamp_ = 0;
};

void Interpreter::show() {
    // As a front end takes what it is to show: the table's words are
    // brought up to date there.
    session_.takeUpdate();
    std::vector<Event> events = session_.takeEvents();
    if (!printEvents_) return;
    for (const Event& e : events) {
        JsonWriter line;
        line.beginObject().member("event", eventName(e.kind));
        if (e.kind == Event::Kind::BallSunk || e.kind == Event::Kind::BlackSunkEarly)
            line.member("ball", e.ball);
        if (e.kind == Event::Kind::Shot || e.kind == Event::Kind::BallSunk || e.kind == Event::Kind::Won ||
            e.kind == Event::Kind::ShotTakenBack)
            line.member("count", e.count);
        line.member("words", eventWords(e)).endObject();
        out_ << line.text() << '\n';
    }
}

void Interpreter::box(const Words& w) {
    expectWords(w, 2);
    if (w[1] == "hold") {
        holdBoxes_ = true;
    } else if (w[1] == "auto") {
        holdBoxes_ = false;
        answerEndBox();
    } else if (w[1] == "answer") {
        if (session_.endBoxId() == 0) fail("no game-end box is open");
        session_.answerEndBox(session_.endBoxId(), now());
        answerEndBox();
    } else {
        fail("box wants 'hold', 'answer' or 'auto', not " + quoteWord(w[1]));
    }
}

// key K: a press and its release; press K, repeat K (the system's repeat
// of a held key), release K.
void Interpreter::key(const Words& w) {
    expectWords(w, 2);
    const KeyWord k = parseKey(w[1]);
    const std::string_view verb = w[0];
    if (verb == "release") {
        session_.keyUp(k.key, ++keyStamp_);
        return;
    }
    session_.keyDown(k.key, k.shift, verb == "repeat", ++keyStamp_, now());
    if (verb == "key") session_.keyUp(k.key, ++keyStamp_);
    answerEndBox();
}

// press N X Y: the mouse's button pressed at (X, Y), the Nth press of a
// run as the system numbers it (1 for a lone click, 2 for a double
// click's second press). The pointer came there first: it aims.
void Interpreter::pointerPress(const Words& w) {
    expectWords(w, 4);
    const long long number = parseInteger(w[1], 1, 1'000'000, "press number");
    const float x = parseFloat(w[2]);
    const float y = parseFloat(w[3]);
    session_.play(Input::aim(now(), x, y));
    session_.press(static_cast<int>(number), x, y, now(), now());
    answerEndBox();
}

// The computer's hint for the table as it stands; the game is left as it
// is. The skins give none while a box is open or a replay plays.
void Interpreter::printHint() {
    if (!player_) fail("hint plays no shots in this run");
    if (session_.endBoxId() != 0) fail("no hint while the game-end box is open");
    if (session_.replaying()) fail("no hint while a replay plays");
    const player::Hint h = player::hint(game());
    JsonWriter o;
    o.beginObject().key("hint").beginObject();
    o.member("aimX", h.shot.aimX).member("aimY", h.shot.aimY).key("sinks").beginArray();
    for (const int ball : h.outcome.sunk) o.value(ball);
    o.endArray().member("words", player::hintWords(h)).endObject().endObject();
    out_ << o.text() << '\n';
}

// The computer plays from the table as it stands, on the virtual clock as
// `run` moves it, until the demo ends; the game-end box as the box mode
// says. How it ended is printed as one JSON line.
void Interpreter::demo() {
    if (!player_) fail("demo plays no shots in this run");
    if (session_.endBoxId() != 0) fail("no demo while the game-end box is open");
    if (session_.replaying()) fail("no demo while a replay plays");
    player::Demo d;
    d.start(session_, now());
    answerEndBox();
    while (d.playing()) {
        const std::int64_t due = d.nextDue(session_);
        if (due == kNever) break;
        if (due > now()) run(std::min(due, kEndOfTimeMs) - now());
        d.advance(session_, now());
        answerEndBox();
    }
    static constexpr const char* kEnds[] = {"playing", "game over",  "no win left",
                                            "no shot", "most shots", "stopped"};
    JsonWriter o;
    o.beginObject().key("demo").beginObject().member("shots", d.shots());
    o.member("end", kEnds[static_cast<int>(d.ended())]).member("words", d.endWords()).endObject().endObject();
    out_ << o.text() << '\n';
}

// The session's own part, which the dump of the rules' state leaves out.
void Interpreter::printSession() {
    JsonWriter o;
    o.beginObject().key("session").beginObject();
    o.member("endBox", session_.endBoxId());
    o.member("replaying", session_.replaying()).member("replayWaiting", session_.replayWaiting());
    o.member("keyAimShown", session_.keyAimShown());
    o.member("aimX", session_.aimX()).member("aimY", session_.aimY());
    o.member("tableWords", session_.tableWords());
    o.endObject().endObject();
    out_ << o.text() << '\n';
}

void Interpreter::replay(const Words& w) {
    expectWords(w, 2);
    if (!files_) fail("replay reads no file in this run");
    const std::string path(w[1]);
    std::string text;
    try {
        text = readFileBytes(path.c_str(), kReplayMaxBytes);
    } catch (const std::system_error& e) {
        fail("cannot read " + quoteWord(path) + ": " + e.code().message());
    }
    const auto read = readReplay(text);
    if (const auto* error = std::get_if<ReplayError>(&read))
        fail("cannot play " + quoteWord(path) + ": " + error->message());
    session_.startReplay(std::get<Recording>(read), now());
    answerEndBox();
}

void Interpreter::save(const Words& w) {
    expectWords(w, 2);
    if (!files_) fail("save writes no file in this run");
    const std::string path(w[1]);
    const std::optional<std::string> text = writeReplay(session_.recording());
    if (!text) fail("cannot save " + quoteWord(path) + ": the game is too long for a replay");
    std::string why;
    if (!writeWholeFile(path, *text, why)) fail("cannot save " + quoteWord(path) + ": " + why);
}

void Interpreter::execute(const Words& w) {
    const std::string_view cmd = w[0];
    if (cmd == "new") {
        expectWords(w, 1);
        play(Input::newGame(now()));
    } else if (cmd == "mouse") {
        expectWords(w, 3);
        const float x = parseFloat(w[1]);
        const float y = parseFloat(w[2]);
        play(Input::aim(now(), x, y));
    } else if (cmd == "dblclick") {
        expectWords(w, 1);
        play(Input::shoot(now()));
    } else if (cmd == "tick") {
        expectWords(w, 2);
        game().tickBall(parseBall(w[1]));
        answerEndBox();
    } else if (cmd == "press" && w.size() >= 3) {
        pointerPress(w);
    } else if (cmd == "tap") {
        expectWords(w, 3);
        const float x = parseFloat(w[1]);
        const float y = parseFloat(w[2]);
        session_.tap(x, y, now(), now());
        answerEndBox();
    } else if (cmd == "undo") {
        expectWords(w, 1);
        if (!session_.undo(now())) fail("nothing to undo");
        answerEndBox();
    } else if (cmd == "hint") {
        expectWords(w, 1);
        printHint();
    } else if (cmd == "demo") {
        expectWords(w, 1);
        demo();
    } else if (cmd == "session") {
        expectWords(w, 1);
        printSession();
    } else if (cmd == "key" || cmd == "press" || cmd == "repeat" || cmd == "release") {
        key(w);
    } else if (cmd == "box") {
        box(w);
    } else if (cmd == "replay") {
        replay(w);
    } else if (cmd == "save") {
        save(w);
    } else if (cmd == "events") {
        expectWords(w, 2);
        if (w[1] != "on" && w[1] != "off") fail("events wants 'on' or 'off', not " + quoteWord(w[1]));
        printEvents_ = w[1] == "on";
    } else if (cmd == "run") {
        expectWords(w, 2);
        run(runLength(w[1]));
    } else if (cmd == "place") {
        expectWords(w, 4);
        const int n = parseBall(w[1]);
        const float l = parseFloat(w[2]);
        const float t = parseFloat(w[3]);
        game().placeBall(n, l, t);
    } else if (cmd == "show" || cmd == "hide") {
        expectWords(w, 2);
        game().setBallVisible(parseBall(w[1]), cmd == "show");
    } else if (cmd == "timer") {
        expectWords(w, 3);
        const int n = parseBall(w[1]);
        if (w[2] == "on") {
            game().wakeBall(n);
        } else if (w[2] == "off") {
            game().setTimerEnabled(n, false);
        } else {
            fail("timer wants 'on' or 'off', not " + quoteWord(w[2]));
        }
    } else if (cmd == "set") {
        set(w);
    } else if (cmd == "dump") {
        expectWords(w, 1);
        out_ << dumpJson(game()) << '\n';
    } else {
        fail("unknown command " + quoteWord(cmd));
    }
}

// How far a `run` line moves the clock: at most a day, so that a single line
// cannot keep the driver busy for hours, never past the end of virtual time,
// and within what is left of the script's budget.
std::int64_t Interpreter::runLength(std::string_view word) {
    const std::int64_t ms = parseInteger(word, 0, kMaxRunMs, "milliseconds");
    if (ms > kEndOfTimeMs - now())
        fail("run " + std::to_string(ms) + " would take virtual time past 2^53 ms");
    std::int64_t length = ms;
    if (budgetMs_ >= 0) {
        length = std::min(length, budgetMs_);
        budgetMs_ -= length;
    }
    return length;
}

// Moves the clock of a freshly loaded game, whose timers are all off, so
// that no tick falls on the way.
void Interpreter::startAt(std::int64_t ms) {
    Game& g = game();
    g.runUntil(std::clamp<std::int64_t>(ms, 0, kEndOfTimeMs));
    // The front end's clock is the game's from here.
    clock_ = g.now();
    g.continueAt(clock_);
}

void Interpreter::set(const Words& w) {
    if (w.size() < 2) fail("missing word after 'set'");
    const std::string_view name = w[1];
    GameState& s = game().state();
    if (name == "ShotCount" || name == "BallsLeft" || name == "Damping") {
        expectWords(w, 3);
        const std::int16_t v = parseInt16(w[2]);
        (name == "ShotCount" ? s.shotCount : name == "BallsLeft" ? s.ballsLeft : s.damping) = v;
    } else if (name == "MouseX" || name == "MouseY") {
        expectWords(w, 3);
        (name == "MouseX" ? s.mouseX : s.mouseY) = parseFloat(w[2]);
    } else if (name == "MoveTicks" || name == "PocketTicks") {
        expectWords(w, 4);
        const int n = parseBall(w[2]);
        const std::int16_t v = parseInt16(w[3]);
        (name == "MoveTicks" ? s.moveTicks(n) : s.pocketTicks(n)) = v;
    } else if (name == "VelX" || name == "VelY") {
        expectWords(w, 4);
        const int n = parseBall(w[2]);
        (name == "VelX" ? s.velX(n) : s.velY(n)) = parseFloat(w[3]);
    } else if (name == "BallX" || name == "BallY") {
        expectWords(w, 4);
        const int n = parseBall(w[2]);
        double v = 0;
        if (n == kWholePixelBall) {
            v = std::nearbyint(parseDouble(w[3]));
            if (v < kInt16Min || v > kInt16Max)
                fail("16-bit integer out of range -32768 to 32767: " + quoteWord(w[3]));
        } else {
            v = parseFloat(w[3]);
        }
        if (name == "BallX")
            s.setBallX(n, v);
        else
            s.setBallY(n, v);
    } else if (name == "PocketFlag") {
        expectWords(w, 5);
        const int n = static_cast<int>(parseInteger(w[2], 2, kBalls, "object ball"));
        const int p = static_cast<int>(parseInteger(w[3], 1, kPockets, "pocket"));
        s.pocketFlag(n, p) = parseInt16(w[4]);
    } else {
        fail("unknown variable " + quoteWord(name));
    }
}

}  // namespace

namespace {

// Turns on exceptions for a stream's bad state while a script runs, so that
// a failed write stops the script where it happened, and restores the
// stream as it was afterwards.
class ThrowOnBad {
public:
    explicit ThrowOnBad(std::ios& s) : s_(s), saved_(s.exceptions()) {
        s.exceptions(saved_ | std::ios::badbit);
    }
    ~ThrowOnBad() {
        // The mask is restored even when the state it finds would throw.
        try {
            s_.exceptions(saved_);
        } catch (const std::ios::failure&) {
        }
    }
    ThrowOnBad(const ThrowOnBad&) = delete;
    ThrowOnBad& operator=(const ThrowOnBad&) = delete;

private:
    std::ios& s_;
    std::ios::iostate saved_;
};

// The script's lines, read from the stream's buffer as much at a time as it
// holds: libc++'s std::getline, which the Node build uses, takes one byte a
// call, and a line of 700 MB took half a minute there. A failed read throws
// from the buffer, as std::getline would have rethrown it.
class LineReader {
public:
    explicit LineReader(std::streambuf& in) : in_(in) {}

    // The next line without its '\n' (the last one may lack it), or false
    // at the end of the input.
    bool next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (pos_ == end_ && !fill()) return any;
            any = true;
            const char* from = buf_.data() + pos_;
            const auto* newline = static_cast<const char*>(std::memchr(from, '\n', end_ - pos_));
            if (newline) {
                line.append(from, newline);
                pos_ += static_cast<std::size_t>(newline - from) + 1;
                return true;
            }
            line.append(from, end_ - pos_);
            pos_ = end_;
        }
    }

private:
    // Takes what the buffer holds, waiting only when it holds nothing, so
    // that a line is run as soon as it has come, not when 64 KiB have.
    bool fill() {
        if (std::char_traits<char>::eq_int_type(in_.sgetc(), std::char_traits<char>::eof())) return false;
        const std::streamsize held = std::max<std::streamsize>(in_.in_avail(), 1);
        const auto want = static_cast<std::streamsize>(std::min<std::size_t>(buf_.size(), held));
        end_ = static_cast<std::size_t>(in_.sgetn(buf_.data(), want));
        pos_ = 0;
        return end_ > 0;
    }

    std::streambuf& in_;
    std::vector<char> buf_ = std::vector<char>(65536);
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// The reason for a failed read or write. A stream that only knows it
// failed has no more to say than that.
std::string ioReason(const std::system_error& e) {
    if (e.code().category() == std::iostream_category()) return "input/output error";
    return e.code().message();
}

}  // namespace

std::string readFileBytes(const char* path, std::size_t limit) {
    int fd;
    do {
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
    std::string text;
    char buf[65536];
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            throw std::system_error(e, std::generic_category(), "read");
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

int runScript(std::istream& in, std::ostream& out, std::ostream& err, const ScriptOptions& options) {
    std::string line;
    long long lineNo = 0;
    bool reading = false;
    try {
        Interpreter interp(out, options);
        const ThrowOnBad outGuard(out);
        LineReader lines(*in.rdbuf());
        for (;;) {
            reading = true;
            if (!lines.next(line)) break;
            reading = false;
            ++lineNo;
            const Words words(line);
            if (words.empty() || words[0][0] == '#') continue;
            try {
                interp.execute(words);
                interp.show();
            } catch (const ScriptError& e) {
                out.flush();
                err << "dulmar-sim: line " << lineNo << ": " << e.reason << '\n';
                return 2;
            }
        }
        reading = false;
        out.flush();
    } catch (const std::system_error& e) {
        // What was written before stays written; the rest of the script
        // does not run, since its output could not be seen.
        err << "dulmar-sim: " << (reading ? "cannot read the script: " : "cannot write the output: ")
            << ioReason(e) << '\n';
        return 1;
    } catch (const std::bad_alloc&) {
        // A line too long for the memory there is, or a dump that did not
        // fit: no script error, and no abort either. The line goes first,
        // so that saying so needs no memory it holds.
        line = std::string();
        out.flush();
        err << "dulmar-sim: out of memory at line " << (reading ? lineNo + 1 : lineNo) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace dulmar
