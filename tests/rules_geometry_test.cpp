// The table's geometry: cushions, pocket zones, parking points and clamps,
// with every bound exactly as inclusive or exclusive as the table needs.
#include <gtest/gtest.h>

#include <ostream>

#include "game/game.h"
#include "table/geometry.h"

namespace dulmar {
namespace {

// Order matters: the six pockets stand last and in sequence, because the test turns an enumerator
// into a pocket number by subtraction. A failure message prints the bare value, so "expects 5"
// means Pocket3.
enum class Where { Free, TopBottom, Side, Pocket1, Pocket2, Pocket3, Pocket4, Pocket5, Pocket6 };

struct GeometryCase {
    double left, top;
    Where where;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a failing case would be shown as raw bytes.
void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << "(" << c.left << ", " << c.top << ") expects " << static_cast<int>(c.where);
}

class GeometryMap : public ::testing::TestWithParam<GeometryCase> {};

// All three predicates are asked for each position and all three answers checked, so a place that
// is rightly a cushion but also counts as a pocket still fails.
TEST_P(GeometryMap, ClassifiesPosition) {
    const auto c = GetParam();
    const int pocket = pocketZoneAt(c.left, c.top);
    const bool tb = onTopOrBottomCushion(c.left, c.top);
    const bool side = onSideCushion(c.left, c.top);
    switch (c.where) {
        case Where::Free:
            EXPECT_EQ(pocket, 0);
            EXPECT_FALSE(tb);
            EXPECT_FALSE(side);
            break;
        case Where::TopBottom:
            EXPECT_EQ(pocket, 0);
            EXPECT_TRUE(tb);
            EXPECT_FALSE(side);
            break;
        case Where::Side:
            EXPECT_EQ(pocket, 0);
            EXPECT_FALSE(tb);
            EXPECT_TRUE(side);
            break;
        // Takes the six pockets together: Pocket3 has value 5 and Pocket1 value 3, so 5 - 3 + 1
        // gives pocket 3. A new enumerator that is no pocket needs a case of its own, or it lands
        // here.
        default:
            EXPECT_EQ(pocket, static_cast<int>(c.where) - static_cast<int>(Where::Pocket1) + 1);
            EXPECT_FALSE(tb);
            EXPECT_FALSE(side);
    }
}

// Most cases come in pairs on either side of a bound. At left 40, tops 220 and 238 are still
// Pocket3 while 219 and 239 are the side cushion. The last rows lie well off the table, where a
// ball past the edge must still be given its pocket.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, GeometryMap,
    ::testing::Values(GeometryCase{100, 48, Where::TopBottom}, GeometryCase{100, 48.5, Where::Free},
                      GeometryCase{100, 408, Where::TopBottom}, GeometryCase{100, 407.9, Where::Free},
                      GeometryCase{48, 30, Where::Pocket1}, GeometryCase{48, 52, Where::Pocket1},
                      GeometryCase{48, 53, Where::Free}, GeometryCase{49, 30, Where::TopBottom},
                      GeometryCase{252, 20, Where::Pocket2}, GeometryCase{251.9, 20, Where::TopBottom},
                      GeometryCase{40, 220, Where::Pocket3}, GeometryCase{40, 238, Where::Pocket3},
                      GeometryCase{40, 219, Where::Side}, GeometryCase{40, 239, Where::Side},
                      GeometryCase{41, 230, Where::Free}, GeometryCase{256, 230, Where::Pocket4},
                      GeometryCase{255, 230, Where::Free}, GeometryCase{300, 100, Where::Side},
                      GeometryCase{40, 52, Where::Pocket1}, GeometryCase{40, 52.5, Where::Side},
                      GeometryCase{40, 404, Where::Pocket5}, GeometryCase{40, 403.5, Where::Side},
                      GeometryCase{256, 404, Where::Pocket6}, GeometryCase{256, 52, Where::Pocket2},
                      GeometryCase{252, 408, Where::Pocket6}, GeometryCase{48, 408, Where::Pocket5},
                      GeometryCase{10, 600, Where::Pocket5}, GeometryCase{-50, -50, Where::Pocket1},
                      GeometryCase{-5, 230, Where::Pocket3}, GeometryCase{500, 230, Where::Pocket4},
                      GeometryCase{500, 1000, Where::Pocket6}, GeometryCase{150, 230, Where::Free}));

TEST(Geometry, EveryparkingPointLiesOnlyInItsOwnZone) {
    for (int p = 1; p <= 6; ++p) {
        const Point pt = parkingPoint(p);
        EXPECT_EQ(pocketZoneAt(pt.left, pt.top), p);
        // Asks every zone separately, since pocketZoneAt returns one number and so can't show that
        // a second zone also holds the point.
        for (int q = 1; q <= 6; ++q) EXPECT_EQ(inPocketZone(q, pt.left, pt.top), q == p);
        EXPECT_FALSE(onTopOrBottomCushion(pt.left, pt.top));
        EXPECT_FALSE(onSideCushion(pt.left, pt.top));
    }
    // The loop accepts any top inside the zone, so the exact values are pinned here; the two
    // middle pockets park at different heights, 226 and 222.
    EXPECT_EQ(parkingPoint(3).top, 226);
    EXPECT_EQ(parkingPoint(4).top, 222);
}

TEST(Geometry, AtMostOnePocketAndOneCushionAnywhere) {
    // Steps of 0.5 are exact in binary, so the sums don't drift and whole-number bounds such as 48
    // and 408 are hit exactly. The ranges reach past the cushions on all sides.
    for (double t = -10; t <= 470; t += 0.5) {
        for (double l = -10; l <= 320; l += 0.5) {
            int zones = 0;
            for (int p = 1; p <= 6; ++p) zones += inPocketZone(p, l, t) ? 1 : 0;
            // ASSERT rather than EXPECT, so that one wrong bound stops the scan at its first point
            // instead of reporting thousands.
            ASSERT_LE(zones, 1) << l << "," << t;
            const bool tb = onTopOrBottomCushion(l, t);
            const bool side = onSideCushion(l, t);
            ASSERT_FALSE(tb && side) << l << "," << t;
            // Testing for exactly one zone is enough, as more than one has already failed above. A
            // point in no zone and on no cushion is fine.
            ASSERT_FALSE(zones == 1 && (tb || side)) << l << "," << t;
        }
    }
}

struct ClampCase {
    float left, top, wantLeft, wantTop;
};
void PrintTo(const ClampCase& c, std::ostream* os) {
    *os << "(" << c.left << ", " << c.top << ") -> (" << c.wantLeft << ", " << c.wantTop << ")";
}

class Clamp : public ::testing::TestWithParam<ClampCase> {};

// Compares floats exactly: a clamped coordinate lands on a whole-number line, and the other must
// come back unchanged.
TEST_P(Clamp, PullsBackOntoTheLine) {
    const auto c = GetParam();
    const Point p = clampToCushions({c.left, c.top});
    EXPECT_EQ(p.left, c.wantLeft);
    EXPECT_EQ(p.top, c.wantTop);
}

// In each case at most one coordinate moves. The neighbours show where a pocket's gap ends: (39,
// 52) stays, but (39, 53) is pulled to left 40.
INSTANTIATE_TEST_SUITE_P(Cases, Clamp,
                         ::testing::Values(ClampCase{100, 47, 100, 48}, ClampCase{100, 48, 100, 48},
                                           ClampCase{100, 420.5f, 100, 408}, ClampCase{300, 100, 256, 100},
                                           ClampCase{-3, 300, 40, 300}, ClampCase{270, 300, 256, 300},
                                           // Gaps of the pockets are never clamped.
                                           ClampCase{30, 230, 30, 230}, ClampCase{30, 30, 30, 30},
                                           ClampCase{260, 410, 260, 410}, ClampCase{48, 20, 48, 20},
                                           ClampCase{49, 10, 49, 48}, ClampCase{39, 53, 40, 53},
                                           ClampCase{39, 52, 39, 52}, ClampCase{257, 403.5f, 256, 403.5f}));

}  // namespace
}  // namespace dulmar
