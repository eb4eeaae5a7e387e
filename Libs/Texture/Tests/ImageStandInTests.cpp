// The stand-in fills.
#include "Texture/Texture.h"

#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ImageStandInTests
{
// Copies the texel centre it is given into red, green and blue, so a stored byte shows which
// position produced it. It counts its calls through user, which must point to an int.
void Gradient(float u, float v, float w, void* user, float rgba[4])
{
    ++*static_cast<int*>(user);
    rgba[0] = u;
    rgba[1] = v;
    rgba[2] = w;
    rgba[3] = 2.0f; // out of range: saturates
}

TEST(ImageStandIns, FillPerTexelAndCheckerboard)
{
    std::vector<uint8_t> memory(4096);
    Texture::ImageDesc volume;
    volume.Init(memory.data(), 1, 28, 2, 2, 2, 1);
    int calls = 0;
    ASSERT_TRUE(volume.FillPerTexel(&Gradient, &calls));
    EXPECT_EQ(calls, 8);
    // Texel (x 1, y 0, z 1): centre (0.75, 0.25, 0.75).
    const uint8_t* texel = memory.data() + (1 * 4 + 0 * 2 + 1) * 4;
    // With two texels per axis the centres lie at 0.25 and 0.75: 0.75 * 255 = 191.25 is stored as
    // 191, and 0.25 * 255 = 63.75 as 64.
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
    // The fill takes only kind 1, so this kind 0 image is refused.
    EXPECT_FALSE(flat.FillPerTexel(&Gradient, &calls));

    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 16);
    ASSERT_TRUE(buffer.AppendZeros(8));
    Texture::ImageDesc board;
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 28));
    // The board goes behind the 8 bytes already there: 8 x 8 texels of 4 bytes make 256.
    EXPECT_EQ(buffer.Size(), 8u + 256u);
    uint32_t first = 0, second = 0;
    std::memcpy(&first, board.mips[0].data[0], 4);
    std::memcpy(&second, board.mips[0].data[0] + 4, 4);
    EXPECT_EQ(first, 0xFF0000FFu);
    EXPECT_EQ(second, 0xFFFFFFFFu);
    EXPECT_FALSE(board.CreateCheckerboard(buffer, 87));
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 1001));
    std::memcpy(&first, board.mips[0].data[0], 4);
    // Format 1001 stores blue first, so opaque red reads as 0xFFFF0000, not 0xFF0000FF.
    EXPECT_EQ(first, 0xFFFF0000u);
}
} // namespace ImageStandInTests
