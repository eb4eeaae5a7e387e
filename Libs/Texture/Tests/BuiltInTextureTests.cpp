// The checkerboard, the direction texture (against an independent Python TinyMT32 and
// stratified sampling) and volume fills.
#include "Texture/Misc/ScratchAllocator.h"
#include "Texture/Texture.h"

#include "Platform/Allocator.h"
#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"

#include "PythonReference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace BuiltInTextureTests
{
uint32_t TexelAt(const uint8_t* texels, uint32_t index)
{
    // Copied instead of cast, because the byte pointer need not be aligned for a 32-bit read.
    uint32_t texel = 0;
    std::memcpy(&texel, texels + index * 4, 4);
    return texel;
}

TEST(BuiltInTextures, CheckerboardTexelsAndUsedSize)
{
    // Red as a little-endian word: format 28 stores R, G, B, A, so FF 00 00 FF reads 0xFF0000FF;
    // format 1001 stores B, G, R, A, so 00 00 FF FF reads 0xFFFF0000.
    const struct
    {
        uint32_t format;
        uint32_t red;
    } cases[] = {{28, 0xFF0000FFu}, {1001, 0xFFFF0000u}};
    for (const auto& c : cases)
    {
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        ASSERT_TRUE(buffer.Reserve(12) && buffer.AppendZeros(12)); // texels go after what the buffer already holds
        Texture::ImageDesc board{};
        ASSERT_TRUE(board.CreateCheckerboard(buffer, c.format));
        // 8 x 8 texels of 4 bytes make 256, on top of the 12 bytes already there.
        EXPECT_EQ(buffer.Size(), 12u + 256u);
        EXPECT_EQ(board.format, c.format);
        EXPECT_EQ(board.type, Texture::kImage2D);
        EXPECT_EQ(board.mipCount, 1u);
        EXPECT_EQ(board.mips[0].width, 8u);
        EXPECT_EQ(board.mips[0].height, 8u);
        ASSERT_EQ(board.mips[0].data[0], buffer.Data() + 12);
        // An even i + j is red, so the board starts with a red texel; the byte check further down
        // relies on that.
        for (uint32_t i = 0; i < 8; ++i)
            for (uint32_t j = 0; j < 8; ++j)
                EXPECT_EQ(TexelAt(board.mips[0].data[0], i * 8 + j), (i + j) % 2 ? 0xFFFFFFFFu : c.red)
                    << c.format << " row " << i << " column " << j;
    }
    // The texel bytes of red in format 28 are red 255, green 0, blue 0, alpha 255.
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    Texture::ImageDesc board{};
    ASSERT_TRUE(board.CreateCheckerboard(buffer, 28));
    const uint8_t red[4] = {255, 0, 0, 255};
    EXPECT_EQ(std::memcmp(buffer.Data(), red, 4), 0);

    EXPECT_FALSE(board.CreateCheckerboard(buffer, 87));
    EXPECT_FALSE(board.CreateCheckerboard(buffer, 24));
    // External memory that cannot hold the board: refused, size unchanged.
    uint8_t small[100];
    // 100 bytes are too few for the 256 of the board.
    Platform::MemoryBuffer fixed(small, sizeof(small));
    EXPECT_FALSE(board.CreateCheckerboard(fixed, 28));
    EXPECT_EQ(fixed.Size(), 0u);
}

// Creates the 5 x 5 normals in the buffer and returns a copy of their 25 words. The copy matters
// because the texels sit in capacity that the buffer does not count as used, so nothing reserves
// them against a later append.
std::vector<uint32_t> MakeNormals(Platform::MemoryBuffer& buffer)
{
    Texture::ImageDesc normals{};
    const uint64_t used = buffer.Size();
    EXPECT_TRUE(normals.CreateRandomNormals(buffer, 24));
    EXPECT_EQ(buffer.Size(), used); // the texels lie past the used size
    EXPECT_EQ(normals.format, 24u);
    EXPECT_EQ(normals.mips[0].width, 5u);
    EXPECT_EQ(normals.mips[0].height, 5u);
    EXPECT_EQ(normals.mipCount, 1u);
    EXPECT_EQ(normals.mips[0].data[0], buffer.Data() + used);
    EXPECT_GE(buffer.Capacity(), used + 100);
    std::vector<uint32_t> texels(25);
    std::memcpy(texels.data(), buffer.Data() + used, 100);
    return texels;
}

TEST(BuiltInTextures, RandomNormalsAreFixedUpperHemisphereDirections)
{
    // One buffer starts empty and the other holds 40 bytes: the texels must come out the same
    // wherever they land.
    Platform::MemoryBuffer first(Platform::GetDefaultAllocator(), 0), second(Platform::GetDefaultAllocator(), 0);
    ASSERT_TRUE(second.Reserve(40) && second.AppendZeros(40));
    const std::vector<uint32_t> texels = MakeNormals(first);
    EXPECT_EQ(MakeNormals(second), texels);
    for (uint32_t texel : texels)
    {
        // The top two bits are alpha, at its maximum of 3. Bits 20 to 29 hold the third component,
        // where 511 is the middle of 0 to 1023, so the check below keeps directions in the upper
        // half.
        EXPECT_EQ(texel >> 30, 3u);
        EXPECT_GE((texel >> 20) & 0x3FF, 511u);
    }
    Texture::ImageDesc normals{};
    EXPECT_FALSE(normals.CreateRandomNormals(first, 28));

    // Against the Python model: each 10-bit field within one unit (sine and cosine of another
    // library may differ in the last bit).
    const std::vector<uint8_t> bytes = TextureTestSupport::RunPythonReference("normals_reference.py", "");
    // Has to stop the test here: the loop reads 25 words of 4 bytes and would run past a shorter
    // result.
    ASSERT_EQ(bytes.size(), 100u) << "the reference did not run (python3 with numpy)";
    for (uint32_t t = 0; t < 25; ++t)
    {
        const uint32_t expected = TexelAt(bytes.data(), t);
        for (uint32_t shift : {0u, 10u, 20u})
        {
            // Signed on purpose: 510 - 511 in uint32_t would wrap to 4294967295 instead of giving
            // -1.
            const int ours = int((texels[t] >> shift) & 0x3FF), theirs = int((expected >> shift) & 0x3FF);
            EXPECT_LE(std::abs(ours - theirs), 1) << "texel " << t << " bits " << shift;
        }
        EXPECT_EQ(texels[t] >> 30, expected >> 30);
    }
}

// A FillVolume callback that ignores the position and counts its calls through user, which must
// point to an int. It expects a width of 2, so use it only on volumes two texels wide. The four
// channels differ, so a swapped order shows up in the bytes.
void Constant(float* color, const float*, const float* size, void* user)
{
    ++*static_cast<int*>(user);
    EXPECT_EQ(size[0], 2.0f);
    color[0] = 0.1f;
    color[1] = 0.2f;
    color[2] = 1.5f; // not clamped: 382.5 rounds to 382, stored as its low byte
    color[3] = 0.4f;
}

TEST(BuiltInTextures, FillVolume)
{
    // The 0xEE fill makes any byte that was not written stand out.
    std::vector<uint8_t> texels(2 * 2 * 2 * 4, 0xEE);
    Texture::ImageDesc cube{};
    cube.Init(texels.data(), Texture::kImage3D, 28, 2, 2, 2, 1);
    ASSERT_TRUE(cube.FillVolume(&Texture::IdentityColor, nullptr));
    // Colours are taken at texel centres, 0.25 and 0.75 for two texels per axis: 0.25 * 255 =
    // 63.75 rounds to 64 and 0.75 * 255 = 191.25 to 191.
    const uint8_t first[4] = {64, 64, 64, 255}, last[4] = {191, 191, 191, 255}, second[4] = {191, 64, 64, 255};
    EXPECT_EQ(std::memcmp(texels.data(), first, 4), 0);
    EXPECT_EQ(std::memcmp(texels.data() + 4, second, 4), 0); // x runs fastest
    // Byte 28 is texel 7, the far corner at x = y = z = 1.
    EXPECT_EQ(std::memcmp(texels.data() + 28, last, 4), 0);

    // 0.1 * 255 = 25.5 is expected as 26, 0.2 gives 51, 0.4 gives 102, and 382 & 0xFF is 126.
    // Format 1001 holds the same values with red and blue exchanged.
    const struct
    {
        uint32_t format;
        uint8_t bytes[4];
    } orders[] = {{28, {26, 51, 382 & 0xFF, 102}}, {1001, {382 & 0xFF, 51, 26, 102}}};
    for (const auto& c : orders)
    {
        std::vector<uint8_t> out(2 * 1 * 1 * 4, 0xEE);
        Texture::ImageDesc volume{};
        volume.Init(out.data(), Texture::kImage3D, c.format, 2, 1, 1, 1);
        int calls = 0;
        ASSERT_TRUE(volume.FillVolume(&Constant, &calls));
        EXPECT_EQ(calls, 2);
        // Looks at the second texel, so the fill must also have advanced by the right texel size.
        EXPECT_EQ(std::memcmp(out.data() + 4, c.bytes, 4), 0) << c.format;
    }
    // Format 2 keeps the floats; another format is called for but not written.
    std::vector<float> wide(2 * 4, -1.0f);
    Texture::ImageDesc floats{};
    floats.Init(wide.data(), Texture::kImage3D, 2, 2, 1, 1, 1);
    int calls = 0;
    ASSERT_TRUE(floats.FillVolume(&Constant, &calls));
    // Elements 5 and 6 are green and blue of the second texel; 1.5 survives because floats are
    // stored as they are.
    EXPECT_EQ(wide[5], 0.2f);
    EXPECT_EQ(wide[6], 1.5f);
    std::vector<uint8_t> bytes(2, 0xEE);
    Texture::ImageDesc other{};
    other.Init(bytes.data(), Texture::kImage3D, 61, 2, 1, 1, 1);
    calls = 0;
    // Success is reported even though nothing is stored: the callback still runs for both texels
    // and the bytes keep their 0xEE.
    ASSERT_TRUE(other.FillVolume(&Constant, &calls));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(bytes, std::vector<uint8_t>(2, 0xEE));

    Texture::ImageDesc flat{};
    flat.Init(texels.data(), Texture::kImage2D, 28, 2, 2, 1, 1);
    EXPECT_FALSE(flat.FillVolume(&Texture::IdentityColor, nullptr));
}

TEST(BuiltInTextures, ScratchBlocksAreAlignedAndRoundedUp)
{
    Texture::ScratchAllocator scratch;
    // 1 rounds up to 16 and 17 to 32, while 1024 is already a multiple of 16.
    for (size_t size : {size_t(1), size_t(17), size_t(256 * 4)})
    {
        auto* block = static_cast<uint8_t*>(Texture::ScratchAllocator::Allocate(&scratch, size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        std::memset(block, 0x5A, (size + 15) / 16 * 16); // the rounded size is usable
        Platform::Free(block);
    }
}
} // namespace BuiltInTextureTests
