// The look's pictures at any device pixel ratio a caller can pass: sizes
// counted in 64 bits and bounded, a ratio that is no positive number taken
// as 1, a ratio too large taken as the largest, and memory refused answered
// with an empty picture, never an exception.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>

#include "look/look.h"

namespace look = dulmar::look;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct RatioCase {
    const char* name;
    double asked;
    double made;  // the ratio the pictures are made at
    int tableWidth;
    int tableHeight;
    int ballSide;
};

// 90 once wrapped the table's 32-bit byte count, 60 asked 2.1 GB, 1e6
// overflowed the side, and -1 or NaN gave negative sides.
const RatioCase kRatios[] = {
    {"one", 1, 1, 315, 464, 17},
    {"one and a half", 1.5, 1.5, 473, 696, 26},
    {"three", 3, 3, 945, 1392, 51},
    {"half", 0.5, 0.5, 158, 232, 9},
    {"the largest", 10, 10, 3150, 4640, 170},
    {"just past the largest", 10.25, 10, 3150, 4640, 170},
    {"sixty", 60, 10, 3150, 4640, 170},
    {"ninety", 90, 10, 3150, 4640, 170},
    {"a million", 1e6, 10, 3150, 4640, 170},
    {"the largest double", std::numeric_limits<double>::max(), 10, 3150, 4640, 170},
    {"infinity", kInf, 1, 315, 464, 17},
    {"minus one", -1, 1, 315, 464, 17},
    {"zero", 0, 1, 315, 464, 17},
    {"minus zero", -0.0, 1, 315, 464, 17},
    {"NaN", kNaN, 1, 315, 464, 17},
    {"minus infinity", -kInf, 1, 315, 464, 17},
    {"a tiny one", 1e-300, 1e-300, 1, 1, 1},
};

void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }

class PictureRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(PictureRatio, IsMadeAtTheRatioThatFits) {
    const RatioCase& c = GetParam();
    EXPECT_EQ(look::fittingRatio(c.asked), c.made);

    const look::Rgba table = look::tablePicture(c.asked);
    EXPECT_EQ(table.ratio, c.made);
    EXPECT_EQ(table.width, c.tableWidth);
    EXPECT_EQ(table.height, c.tableHeight);
    EXPECT_EQ(static_cast<std::int64_t>(table.bytes.size()), look::pictureBytes(315, 464, c.asked));
    EXPECT_EQ(static_cast<std::int64_t>(table.bytes.size()), std::int64_t{table.width} * table.height * 4);
    EXPECT_LE(static_cast<std::int64_t>(table.bytes.size()), look::kLargestPictureBytes);

    const look::Rgba ball = look::ballPicture(3, c.asked);
    EXPECT_EQ(ball.ratio, c.made);
    EXPECT_EQ(ball.width, c.ballSide);
    EXPECT_EQ(ball.height, c.ballSide);
    EXPECT_EQ(ball.bytes.size(), std::size_t(c.ballSide) * c.ballSide * 4);
}

INSTANTIATE_TEST_SUITE_P(Look, PictureRatio, ::testing::ValuesIn(kRatios), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

// A ratio that is no positive number draws exactly the pictures of ratio 1,
// and one past the largest exactly those of the largest.
TEST(PictureRatio, StandsInForTheRatioItFits) {
    const look::Rgba one = look::ballPicture(2, 1);
    for (double asked : {-1.0, 0.0, kNaN, kInf})
        EXPECT_EQ(look::ballPicture(2, asked).bytes, one.bytes) << asked;
    EXPECT_EQ(look::ballPicture(4, 1e6).bytes, look::ballPicture(4, look::kLargestRatio).bytes);
    EXPECT_EQ(look::tablePicture(kNaN).bytes, look::tablePicture(1).bytes);
}

// With the address space held to what the process uses now plus a little,
// the table at the largest ratio (58 MB) is refused: the picture comes back
// empty, and a small one is still made.
TEST(PictureMemory, RefusedMemoryGivesAnEmptyPicture) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be set";
#else
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    std::uint64_t inUse = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long pages = 0;
        if (std::fscanf(f, "%lu", &pages) == 1) inUse = std::uint64_t{pages} * 4096;
        std::fclose(f);
    }
    ASSERT_GT(inUse, 0u);
    rlimit held = saved;
    held.rlim_cur = inUse + (16u << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &held), 0);
    look::Rgba large;
    look::Rgba small;
    EXPECT_NO_THROW(large = look::tablePicture(look::kLargestRatio));
    EXPECT_NO_THROW(small = look::ballPicture(1, 2));
    setrlimit(RLIMIT_AS, &saved);
    EXPECT_TRUE(large.bytes.empty());
    EXPECT_EQ(large.width, 0);
    EXPECT_EQ(large.height, 0);
    EXPECT_EQ(small.width, 34);
    EXPECT_FALSE(small.bytes.empty());
#endif
}

// What shows of a line: cut to the picture grown by 1024 pixels (-1024
// to 1339 across, -1024 to 1488 down), the same however far off its ends
// lie.
struct Cut {
    const char* name;
    double x1, y1, x2, y2;
    bool shows;
    double cx1, cy1, cx2, cy2;
};

TEST(LineOnTable, ShowsAsFarAsItCrossesTheTable) {
    const Cut cuts[] = {
        {"inside", 10, 20, 300, 400, true, 10, 20, 300, 400},
        {"within the reach", -1000, 440, 1300, -900, true, -1000, 440, 1300, -900},
        {"one end off", 160, 440, 160, 5000, true, 160, 440, 160, 1488},
        {"across, ends far", -1e20, 300, 1e20, 300, true, -1024, 300, 1339, 300},
        {"down, ends far", 100, 1e38, 100, -1e38, true, 100, 1488, 100, -1024},
        {"slanted through a corner", -2000, -2000, 10, 10, true, -1024, -1024, 10, 10},
        {"beside the table", 1400, 0, 1400, 400, false, 0, 0, 0, 0},
        {"past a corner", -3000, 20, 20, -3000, false, 0, 0, 0, 0},
        {"a point off", -1050, -50, -1050, -50, false, 0, 0, 0, 0},
        {"no number", std::nan(""), 3, 4, 5, false, 0, 0, 0, 0},
        {"an infinite end", 10, 10, 10, HUGE_VAL, false, 0, 0, 0, 0},
    };
    for (const Cut& c : cuts) {
        const auto s = look::segmentOnTable(c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(s.has_value(), c.shows) << c.name;
        if (!s) continue;
        EXPECT_DOUBLE_EQ(s->x1, c.cx1) << c.name;
        EXPECT_DOUBLE_EQ(s->y1, c.cy1) << c.name;
        EXPECT_DOUBLE_EQ(s->x2, c.cx2) << c.name;
        EXPECT_DOUBLE_EQ(s->y2, c.cy2) << c.name;
    }
    // A long slanted line keeps its place on the table.
    const auto far = look::segmentOnTable(-1e9, -1e9 + 100, 1e9, 1e9 + 100);
    ASSERT_TRUE(far.has_value());
    EXPECT_NEAR(far->y1 - far->x1, 100, 1e-3);
    EXPECT_NEAR(far->y2 - far->x2, 100, 1e-3);
}

}  // namespace
