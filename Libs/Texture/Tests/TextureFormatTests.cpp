/*
 * Checks format facts, size arithmetic, image descriptions, fills and conversions against literal
 * numbers. ImageDesc::Init lays level pointers over memory the test owns, the fills and
 * conversions write through those pointers, and the checks then read the raw bytes back. That
 * memory must therefore outlive the descriptions over it and stay where it is while they are used.
 * Each test builds its own data, so the tests do not depend on their order.
 */
#include "Texture/Texture.h"

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
TEST(TextureFormatTest, FormatFacts)
{
    const struct
    {
        // The srgb column expects a number without a separate sRGB partner back unchanged: 28
        // gives 29, while 29, 2 and even 200, which has 0 bits, give themselves.
        uint32_t format, bits, channels, srgb;
    } cases[] = {
        {2, 128, 4, 2},   {10, 64, 4, 10}, {24, 32, 4, 24},   {28, 32, 4, 29},     {29, 32, 4, 29},
        {45, 32, 2, 45},  {61, 8, 1, 61},  {65, 8, 1, 65},    {71, 4, 4, 72},      {77, 8, 4, 78},
        {80, 4, 1, 80},   {83, 8, 2, 83},  {87, 32, 4, 91},   {88, 32, 3, 93},     {98, 8, 4, 99},
        {1001, 32, 4, 1001}, {1002, 32, 3, 1002}, {0, 0, 0, 0}, {1000, 0, 0, 1000}, {200, 0, 0, 200},
    };
    for (const auto& test : cases)
    {
        EXPECT_EQ(Texture::GetBitsPerPixel(test.format), test.bits) << test.format;
        EXPECT_EQ(Texture::GetChannelCount(test.format), test.channels) << test.format;
        EXPECT_EQ(Texture::GetSRGBFormat(test.format), test.srgb) << test.format;
    }
    EXPECT_EQ(Texture::GetMipCount(0, 0, 0), 0u);
    EXPECT_EQ(Texture::GetMipCount(1, 1, 1), 1u);
    EXPECT_EQ(Texture::GetMipCount(256, 3, 1), 9u);
    // The largest side decides, here the depth: 300, 150, 75, 37, 18, 9, 4, 2, 1 makes nine
    // levels.
    EXPECT_EQ(Texture::GetMipCount(5, 3, 300), 9u);
}

TEST(TextureFormatTest, RowPitchesAndSurfaceSizes)
{
    // Format 28 is linear: 37 * 4 = 148 bytes a row, times 13 rows. Formats 71 and 77 count 4 x 4
    // blocks, rounded up: 37 x 13 is 10 x 4 blocks of 8 bytes, so 80 a row and 320 in all, and a 1
    // x 1 image still takes a whole 16-byte block.
    const struct
    {
        uint32_t format, width, height;
        uint64_t row, slice;
    } rows[] = {
        {28, 37, 13, 148, 1924}, {71, 37, 13, 80, 320}, {77, 4, 4, 16, 16}, {77, 1, 1, 16, 16}, {61, 3, 2, 3, 6},
    };
    for (const auto& test : rows)
    {
        uint64_t row = 0, slice = 0;
        EXPECT_EQ(Texture::GetRowPitch(test.format, test.width, test.height, row, slice), test.slice);
        EXPECT_EQ(row, test.row) << test.format;
        EXPECT_EQ(slice, test.slice) << test.format;
    }
    // 8x8 full chain: 256 + 64 + 16 + 4 bytes; a 4x4x4 volume: 256 + 2*2*2*4 + 4.
    EXPECT_EQ(Texture::GetSurfaceSize(28, 8, 8, 1, 0), 340u);
    EXPECT_EQ(Texture::GetSurfaceSize(28, 4, 4, 4, 0), 292u);
    // The 4 x 4, 2 x 2 and 1 x 1 levels each take one full block of 8 bytes.
    EXPECT_EQ(Texture::GetSurfaceSize(71, 8, 8, 1, 0), 32u + 8 + 8 + 8);
}

TEST(TextureFormatTest, ImageDescriptionsPointIntoTheirMemory)
{
    std::vector<uint8_t> memory(4096);
    Texture::ImageDesc cube;
    // A mip count of 0 asks for the full chain, here 4 x 4, 2 x 2 and 1 x 1.
    ASSERT_TRUE(Texture::ImageDesc::Init(cube, memory.data(), 2, 28, 4, 4, 1, 0));
    EXPECT_EQ(cube.mipCount, 3);
    EXPECT_EQ(cube.GetTotalSize(), 6u * (64 + 16 + 4));
    EXPECT_EQ(cube.GetData(0, 1), memory.data() + 64);
    EXPECT_EQ(cube.GetData(1, 0), memory.data() + 84); // faces one after another, each with its chain
    EXPECT_EQ(cube.GetData(6, 0), nullptr);
    Texture::ImageDesc none;
    // Without memory the description is still valid, but its level pointers stay null.
    ASSERT_TRUE(Texture::ImageDesc::Init(none, nullptr, 0, 28, 4, 4, 1, 1));
    EXPECT_EQ(none.data[0], nullptr);
    EXPECT_FALSE(Texture::ImageDesc::Init(none, memory.data(), 0, 28, 4, 4, 1, 4)); // longer than the chain
    EXPECT_FALSE(Texture::ImageDesc::Init(none, memory.data(), 0, 28, 4, 4, 2, 1)); // depth on a 2-D image
    EXPECT_FALSE(Texture::ImageDesc::Init(none, memory.data(), 3, 28, 4, 4, 1, 1));
    // Format 0 has 0 bits per pixel, which is how Init recognises a number that is not a format.
    EXPECT_FALSE(Texture::ImageDesc::Init(none, memory.data(), 0, 0, 4, 4, 1, 1));
}

// user must point to an int, which counts the calls; the colour is simply the texel centre.
void Gradient(float u, float v, float w, void* user, float rgba[4])
{
    ++*static_cast<int*>(user);
    rgba[0] = u;
    rgba[1] = v;
    rgba[2] = w;
    rgba[3] = 2.0f; // out of range: saturates
}

TEST(TextureFormatTest, FillPerTexelCheckerboardAndConversion)
{
    std::vector<uint8_t> memory(4096);
    Texture::ImageDesc volume;
    ASSERT_TRUE(Texture::ImageDesc::Init(volume, memory.data(), 1, 28, 2, 2, 2, 1));
    int calls = 0;
    ASSERT_TRUE(volume.FillPerTexel(&Gradient, &calls));
    EXPECT_EQ(calls, 8);
    // Texel (x 1, y 0, z 1): centre (0.75, 0.25, 0.75).
    const uint8_t* texel = memory.data() + (1 * 4 + 0 * 2 + 1) * 4;
    // The texel has index 5 and starts at byte 20; 0.75 * 255 = 191.25 rounds to 191 and 0.25 *
    // 255 = 63.75 to 64.
    EXPECT_EQ(texel[0], 191);
    EXPECT_EQ(texel[1], 64);
    EXPECT_EQ(texel[2], 191);
    EXPECT_EQ(texel[3], 255);
    // The format can be changed without a new Init because both formats use 4 bytes per texel, so
    // the pointers and sizes still hold.
    volume.pixelFormat = 1001;
    ASSERT_TRUE(volume.FillPerTexel(&Gradient, &calls));
    EXPECT_EQ(texel[0], 191); // blue in the first byte
    EXPECT_EQ(texel[2], 191);
    EXPECT_EQ(memory[0], uint8_t(64)); // texel 0: red 0.25 now in the third byte
    EXPECT_EQ(memory[2], uint8_t(64));
    Texture::ImageDesc flat;
    ASSERT_TRUE(Texture::ImageDesc::Init(flat, memory.data(), 0, 28, 2, 2, 1, 1));
    EXPECT_FALSE(flat.FillPerTexel(&Gradient, &calls));

    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 16);
    ASSERT_TRUE(buffer.AppendZeros(8));
    Texture::ImageDesc board;
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 28));
    EXPECT_EQ(buffer.Size(), 8u + 256u);
    uint32_t first = 0, second = 0;
    std::memcpy(&first, board.data[0], 4);
    std::memcpy(&second, board.data[0] + 4, 4);
    EXPECT_EQ(first, 0xFF0000FFu);
    EXPECT_EQ(second, 0xFFFFFFFFu);
    // A refused format returns before the buffer or the description is touched.
    EXPECT_FALSE(board.CreateCheckerboard(buffer, 87));
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 1001));
    std::memcpy(&first, board.data[0], 4);
    EXPECT_EQ(first, 0xFFFF0000u);
    // Only the bytes are swapped: the description still says 1001, but the same red texel now has
    // its red byte first.
    ASSERT_TRUE(Texture::SwapRedBlue(board));
    std::memcpy(&first, board.data[0], 4);
    EXPECT_EQ(first, 0xFF0000FFu);

    // Two texels with values outside 0 to 1: -3.0 clamps to 0, 0.5 * 255 = 127.5 rounds up to 128,
    // and 0.2 becomes 51.
    std::vector<float> floats = {0.0f, 0.5f, 1.0f, -3.0f, 1.0f, 0.2f, 0.0f, 1.0f};
    std::vector<uint8_t> bytes(8);
    Texture::ImageDesc source, target;
    ASSERT_TRUE(Texture::ImageDesc::Init(source, floats.data(), 0, 2, 2, 1, 1, 1));
    ASSERT_TRUE(Texture::ImageDesc::Init(target, bytes.data(), 0, 28, 2, 1, 1, 1));
    ASSERT_TRUE(Texture::ConvertImage(target, source));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 128, 255, 0, 255, 51, 0, 255}));
    Texture::ImageDesc wrongSize;
    ASSERT_TRUE(Texture::ImageDesc::Init(wrongSize, bytes.data(), 0, 28, 1, 1, 1, 1));
    EXPECT_FALSE(Texture::ConvertImage(wrongSize, source));
    EXPECT_FALSE(Texture::ConvertImage(source, target)); // 28 to 2 is not offered
}

// Source and target describe the same bytes, so each case also proves that no texel is overwritten
// before it has been read.
TEST(TextureConvertTest, ScreenshotFormatsBecomeRgba8InPlace)
{
    struct Case
    {
        const char* name;
        uint32_t format;
        std::vector<uint8_t> source; // two texels
        std::vector<uint8_t> rgba;
    };
    // 10-10-10-2: red 1023, green 512, blue 0, alpha 2 -> 255, 128, 0, 170.
    const uint32_t packed = 1023u | 512u << 10 | 0u << 20 | 2u << 30;
    // The second texel stays all zero, so its alpha must come out as 0 rather than opaque.
    std::vector<uint8_t> tenBit(8, 0);
    std::memcpy(tenBit.data(), &packed, 4);
    const Case cases[] = {
        {"srgb twin", 29, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"bgra", 87, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"argb", 1001, {1, 2, 3, 4, 5, 6, 7, 8}, {3, 2, 1, 4, 7, 6, 5, 8}},
        {"xrgb is opaque", 1002, {1, 2, 3, 4, 5, 6, 7, 0}, {3, 2, 1, 255, 7, 6, 5, 255}},
        {"ten bits", 24, tenBit, {255, 128, 0, 170, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // A copy, because the conversion overwrites its own input.
        std::vector<uint8_t> bytes = c.source;
        Texture::ImageDesc source, target;
        ASSERT_TRUE(Texture::ImageDesc::Init(source, bytes.data(), 0, c.format, 2, 1, 1, 1)) << c.name;
        ASSERT_TRUE(Texture::ImageDesc::Init(target, bytes.data(), 0, 28, 2, 1, 1, 1)) << c.name;
        ASSERT_TRUE(Texture::ConvertImage(target, source)) << c.name;
        EXPECT_EQ(bytes, c.rgba) << c.name;
    }
    std::vector<uint8_t> bytes(8);
    Texture::ImageDesc source, target;
    ASSERT_TRUE(Texture::ImageDesc::Init(source, bytes.data(), 0, 61, 8, 1, 1, 1));
    // Eight RGBA texels would need 32 bytes, yet 8 are enough here: Init only computes pointers,
    // and the conversion is refused before it writes.
    ASSERT_TRUE(Texture::ImageDesc::Init(target, bytes.data(), 0, 28, 8, 1, 1, 1));
    EXPECT_FALSE(Texture::ConvertImage(target, source)) << "grey has no conversion";
}
} // namespace
