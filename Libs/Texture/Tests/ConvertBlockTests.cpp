// BC1 to BC5: the block decoders and the walk over faces, levels, slices and edge blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Texture/BlockDecode/BCBlocks.h"
#include "Texture/Texture.h"

namespace ConvertBlockTests
{
// One decoded block: 4 x 4 RGBA float texels, row by row from the top left.
struct Tile
{
    float texels[16][4];
    const float* At(int row, int column) const { return texels[row * 4 + column]; }
};

using BlockDecoder = void (*)(float*, uint32_t, const uint8_t*);

Tile Decode(BlockDecoder decode, const std::vector<uint8_t>& block)
{
    Tile tile{};
    // 64 is the size in bytes of one tile row: 4 texels of 4 floats.
    decode(&tile.texels[0][0], 64, block.data());
    return tile;
}

void ExpectTexel(const float* texel, float r, float g, float b, float a, const char* what)
{
    // EXPECT and not ASSERT, so one run reports every wrong channel. The comparison allows 4 units
    // in the last place, since thirds and sevenths are not exact in float.
    EXPECT_FLOAT_EQ(texel[0], r) << what;
    EXPECT_FLOAT_EQ(texel[1], g) << what;
    EXPECT_FLOAT_EQ(texel[2], b) << what;
    EXPECT_FLOAT_EQ(texel[3], a) << what;
}

// A BC1 colour block is two little-endian 5:6:5 endpoints followed by sixteen 2-bit indices, so a
// byte 0xAA selects index 2 for four texels and 0xFF index 3. With red above blue there are four
// colours, and index 2 is (2 * red + blue) / 3 = (2/3, 0, 1/3).
TEST(BlockDecoders, PalettesAndModes)
{
    // Red 0xF800 and blue 0x001F.
    ExpectTexel(Decode(Texture::DecodeBC1Block, {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA}).At(2, 3), 2.0f / 3.0f,
                0, 1.0f / 3.0f, 1, "BC1 index 2, four colours");
    // The order of the endpoints picks the mode: 0x001F is below 0xF800, so the block has three
    // colours and index 3 turns transparent.
    ExpectTexel(Decode(Texture::DecodeBC1Block, {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF}).At(1, 1), 0, 0, 0, 0,
                "BC1 three-colour mode, index 3 is transparent black");
    ExpectTexel(Decode(Texture::DecodeBC1Block, {0x1F, 0x00, 0x00, 0xF8, 0xAA, 0xAA, 0xAA, 0xAA}).At(0, 0), 0.5f, 0,
                0.5f, 1, "BC1 three-colour mode, index 2 is the midpoint");
    ExpectTexel(Decode(Texture::DecodeBC1Block, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0}).At(3, 3), 1, 1, 1, 1,
                "the largest code is exactly 1");

    // BC2: explicit alpha nibbles, four colours whatever the endpoint order.
    std::vector<uint8_t> bc2(16, 0);
    bc2[0] = 0x8F; // texel 0 nibble 15, texel 1 nibble 8
    // The colour half starts at byte 8, and its endpoints read 0x001F and 0xF800. In BC1 this
    // order would make index 3 transparent black; here it must be (blue + 2 * red) / 3 = (2/3, 0,
    // 1/3).
    bc2[8] = 0x1F;
    bc2[11] = 0xF8; // c0 = blue < c1 = red
    std::memset(&bc2[12], 0xFF, 4);
    const Tile two = Decode(Texture::DecodeBC2Block, bc2);
    EXPECT_FLOAT_EQ(two.At(0, 0)[3], 1.0f);
    EXPECT_FLOAT_EQ(two.At(0, 1)[3], 8.0f / 15.0f);
    ExpectTexel(two.At(3, 3), 2.0f / 3.0f, 0, 1.0f / 3.0f, 0, "BC2 index 3 with c0 < c1: four colours");

    // BC3: c0 < c1 still four colours; alpha from the channel block.
    std::vector<uint8_t> bc3(16, 0);
    // The first eight bytes are the alpha half: two endpoints, then 3-bit indices from the lowest
    // bit up. 255 above 0 selects eight values, and index 2 is (6 * 255 + 0) / 7.
    bc3[0] = 255;
    bc3[1] = 0;    // eight-value mode
    bc3[2] = 0x02; // texel 0 index 2: 6/7
    bc3[8] = 0x1F;
    bc3[11] = 0xF8;
    std::memset(&bc3[12], 0xFF, 4);
    const Tile three = Decode(Texture::DecodeBC3Block, bc3);
    ExpectTexel(three.At(0, 0), 2.0f / 3.0f, 0, 1.0f / 3.0f, 6.0f / 7.0f, "BC3");
    EXPECT_FLOAT_EQ(three.At(0, 1)[3], 1.0f) << "index 0";

    float palette[8];
    // With the first endpoint larger, entries 2 to 7 step by sevenths from it to the second.
    // Otherwise entries 2 to 5 step by fifths and entries 6 and 7 are fixed at 0 and 1.
    Texture::BuildAlphaPalette(palette, 255, 0);
    EXPECT_FLOAT_EQ(palette[2], 6.0f / 7.0f);
    EXPECT_FLOAT_EQ(palette[7], 1.0f / 7.0f);
    Texture::BuildAlphaPalette(palette, 0, 255);
    EXPECT_FLOAT_EQ(palette[2], 1.0f / 5.0f);
    EXPECT_FLOAT_EQ(palette[5], 4.0f / 5.0f);
    EXPECT_EQ(palette[6], 0.0f);
    EXPECT_EQ(palette[7], 1.0f);

    // The low three bits of 0x07 give texel 0 index 7 and leave texel 1 at index 0, the endpoint
    // 0. Channels that the format lacks read as 0, alpha as 1.
    const Tile four = Decode(Texture::DecodeBC4Block, {0, 255, 0x07, 0, 0, 0, 0, 0});
    ExpectTexel(four.At(0, 0), 1, 0, 0, 1, "BC4 index 7 of the six-value mode is 1");
    ExpectTexel(four.At(0, 1), 0, 0, 0, 1, "BC4 index 0");
    // Two channel halves of eight bytes: red uses index 0 with first endpoint 255, green uses
    // index 1 with second endpoint 255, so both are 1.
    const Tile five = Decode(Texture::DecodeBC5Block, {255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 1, 0, 0, 0, 0, 0});
    ExpectTexel(five.At(0, 0), 1, 1, 0, 1, "BC5 red endpoint 0, green endpoint 1");
}

// Random block bytes into every decoder: every value in [0, 1] (all endpoint pairs of BC1 in a
// strided sample).
TEST(BlockDecoders, AnyBytesDecodeToUnitValues)
{
    const BlockDecoder decoders[] = {Texture::DecodeBC1Block, Texture::DecodeBC2Block, Texture::DecodeBC3Block,
                                     Texture::DecodeBC4Block, Texture::DecodeBC5Block};
    // A fixed seed, so a failing block comes up again on the next run.
    uint32_t state = 12345;
    for (uint32_t pair = 0; pair < 65536; pair += 7)
    {
        uint8_t block[16];
        for (uint8_t& b : block)
        {
            // Unsigned overflow wraps and is part of the generator. The top byte is used because
            // the low bits of such a generator repeat after short periods.
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        // Sets the BC1 endpoints from pair so that both modes occur: pair 14 gives 14 and 15,
        // three colours; pair 63 gives 63 and 56, four colours; pair 7 gives two equal endpoints.
        // The other bytes stay random.
        std::memcpy(block, &pair, 2);
        std::memcpy(block + 2, &pair + 0, 2);
        block[2] ^= uint8_t(pair >> 3);
        for (BlockDecoder decode : decoders)
        {
            float tile[16][4];
            // The block always has 16 bytes; the BC1 and BC4 formats use just the first 8.
            decode(&tile[0][0], 64, block);
            for (const auto& texel : tile)
            {
                // A NaN fails both comparisons, so it is caught as well.
                for (float v : texel)
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v << " pair " << pair;
            }
        }
    }
}

// A block image of the given shape over an exact-size block of bytes filled by `fill`.
struct BlockImage
{
    // Owns the blocks that desc points into, so the image must outlive every use of desc. The
    // exact size puts a read beyond the last block outside the allocation, where a memory checker
    // can see it.
    std::unique_ptr<uint8_t[]> bytes;
    Texture::ImageDesc desc;
    BlockImage(uint32_t type, uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips,
               uint8_t seed)
    {
        // The surface size covers the levels and slices of one face, hence the factor of 6 for a
        // cube.
        const uint64_t size =
            Texture::GetSurfaceSize(format, width, height, depth, mips) * (type == Texture::kImageCube ? 6 : 1);
        bytes.reset(new uint8_t[size]);
        uint32_t state = seed;
        for (uint64_t i = 0; i < size; ++i)
        {
            state = state * 1664525u + 1013904223u;
            bytes[i] = uint8_t(state >> 24);
        }
        desc.Init(bytes.get(), type, format, width, height, depth, mips);
    }
};

// The reference: every block decoded on its own, its texels placed by hand.
std::vector<uint8_t> Reference(const Texture::ImageDesc& source, uint32_t face, uint32_t mip, BlockDecoder decode,
                               uint32_t blockBytes)
{
    const Texture::MipRecord& level = source.mips[mip];
    std::vector<uint8_t> out(size_t(level.width) * level.height * level.depth * 4);
    // Blocks follow each other without gaps, by column, row and slice, so this pointer is advanced
    // once per block and not reset between rows or slices.
    const uint8_t* block = level.data[face];
    // Block counts round up: a width of 6 gives (6 + 3) / 4 = 2 blocks and a width of 1 still
    // gives one.
    for (uint32_t z = 0; z < level.depth; ++z)
        for (uint32_t by = 0; by < (level.height + 3) / 4; ++by)
            for (uint32_t bx = 0; bx < (level.width + 3) / 4; ++bx, block += blockBytes)
            {
                float tile[16][4];
                decode(&tile[0][0], 64, block);
                for (uint32_t r = 0; r < 4; ++r)
                    for (uint32_t c = 0; c < 4; ++c)
                    {
                        const uint32_t x = bx * 4 + c, y = by * 4 + r;
                        // Edge blocks hold texels beyond the level. At width 6 the second block
                        // covers x = 4 to 7, and 6 and 7 are dropped.
                        if (x >= level.width || y >= level.height)
                            continue;
                        // Uses the library's own float to 8-bit conversion for a single texel, so
                        // a mismatch points to decoding or placement and not to rounding.
                        EXPECT_TRUE(Texture::ConvertPixels(
                            2, 28, tile[r * 4 + c], &out[((size_t(z) * level.height + y) * level.width + x) * 4], 1));
                    }
            }
    return out;
}

TEST(BlockImages, EveryFaceLevelSliceAndEdgeBlock)
{
    struct Case
    {
        const char* what;
        uint32_t type, format, width, height, depth, mips;
        BlockDecoder decode;
        uint32_t blockBytes;
    };
    // Type 0 is a flat image, 1 a volume and 2 a cube; a mips of 0 asks for the chain. Sizes that
    // are not multiples of 4 exercise the clipping, and small levels such as 2 x 2 and 1 x 1 fill
    // only part of their block.
    const Case cases[] = {
        {"1 x 1 and 2 x 2 levels take one block each", 0, 71, 2, 2, 1, 2, Texture::DecodeBC1Block, 8},
        {"6 x 5 clips the right and bottom blocks", 0, 74, 6, 5, 1, 1, Texture::DecodeBC2Block, 16},
        {"6 x 6 with its chain", 0, 77, 6, 6, 1, 0, Texture::DecodeBC3Block, 16},
        {"typeless BC3", 0, 76, 8, 4, 1, 1, Texture::DecodeBC3Block, 16},
        {"a cube, faces outer", 2, 80, 8, 8, 1, 2, Texture::DecodeBC4Block, 8},
        {"a volume's slices", 1, 83, 5, 3, 3, 1, Texture::DecodeBC5Block, 16},
        {"sRGB BC1", 0, 72, 9, 7, 1, 0, Texture::DecodeBC1Block, 8},
        {"typeless BC2", 0, 73, 4, 4, 1, 1, Texture::DecodeBC2Block, 16},
    };
    for (const Case& c : cases)
    {
        // Source and target share type, size and level count, so face and mip index the same
        // picture in both.
        const BlockImage source(c.type, c.format, c.width, c.height, c.depth, c.mips, 7);
        const uint64_t size =
            Texture::GetSurfaceSize(28, c.width, c.height, c.depth, c.mips) * (c.type == Texture::kImageCube ? 6 : 1);
        std::unique_ptr<uint8_t[]> texels(new uint8_t[size]);
        Texture::ImageDesc target;
        target.Init(texels.get(), c.type, 28, c.width, c.height, c.depth, c.mips);
        ASSERT_TRUE(Texture::ConvertImage(target, source.desc)) << c.what;
        for (uint32_t face = 0; face < target.GetFaceCount(); ++face)
            for (uint32_t mip = 0; mip < target.mipCount; ++mip)
            {
                // The reference covers all slices of the level, so this compares a volume level as
                // one run of bytes.
                const std::vector<uint8_t> want = Reference(source.desc, face, mip, c.decode, c.blockBytes);
                ASSERT_EQ(std::memcmp(target.GetData(face, mip), want.data(), want.size()), 0)
                    << c.what << " face " << face << " level " << mip;
            }
    }
}

TEST(BlockImages, DestinationsAndSourcesOutsideTheTableWriteNothing)
{
    const BlockImage bc1(0, 71, 4, 4, 1, 1, 3);
    const BlockImage bc1srgb(0, 72, 4, 4, 1, 1, 3);
    std::vector<uint8_t> a(64), b(64);
    Texture::ImageDesc ta, tb;
    ta.Init(a.data(), 0, 28, 4, 4, 1, 1);
    tb.Init(b.data(), 0, 28, 4, 4, 1, 1);
    // Both images now hold the same 8-byte block, so equal output shows that the sRGB format is
    // decoded without a change of curve.
    std::memcpy(bc1srgb.bytes.get(), bc1.bytes.get(), 8);
    ASSERT_TRUE(Texture::ConvertImage(ta, bc1.desc));
    ASSERT_TRUE(Texture::ConvertImage(tb, bc1srgb.desc));
    EXPECT_EQ(a, b) << "72 decodes like 71";

    // Among these are the sRGB, integer and signed variants of format 28, and 87, which has its
    // channel order reversed. Each must be refused before any texel is written, which the 0xEE
    // fill proves.
    for (uint32_t to : {29u, 30u, 34u, 31u, 87u})
    {
        std::vector<uint8_t> out(64, 0xEE);
        Texture::ImageDesc target;
        target.Init(out.data(), 0, to, 4, 4, 1, 1);
        EXPECT_FALSE(Texture::ConvertImage(target, bc1.desc)) << to;
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE)) << to;
    }
    // The DXGI numbers here are signed BC4 and BC5, then BC6H and BC7: block formats for which the
    // conversion must fail and leave the target alone.
    for (uint32_t from : {81u, 84u, 95u, 98u, 1011u, 1020u})
    {
        const BlockImage source(0, from, 4, 4, 1, 1, 5);
        std::vector<uint8_t> out(64, 0xEE);
        Texture::ImageDesc target;
        target.Init(out.data(), 0, 28, 4, 4, 1, 1);
        EXPECT_FALSE(Texture::ConvertImage(target, source.desc)) << from;
        EXPECT_EQ(out, std::vector<uint8_t>(64, 0xEE)) << from;
    }
}

TEST(BlockImages, ChannelsLandAsARowConversionWouldWriteThem)
{
    // BC2 with alpha nibble 7 everywhere and a white colour half.
    std::vector<uint8_t> block(16, 0x77);
    // Both endpoints are 0xFFFF and the indices are 0, so all sixteen texels are the same white
    // and checking the first is enough.
    block[8] = block[9] = 0xFF;
    block[10] = block[11] = 0xFF;
    std::memset(&block[12], 0, 4);
    Texture::ImageDesc source;
    source.Init(block.data(), 0, 74, 4, 4, 1, 1);
    struct Case
    {
        uint32_t to;
        std::vector<uint8_t> first; // the first texel
    };
    // Alpha is 7/15. In 8 bits that is 119, in 16 bits 30583 = 0x7777, and in the 2 bits of format
    // 24 it is 1.4, rounded to 1, which makes the top byte 0x7F.
    const Case cases[] = {
        {28, {255, 255, 255, 119}},
        {1001, {255, 255, 255, 119}},
        {65, {119}},
        {1007, {255, 119}},
        {61, {255}},
        {1009, {255}},
        {49, {255, 255}},
        {56, {255, 255}},
        {24, {0xFF, 0xFF, 0xFF, 0x7F}},
        {11, {255, 255, 255, 255, 255, 255, 0x77, 0x77}},
    };
    for (const Case& c : cases)
    {
        // Sized from the bits per pixel, since the targets range from 1 to 8 bytes per texel.
        std::vector<uint8_t> out(16 * (Texture::GetBitsPerPixel(c.to) / 8));
        Texture::ImageDesc target;
        target.Init(out.data(), 0, c.to, 4, 4, 1, 1);
        ASSERT_TRUE(Texture::ConvertImage(target, source)) << c.to;
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.first.size()), c.first) << c.to;
    }
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, so callers must check the size. The
    // stream buffer iterators keep whitespace bytes, which formatted reading would skip.
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Seeded random BC1 (four- and three-colour), BC2, BC3 and BC5 images of 64 x 64 with three
// levels, written by the Python fixture with the texels its own float32 model gives; Pillow's
// reader decodes the same DDS files.
TEST(BlockImages, MatchTheIndependentModelExactlyAndPillowWithinOne)
{
    // Found relative to this source file, so the test does not depend on the working directory.
    const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path() / "Fixtures";
    // A writable array, because mkdtemp replaces the six X in place.
    char folder[] = "/tmp/texture_bc_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The script path is quoted because a checkout path may contain spaces; the temporary folder
    // name has none.
    const std::string make = "python3 '" + (fixtures / "make_bc_dds.py").string() + "' " + folder;
    ASSERT_EQ(std::system(make.c_str()), 0) << "the fixture did not run (python3 with numpy)";
    struct Kind
    {
        const char* name;
        uint32_t format;
    };
    // The two BC1 kinds share format 71: the colour mode is chosen per block by its endpoints, not
    // by the format.
    const Kind kinds[] = {{"bc1", 71}, {"bc1three", 71}, {"bc2", 74}, {"bc3", 77}, {"bc5", 83}};
    uint32_t checkedWithPillow = 0;
    for (const Kind& k : kinds)
    {
        const std::filesystem::path base = std::filesystem::path(folder) / k.name;
        std::vector<uint8_t> blocks = ReadAll(base.string() + ".blocks");
        const std::vector<uint8_t> want = ReadAll(base.string() + ".rgba");
        // 64, 32 and 16 texels square make 256 + 64 + 16 = 336 blocks, so 2688 bytes for BC1; the
        // texels take 21504. This also catches a missing fixture file.
        ASSERT_EQ(blocks.size(), Texture::GetSurfaceSize(k.format, 64, 64, 1, 3)) << k.name;
        ASSERT_EQ(want.size(), Texture::GetSurfaceSize(28, 64, 64, 1, 3)) << k.name;
        Texture::ImageDesc source, target;
        source.Init(blocks.data(), 0, k.format, 64, 64, 1, 3);
        std::vector<uint8_t> texels(want.size());
        target.Init(texels.data(), 0, 28, 64, 64, 1, 3);
        ASSERT_TRUE(Texture::ConvertImage(target, source)) << k.name;
        EXPECT_EQ(texels, want) << k.name << ": every level as the float32 model gives it";

        const std::string pil = base.string() + ".pil";
        const std::string check =
            "python3 '" + (fixtures / "check_with_pil.py").string() + "' " + base.string() + ".dds " + pil;
        const int status = std::system(check.c_str());
        // std::system returns a wait status, not the exit code, so it has to be unpacked first.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            continue; // this Pillow does not read the format: the model above stands alone
        const std::vector<uint8_t> pillow = ReadAll(pil);
        // The Pillow result is the top level alone, 16384 bytes, and is compared with the start of
        // texels, where that level lies.
        ASSERT_EQ(pillow.size(), size_t(64) * 64 * 4) << k.name;
        for (size_t i = 0; i < pillow.size(); ++i)
            ASSERT_LE(std::abs(int(pillow[i]) - int(texels[i])), 1) << k.name << " byte " << i;
        ++checkedWithPillow;
    }
    std::filesystem::remove_all(folder);
    // Keeps the skip above from hiding everything: of the five kinds, at most one may go
    // unchecked.
    EXPECT_GE(checkedWithPillow, 4u) << "Pillow reads DXT1, DXT3 and DXT5";
}
} // namespace ConvertBlockTests
