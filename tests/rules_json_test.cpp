// The one JSON writer: its separators, nesting and escapes, and the values
// JSON has no word for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/json.h"

namespace dulmar {
namespace {

// Each test chains calls on one writer and compares the whole text, so a changed space, comma or
// digit fails it.
TEST(JsonWriter, WritesOneLineInTheKeptForm) {
    JsonWriter o;
    o.beginObject().member("a", 1).key("list").beginArray().value(2.5f).beginArray().endArray();
    o.beginObject().member("x", true).endObject().value("q\"\\\n\x1f").endArray();
    // As a double, 0.1 needs 17 significant digits here: 0.10000000000000001.
    o.key("c").colour(0x0a0b0c).member("big", std::uint64_t{1} << 53).member("d", 0.1).endObject();
    EXPECT_EQ(
        o.text(),
        "{\"a\": 1, \"list\": [2.5, [], {\"x\": true}, \"q\\\"\\\\\\u000a\\u001f\"], \"c\": \"#0a0b0c\", "
        "\"big\": 9007199254740992, \"d\": 0.10000000000000001}");
}

TEST(JsonWriter, ValuesWithNoJsonWordAreStrings) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    JsonWriter o;
    // A NaN loses its sign, an infinity keeps it.
    o.beginArray().value(nan).value(-nan).value(inf).value(-inf).value(static_cast<double>(-inf));
    // Negative zero stays a number and keeps its sign, as -0.
    o.value(151.199997f).value(-0.0f).endArray();
    EXPECT_EQ(o.text(), "[\"nan\", \"nan\", \"inf\", \"-inf\", \"-inf\", 151.199997, -0]");
}

}  // namespace
}  // namespace dulmar
