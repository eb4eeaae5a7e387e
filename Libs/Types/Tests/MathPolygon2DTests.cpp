/*
 * Runs Math::PointInPolygon over a table of polygons, given as begin and end pointers, to pin down
 * the even-odd rule and which edges count as inside.
 */
#include "Types/Math/Polygon2D.h"

#include <gtest/gtest.h>

#include <limits>

TEST(MathPolygon2D, EvenOddRuleWithHalfOpenRows)
{
    const ZhqVector2 square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    // A U shape: the notch between x = 1 and 3 above y = 2 is outside.
    const ZhqVector2 u[] = {{0, 0}, {4, 0}, {4, 4}, {3, 4}, {3, 2}, {1, 2}, {1, 4}, {0, 4}};
    const ZhqVector2 segment[] = {{0, 0}, {4, 4}};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        const ZhqVector2* begin;
        const ZhqVector2* end;
        ZhqVector2 point;
        bool inside;
    };
    // The expected values fit counting edges at or to the right of the point, odd meaning inside.
    // At (0.5, 3) the U has edges at x = 1, 3 and 4, so inside; at (2, 3) just 3 and 4, so
    // outside. On the square, x = 4 counts one edge and x = 0 counts two.
    const Case cases[] = {
        {"inside", square, square + 4, {2, 2}, true},
        {"outside", square, square + 4, {5, 2}, false},
        {"on the bottom edge's line: not counted, the row is half-open", square, square + 4, {2, 0}, false},
        {"on the top edge's line", square, square + 4, {2, 4}, true},
        {"on the right edge", square, square + 4, {4, 2}, true},
        {"on the left edge: both sides cross", square, square + 4, {0, 2}, false},
        {"in the notch", u, u + 8, {2, 3}, false},
        {"in an arm", u, u + 8, {0.5f, 3}, true},
        {"two points contain nothing", segment, segment + 2, {2, 2}, false},
        {"empty", square, square, {2, 2}, false},
        {"NaN point", square, square + 4, {nan, 2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Math::PointInPolygon(c.begin, c.end, c.point), c.inside);
    }
}
