// Image descriptions: level chains, memory layout over exact buffers, shape comparison and
// leaving out the largest levels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "Texture/Texture.h"

namespace ImageDescTests
{
// The memset over a description in the next test relies on this too.
static_assert(std::is_trivially_copyable_v<Texture::ImageDesc>, "descriptions are copied as a whole");

// Each size halves, rounding down, and stops at 1 while the others go on: 75 becomes 37, and a
// height of 20 runs 20, 10, 5, 2, 1, 1. A count of 0 asks for the full chain, and both computed
// and given counts are limited to 16.
TEST(ImageDesc, InitBuildsTheLevelChain)
{
    struct Case
    {
        const char* what;
        uint32_t width, height, depth, mips;
        uint32_t wantMips;
        // The lists may be shorter than the chain; levels beyond a list are not compared.
        std::vector<uint32_t> widths, heights, depths; // of the first levels
    };
    const Case cases[] = {
        {"256 square, full chain",
         256,
         256,
         1,
         0,
         9,
         {256, 128, 64, 32, 16, 8, 4, 2, 1},
         {256, 128, 64, 32, 16, 8, 4, 2, 1},
         {1}},
        {"300 x 20: the height stays at 1",
         300,
         20,
         1,
         0,
         9,
         {300, 150, 75, 37, 18, 9, 4, 2, 1},
         {20, 10, 5, 2, 1, 1, 1, 1, 1},
         {1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"volume", 4, 2, 8, 0, 4, {4, 2, 1, 1}, {2, 1, 1, 1}, {8, 4, 2, 1}},
        {"given count", 64, 64, 1, 3, 3, {64, 32, 16}, {64, 32, 16}, {1, 1, 1}},
        {"longer than the chain: levels stay 1", 2, 2, 1, 4, 4, {2, 1, 1, 1}, {2, 1, 1, 1}, {1, 1, 1, 1}},
        {"a computed chain of 21 is clamped", 1u << 20, 1, 1, 0, 16, {1u << 20, 1u << 19}, {1, 1}, {1, 1}},
        {"a given count of 40 is clamped", 8, 8, 1, 40, 16, {8, 4, 2, 1, 1}, {8, 4, 2, 1, 1}, {1}},
        {"zero sizes count as 1", 0, 0, 0, 1, 1, {1}, {1}, {1}},
    };
    for (const Case& c : cases)
    {
        Texture::ImageDesc image;
        std::memset(&image, 0x7F, sizeof(image)); // Init clears everything
        // The type is 2-D even for the volume case, so the depth must halve whatever the type is.
        image.Init(nullptr, Texture::kImage2D, 28, c.width, c.height, c.depth, c.mips);
        ASSERT_EQ(image.mipCount, c.wantMips) << c.what;
        EXPECT_EQ(image.format, Primitives::ZhqFMT_R8G8B8A8_UNORM) << c.what;
        EXPECT_EQ(image.type, Texture::kImage2D) << c.what;
        for (size_t k = 0; k < c.widths.size(); ++k)
            EXPECT_EQ(image.mips[k].width, c.widths[k]) << c.what << " level " << k;
        for (size_t k = 0; k < c.heights.size(); ++k)
            EXPECT_EQ(image.mips[k].height, c.heights[k]) << c.what << " level " << k;
        for (size_t k = 0; k < c.depths.size(); ++k)
            EXPECT_EQ(image.mips[k].depth, c.depths[k]) << c.what << " level " << k;
        // Covers the whole array, not just mipCount levels. With no base memory, the levels in use
        // must hold null pointers too, not offsets from null.
        for (uint32_t k = 0; k < Texture::kMaxMips; ++k)
        {
            for (uint32_t face = 0; face < Texture::kMaxFaces; ++face)
                EXPECT_EQ(image.mips[k].data[face], nullptr) << c.what;
            if (k >= c.wantMips)
            {
                EXPECT_EQ(image.mips[k].width, 0u) << c.what << " unused level " << k;
            }
        }
        // The fill left 0x7F here, so a zero can only come from Init.
        EXPECT_EQ(image.name[0], 0) << c.what;
        EXPECT_EQ(image.label[0], 0) << c.what;
    }
}

// A face's whole chain is stored before the next face begins. At 4 bytes a texel the levels take
// 64, 16 and 4 bytes, so faces are 84 apart and level 2 of face 5 starts at 5 x 84 + 80 = 500.
TEST(ImageDesc, CubeFacesFollowOneAnotherWithTheirChains)
{
    std::vector<uint8_t> memory(6 * (64 + 16 + 4));
    Texture::ImageDesc cube;
    cube.Init(memory.data(), Texture::kImageCube, 28, 4, 4, 1, 3);
    EXPECT_EQ(cube.GetData(0, 1), memory.data() + 64);
    EXPECT_EQ(cube.GetData(1, 0), memory.data() + 84);
    EXPECT_EQ(cube.mips[2].data[5], memory.data() + 5 * 84 + 80);
    EXPECT_EQ(cube.GetTotalSize(), memory.size());
    // A face or level just past the end gives null rather than a pointer outside the image.
    EXPECT_EQ(cube.GetData(6, 0), nullptr);
    EXPECT_EQ(cube.GetData(0, 3), nullptr);

    Texture::ImageDesc flat;
    flat.Init(memory.data(), Texture::kImage2D, 28, 4, 4, 1, 3);
    EXPECT_EQ(flat.mips[1].data[0], memory.data() + 64);
    EXPECT_EQ(flat.mips[0].data[1], nullptr) << "one face outside cubes";
    EXPECT_EQ(flat.GetData(1, 0), nullptr);
}

// Every class of format and every type, each over a heap block of exactly its size: writing
// every level of every face through its pointer must land inside the block and end at its end.
TEST(ImageDesc, LevelsCoverAnExactBufferToItsLastByte)
{
    struct Case
    {
        uint32_t type, format, width, height, depth, mips;
    };
    const Case cases[] = {
        {0, 28, 37, 13, 1, 0}, {0, 2, 9, 5, 1, 0},    {0, 61, 33, 1, 1, 0},  {0, 85, 7, 7, 1, 3},
        {0, 71, 5, 5, 1, 0},   {0, 77, 13, 9, 1, 0},  {0, 1011, 9, 5, 1, 0}, {0, 1020, 6, 6, 1, 0},
        {0, 66, 19, 3, 1, 0},  {0, 6, 3, 3, 1, 0},    {1, 28, 5, 3, 7, 0},   {1, 71, 8, 8, 4, 0},
        {2, 28, 8, 8, 1, 0},   {2, 83, 12, 12, 1, 0}, {2, 1001, 1, 1, 1, 1}, {0, 1009, 300, 20, 1, 0},
    };
    for (const Case& c : cases)
    {
        // A first Init without memory only measures; the block is then allocated at that size and
        // described again by a second Init with the same arguments.
        Texture::ImageDesc sizes;
        sizes.Init(nullptr, c.type, c.format, c.width, c.height, c.depth, c.mips);
        const uint64_t faces = c.type == 2 ? 6 : 1;
        const uint64_t total = sizes.GetTotalSize();
        // GetSurfaceSize covers one face, hence the factor of 6 for cubes.
        ASSERT_EQ(total, faces * Texture::GetSurfaceSize(c.format, c.width, c.height, c.depth, c.mips)) << c.format;
        // With a total of zero the walk below could pass without having checked anything.
        ASSERT_GT(total, 0u) << c.format;
        // A heap block of its own lets AddressSanitizer catch a write just past either end.
        std::unique_ptr<uint8_t[]> block(new uint8_t[total]);
        Texture::ImageDesc image;
        image.Init(block.get(), c.type, c.format, c.width, c.height, c.depth, c.mips);
        EXPECT_TRUE(image.HasSameShape(sizes));
        // Moves through the block in storage order, faces outside and levels inside. For the 5 x 3
        // x 7 volume at 4 bytes a texel the levels add 420, 24 and 4 bytes, which ends at 448.
        const uint8_t* expected = block.get();
        for (uint32_t face = 0; face < faces; ++face)
        {
            for (uint32_t mip = 0; mip < image.mipCount; ++mip)
            {
                const Texture::MipRecord& level = image.mips[mip];
                uint64_t row = 0, slice = 0;
                // A slice is one depth layer, so a level takes slice x depth bytes.
                Texture::GetRowPitch(c.format, level.width, level.height, row, slice);
                ASSERT_EQ(level.data[face], expected) << c.format << " face " << face << " level " << mip;
                std::memset(level.data[face], 0xA5, size_t(slice * level.depth)); // ASan: inside the block
                expected += slice * level.depth;
            }
        }
        EXPECT_EQ(expected, block.get() + total) << c.format << ": no gaps, no overrun";
    }
}

// The format is left out of the comparison: images of 4 and 16 bytes a texel still have the same
// shape.
TEST(ImageDesc, SameShapeComparesTypeLevelsAndTopSizeOnly)
{
    Texture::ImageDesc base;
    base.Init(nullptr, 0, 28, 16, 8, 1, 3);
    struct Case
    {
        const char* what;
        uint32_t type, format, width, height, depth, mips;
        bool same;
    };
    // After the first two entries, each differs from the base in one property only, so a failure
    // names the comparison that is missing.
    const Case cases[] = {
        {"identical", 0, 28, 16, 8, 1, 3, true},        {"another format", 0, 2, 16, 8, 1, 3, true},
        {"a cube", 2, 28, 16, 8, 1, 3, false},          {"a volume", 1, 28, 16, 8, 1, 3, false},
        {"one level fewer", 0, 28, 16, 8, 1, 2, false}, {"wider", 0, 28, 32, 8, 1, 3, false},
        {"taller", 0, 28, 16, 16, 1, 3, false},         {"deeper", 0, 28, 16, 8, 2, 3, false},
    };
    for (const Case& c : cases)
    {
        Texture::ImageDesc other;
        other.Init(nullptr, c.type, c.format, c.width, c.height, c.depth, c.mips);
        EXPECT_EQ(base.HasSameShape(other), c.same) << c.what;
        // The answer must not depend on which description is asked.
        EXPECT_EQ(other.HasSameShape(base), c.same) << c.what;
    }
}

// Only the records move, not the texels: level 0 afterwards points further into the same memory.
TEST(ImageDesc, DropTopMipsMovesTheSmallerLevelsDown)
{
    std::vector<uint8_t> memory(Texture::GetSurfaceSize(28, 8, 8, 1, 3));
    struct Case
    {
        uint32_t drop;
        uint32_t wantMips, wantWidth;
        size_t wantOffset;
    };
    // The levels take 256, 64 and 16 bytes, so they start at 0, 256 and 320. The last level is
    // always kept, which is why dropping 3 or 5 gives the same result as dropping 2.
    const Case cases[] = {{0, 3, 8, 0}, {1, 2, 4, 256}, {2, 1, 2, 320}, {3, 1, 2, 320}, {5, 1, 2, 320}};
    for (const Case& c : cases)
    {
        Texture::ImageDesc image;
        image.Init(memory.data(), 0, 28, 8, 8, 1, 3);
        image.DropTopMips(c.drop);
        ASSERT_EQ(image.mipCount, c.wantMips) << c.drop;
        EXPECT_EQ(image.mips[0].width, c.wantWidth) << c.drop;
        EXPECT_EQ(image.mips[0].data[0], memory.data() + c.wantOffset) << c.drop;
        // The old records must not stay reachable behind the reduced count.
        EXPECT_EQ(image.GetData(0, c.wantMips), nullptr) << c.drop;
        EXPECT_EQ(image.mips[c.wantMips].width, 0u) << c.drop << ": records past the count are cleared";
    }
    // Keeping at least one level must not turn an empty description into one with a level.
    Texture::ImageDesc cleared{};
    cleared.DropTopMips(1);
    EXPECT_EQ(cleared.mipCount, 0u) << "no levels: nothing changes";
}

// Init accepts sizes of zero and counts that are too long by adjusting them, as the first test
// shows; CanDescribe is the check that reports such arguments instead.
TEST(ImageDesc, CanDescribeRefusesWhatInitWouldLayOutWrongly)
{
    struct Case
    {
        const char* what;
        uint32_t type, format, width, height, depth, mips;
        bool ok;
    };
    // A 4 x 4 image has 3 levels, so asking for 4 is refused. The last two entries sit on either
    // side of the limit of 16: a width of 65536 has a full chain of 17, while 32768 has exactly
    // 16.
    const Case cases[] = {
        {"plain 2-D", 0, 28, 4, 4, 1, 1, true},
        {"full chain", 0, 71, 256, 256, 1, 0, true},
        {"cube", 2, 28, 4, 4, 1, 3, true},
        {"volume", 1, 28, 4, 4, 4, 0, true},
        {"type 3", 3, 28, 4, 4, 1, 1, false},
        {"no format", 0, 0, 4, 4, 1, 1, false},
        {"unknown", 0, 1000, 4, 4, 1, 1, false},
        {"not a format", 0, 500, 4, 4, 1, 1, false},
        {"zero width", 0, 28, 0, 4, 1, 1, false},
        {"zero height", 0, 28, 4, 0, 1, 1, false},
        {"zero depth", 1, 28, 4, 4, 0, 1, false},
        {"depth on 2-D", 0, 28, 4, 4, 2, 1, false},
        {"past the chain", 0, 28, 4, 4, 1, 4, false},
        {"full chain of 17", 0, 28, 1u << 16, 1, 1, 0, false},
        {"16 levels", 0, 28, 1u << 15, 1, 1, 16, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Texture::CanDescribe(c.type, c.format, c.width, c.height, c.depth, c.mips), c.ok) << c.what;
}
} // namespace ImageDescTests
