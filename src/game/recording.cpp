/*
 * Turns a game's applied inputs into a Recording, and Recordings into text and back. Recorder
 * collects the running game's records with times counted from its start; when a box answer ends
 * that game, the finished recording moves to ended_ and a new one begins from the state after it.
 * writeWith and Reader are two halves of one grammar, so a change to one needs the other; the file
 * and the link fragment differ in the separators passed to them. Reader throws at the first fault,
 * and readWith turns that into a ReplayError.
 */
#include "game/recording.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "game/decimal.h"
#include "game/quote.h"

namespace dulmar {

// Balls count from 1 and the arrays from 0, hence n - 1 for the timer periods.
StartState startStateOf(const Game& game) {
    const GameState& s = game.state();
    StartState st;
    st.mouseX = s.mouseX;
    st.mouseY = s.mouseY;
    st.velX = s.velXs;
    st.velY = s.velYs;
    st.snapX = s.snapXs;
    st.snapY = s.snapYs;
    for (int n = 1; n <= kBalls; ++n) st.periodMs[static_cast<std::size_t>(n - 1)] = game.timer(n).periodMs;
    st.lines = game.lines();
    return st;
}

// The inverse of startStateOf: what StartState does not hold stays as a new Game has it, so a
// field added to one function belongs in the other too.
Game gameFrom(const StartState& start) {
    Game game;
    GameState& s = game.state();
    s.mouseX = start.mouseX;
    s.mouseY = start.mouseY;
    s.velXs = start.velX;
    s.velYs = start.velY;
    s.snapXs = start.snapX;
    s.snapYs = start.snapY;
    for (int n = 1; n <= kBalls; ++n) game.setTimerPeriod(n, start.periodMs[static_cast<std::size_t>(n - 1)]);
    game.table().lines = start.lines;
    return game;
}

// The game must already stand at its start, since its state and clock are read here. ended_ is
// left alone: record() sets it just before calling this when a box ends a game.
void Recorder::begin(const Game& game) {
    current_ = {};
    current_.start = startStateOf(game);
    startMs_ = game.now();
    game_ = game.gamesBegun();
}

void Recorder::record(const Input& applied, const Game& after) {
    Input in = applied;
    // From the game's clock to time since its start: with startMs_ at 5000, a shot at 7200 is kept
    // as 2200.
    in.ms = applied.ms - startMs_;
    std::vector<Input>& records = current_.records;
    switch (applied.kind) {
        // Passing time needs no record of its own; it shows in the times of later records and in
        // endMs.
        case Input::Kind::Time: return;
        case Input::Kind::NewGame:
            ended_.reset();
            begin(after);
            return;
        case Input::Kind::EndBoxClosed:
            // Only an answer to a box open at its moment (one the ticks
            // before it opened included) ends the game.
            if (after.gamesBegun() == game_) return;
            // The answer and the end time go in before the move below; begin() then gives the
            // moved-from current_ a fresh value.
            records.push_back(in);
            current_.endMs = in.ms;
            ended_ = std::move(current_);
            begin(after);
            return;
        case Input::Kind::Aim:
            // Only the last aim before a shot counts; the others changed
            // nothing that lasts.
            if (!records.empty() && records.back().kind == Input::Kind::Aim)
                records.back() = in;
            else
                records.push_back(in);
            // An aim does not clear ended_, so moving the mouse after a finished game still leaves
            // that game to be fetched.
            return;
        case Input::Kind::Shoot:
            records.push_back(in);
            ended_.reset();
            return;
    }
}

Recording Recorder::recording(const Game& game) const {
    if (ended_) return *ended_;
    // Works on a copy, so the end time is set for this caller while recording goes on. An ended
    // game already has its endMs from record().
    Recording r = current_;
    r.endMs = game.now() - startMs_;
    return r;
}

// --- The text form.

namespace {

// The mask keeps the number within six digits, which with the terminator fit the buffer.
std::string hexColour(std::uint32_t rgb) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
    return buf;
}

// The text's lines as word lists, written with separators of either form.
std::string writeWith(const Recording& r, char space, char newline) {
    std::string out;
    // The separator goes before a word, and not at a line's start, so no line begins or ends with
    // one; Reader refuses both.
    const auto word = [&](const std::string& w) {
        if (!out.empty() && out.back() != newline) out += space;
        out += w;
    };
    const auto end = [&] { out += newline; };
    const auto f = [](float v) { return formatFloat(v); };
    word(kReplayMagic), word(std::to_string(kReplayFormatVersion)), end();
    word("rules"), word(std::to_string(kRulesVersion)), end();
    const StartState& s = r.start;
    // -0.0 compares equal to 0, so the sign is tested too; otherwise a negative zero would be
    // dropped and come back as a positive one.
    if (s.mouseX != 0 || s.mouseY != 0 || std::signbit(s.mouseX) || std::signbit(s.mouseY))
        word("mouse"), word(f(s.mouseX)), word(f(s.mouseY)), end();
    // A ball that starts as in a fresh game gets no line. Reader fills its StartState from the
    // same startStateOf(Game()) first, so the balls left out come back with these values.
    const StartState fresh = startStateOf(Game());
    for (std::size_t i = 0; i < kBalls; ++i) {
        const auto same = [](float a, float b) { return a == b && std::signbit(a) == std::signbit(b); };
        if (same(s.velX[i], fresh.velX[i]) && same(s.velY[i], fresh.velY[i]) &&
            same(s.snapX[i], fresh.snapX[i]) && same(s.snapY[i], fresh.snapY[i]) &&
            s.periodMs[i] == fresh.periodMs[i])
            continue;
        word("ball"), word(std::to_string(i + 1)), word(f(s.velX[i])), word(f(s.velY[i])),
            word(f(s.snapX[i])), word(f(s.snapY[i])), word(std::to_string(s.periodMs[i])), end();
    }
    for (const Line& l : s.lines)
        word("line"), word(f(l.x1)), word(f(l.y1)), word(f(l.x2)), word(f(l.y2)), word(hexColour(l.rgb)),
            end();
    for (const Input& in : r.records) {
        switch (in.kind) {
            case Input::Kind::Aim:
                word("aim"), word(std::to_string(in.ms)), word(f(in.x)), word(f(in.y));
                break;
            case Input::Kind::Shoot: word("shot"), word(std::to_string(in.ms)); break;
            case Input::Kind::EndBoxClosed: word("box"), word(std::to_string(in.ms)); break;
            // This continues the for loop and so skips the end() after the switch, which would
            // write an empty line that Reader refuses.
            case Input::Kind::Time:
            case Input::Kind::NewGame: continue;  // never in a recording
        }
        end();
    }
    word("end"), word(std::to_string(r.endMs));
    end();
    return out;
}

// A type of its own, so that readWith catches faults of the text and lets other exceptions, such
// as a failed allocation, pass.
struct Fail {
    ReplayError error;
};
// Never returning is what lets callers use a value right after its check, as read() does with
// *format.
[[noreturn]] void fail(int line, std::string reason) { throw Fail{{line, std::move(reason)}}; }

// Serves for one read(): the position and line number are not set back afterwards.
class Reader {
public:
    Reader(std::string_view text, char space, char newline) : text_(text), space_(space), newline_(newline) {}

    Recording read() {
        if (text_.size() > kReplayMaxBytes)
            fail(0, "too large for a replay: more than " + std::to_string(kReplayMaxBytes) + " bytes");
        // Editors put a byte-order mark before a file's first line.
        if (newline_ == '\n' && text_.starts_with("\xef\xbb\xbf")) pos_ = 3;
        if (!next()) fail(0, "empty, not a Dulmar replay");
        if (words_.empty()) fail(line_, "not a Dulmar replay: an empty first line");
        if (words_[0] != kReplayMagic) fail(line_, "not a Dulmar replay: " + quoted(0));
        // Must come before words_[1] is touched, since the line may hold one word.
        count(2);
        const auto format = parseWhole(words_[1], 1, 1'000'000);
        if (!format) fail(line_, "not a replay format version: " + quoteWord(words_[1]));
        // Parsing and comparing are separate steps, so a well-formed number of another version
        // gets its own message. The version is settled before the lines whose meaning depends on
        // it.
        if (*format != kReplayFormatVersion)
            fail(line_, "replay format " + std::to_string(*format) + " is not the one this Dulmar reads (" +
                            std::to_string(kReplayFormatVersion) + ")");
        if (!next() || words_.empty() || words_[0] != "rules") fail(line_, "expected the rules version");
        count(2);
        const auto rules = parseWhole(words_[1], 0, 1'000'000);
        if (!rules) fail(line_, "not a rules version: " + quoteWord(words_[1]));
        if (*rules != kRulesVersion)
            fail(line_, "recorded with rules version " + std::to_string(*rules) +
                            "; this Dulmar plays version " + std::to_string(kRulesVersion) +
                            ", which would make it another game");

        Recording r;
        // The counterpart of the balls writeWith leaves out: whatever the text does not mention
        // keeps a fresh game's value.
        r.start = startStateOf(Game());
        std::array<bool, kBalls> ballSeen{};
        bool startDone = false, mouseSeen = false, boxSeen = false;
        std::int64_t last = 0;
        while (next()) {
            if (words_.empty()) fail(line_, "empty line");
            const std::string_view kw = words_[0];
            const bool isStart = kw == "mouse" || kw == "ball" || kw == "line";
            // The start lines may come in any order among themselves, but all before the first
            // aim, shot, box or end.
            if (isStart && startDone) fail(line_, quoted(0) + " after the first record");
            if (boxSeen && kw != "end") fail(line_, quoted(0) + " after the game-end box");
            if (kw == "mouse") {
                if (mouseSeen) fail(line_, "a second 'mouse'");
                mouseSeen = true;
                count(3);
                r.start.mouseX = number(1);
                r.start.mouseY = number(2);
            } else if (kw == "ball") {
                count(7);
                const auto n = whole(1, 1, kBalls, "ball");
                auto i = static_cast<std::size_t>(n - 1);
                if (ballSeen[i]) fail(line_, "ball " + std::to_string(n) + " a second time");
                ballSeen[i] = true;
                r.start.velX[i] = number(2);
                r.start.velY[i] = number(3);
                // For the whole-pixel ball, the check below compares each value with its rounded
                // form: 12.5 fails because it rounds to 12, and 40000 fails because it saturates
                // at 32767.
                r.start.snapX[i] = number(4);
                r.start.snapY[i] = number(5);
                // A whole-pixel ball's snapshot holds whole numbers only.
                if (n == kWholePixelBall &&
                    (r.start.snapX[i] != static_cast<float>(roundToInt16(r.start.snapX[i])) ||
                     r.start.snapY[i] != static_cast<float>(roundToInt16(r.start.snapY[i]))))
                    fail(line_, "ball 5's position is in whole pixels");
                r.start.periodMs[i] = static_cast<int>(whole(6, 0, 60'000, "timer period"));
            } else if (kw == "line") {
                count(6);
                const std::string_view c = words_[5];
                std::uint32_t rgb = 0;
                bool ok = c.size() == 6;
                // A bad digit shifts in as 0 and clears ok, so the loop needs no early exit.
                // Capitals are refused: hexColour writes small letters, so a colour has one
                // spelling.
                for (char ch : c) {
                    const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                                           : -1;
                    ok = ok && d >= 0;
                    rgb = rgb << 4 | static_cast<std::uint32_t>(d < 0 ? 0 : d);
                }
                if (!ok) fail(line_, "not a colour (six hex digits): " + quoted(5));
                // A braced list is evaluated left to right, so the first bad number on the line is
                // the one reported.
                r.start.lines.push_back({number(1), number(2), number(3), number(4), rgb});
            } else if (kw == "aim" || kw == "shot" || kw == "box" || kw == "end") {
                startDone = true;
                count(kw == "aim" ? 4 : 2);
                const std::int64_t t = whole(1, 0, kEndOfTimeMs, "time");
                // Equal times are allowed, such as an aim and a shot in the same millisecond.
                if (t < last) fail(line_, "time goes back: " + quoted(1));
                last = t;
                if (kw == "end") {
                    r.endMs = t;
                    // Editors may leave blank lines at the end.
                    while (pos_ < text_.size())
                        if (rawLine().find_first_not_of(" \t\r") != std::string_view::npos)
                            fail(line_, "more after 'end'");
                    // The one successful way out: a text without its 'end' line falls out of the
                    // loop to the failure below.
                    return r;
                }
                if (kw == "aim")
                    r.records.push_back(Input::aim(t, number(2), number(3)));
                else if (kw == "shot")
                    r.records.push_back(Input::shoot(t));
                else {
                    r.records.push_back(Input::endBoxClosed(t));
                    boxSeen = true;
                }
            } else {
                fail(line_, "unknown word " + quoted(0));
            }
        }
        fail(line_, "cut short: no 'end' line");
    }

private:
    // The next line as it stands, without its line end; pos_ < size.
    std::string_view rawLine() {
        // Counted before the line is looked at, so line_ names the line being read in any fault
        // found in it.
        ++line_;
        std::size_t eol = text_.find(newline_, pos_);
        std::string_view l =
            text_.substr(pos_, eol == std::string_view::npos ? std::string_view::npos : eol - pos_);
        // A last line without a line end runs to the end of the text; the fragment, written
        // without its final ';', relies on this.
        pos_ = eol == std::string_view::npos ? text_.size() : eol + 1;
        return l;
    }
    // The next line's words; false at the end of the text.
    bool next() {
        // A text that ends with a line end stops here and yields no extra empty line.
        if (pos_ >= text_.size()) return false;
        std::string_view l = rawLine();
        // Takes files whose lines end in CR LF.
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        words_.clear();
        std::size_t i = 0;
        while (i < l.size()) {
            // A separator where a word should start means a leading one or two in a row.
            if (l[i] == space_) fail(line_, "words are separated by one space");
            std::size_t j = l.find(space_, i);
            if (j == std::string_view::npos) j = l.size();
            // A line holds at most 7 words; more is no line of a replay.
            if (words_.size() == 8) fail(line_, "extra word " + quoteWord(l.substr(i, j - i)));
            words_.push_back(l.substr(i, j - i));
            i = j + 1;
            // After the last word j is l.size(), so equality means a separator is the line's last
            // character: in "end 5 " the length is 6 and j is 5.
            if (j + 1 == l.size()) fail(line_, "a space at the end of the line");
        }
        return true;
    }
    // Needs at least one word on the line, for words_.back(). When there are too many, quoted(n)
    // is the first one past the expected count.
    void count(std::size_t n) {
        if (words_.size() < n) fail(line_, "missing word after " + quoteWord(words_.back()));
        if (words_.size() > n) fail(line_, "extra word " + quoted(n));
    }
    std::string quoted(std::size_t i) const { return quoteWord(words_[i]); }
    float number(std::size_t i) const {
        const auto v = parseFloat(words_[i]);
        if (!v) fail(line_, "not a number: " + quoted(i));
        return *v;
    }
    std::int64_t whole(std::size_t i, std::int64_t lo, std::int64_t hi, const char* what) const {
        const auto v = parseWhole(words_[i], lo, hi);
        if (!v)
            fail(line_, std::string("not a ") + what + " from " + std::to_string(lo) + " to " +
                            std::to_string(hi) + ": " + quoted(i));
        return *v;
    }

    std::string_view text_;
    char space_, newline_;
    std::size_t pos_ = 0;
    int line_ = 0;
    // Views into text_, not copies: the caller's text must outlive the Reader, and each next()
    // replaces them.
    std::vector<std::string_view> words_;
};

std::variant<Recording, ReplayError> readWith(std::string_view text, char space, char newline) {
    try {
        return Reader(text, space, newline).read();
    } catch (const Fail& f) {
        return f.error;
    }
}

}  // namespace

std::optional<std::string> writeReplay(const Recording& recording) {
    std::string text = writeWith(recording, ' ', '\n');
    if (text.size() > kReplayMaxBytes) return std::nullopt;
    return text;
}

std::string ReplayError::message() const {
    return line > 0 ? "line " + std::to_string(line) + ": " + reason : reason;
}

std::variant<Recording, ReplayError> readReplay(std::string_view text) { return readWith(text, ' ', '\n'); }

std::optional<std::string> replayToFragment(const Recording& recording) {
    // The same bound as the file, though the fragment is a byte shorter:
    // a game is either kept in both forms or in neither.
    std::string s = writeWith(recording, ',', ';');
    if (s.size() > kReplayMaxBytes) return std::nullopt;
    // Drops the final ';'. The text is never empty here, as writeWith ends every text with a line
    // end.
    s.pop_back();
    return s;
}

std::variant<Recording, ReplayError> readReplayFragment(std::string_view fragment) {
    return readWith(fragment, ',', ';');
}

}  // namespace dulmar
