#include "Types/Math/Noise.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(NoiseTest, LatticeValuesAndWrapping)
{
    EXPECT_EQ(Math::ImprovedNoise3(0, 0, 0), 0.0f);
    EXPECT_EQ(Math::ImprovedNoise3(3, -7, 12), 0.0f);
    EXPECT_EQ(Math::SimplexNoise2(0, 0), 0.0f);
    // A coordinate beyond 32 bits is lattice index 0 with fraction 0.
    EXPECT_EQ(Math::ImprovedNoise3(3e9f, 0.25f, 0.75f), Math::ImprovedNoise3(0, 0.25f, 0.75f));
    EXPECT_EQ(Math::ImprovedNoise3(-3e9f, 0.25f, 0.75f), Math::ImprovedNoise3(0, 0.25f, 0.75f));
    // The permutation is one of 0 to 255, repeated.
    uint32_t seen[256] = {};
    for (uint32_t i = 0; i < 256; ++i)
    {
        ++seen[Math::s_NoisePermutation[i]];
        EXPECT_EQ(Math::s_NoisePermutation[i], Math::s_NoisePermutation[i + 256]);
    }
    for (uint32_t count : seen)
        EXPECT_EQ(count, 1u);
    float smallest = 0.0f, largest = 0.0f;
    for (int i = -200; i < 200; ++i)
    {
        const float v = Math::SimplexNoise2(i * 0.37f, i * -0.23f + 5.0f);
        smallest = std::fmin(smallest, v);
        largest = std::fmax(largest, v);
    }
    EXPECT_GE(smallest, -1.0f);
    EXPECT_LE(largest, 1.0f);
    EXPECT_LT(smallest, -0.3f); // it does vary
    EXPECT_GT(largest, 0.3f);
}
} // namespace
