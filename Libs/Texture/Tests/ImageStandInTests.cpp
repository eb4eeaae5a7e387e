// The stand-in fills, red/blue swap and conversions.
#include "Texture/Texture.h"

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ImageStandInTests
{
void Gradient(float u, float v, float w, void* user, float rgba[4])
{
    ++*static_cast<int*>(user);
    rgba[0] = u;
    rgba[1] = v;
    rgba[2] = w;
    rgba[3] = 2.0f; // out of range: saturates
}

TEST(ImageStandIns, FillPerTexelCheckerboardAndConversion)
{
    std::vector<uint8_t> memory(4096);
    Texture::ImageDesc volume;
    volume.Init(memory.data(), 1, 28, 2, 2, 2, 1);
    int calls = 0;
    ASSERT_TRUE(volume.FillPerTexel(&Gradient, &calls));
    EXPECT_EQ(calls, 8);
    // Texel (x 1, y 0, z 1): centre (0.75, 0.25, 0.75).
    const uint8_t* texel = memory.data() + (1 * 4 + 0 * 2 + 1) * 4;
    EXPECT_EQ(texel[0], 191);
    EXPECT_EQ(texel[1], 64);
    EXPECT_EQ(texel[2], 191);
    EXPECT_EQ(texel[3], 255);
    volume.format = Primitives::ZhqFMT_A8R8G8B8_DX9;
    ASSERT_TRUE(volume.FillPerTexel(&Gradient, &calls));
    EXPECT_EQ(texel[0], 191); // blue in the first byte
    EXPECT_EQ(texel[2], 191);
    EXPECT_EQ(memory[0], uint8_t(64)); // texel 0: red 0.25 now in the third byte
    EXPECT_EQ(memory[2], uint8_t(64));
    Texture::ImageDesc flat;
    flat.Init(memory.data(), 0, 28, 2, 2, 1, 1);
    EXPECT_FALSE(flat.FillPerTexel(&Gradient, &calls));

    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 16);
    ASSERT_TRUE(buffer.AppendZeros(8));
    Texture::ImageDesc board;
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 28));
    EXPECT_EQ(buffer.Size(), 8u + 256u);
    uint32_t first = 0, second = 0;
    std::memcpy(&first, board.mips[0].data[0], 4);
    std::memcpy(&second, board.mips[0].data[0] + 4, 4);
    EXPECT_EQ(first, 0xFF0000FFu);
    EXPECT_EQ(second, 0xFFFFFFFFu);
    EXPECT_FALSE(board.CreateCheckerboard(buffer, 87));
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 1001));
    std::memcpy(&first, board.mips[0].data[0], 4);
    EXPECT_EQ(first, 0xFFFF0000u);
    ASSERT_TRUE(Texture::SwapRedBlue(board));
    std::memcpy(&first, board.mips[0].data[0], 4);
    EXPECT_EQ(first, 0xFF0000FFu);

    std::vector<float> floats = {0.0f, 0.5f, 1.0f, -3.0f, 1.0f, 0.2f, 0.0f, 1.0f};
    std::vector<uint8_t> bytes(8);
    Texture::ImageDesc source, target;
    source.Init(floats.data(), 0, 2, 2, 1, 1, 1);
    target.Init(bytes.data(), 0, 28, 2, 1, 1, 1);
    ASSERT_TRUE(Texture::ConvertImage(target, source));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 128, 255, 0, 255, 51, 0, 255}));
    Texture::ImageDesc wrongSize;
    wrongSize.Init(bytes.data(), 0, 28, 1, 1, 1, 1);
    EXPECT_FALSE(Texture::ConvertImage(wrongSize, source));
    EXPECT_FALSE(Texture::ConvertImage(source, target)); // 28 to 2 is not offered
}

TEST(ImageStandIns, ScreenshotFormatsBecomeRgba8InPlace)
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
        std::vector<uint8_t> bytes = c.source;
        Texture::ImageDesc source, target;
        source.Init(bytes.data(), 0, c.format, 2, 1, 1, 1);
        target.Init(bytes.data(), 0, 28, 2, 1, 1, 1);
        ASSERT_TRUE(Texture::ConvertImage(target, source)) << c.name;
        EXPECT_EQ(bytes, c.rgba) << c.name;
    }
    std::vector<uint8_t> bytes(8);
    Texture::ImageDesc source, target;
    source.Init(bytes.data(), 0, 61, 8, 1, 1, 1);
    target.Init(bytes.data(), 0, 28, 8, 1, 1, 1);
    EXPECT_FALSE(Texture::ConvertImage(target, source)) << "grey has no conversion";
}
} // namespace ImageStandInTests
