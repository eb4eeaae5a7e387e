/*
 * Checks the curve table builder against a quadratic spline worked out separately in double, then
 * on inputs too short for a curve. The table keeps the caller's sample buffer, so that buffer has
 * to outlive it.
 */
#include "Synthesis/CurveTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(CurveTableTest, SamplesTheQuadraticSplineOverTheControlRange)
{
    // (0, 0, 0.1, 0.3, 0.9, 1.1) at 6 samples: parameters 0, 0.8, 1.6, 2.4, 3.2, 4.
    const float values[] = {0.0f, 0.0f, 0.1f, 0.3f, 0.9f, 1.1f};
    std::vector<float> out(6);
    Synthesis::CurveTable table;
    Synthesis::BuildCurveTable(table, values, 6, 6, out.data());
    ASSERT_EQ(table.samples, out.data());
    ASSERT_EQ(table.count, 6u);
    auto expected = [&](double p) {
        const int k = static_cast<int>(p);
        const double t = p - k;
        // At p = 4, k + 2 is 6, past the array; the clamp keeps the read inside and t = 0 weighs
        // it 0, leaving (0.9 + 1.1) / 2 = 1.
        auto v = [&](int i) { return double(values[i < 5 ? i : 5]); };
        return (1 - t) * (1 - t) / 2 * v(k) + (0.5 + t - t * t) * v(k + 1) + t * t / 2 * v(k + 2);
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], expected(0.8 * i), 1e-6) << i;
    // The ends: the mean of the first two values, and of the last two.
    EXPECT_NEAR(out[0], 0.0, 1e-7);
    EXPECT_NEAR(out[5], 1.0, 1e-6);
}

TEST(CurveTableTest, DegenerateInputs)
{
    // Starts at -1 so that a sample left unwritten fails the comparison.
    std::vector<float> out(4, -1.0f);
    Synthesis::CurveTable table;
    const float one = 2.5f;
    Synthesis::BuildCurveTable(table, &one, 1, 4, out.data());
    EXPECT_EQ(out, std::vector<float>(4, 2.5f));
    Synthesis::BuildCurveTable(table, nullptr, 0, 4, out.data());
    EXPECT_EQ(out, std::vector<float>(4, 0.0f));
    const float two[] = {1.0f, 3.0f};
    Synthesis::BuildCurveTable(table, two, 2, 1, out.data());
    EXPECT_FLOAT_EQ(out[0], 2.0f);
}
} // namespace
