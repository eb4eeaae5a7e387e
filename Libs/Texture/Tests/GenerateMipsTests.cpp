// Box-filtered mip chains: refused shapes and formats leave the image alone, the small cases
// worked by hand, and every accepted format (2-D, cube and volume) against the numpy model on
// exact-size buffers.
#include "Texture/Texture.h"

#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace GenerateMipsTests
{
struct Image
{
    std::vector<uint8_t> bytes;
    Texture::ImageDesc desc{};

    Image(uint32_t type, uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips)
    {
        const uint32_t faces = type == Texture::kImageCube ? 6 : 1;
        bytes.assign(Texture::GetSurfaceSize(format, width, height, depth, mips) * faces, 0);
        desc.Init(bytes.data(), type, format, width, height, depth, mips);
    }
    uint8_t* Level(uint32_t mip, uint32_t face = 0) { return desc.GetData(face, mip); }
};

TEST(GenerateMips, RefusesWhatItCannotAverageAndWritesNothing)
{
    const struct
    {
        const char* what;
        uint32_t type, format, width, height, depth;
    } cases[] = {
        {"6 x 6", 0, 28, 6, 6, 1},    {"sRGB", 0, 29, 8, 8, 1},       {"type 4", 4, 28, 8, 8, 1},
        {"B8G8R8A8", 0, 87, 8, 8, 1}, {"R16_FLOAT", 0, 54, 8, 8, 1},  {"BC1", 0, 71, 8, 8, 1},
        {"depth 3", 1, 28, 4, 4, 3},  {"height 12", 2, 61, 8, 12, 1},
    };
    for (const auto& c : cases)
    {
        Image image(c.type == 4 ? 0 : c.type, c.format, c.width, c.height, c.depth, 0);
        image.desc.type = c.type;
        for (size_t i = 0; i < image.bytes.size(); ++i)
            image.bytes[i] = uint8_t(i * 7 + 1);
        const std::vector<uint8_t> before = image.bytes;
        EXPECT_FALSE(image.desc.GenerateMips()) << c.what;
        EXPECT_EQ(image.bytes, before) << c.what;
    }
    // A description whose levels do not halve, or lack texels, is refused before any write.
    Image odd(0, 61, 8, 8, 1, 0);
    odd.desc.mips[2].width = 3;
    const std::vector<uint8_t> before = odd.bytes;
    EXPECT_FALSE(odd.desc.GenerateMips());
    Image missing(0, 61, 8, 8, 1, 0);
    missing.desc.mips[3].data[0] = nullptr;
    EXPECT_FALSE(missing.desc.GenerateMips());
    EXPECT_EQ(odd.bytes, before);
}

TEST(GenerateMips, SmallCasesByHand)
{
    // 4 x 1: the two source rows are the same row; 101.5 rounds to the even 102.
    Image row(0, 61, 4, 1, 1, 0);
    const uint8_t texels[4] = {0, 255, 100, 50};
    std::memcpy(row.Level(0), texels, 4);
    ASSERT_TRUE(row.desc.GenerateMips());
    ASSERT_EQ(row.desc.mipCount, 3u);
    EXPECT_EQ(row.Level(1)[0], 128);
    EXPECT_EQ(row.Level(1)[1], 75);
    EXPECT_EQ(row.Level(2)[0], 102);

    // 1 x 8: every level averages the upper and lower texel of its column.
    Image column(0, 61, 1, 8, 1, 0);
    const uint8_t tall[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    std::memcpy(column.Level(0), tall, 8);
    ASSERT_TRUE(column.desc.GenerateMips());
    const uint8_t level1[4] = {5, 25, 45, 65}, level2[2] = {15, 55};
    EXPECT_EQ(std::memcmp(column.Level(1), level1, 4), 0);
    EXPECT_EQ(std::memcmp(column.Level(2), level2, 2), 0);
    EXPECT_EQ(column.Level(3)[0], 35);

    // 4 x 4 x 2 volume, 3 levels: level 1 (2 x 2 x 1) averages 8 texels, level 2 comes from
    // the two-dimensional step over level 1.
    Image volume(1, 61, 4, 4, 2, 3);
    for (uint32_t i = 0; i < 32; ++i)
        volume.Level(0)[i] = uint8_t(i * 8);
    ASSERT_TRUE(volume.desc.GenerateMips());
    // Texel (0, 0) of level 1: slice 0 texels 0, 1, 4, 5 and slice 1 texels 16, 17, 20, 21.
    auto mean8 = [&](uint32_t base) {
        const uint32_t offsets[8] = {0, 1, 4, 5, 16, 17, 20, 21};
        float sum = 0;
        for (uint32_t o : offsets)
            sum += float(volume.Level(0)[base + o]) * 0.003921569f;
        return uint8_t(std::nearbyint(sum * 0.125f * 255.0f));
    };
    const uint8_t expected1[4] = {mean8(0), mean8(2), mean8(8), mean8(10)};
    EXPECT_EQ(std::memcmp(volume.Level(1), expected1, 4), 0);
    EXPECT_EQ(expected1[0], 84); // (0 + 8 + 32 + 40 + 128 + 136 + 160 + 168) / 8
    const float quad = float(expected1[0]) * 0.003921569f + float(expected1[1]) * 0.003921569f +
                       float(expected1[2]) * 0.003921569f + float(expected1[3]) * 0.003921569f;
    EXPECT_EQ(volume.Level(2)[0], uint8_t(std::nearbyint(quad * 0.25f * 255.0f)));

    // Cube faces are averaged one by one.
    Image cube(2, 61, 2, 2, 1, 0);
    for (uint32_t face = 0; face < 6; ++face)
        std::memset(cube.Level(0, face), int(face * 40), 4);
    ASSERT_TRUE(cube.desc.GenerateMips());
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(cube.Level(1, face)[0], face * 40) << face;
}

TEST(GenerateMips, EveryFormatAgreesWithTheNumpyModel)
{
    const std::vector<uint8_t> bytes = TextureTestSupport::RunPythonReference("mips_reference.py", "");
    ASSERT_FALSE(bytes.empty()) << "the reference did not run (python3 with numpy)";
    TextureTestSupport::RecordReader reader{bytes};
    uint32_t cases = 0;
    uint32_t header[7];
    while (reader.Read(header))
    {
        const uint32_t format = header[0], type = header[1], levels = header[5], size = header[6];
        const uint8_t* expected = reader.Take(size);
        ASSERT_NE(expected, nullptr);
        // Exact size, so AddressSanitizer sees any step past the chain.
        std::vector<uint8_t> image(expected, expected + size);
        Texture::ImageDesc desc{};
        desc.Init(image.data(), type, format, header[2], header[3], header[4], levels);
        ASSERT_EQ(desc.GetTotalSize(), size) << format;
        for (uint32_t face = 0; face < desc.GetFaceCount(); ++face)
            for (uint32_t mip = 1; mip < levels; ++mip)
            {
                uint64_t row = 0, slice = 0;
                Texture::GetRowPitch(format, desc.mips[mip].width, desc.mips[mip].height, row, slice);
                std::memset(desc.GetData(face, mip), 0xCD, slice * desc.mips[mip].depth);
            }
        ASSERT_TRUE(desc.GenerateMips()) << format;
        size_t first = 0;
        while (first < size && image[first] == expected[first])
            ++first;
        EXPECT_EQ(first, size) << "format " << format << " type " << type << ": first difference at byte " << first;
        ++cases;
    }
    EXPECT_EQ(cases, 45u);
}
} // namespace GenerateMipsTests
