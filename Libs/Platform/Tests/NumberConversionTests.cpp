/*
 * Checks the Platform number conversions against tables of inputs with exact expected results:
 * numbers to integers, decimal text to integers, floors within limits, and rounding. The
 * conversions differ mainly in what they do with a value that does not fit. Clamping goes to the
 * nearest limit and turns NaN into 0, wrapping keeps the low 32 bits of the clamped 64-bit value,
 * and plain truncation and rounding give the minimum of the result type as a marker. Each test
 * loops over its own table and shares nothing but constants with the others, so a new edge case is
 * one more row.
 */
#include "Platform/NumberConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const float kInfF = std::numeric_limits<float>::infinity();

struct NumberCase
{
    double input;
    // Saturates at the int64 limits and drops a fraction toward zero, so -2.9 gives -2.
    int64_t clamped;
    // The low half of the clamped value, read as signed: 1e300 clamps to 0x7FFFFFFFFFFFFFFF, whose
    // low half 0xFFFFFFFF is -1, and -1e300 clamps to 0x8000000000000000, whose low half is 0.
    int32_t wrapped;
    uint32_t wrappedUnsigned;
    float narrowed; // NaN expected when the input is NaN
    // Positive values below 2^32 keep their 32 bits, so 3916980967 gives 3916980967 - 4294967296 =
    // -377986329. From 4294967296 on, and below -2^31, the result is kMin32.
    int32_t truncatedOrMin;
};

// NaN, the infinities, the int64 and int32 edges, a fraction, values past float range, and a
// hash that arrives as a number above 2^31.
TEST(NumberConversion, ScriptNumbersToIntegers)
{
    const NumberCase cases[] = {
        {kNaN, 0, 0, 0u, 0.0f, kMin32},
        {kInf, kMax64, -1, 0xFFFFFFFFu, kInfF, kMin32},
        {-kInf, kMin64, 0, 0u, -kInfF, kMin32},
        {9223372036854775808.0, kMax64, -1, 0xFFFFFFFFu, 9223372036854775808.0f, kMin32},
        {-9223372036854775808.0, kMin64, 0, 0u, -9223372036854775808.0f, kMin32},
        {2147483648.0, 2147483648, kMin32, 0x80000000u, 2147483648.0f, kMin32},
        {-2147483648.0, -2147483648LL, kMin32, 0x80000000u, -2147483648.0f, kMin32},
        {2147483647.0, 2147483647, 2147483647, 0x7FFFFFFFu, 2147483647.0f, 2147483647},
        {-2147483649.0, -2147483649LL, 2147483647, 0x7FFFFFFFu, -2147483649.0f, kMin32},
        {-0.5, 0, 0, 0u, -0.5f, 0},
        {2.9, 2, 2, 2u, 2.9f, 2},
        {-2.9, -2, -2, 0xFFFFFFFEu, -2.9f, -2},
        {1e300, kMax64, -1, 0xFFFFFFFFu, kInfF, kMin32},
        {-1e300, kMin64, 0, 0u, -kInfF, kMin32},
        {3916980967.0, 3916980967LL, -377986329, 3916980967u, 3916980967.0f, -377986329},
        {4294967296.0, 4294967296LL, 0, 0u, 4294967296.0f, kMin32},
    };
    for (const NumberCase& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Platform::ClampToInt64(c.input), c.clamped);
        EXPECT_EQ(Platform::WrapToInt32(c.input), c.wrapped);
        EXPECT_EQ(Platform::WrapToUInt32(c.input), c.wrappedUnsigned);
        // NaN compares unequal even to itself, so EXPECT_EQ cannot check it, and the 0.0f in the
        // NaN row is not read.
        if (std::isnan(c.input))
            EXPECT_TRUE(std::isnan(Platform::NarrowToFloat(c.input)));
        else
            EXPECT_EQ(Platform::NarrowToFloat(c.input), c.narrowed);
        EXPECT_EQ(Platform::TruncateToInt32OrMin(c.input), c.truncatedOrMin);
    }
}

// The parser takes an optional sign and then decimal digits from the very start of the text. It
// skips no leading blank, stops at the first other character ("1e3" is 1), and without a digit
// consumes nothing, not even a lone sign.
TEST(NumberConversion, DecimalTextClampsLikeNumbers)
{
    const struct
    {
        const char* text;
        int64_t value;
        // Characters consumed, sign included. Digits past the int64 range still count, so the
        // twenty nines clamp to kMax64 with 20 used, and 21 with a minus sign.
        size_t used;
    } cases[] = {
        {"99999999999999999999", kMax64, 20},
        {"-99999999999999999999", kMin64, 21},
        {"9223372036854775807", kMax64, 19},
        {"-9223372036854775808", kMin64, 20},
        {"42]", 42, 2},
        {"+7", 7, 2},
        {"-0", 0, 2},
        {"", 0, 0},
        {"-", 0, 0},
        {"x1", 0, 0},
        {" 5", 0, 0},
        {"1e3", 1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const char* end = nullptr;
        EXPECT_EQ(Platform::ParseInt64(c.text, &end), c.value);
        EXPECT_EQ(size_t(end - c.text), c.used);
    }
    EXPECT_EQ(Platform::ParseInt64(nullptr, nullptr), 0);
}
// Grid lookups: floor, then the limits, all before the cast.
TEST(NumberConversion, FloorWithinLimits)
{
    constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
    const struct
    {
        float value;
        // Both limits are inclusive. The floor goes toward minus infinity, so -0.5 gives -1 where
        // truncation would give 0, and NaN gives low.
        int32_t low, high, expected;
    } cases[] = {
        {2.7f, 0, 10, 2},
        {-0.5f, -5, 5, -1},
        {-3.0f, -5, 5, -3},
        {std::nanf(""), -2, 9, -2},
        {kInfF, 0, 9, 9},
        {-kInfF, 0, 9, 0},
        {1e30f, kMin32, kMax32, kMax32},
        {-1e30f, kMin32, kMax32, kMin32},
        {9.99f, 0, 9, 9},
        {10.0f, 0, 9, 9},
        {-0.0f, 0, 9, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::FloorToInt32Clamped(c.value, c.low, c.high), c.expected) << c.value;

    // Here negative input and NaN give 0, and large input stops at 2147483520. That is the largest
    // float below 2^31, since floats in that range are 128 apart.
    const struct
    {
        float value;
        int32_t expected;
    } nonNegative[] = {{0.0f, 0}, {2.9f, 2}, {-0.5f, 0}, {std::nanf(""), 0}, {kInfF, 2147483520}, {3e9f, 2147483520}};
    for (const auto& c : nonNegative)
        EXPECT_EQ(Platform::FloorNonNegativeToInt32(c.value), c.expected) << c.value;
}
} // namespace

// The fraction goes before the limit matters: 2147483647.9 truncates to INT32_MAX and
// -2147483648.9 to INT32_MIN, the same results as saturation gives just beyond them.
TEST(NumberConversion, ClampToInt32SaturatesAndGivesZeroForNaN)
{
    const struct
    {
        double input;
        int32_t expected;
    } cases[] = {
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {1e30, INT32_MAX},
        {-1e30, INT32_MIN},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2.7, -2},
        {2.7, 2},
        {-0.0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::ClampToInt32(c.input), c.expected) << c.input;
}

// Ties round to the even neighbour, so 1.5 and 2.5 both give 2. Values that do not fit are marked,
// not saturated: 3.0e9 gives INT32_MIN in both 32-bit columns but fits the 64-bit one.
// -2147483648.0f does fit, so its correct result equals the marker.
TEST(NumberConversion, PixelRoundingAndTruncationNeverLeaveTheirRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float input;
        int32_t round, truncate;
        int64_t truncate64;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 0},
        {1.5f, 2, 1, 1},
        {2.5f, 2, 2, 2},
        {-2.5f, -2, -2, -2},
        {-3.7f, -4, -3, -3},
        {2147483520.0f, 2147483520, 2147483520, 2147483520},
        {2147483648.0f, INT32_MIN, INT32_MIN, 2147483648},
        {-2147483648.0f, INT32_MIN, INT32_MIN, -2147483648LL},
        {3.0e9f, INT32_MIN, INT32_MIN, 3000000000LL},
        {1e30f, INT32_MIN, INT32_MIN, INT64_MIN},
        {nan, INT32_MIN, INT32_MIN, INT64_MIN},
        {inf, INT32_MIN, INT32_MIN, INT64_MIN},
        {-inf, INT32_MIN, INT32_MIN, INT64_MIN},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Platform::RoundToInt32(c.input), c.round) << c.input;
        EXPECT_EQ(Platform::TruncateFloatToInt32(c.input), c.truncate) << c.input;
        EXPECT_EQ(Platform::TruncateToInt64(c.input), c.truncate64) << c.input;
    }
}
