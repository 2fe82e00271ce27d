/*
 * Writes a game's state as one line of JSON text. dumpJson only reads the game and appends to one
 * string in a fixed key order, so equal values give equal text. Floats and texts go through the
 * two append helpers, which add to the caller's string and keep the line valid JSON; integers and
 * booleans need no escaping and are appended directly.
 */
#include "game/state_json.h"

#include <cmath>
#include <cstdio>

#include "game/game.h"

namespace dulmar {

void appendJsonFloat(std::string& out, float v) {
    // JSON has no NaN or infinity; a strict reader must still take the line.
    if (std::isnan(v)) {
        out += "\"nan\"";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "\"inf\"" : "\"-inf\"";
        return;
    }
    char buf[48];
    // Nine significant digits tell any two floats apart: 0.1f is written as 0.100000001. The
    // longest result, with sign, point and exponent, is well under 48 characters.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
        // control characters below; unsigned, it is copied unchanged.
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

std::string dumpJson(const Game& game) {
    const GameState& s = game.state();
    std::string o;
    // Only saves reallocations; a longer dump still grows.
    o.reserve(4096);
    o += "{\"time\": " + std::to_string(game.now());
    o += ", \"ShotCount\": " + std::to_string(s.shotCount);
    o += ", \"BallsLeft\": " + std::to_string(s.ballsLeft);
    o += ", \"Damping\": " + std::to_string(s.damping);
    o += ", \"MouseX\": ";
    appendJsonFloat(o, s.mouseX);
    o += ", \"MouseY\": ";
    appendJsonFloat(o, s.mouseY);
    o += ", \"Text1\": ";
    appendJsonString(o, game.text(TextId::Shots));
    o += ", \"Text2\": ";
    appendJsonString(o, game.text(TextId::BallsLeft));
    o += ", \"lblinfo\": ";
    appendJsonString(o, game.text(TextId::Info));
    o += ", \"Lines\": [";
    // The separator goes before each line but the first, so no lines at all gives an empty array.
    bool first = true;
    for (const Line& l : game.lines()) {
        o += first ? "[" : ", [";
        first = false;
        appendJsonFloat(o, l.x1);
        o += ", ";
        appendJsonFloat(o, l.y1);
        o += ", ";
        appendJsonFloat(o, l.x2);
        o += ", ";
        appendJsonFloat(o, l.y2);
        o += "]";
    }
    o += "], \"balls\": [";
    // Balls count from 1 but JSON arrays from 0: ball n is element n - 1.
    for (int n = 1; n <= kBalls; ++n) {
        o += n == 1 ? "{" : ", {";
        o += "\"Left\": ";
        appendJsonFloat(o, game.ball(n).left);
        o += ", \"Top\": ";
        appendJsonFloat(o, game.ball(n).top);
        o += ", \"Visible\": ";
        o += game.ball(n).visible ? "true" : "false";
        o += ", \"Timer\": ";
        o += game.timer(n).enabled ? "true" : "false";
        o += ", \"Interval\": " + std::to_string(game.timer(n).periodMs);
        o += ", \"MoveTicks\": " + std::to_string(s.moveTicks(n));
        o += ", \"PocketTicks\": " + std::to_string(s.pocketTicks(n));
        o += ", \"VelX\": ";
        appendJsonFloat(o, s.velX(n));
        o += ", \"VelY\": ";
        appendJsonFloat(o, s.velY(n));
        // Ball 5's pair is whole numbers, which %.9g writes as integers.
        o += ", \"BallX\": ";
        appendJsonFloat(o, toSingle(s.ballX(n)));
        o += ", \"BallY\": ";
        appendJsonFloat(o, toSingle(s.ballY(n)));
        o += "}";
    }
    o += "], \"PocketFlag\": [";
    // Rows start at ball 2, so ball n is row n - 2, and pocket p is column p - 1.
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

}  // namespace dulmar
