// Whole images: ConvertImage over faces and levels, in-place conversion, the red/blue swap and
// copying a level into pitched memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Texture/Texture.h"

namespace ConvertImageTests
{
TEST(ConvertImage, RefusesOtherShapesAndStopsAtTheFirstFailingLevel)
{
    std::vector<uint8_t> texels(6 * 4 * 4 * 4, 0x40);
    std::vector<float> floats(6 * 4 * 4 * 4);
    Texture::ImageDesc flat, cube, wide;
    flat.Init(texels.data(), Texture::kImage2D, 28, 4, 4, 1, 1);
    cube.Init(floats.data(), Texture::kImageCube, 2, 4, 4, 1, 1);
    EXPECT_FALSE(Texture::ConvertImage(cube, flat)) << "2-D into a cube";
    EXPECT_EQ(floats[0], 0.0f) << "nothing written";

    // Three levels; the destination's last level has no memory, so the conversion stops there.
    std::vector<uint8_t> source(Texture::GetSurfaceSize(28, 4, 4, 1, 3), 255);
    std::vector<float> target(Texture::GetSurfaceSize(2, 4, 4, 1, 3) / 4, -1.0f);
    Texture::ImageDesc from, to;
    from.Init(source.data(), 0, 28, 4, 4, 1, 3);
    to.Init(target.data(), 0, 2, 4, 4, 1, 3);
    to.mips[2].data[0] = nullptr;
    EXPECT_FALSE(Texture::ConvertImage(to, from));
    EXPECT_EQ(target[0], 1.0f) << "level 0 converted";
    EXPECT_EQ(target[16 * 4 + 4 * 4 - 1], 1.0f) << "level 1 converted";
    EXPECT_EQ(target.back(), -1.0f) << "level 2 not written";

    wide.Init(texels.data(), 0, 28, 8, 2, 1, 1);
    EXPECT_FALSE(Texture::ConvertImage(wide, flat)) << "other size";
    Texture::ImageDesc empty = flat;
    empty.mipCount = 0;
    Texture::ImageDesc emptyTarget = to;
    emptyTarget.mipCount = 0;
    EXPECT_FALSE(Texture::ConvertImage(emptyTarget, empty)) << "no levels";
    Texture::ImageDesc tooMany = flat, tooManyTarget = flat;
    tooMany.mipCount = tooManyTarget.mipCount = 17;
    EXPECT_FALSE(Texture::ConvertImage(tooManyTarget, tooMany)) << "more than 16 levels";
}

TEST(ConvertImage, EveryFaceOfACubeIsConverted)
{
    std::vector<float> floats(6 * 2 * 2 * 4);
    for (size_t i = 0; i < floats.size(); ++i)
        floats[i] = float(i % 4) / 3.0f;
    std::vector<uint8_t> bytes(6 * 2 * 2);
    Texture::ImageDesc from, to;
    from.Init(floats.data(), Texture::kImageCube, 2, 2, 2, 1, 1);
    to.Init(bytes.data(), Texture::kImageCube, 65, 2, 2, 1, 1);
    ASSERT_TRUE(Texture::ConvertImage(to, from));
    EXPECT_EQ(bytes, std::vector<uint8_t>(24, 255)) << "alpha 1.0 into A8 on every face";
}

TEST(ConvertImage, InPlaceRefusesGrowthAndSwapsBetweenRgbaAndArgb)
{
    std::vector<uint8_t> bytes = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    Texture::ImageDesc image;
    image.Init(bytes.data(), 0, 1001, 2, 1, 1, 1);
    Texture::ImageDesc grow = image;
    grow.format = Primitives::ZhqFMT_R8G8B8A8_UNORM;
    EXPECT_FALSE(grow.ConvertInPlace(2)) << "16 bytes a texel do not fit in 4";
    EXPECT_EQ(grow.format, 28u);
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_FALSE(image.ConvertInPlace(71)) << "block formats";

    ASSERT_TRUE(image.ConvertInPlace(28));
    EXPECT_EQ(image.format, 28u);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40, 0x70, 0x60, 0x50, 0x80}));

    // Into fewer bits: R8G8B8A8 to R8 packs the reds at the front of the same memory.
    ASSERT_TRUE(image.ConvertInPlace(61));
    EXPECT_EQ(image.format, 61u);
    EXPECT_EQ(bytes[0], 0x30);
    EXPECT_EQ(bytes[1], 0x70);
    EXPECT_EQ(image.GetData(0, 0), bytes.data());

    // A chain converted in place: every level moves down to where the smaller format puts it.
    std::vector<uint8_t> chain(Texture::GetSurfaceSize(28, 8, 8, 1, 0));
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i] = uint8_t(i / 4);
    Texture::ImageDesc levels;
    levels.Init(chain.data(), 0, 28, 8, 8, 1, 0);
    ASSERT_TRUE(levels.ConvertInPlace(49));
    EXPECT_EQ(levels.GetData(0, 1), chain.data() + 64 * 2);
    EXPECT_EQ(chain[64 * 2], uint8_t(64)) << "level 1's first red";
    EXPECT_EQ(chain[64 * 2 + 16 * 2 + 1], uint8_t(80)) << "level 2's first green";
}

TEST(ConvertImage, SwapRedBlueRelabels)
{
    struct Case
    {
        uint32_t from, to;
        bool ok;
    };
    const Case cases[] = {{28, 1001, true}, {1001, 28, true}, {1002, 28, true}, {87, 87, false}, {2, 2, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8};
        Texture::ImageDesc image;
        image.Init(bytes.data(), 0, c.from, 2, 1, 1, 1);
        EXPECT_EQ(image.SwapRedBlue(), c.ok) << c.from;
        EXPECT_EQ(image.format, c.to) << c.from;
        const std::vector<uint8_t> want =
            c.ok ? std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8} : std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(bytes, want) << c.from;
    }
}

TEST(ConvertImage, CopyMipLevelChecksThePitchesFirst)
{
    // Level 1 of a 6 x 4 image of R8 (3 x 2 texels) into rows of 8 bytes, slices of 16.
    std::vector<uint8_t> texels(Texture::GetSurfaceSize(61, 6, 4, 1, 2));
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t(i);
    Texture::ImageDesc source;
    source.Init(texels.data(), 0, 61, 6, 4, 1, 2);
    std::vector<uint8_t> mapped(16, 0xEE);
    Texture::ImageDesc destination{};
    destination.mips[1].data[0] = mapped.data();
    ASSERT_TRUE(Texture::CopyMipLevel(destination, source, 1, 8, 16));
    EXPECT_EQ(mapped, (std::vector<uint8_t>{24, 25, 26, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 27, 28, 29, 0xEE, 0xEE, 0xEE,
                                            0xEE, 0xEE}));
    struct Bad
    {
        const char* what;
        uint32_t level;
        uint64_t row, slice;
    };
    const Bad bad[] = {
        {"row pitch below the row", 1, 2, 16}, {"slice below its rows", 1, 8, 15}, {"no such level", 2, 8, 16}};
    for (const Bad& b : bad)
    {
        std::vector<uint8_t> small(16, 0xEE);
        destination.mips[1].data[0] = small.data();
        EXPECT_FALSE(Texture::CopyMipLevel(destination, source, b.level, b.row, b.slice)) << b.what;
        EXPECT_EQ(small, std::vector<uint8_t>(16, 0xEE)) << b.what;
    }
}
} // namespace ConvertImageTests
