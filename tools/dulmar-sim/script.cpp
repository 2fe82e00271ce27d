#include "script.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "game/numeric.h"

namespace dulmar {

namespace {

struct ScriptError {
    std::string reason;
};

[[noreturn]] void fail(std::string reason) { throw ScriptError{std::move(reason)}; }

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal integer with an optional sign, no fraction and no exponent.
long long parseInteger(std::string_view w, long long lo, long long hi, std::string_view what) {
    std::size_t i = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    if (i == w.size()) fail("not a whole number: '" + std::string(w) + "'");
    for (std::size_t k = i; k < w.size(); ++k)
        if (!isDigit(w[k])) fail("not a whole number: '" + std::string(w) + "'");
    errno = 0;
    const std::string s(w);
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < lo || v > hi)
        fail(std::string(what) + " out of range " + std::to_string(lo) + " to " + std::to_string(hi) +
             ": " + s);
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
            fail("not a number: '" + std::string(w) + "'");
        }
    }
    if (digits == 0) fail("not a number: '" + std::string(w) + "'");
    const std::string s(w);
    const double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) fail("number out of range: " + s);
    return v;
}

float parseFloat(std::string_view w) {
    const double v = parseDouble(w);
    const float f = toSingle(v);
    if (!std::isfinite(f)) fail("number out of the 32-bit float range: " + std::string(w));
    return f;
}

int parseBall(std::string_view w) { return static_cast<int>(parseInteger(w, 1, kBalls, "ball")); }

void appendFloat(std::string& out, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    out += '"';
}

class Interpreter {
public:
    explicit Interpreter(std::ostream& out) : out_(out) {}

    void execute(const std::vector<std::string_view>& w);

private:
    void expectWords(const std::vector<std::string_view>& w, std::size_t n) {
        if (w.size() < n) fail("missing word after '" + std::string(w.back()) + "'");
        if (w.size() > n) fail("extra word '" + std::string(w[n]) + "'");
    }
    void set(const std::vector<std::string_view>& w);
    // A game-end box is printed and answered with OK at once.
    void answerEndBox() {
        if (!game_.endBoxOpen()) return;
        std::string line = "{\"message\": ";
        appendJsonString(line, game_.endBoxText());
        line += ", \"title\": ";
        appendJsonString(line, kEndBoxTitle);
        line += "}\n";
        out_ << line;
        game_.acknowledgeEndBox();
    }
    void run(std::int64_t ms) {
        const std::int64_t end = game_.now() + ms;
        for (;;) {
            game_.runUntil(end);
            if (!game_.endBoxOpen()) break;
            answerEndBox();
        }
    }

    std::ostream& out_;
    Game game_;
};

void Interpreter::execute(const std::vector<std::string_view>& w) {
    const std::string_view cmd = w[0];
    if (cmd == "new") {
        expectWords(w, 1);
        game_.newGame();
    } else if (cmd == "mouse") {
        expectWords(w, 3);
        const float x = parseFloat(w[1]);
        const float y = parseFloat(w[2]);
        game_.aim(x, y);
    } else if (cmd == "dblclick") {
        expectWords(w, 1);
        game_.shoot();
    } else if (cmd == "tick") {
        expectWords(w, 2);
        game_.tickBall(parseBall(w[1]));
        answerEndBox();
    } else if (cmd == "run") {
        expectWords(w, 2);
        // A year of virtual time is far more than any script needs.
        run(parseInteger(w[1], 0, 365LL * 24 * 3600 * 1000, "milliseconds"));
    } else if (cmd == "place") {
        expectWords(w, 4);
        const int n = parseBall(w[1]);
        const float l = parseFloat(w[2]);
        const float t = parseFloat(w[3]);
        game_.placeBall(n, l, t);
    } else if (cmd == "show" || cmd == "hide") {
        expectWords(w, 2);
        game_.setBallVisible(parseBall(w[1]), cmd == "show");
    } else if (cmd == "timer") {
        expectWords(w, 3);
        const int n = parseBall(w[1]);
        if (w[2] == "on") {
            game_.wakeBall(n);
        } else if (w[2] == "off") {
            game_.setTimerEnabled(n, false);
        } else {
            fail("timer wants 'on' or 'off', not '" + std::string(w[2]) + "'");
        }
    } else if (cmd == "set") {
        set(w);
    } else if (cmd == "dump") {
        expectWords(w, 1);
        out_ << dumpJson(game_) << '\n';
    } else {
        fail("unknown command '" + std::string(cmd) + "'");
    }
}

void Interpreter::set(const std::vector<std::string_view>& w) {
    if (w.size() < 2) fail("missing word after 'set'");
    const std::string_view name = w[1];
    GameState& s = game_.state();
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
                fail("16-bit integer out of range -32768 to 32767: " + std::string(w[3]));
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
        fail("unknown variable '" + std::string(name) + "'");
    }
}

}  // namespace

std::string dumpJson(const Game& game) {
    const GameState& s = game.state();
    std::string o;
    o.reserve(4096);
    o += "{\"time\": " + std::to_string(game.now());
    o += ", \"ShotCount\": " + std::to_string(s.shotCount);
    o += ", \"BallsLeft\": " + std::to_string(s.ballsLeft);
    o += ", \"Damping\": " + std::to_string(s.damping);
    o += ", \"MouseX\": ";
    appendFloat(o, s.mouseX);
    o += ", \"MouseY\": ";
    appendFloat(o, s.mouseY);
    o += ", \"Text1\": ";
    appendJsonString(o, game.text(TextId::Shots));
    o += ", \"Text2\": ";
    appendJsonString(o, game.text(TextId::BallsLeft));
    o += ", \"lblinfo\": ";
    appendJsonString(o, game.text(TextId::Info));
    o += ", \"Lines\": [";
    bool first = true;
    for (const Line& l : game.lines()) {
        o += first ? "[" : ", [";
        first = false;
        appendFloat(o, l.x1);
        o += ", ";
        appendFloat(o, l.y1);
        o += ", ";
        appendFloat(o, l.x2);
        o += ", ";
        appendFloat(o, l.y2);
        o += "]";
    }
    o += "], \"balls\": [";
    for (int n = 1; n <= kBalls; ++n) {
        o += n == 1 ? "{" : ", {";
        o += "\"Left\": ";
        appendFloat(o, game.ball(n).left);
        o += ", \"Top\": ";
        appendFloat(o, game.ball(n).top);
        o += ", \"Visible\": ";
        o += game.ball(n).visible ? "true" : "false";
        o += ", \"Timer\": ";
        o += game.timer(n).enabled ? "true" : "false";
        o += ", \"Interval\": " + std::to_string(game.timer(n).periodMs);
        o += ", \"MoveTicks\": " + std::to_string(s.moveTicks(n));
        o += ", \"PocketTicks\": " + std::to_string(s.pocketTicks(n));
        o += ", \"VelX\": ";
        appendFloat(o, s.velX(n));
        o += ", \"VelY\": ";
        appendFloat(o, s.velY(n));
        // Ball 5's pair is whole numbers, which %.9g writes as integers.
        o += ", \"BallX\": ";
        appendFloat(o, toSingle(s.ballX(n)));
        o += ", \"BallY\": ";
        appendFloat(o, toSingle(s.ballY(n)));
        o += "}";
    }
    o += "], \"PocketFlag\": [";
    for (int n = 2; n <= kBalls; ++n) {
        o += n == 2 ? "[" : ", [";
        for (int p = 1; p <= kPockets; ++p) {
            if (p > 1) o += ", ";
            o += std::to_string(s.pocketFlag(n, p));
        }
        o += "]";
    }
    o += "]}";
    return o;
}

int runScript(std::istream& in, std::ostream& out, std::ostream& err) {
    Interpreter interp(out);
    std::string line;
    long long lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        const auto words = splitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        try {
            interp.execute(words);
        } catch (const ScriptError& e) {
            out.flush();
            err << "dulmar-sim: line " << lineNo << ": " << e.reason << '\n';
            return 2;
        }
    }
    out.flush();
    return 0;
}

}  // namespace dulmar
