/*
 * Builds JSON text by appending to one string as the calls arrive, with no tree in between. Keys,
 * values and opening brackets pass through separate(), which reads the stack of open containers to
 * decide whether a comma is due. The caller keeps the nesting right: a key before each value in an
 * object, and one close for each open.
 */
#include "game/json.h"

#include <cmath>
#include <cstdio>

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
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (const char c : s) {
        // A plain char may be signed; uncast, a UTF-8 byte from 0x80 up could be negative, test
        // below 0x20 and be escaped.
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

void JsonWriter::separate() {
    // The comma, if due, went before the key.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // A value outside any container takes no separator.
    if (filled_.empty()) return;
    if (filled_.back()) out_ += ", ";
    filled_.back() = true;
}

JsonWriter& JsonWriter::open(char c) {
    separate();
    out_ += c;
    filled_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::close(char c) {
    out_ += c;
    // The parent was marked filled when this container opened, so its next member gets a comma.
    if (!filled_.empty()) filled_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    appendJsonString(out_, name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view s) {
    separate();
    appendJsonString(out_, s);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::integer(long long v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::unsignedInteger(unsigned long long v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}

JsonWriter& JsonWriter::value(float v) {
    separate();
    appendJsonFloat(out_, v);
    return *this;
}

JsonWriter& JsonWriter::value(double v) {
    separate();
    if (!std::isfinite(v)) {
        out_ += std::isnan(v) ? "\"nan\"" : v > 0 ? "\"inf\"" : "\"-inf\"";
        return *this;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out_ += buf;
    return *this;
}

JsonWriter& JsonWriter::colour(std::uint32_t rgb) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return value(std::string_view(buf));
}

}  // namespace dulmar
