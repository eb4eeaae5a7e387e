// The specular power lookup textures: the known texels, the index that stays at 510 above
// e = 0.5, and both whole images against an independent Python computation.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Scene/Lighting/RoughnessTable.h"
#include "Graphics/Scene/Lighting/SpecularLUT.h"

#include "Texture/ImageDesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace SpecularLUTTests
{
// A one-row image whose descriptor points into its own byte vector. The bytes are allocated before
// the descriptor is set up and must not be resized afterwards, or the descriptor would point at
// freed memory. They start as 0xCD, so a texel that was never written can be told from a written 0
// or 255.
struct Image
{
    Image(uint32_t format, uint32_t width, uint32_t bytesPerTexel) : bytes(width * bytesPerTexel, 0xCD)
    {
        desc.Init(bytes.data(), Texture::kImage2D, format, width, 1, 1, 1);
    }
    std::vector<uint8_t> bytes;
    Texture::ImageDesc desc;
};

TEST(SpecularLUT, KnownTexelsOfBothImages)
{
    // The byte count has to match the format: in these tests 61 goes with one byte per texel and
    // 28 with four.
    Image beckmann(61, 256, 1), ggx(28, 256, 4);
    Lighting::FillBeckmanPowerLUT(beckmann.desc, Lighting::kSpecularPowers, 16);
    Lighting::FillGGXPowerLUT(ggx.desc, Lighting::kSpecularPowers, 16);
    // a = 512 squared lies beyond the last power.
    EXPECT_EQ(beckmann.bytes[0], 255);
    // The last texel: a = 256 / 255.5, b just above 1, so just past the first power.
    EXPECT_EQ(beckmann.bytes[255], 0);
    // Roughness row 0 is zero in its last three columns, so red and green both begin at the peak
    // of 255 while blue is 0. Alpha does not depend on the row, as the loop below checks.
    EXPECT_EQ(std::vector<uint8_t>(ggx.bytes.begin(), ggx.bytes.begin() + 4), (std::vector<uint8_t>{255, 255, 0, 255}));
    for (uint32_t j = 0; j < 256; ++j)
        EXPECT_EQ(ggx.bytes[4 * j + 3], 255) << j;
}

TEST(SpecularLUT, TheTableKeepsItsKnownRows)
{
    struct Row
    {
        int row;
        float c2, c3, c4;
    };
    // Values are compared exactly, without a tolerance, so even a rounding change in one of these
    // rows fails the test.
    static constexpr Row kRows[] = {{0, 0.0f, 0.0f, 0.0f},
                                    {1, 0.000532f, 0.000532f, 0.0f},
                                    {32, 0.007965f, 0.018195f, 0.000083f},
                                    {128, 0.121272f, 0.280938f, 0.020207f},
                                    {224, 0.484375f, 0.953125f, 0.188259f},
                                    {250, 1.109375f, 3.984375f, 0.291824f},
                                    {255, 3.984375f, 3.984375f, 0.31583f}};
    for (const Row& r : kRows)
    {
        const float* row = Lighting::kRoughnessTable[r.row];
        // Column 0 is the centre of the row's texel, for example 128.5 / 256 = 0.501953125 for row
        // 128. Row 0 is the exception: it holds 0 and not 0.5 / 256.
        EXPECT_EQ(row[0], r.row == 0 ? 0.0f : (r.row + 0.5f) / 256.0f) << r.row;
        EXPECT_EQ(row[1], r.c2) << r.row;
        EXPECT_EQ(row[2], r.c3) << r.row;
        EXPECT_EQ(row[3], r.c4) << r.row;
    }
    // The other columns may never fall from one row to the next. Equal neighbours are allowed,
    // since column 2 already has its final 3.984375 at row 250. Column 0 is covered by the exact
    // check above.
    for (int j = 1; j < 256; ++j)
        for (int c = 1; c < 4; ++c)
            EXPECT_GE(Lighting::kRoughnessTable[j][c], Lighting::kRoughnessTable[j - 1][c]) << j << " " << c;
}

TEST(SpecularLUT, AboveHalfTheIndexStaysAt510AndOnlyTheWeightMoves)
{
    // Row 255 has column 2 at 3.98: e clamps to 1, f = 511 sqrt 2 = 722.66, so the red byte
    // is T[510] and T[511] mixed by 0.66; both are 0 (a = 1 at the far end of the row).
    Image wide(61, 512, 1);
    Lighting::FillBeckmanPowerLUT(wide.desc, Lighting::kSpecularPowers, 16);
    const double f = 511.0 / std::sqrt(0.5);
    // The weight comes from the unclamped position, 722.66 - 722 = 0.66, although the texel pair
    // is held at 510 and 511.
    const double w = f - std::floor(f);
    const double expected = (1.0 - w) * wide.bytes[510] + w * wide.bytes[511];
    Image ggx(28, 256, 4);
    Lighting::FillGGXPowerLUT(ggx.desc, Lighting::kSpecularPowers, 16);
    // Rounds to the nearest integer, where a plain cast would cut the fraction off and could land
    // one lower.
    EXPECT_EQ(ggx.bytes[4 * 255], uint8_t(std::nearbyint(expected)));
}

TEST(SpecularLUT, NarrowImagesAndTooFewPowersWriteOnlyWhatTheyMay)
{
    Image narrow(28, 3, 4);
    Lighting::FillGGXPowerLUT(narrow.desc, Lighting::kSpecularPowers, 16);
    EXPECT_EQ(narrow.bytes.size(), 12u);
    EXPECT_EQ(narrow.bytes[0], 255);
    // One power is too few to fill anything, so all eight bytes must keep their 0xCD start value.
    Image untouched(61, 8, 1);
    Lighting::FillBeckmanPowerLUT(untouched.desc, Lighting::kSpecularPowers, 1);
    EXPECT_EQ(untouched.bytes, std::vector<uint8_t>(8, 0xCD));
}

TEST(SpecularLUT, WholeImagesEqualTheReferenceModel)
{
    const std::string python = WorldViewTest::PythonWith("struct");
    // A missing Python interpreter fails the test and does not skip it.
    ASSERT_FALSE(python.empty());
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " SCENE_GRAPHICS_FIXTURES_DIR "/specular_lut_reference.py", status);
    ASSERT_EQ(status, 0) << output;
    std::istringstream in(output);
    std::vector<int> numbers;
    for (int n; in >> n;)
        numbers.push_back(n);
    // The script prints 256 Beckmann bytes and then 1024 GGX bytes. Reading stops at the first
    // token that is not an integer, so stray text shows up as a short count here, before the loops
    // index the vector.
    ASSERT_EQ(numbers.size(), 256u + 256u * 4u);
    Image beckmann(61, 256, 1), ggx(28, 256, 4);
    Lighting::FillBeckmanPowerLUT(beckmann.desc, Lighting::kSpecularPowers, 16);
    Lighting::FillGGXPowerLUT(ggx.desc, Lighting::kSpecularPowers, 16);
    for (uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(beckmann.bytes[i], numbers[i]) << "Beckmann texel " << i;
    // Byte i is channel i % 4 of texel i / 4: byte 1023 is alpha of texel 255 and is compared with
    // number 1279.
    for (uint32_t i = 0; i < 1024; ++i)
        EXPECT_EQ(ggx.bytes[i], numbers[256 + i]) << "GGX texel " << i / 4 << " channel " << i % 4;
}
} // namespace SpecularLUTTests
