#include "game/decimal.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dulmar {

namespace {

// The C library writes and reads numbers with the locale's decimal mark,
// which a desktop program takes from its user's language.
char localeDecimalMark() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

float readBack(std::string s) {
    const char mark = localeDecimalMark();
    for (char& c : s)
        if (c == '.') c = mark;
    return std::strtof(s.c_str(), nullptr);
}

std::string written(const char* format, int precision, float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, precision, static_cast<double>(v));
    std::string s = buf;
    const char mark = localeDecimalMark();
    for (char& c : s)
        if (c == mark) c = '.';
    return s;
}

}  // namespace

std::string formatFloat(float v) {
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    const float a = std::fabs(v);
    if (a >= 1e-5f && a < 1e9f) {
        // A float needs at most 9 significant digits; at 1e-5 those end at
        // the 14th decimal.
        for (int decimals = 0; decimals <= 14; ++decimals) {
            std::string s = written("%.*f", decimals, v);
            if (readBack(s) == v) return s;
        }
    }
    for (int digits = 1; digits <= 9; ++digits) {
        std::string s = written("%.*e", digits - 1, v);
        if (readBack(s) == v) return s;
    }
    return written("%.*e", 8, v);
}

std::optional<float> parseFloat(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && w[i] == '-') ++i;
    // The whole part: 0, or digits that start with another.
    const std::size_t whole = i;
    while (i < w.size() && isDigit(w[i])) ++i;
    if (i == whole || (w[whole] == '0' && i - whole > 1)) return std::nullopt;
    if (i < w.size() && w[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < w.size() && isDigit(w[i])) ++i;
        if (i == fraction) return std::nullopt;
    }
    const std::size_t mantissaEnd = i;
    if (i < w.size() && w[i] == 'e') {
        ++i;
        if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++i;
        const std::size_t exponent = i;
        while (i < w.size() && isDigit(w[i])) ++i;
        // Every float is written with an exponent of one or two digits.
        if (i == exponent || i - exponent > 2) return std::nullopt;
    }
    if (i != w.size() || w.size() > 64) return std::nullopt;
    const float v = readBack(std::string(w));
    if (!std::isfinite(v)) return std::nullopt;
    // Too small for a float is no float either: only a zero reads as zero.
    if (v == 0 && w.substr(0, mantissaEnd).find_first_of("123456789") != std::string_view::npos)
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> parseWhole(std::string_view w, std::int64_t lo, std::int64_t hi) {
    std::size_t i = !w.empty() && w[0] == '-' ? 1 : 0;
    if (i == w.size() || w.size() - i > 18) return std::nullopt;
    if (w[i] == '0' && (w.size() - i > 1 || i == 1)) return std::nullopt;  // no "007", no "-0"
    std::int64_t v = 0;
    for (std::size_t k = i; k < w.size(); ++k) {
        if (!isDigit(w[k])) return std::nullopt;
        v = v * 10 + (w[k] - '0');
    }
    if (i == 1) v = -v;
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace dulmar
