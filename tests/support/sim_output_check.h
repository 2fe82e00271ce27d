// What dulmar-sim may print, checked strictly: every output line one JSON
// object that a strict reader takes (no NaN, no Infinity, valid UTF-8), and
// an error one readable line of the documented form. Shared by the script
// fuzz target and the protocol tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dulmar::check {

namespace detail {

// Length of the valid UTF-8 sequence s starts with, or 0.
inline std::size_t utf8Length(std::string_view s) {
    if (s.empty()) return 0;
    const auto b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) return 1;
    const std::size_t len = b >= 0xc2 && b <= 0xdf   ? 2
                            : b >= 0xe0 && b <= 0xef ? 3
                            : b >= 0xf0 && b <= 0xf4 ? 4
                                                     : 0;
    if (len == 0 || s.size() < len) return 0;
    for (std::size_t k = 1; k < len; ++k)
        if ((static_cast<unsigned char>(s[k]) & 0xc0) != 0x80) return 0;
    const auto b1 = static_cast<unsigned char>(s[1]);
    if ((b == 0xe0 && b1 < 0xa0) || (b == 0xed && b1 >= 0xa0) || (b == 0xf0 && b1 < 0x90) ||
        (b == 0xf4 && b1 >= 0x90))
        return 0;
    return len;
}

class JsonReader {
public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    // Empty when s is exactly one JSON value with blanks around it.
    std::string error() {
        skipBlanks();
        if (!value(0)) return why_ + " at byte " + std::to_string(i_);
        skipBlanks();
        if (i_ != s_.size()) return "trailing bytes at byte " + std::to_string(i_);
        return {};
    }

private:
    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    bool more() const { return i_ < s_.size(); }
    char peek() const { return more() ? s_[i_] : '\0'; }
    void skipBlanks() {
        while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++i_;
    }
    bool literal(std::string_view word) {
        if (s_.substr(i_, word.size()) != word) return fail("not a JSON value");
        i_ += word.size();
        return true;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool value(int depth) {
        if (depth > 64) return fail("nested too deep");
        switch (peek()) {
            case '{': return object(depth);
            case '[': return array(depth);
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }
    bool object(int depth) {
        ++i_;
        skipBlanks();
        if (peek() == '}') {
            ++i_;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (peek() != '"') return fail("object key is not a string");
            if (!string()) return false;
            skipBlanks();
            if (peek() != ':') return fail("no ':' after a key");
            ++i_;
            skipBlanks();
            if (!value(depth + 1)) return false;
            skipBlanks();
            if (peek() == '}') {
                ++i_;
                return true;
            }
            if (peek() != ',') return fail("no ',' or '}' in an object");
            ++i_;
        }
    }
    bool array(int depth) {
        ++i_;
        skipBlanks();
        if (peek() == ']') {
            ++i_;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (!value(depth + 1)) return false;
            skipBlanks();
            if (peek() == ']') {
                ++i_;
                return true;
            }
            if (peek() != ',') return fail("no ',' or ']' in an array");
            ++i_;
        }
    }
    bool number() {
        if (peek() == '-') ++i_;
        if (peek() == '0') {
            ++i_;
        } else if (digit(peek())) {
            while (digit(peek())) ++i_;
        } else {
            return fail("not a JSON value");
        }
        if (peek() == '.') {
            ++i_;
            if (!digit(peek())) return fail("no digit after '.'");
            while (digit(peek())) ++i_;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i_;
            if (peek() == '+' || peek() == '-') ++i_;
            if (!digit(peek())) return fail("no digit in an exponent");
            while (digit(peek())) ++i_;
        }
        return true;
    }
    bool string() {
        ++i_;
        for (;;) {
            if (!more()) return fail("unterminated string");
            const auto c = static_cast<unsigned char>(s_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) return fail("raw control byte in a string");
            if (c == '\\') {
                ++i_;
                const char e = peek();
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k) {
                        const char h = i_ + k < s_.size() ? s_[i_ + k] : '\0';
                        if (!digit(h) && !(h >= 'a' && h <= 'f') && !(h >= 'A' && h <= 'F'))
                            return fail("bad \\u escape");
                    }
                    i_ += 5;
                } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos && e != '\0') {
                    ++i_;
                } else {
                    return fail("bad escape");
                }
                continue;
            }
            const std::size_t len = utf8Length(s_.substr(i_));
            if (len == 0) return fail("invalid UTF-8 in a string");
            i_ += len;
        }
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    std::string why_;
};

}  // namespace detail

// Empty when line is one JSON object a strict reader takes; else why not.
inline std::string jsonObjectError(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size() || line[i] != '{') return "not a JSON object";
    return detail::JsonReader(line).error();
}

// Empty when every line of out is a strict JSON object; else the first
// offending line and why.
inline std::string outputError(std::string_view out) {
    if (!out.empty() && out.back() != '\n') return "output does not end with a newline";
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string_view line = out.substr(start, end - start);
        const std::string why = jsonObjectError(line);
        if (!why.empty()) return why + ": " + std::string(line.substr(0, 200));
        start = end + 1;
    }
    return {};
}

// Empty when err is what a script that ended with status may write, the
// input having scriptLines lines: nothing for 0; for 2 one line
// "dulmar-sim: line K: REASON" with K a line of the script and REASON short,
// valid UTF-8 and free of control characters.
inline std::string errorOutputError(std::string_view err, int status, std::size_t scriptLines) {
    if (status == 0) return err.empty() ? std::string() : "status 0 with an error message";
    if (status != 2) return "status " + std::to_string(status);
    constexpr std::string_view prefix = "dulmar-sim: line ";
    if (err.substr(0, prefix.size()) != prefix) return "no 'dulmar-sim: line ' prefix";
    if (err.empty() || err.back() != '\n' || err.find('\n') != err.size() - 1) return "not exactly one line";
    std::size_t i = prefix.size();
    std::size_t k = 0;
    const std::size_t digitsStart = i;
    while (i < err.size() && err[i] >= '0' && err[i] <= '9' && i - digitsStart < 19)
        k = k * 10 + static_cast<std::size_t>(err[i++] - '0');
    if (i == digitsStart || err[digitsStart] == '0') return "no line number";
    if (k > scriptLines) return "line number past the end of the script";
    if (err.substr(i, 2) != ": " || i + 3 >= err.size()) return "no reason";
    // The longest reason quotes a 40-byte word of escapes, 4 bytes each.
    if (err.size() > 300) return "longer than any message can be";
    const std::string_view reason = err.substr(i + 2, err.size() - i - 3);
    for (std::size_t j = 0; j < reason.size();) {
        const auto b = static_cast<unsigned char>(reason[j]);
        if (b < 0x20 || b == 0x7f) return "control byte in the message";
        const std::size_t len = detail::utf8Length(reason.substr(j));
        if (len == 0) return "invalid UTF-8 in the message";
        if (b == 0xc2 && static_cast<unsigned char>(reason[j + 1]) < 0xa0) return "C1 control in the message";
        j += len;
    }
    return {};
}

}  // namespace dulmar::check
