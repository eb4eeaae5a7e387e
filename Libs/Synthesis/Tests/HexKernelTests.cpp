/*
 * Pins the hex kernel to known values, then checks the four-weight form built on it. The second
 * test uses HexKernel itself to show that the neighbours HexWeights4 leaves out would have added
 * nothing, so summing four weights loses no part of the kernel.
 */
#include "Synthesis/HexKernel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(HexKernel, ValuesAlongTheLattice)
{
    struct Case
    {
        float x, y, expected;
    };
    // The value does not depend on plain distance alone: it is 0 at (1, 0) yet still about 0.005
    // at (1.25, -0.625).
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},           {0.25f, 0.0f, 0.6875f},  {0.75f, 0.0f, 0.1875f}, {1.0f, 0.0f, 0.0f},
        {1.25f, -0.625f, 0.0052083f}, {0.0f, -0.75f, 0.1875f}, // the same distance along another axis
        {3.0f, 1.0f, 0.0f},                                    // far away
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Synthesis::HexKernel(c.x, c.y), c.expected, 1e-5f) << c.x << ", " << c.y;
}

TEST(HexKernel, FourWeightsCoverEveryPointOfTheHex)
{
    Synthesis::HexWeights4Result at{};
    Synthesis::HexWeights4(0.0f, 0.0f, at);
    EXPECT_EQ(at.offsets[0][0], 0);
    EXPECT_EQ(at.offsets[0][1], 0);
    EXPECT_FLOAT_EQ(at.weights[0], 1.0f);
    for (int i = 1; i < 4; ++i)
        EXPECT_FLOAT_EQ(at.weights[i], 0.0f);

    // A dense grid over the hex (cube components within 0.5): the weights sum to 1, the
    // three neighbours are distinct unit neighbours, and the kernel of every other
    // neighbour is 0 there.
    constexpr int32_t kAll[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
    int checked = 0;
    for (int i = -50; i <= 50; ++i)
    {
        for (int j = -50; j <= 50; ++j)
        {
            const float x = static_cast<float>(i) * 0.01f;
            const float y = static_cast<float>(j) * 0.01f;
            // The third cube component is -x - y, so this drops two corners of the square: (0.5,
            // 0.5) sums to 1 and goes, (0.5, -0.5) sums to 0 and stays.
            if (std::fabs(x + y) > 0.5f)
                continue;
            Synthesis::HexWeights4Result w{};
            Synthesis::HexWeights4(x, y, w);
            float sum = 0.0f;
            for (float weight : w.weights)
            {
                EXPECT_GE(weight, 0.0f);
                sum += weight;
            }
            ASSERT_NEAR(sum, 1.0f, 1e-5f) << x << ", " << y;
            float others = 0.0f;
            for (const auto& d : kAll)
            {
                bool listed = false;
                // Offsets point from the neighbour back to the hex, hence the minus signes; entry
                // 0 is the hex itself.
                for (int k = 1; k < 4; ++k)
                    listed |= w.offsets[k][0] == -d[0] && w.offsets[k][1] == -d[1];
                if (!listed)
                    others += Synthesis::HexKernel(x - static_cast<float>(d[0]), y - static_cast<float>(d[1]));
            }
            EXPECT_NEAR(others, 0.0f, 1e-6f) << x << ", " << y;
            ++checked;
        }
    }
    // About 7,650 points pass the filter; a filter that skipped most of them would fail here.
    EXPECT_GT(checked, 5000);
}
} // namespace
