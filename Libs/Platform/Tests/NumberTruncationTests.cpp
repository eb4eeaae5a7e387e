/*
 * Checks that Platform::TruncateToInt32 drops the fraction toward zero and gives INT32_MIN for
 * NaN, the infinities and whatever lies outside int32_t, first with doubles from a table and then
 * with float arguments.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Platform/NumberConversion.h"

namespace
{
struct TruncationCase
{
    double m_dValue;
    int32_t m_iExpected;
};

// The range applies to the truncated value: 2147483647.9 still fits, while 2147483648.0 gives the
// marker. For -2147483648.9 INT32_MIN is the true result.
TEST(NumberTruncation, TruncatesTowardZeroAndMarksWhatDoesNotFit)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TruncationCase cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.25, 0},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {1e10, INT32_MIN},
        {-1e10, INT32_MIN},
        {nan, INT32_MIN},
        {inf, INT32_MIN},
        {-inf, INT32_MIN},
    };
    for (const TruncationCase& c : cases)
        EXPECT_EQ(Platform::TruncateToInt32(c.m_dValue), c.m_iExpected) << c.m_dValue;
}

// Every float has an exact double value, so float arguments must meet the same limits as the
// doubles above.
TEST(NumberTruncation, FloatsWidenExactlyAtTheEdges)
{
    EXPECT_EQ(Platform::TruncateToInt32(0.996f), 0);
    EXPECT_EQ(Platform::TruncateToInt32(-1.5f), -1);
    // The largest float below 2^31 fits; 2^31 itself does not.
    EXPECT_EQ(Platform::TruncateToInt32(2147483520.0f), 2147483520);
    EXPECT_EQ(Platform::TruncateToInt32(2147483648.0f), INT32_MIN);
    EXPECT_EQ(Platform::TruncateToInt32(std::nanf("")), INT32_MIN);
    EXPECT_EQ(Platform::TruncateToInt32(-3e9f), INT32_MIN);
}
} // namespace
