// One JSON writer for every JSON the program writes: the state's dump, the
// driver's lines and the page's layout. It writes one line in the form they
// all keep, a blank after each ',' and ':', and nothing it writes can make
// the line invalid: a string is escaped, a float that is no number is
// written as a string, and separators are put in by the writer alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dulmar {

// Appends s to out as a JSON string, quoted and escaped.
void appendJsonString(std::string& out, std::string_view s);

// Appends a 32-bit float with 9 significant digits, which read back as a
// float give the stored value exactly; JSON has no NaN or infinity, so
// those are written as the strings "nan", "inf" and "-inf".
void appendJsonFloat(std::string& out, float v);

class JsonWriter {
public:
    JsonWriter& beginObject() { return open('{'); }
    JsonWriter& endObject() { return close('}'); }
    JsonWriter& beginArray() { return open('['); }
    JsonWriter& endArray() { return close(']'); }
    // The next member's name; its value follows.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(std::string_view s);
    JsonWriter& value(const char* s) { return value(std::string_view(s)); }
    JsonWriter& value(bool b);
    JsonWriter& value(int v) { return integer(v); }
    JsonWriter& value(long v) { return integer(v); }
    JsonWriter& value(long long v) { return integer(v); }
    JsonWriter& value(unsigned v) { return integer(static_cast<long long>(v)); }
    JsonWriter& value(unsigned long v) { return unsignedInteger(v); }
    JsonWriter& value(unsigned long long v) { return unsignedInteger(v); }
    // A 32-bit float as appendJsonFloat writes it.
    JsonWriter& value(float v);
    // A double with 17 significant digits, which read back give it exactly.
    JsonWriter& value(double v);
    // A colour 0xRRGGBB as the string "#rrggbb".
    JsonWriter& colour(std::uint32_t rgb);

    // Shorthands for a member: key(name).value(v).
    template <typename T>
    JsonWriter& member(std::string_view name, const T& v) {
        return key(name).value(v);
    }

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    JsonWriter& open(char c);
    JsonWriter& close(char c);
    JsonWriter& integer(long long v);
    JsonWriter& unsignedInteger(unsigned long long v);
    // Before any value: the separator from the one before it, unless a
    // key has just been written.
    void separate();

    std::string out_;
    // For each container open, whether it holds anything yet.
    std::vector<bool> filled_;
    bool afterKey_ = false;
};

}  // namespace dulmar
