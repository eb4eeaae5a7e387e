#include "Types/Math/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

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

TEST(NoiseTest, ConversionLimitsAndWrapping)
{
    // Magnitudes of 2^31 and more are lattice index 0 with fraction 0, on any axis.
    const float huge[] = {2147483648.0f, -2147483648.0f, 1e20f, -1e30f};
    for (float h : huge)
    {
        EXPECT_EQ(Math::ImprovedNoise3(h, 0.25f, 0.75f), Math::ImprovedNoise3(0, 0.25f, 0.75f)) << h;
        EXPECT_EQ(Math::ImprovedNoise3(0.5f, h, 0.75f), Math::ImprovedNoise3(0.5f, 0, 0.75f)) << h;
        EXPECT_TRUE(std::isfinite(Math::SimplexNoise2(h, 0.5f))) << h;
    }
    // Just inside the range the integer part is used.
    EXPECT_EQ(Math::ImprovedNoise3(2147483520.0f, 0, 0), 0.0f);
    // Not a number reaches neither a crash nor the sanitizer.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Math::ImprovedNoise3(nan, 0, 0)));
    (void)Math::SimplexNoise2(nan, nan);

    // The simplex lattice wraps every 256 cells: skewed lattice point (i, j) and (i + 256, j)
    // share their gradient, so the same offset from either gives the same value (up to the
    // rounding of the far coordinate). A shift of 128 cells does not.
    constexpr float G2 = 0.21132487f;
    int same = 0, differs = 0;
    for (int k = 0; k < 50; ++k)
    {
        const float x = -400.0f + k * 7.31f, y = -120.0f + k * 3.17f;
        const float wrapped = Math::SimplexNoise2(x + 256.0f * (1.0f - G2), y - 256.0f * G2);
        const float half = Math::SimplexNoise2(x + 128.0f * (1.0f - G2), y - 128.0f * G2);
        const float value = Math::SimplexNoise2(x, y);
        same += std::fabs(wrapped - value) < 1e-3f;
        differs += std::fabs(half - value) > 1e-2f;
    }
    EXPECT_EQ(same, 50);
    EXPECT_GT(differs, 25);
    EXPECT_EQ(Math::SimplexNoise2(ZhqVector2{1.25f, -3.5f}), Math::SimplexNoise2(1.25f, -3.5f));
}

// The numpy port of the published improved noise and of the simplex steps on 10,000 points.
TEST(NoiseTest, AgreesWithTheNumpyPortOnSeededPoints)
{
    char path[] = "/tmp/noise_reference_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string script =
        (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "noise_reference.py").string();
    const int status = std::system(("python3 '" + script + "' " + path).c_str());
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path, "rb"))
    {
        uint8_t chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    unlink(path);
    ASSERT_EQ(status, 0) << "the reference did not run (python3 with numpy)";
    uint32_t count = 0;
    ASSERT_GE(bytes.size(), 4u);
    std::memcpy(&count, bytes.data(), 4);
    ASSERT_EQ(count, 10000u);
    ASSERT_EQ(bytes.size(), 4 + size_t(count) * 5 * sizeof(float));
    int failures = 0;
    for (uint32_t p = 0; p < count && failures < 10; ++p)
    {
        float r[5];
        std::memcpy(r, bytes.data() + 4 + size_t(p) * sizeof(r), sizeof(r));
        const float improved = Math::ImprovedNoise3(r[0], r[1], r[2]);
        const float simplex = Math::SimplexNoise2(r[0], r[1]);
        if (std::fabs(improved - r[3]) > 1e-6f || std::fabs(simplex - r[4]) > 1e-6f)
        {
            ++failures;
            ADD_FAILURE() << "(" << r[0] << ", " << r[1] << ", " << r[2] << "): improved " << improved << " against "
                          << r[3] << ", simplex " << simplex << " against " << r[4];
        }
    }
}
} // namespace
