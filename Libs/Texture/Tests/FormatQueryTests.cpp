// Pixel-format facts and size arithmetic: every row of the format tables, the block and sRGB
// tables, names, pitches, mip chains and surface sizes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Texture/PixelFormat.h"
#include "Texture/Texture.h"

namespace FormatQueryTests
{
// An inclusive run of format numbers that share both facts.
struct Row
{
    uint32_t first, last;
    // For block formats the bits are the average per texel: a BC1 block of 8 bytes covers 16
    // texels, so 64 / 16 = 4.
    uint32_t bits, channels;
};

// The format table by families, 0-99 and 1000-1028.
constexpr Row kRows[] = {
    {0, 0, 0, 0},        {1, 4, 128, 4},      {5, 8, 96, 3},       {9, 14, 64, 4},      {15, 20, 64, 2},
    {21, 22, 64, 1},     {23, 25, 32, 4},     {26, 26, 32, 3},     {27, 32, 32, 4},     {33, 38, 32, 2},
    {39, 43, 32, 1},     {44, 45, 32, 2},     {46, 47, 32, 1},     {48, 52, 16, 2},     {53, 59, 16, 1},
    {60, 65, 8, 1},      {66, 66, 1, 1},      {67, 67, 32, 3},     {68, 69, 16, 4},     {70, 72, 4, 3},
    {73, 78, 8, 4},      {79, 81, 4, 1},      {82, 84, 8, 2},      {85, 85, 16, 3},     {86, 86, 16, 4},
    {87, 91, 32, 4},     {92, 93, 32, 3},     {94, 96, 8, 3},      {97, 99, 8, 4},      {1000, 1000, 0, 0},
    {1001, 1001, 32, 4}, {1002, 1002, 32, 3}, {1003, 1003, 16, 3}, {1004, 1006, 16, 4}, {1007, 1007, 16, 2},
    {1008, 1008, 16, 3}, {1009, 1009, 8, 1},  {1010, 1010, 16, 1}, {1011, 1011, 2, 3},  {1012, 1012, 2, 4},
    {1015, 1015, 2, 3},  {1016, 1016, 2, 4},  {1013, 1013, 4, 3},  {1014, 1014, 4, 4},  {1017, 1017, 4, 3},
    {1018, 1018, 4, 4},  {1019, 1019, 4, 3},  {1022, 1022, 4, 3},  {1020, 1020, 8, 4},  {1023, 1023, 8, 4},
    {1021, 1021, 4, 4},  {1024, 1024, 4, 4},  {1025, 1026, 4, 1},  {1027, 1028, 8, 2},
};

TEST(FormatQueries, EveryFormatHasItsBitsAndChannels)
{
    // Indexed by format number up to 1028; the entries from 100 to 999 stay false and are not
    // looked at.
    std::vector<bool> seen(1029, false);
    for (const Row& row : kRows)
    {
        for (uint32_t format = row.first; format <= row.last; ++format)
        {
            seen[format] = true;
            EXPECT_EQ(Texture::GetBitsPerPixel(format), row.bits) << format;
            EXPECT_EQ(Texture::GetChannelCount(format), row.channels) << format;
        }
    }
    // A number left out of kRows would otherwise go untested without any failure.
    for (uint32_t format = 0; format < 100; ++format)
        EXPECT_TRUE(seen[format]) << format << " missing from the table";
    for (uint32_t format = 1000; format <= 1028; ++format)
        EXPECT_TRUE(seen[format]) << format << " missing from the table";
    // The rows that differ from the obvious reading.
    EXPECT_EQ(Texture::GetChannelCount(71), 3u) << "BC1's one-bit alpha is not counted";
    // 88 counts four channels, although 93, its sRGB partner, counts three.
    EXPECT_EQ(Texture::GetChannelCount(88), 4u);
    EXPECT_EQ(Texture::GetChannelCount(92), 3u);
    EXPECT_EQ(Texture::GetChannelCount(93), 3u);
    EXPECT_EQ(Texture::GetChannelCount(1004), 4u);
    // Numbers that are not formats.
    for (uint32_t format : {100u, 115u, 999u, 1029u, 1500u, 0xFFFFFFFFu})
    {
        // The list takes the numbers on either side of both ranges, one inside the gap and the
        // largest 32-bit value, so a lookup must check its range before it indexes anything.
        EXPECT_EQ(Texture::GetBitsPerPixel(format), 0u) << format;
        EXPECT_EQ(Texture::GetChannelCount(format), 0u) << format;
        EXPECT_FALSE(Texture::IsBlockCompressed(format)) << format;
        EXPECT_EQ(Texture::GetBlockBytes(format), 0u) << format;
        EXPECT_EQ(Texture::GetSRGBFormat(format), 0u) << format;
        EXPECT_STREQ(Primitives::GetZhqFMTName(format), "UNKNOWN") << format;
    }
}

// kRows could repeat a mistake made in the library's own table, so the sizes are also compared
// with number and bits pairs printed by a script.
TEST(FormatQueries, BitsPerPixelMatchAnIndependentListOfTheStandard)
{
    // The script is found relative to this source file, so the source tree must be present when
    // the test runs.
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "dxgi_bits.py").string();
    // The single quotes keep a path with spaces as one shell word. popen succeeds once the shell
    // starts, so a missing python3 shows up only in the checks after the loop.
    FILE* pipe = popen(("python3 '" + script + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned number = 0, bits = 0;
    uint32_t rows = 0;
    // Stops at the end of the output or at the first text that is not a pair of numbers; the row
    // count below tells the two apart.
    while (std::fscanf(pipe, "%u %u", &number, &bits) == 2)
    {
        EXPECT_EQ(Texture::GetBitsPerPixel(number), bits) << number;
        ++rows;
    }
    // pclose waits for the script and returns its exit status, so a script that fails after
    // printing its rows is still noticed.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(rows, 100u);
}

TEST(FormatQueries, BlockFormatsAndSRGBPartners)
{
    const struct
    {
        uint32_t first, last, bytes;
    } blocks[] = {{70, 72, 8},     {79, 81, 8},      {73, 78, 16},     {82, 84, 16},    {94, 99, 16},
                  {1011, 1012, 8}, {1015, 1016, 8},  {1013, 1014, 8},  {1017, 1019, 8}, {1021, 1022, 8},
                  {1024, 1026, 8}, {1020, 1020, 16}, {1023, 1023, 16}, {1027, 1028, 16}};
    // Counts the formats listed above. The ranges must not overlap, or this total would exceed the
    // number of distinct formats.
    uint32_t blockFormats = 0;
    for (const auto& b : blocks)
    {
        for (uint32_t format = b.first; format <= b.last; ++format, ++blockFormats)
        {
            EXPECT_TRUE(Texture::IsBlockCompressed(format)) << format;
            EXPECT_EQ(Texture::GetBlockBytes(format), b.bytes) << format;
        }
    }
    // Every listed format has already been found to be block compressed, so equal totals mean that
    // no unlisted number up to 1028 is, the gap from 100 to 999 included.
    uint32_t counted = 0;
    for (uint32_t format = 0; format <= 1028; ++format)
        counted += Texture::IsBlockCompressed(format) ? 1 : 0;
    EXPECT_EQ(counted, blockFormats) << "no other format is stored as blocks";
    // The typeless number comes directly before the typed ones of its family and must have the
    // same block size.
    for (uint32_t typeless : {70u, 73u, 76u, 79u, 82u, 94u, 97u})
        EXPECT_EQ(Texture::GetBlockBytes(typeless), Texture::GetBlockBytes(typeless + 1)) << typeless;

    // An sRGB format maps to itself, and a format without a partner gives 0. The distance to the
    // partner varies (28 to 29, 87 to 91, 1019 to 1022), so it can't be computed by adding a
    // constant.
    const struct
    {
        uint32_t format, srgb;
    } partners[] = {{28, 29},     {29, 29},     {71, 72},     {72, 72},     {74, 75},     {75, 75},
                    {77, 78},     {78, 78},     {87, 91},     {91, 91},     {88, 93},     {93, 93},
                    {98, 99},     {99, 99},     {1011, 1015}, {1012, 1016}, {1013, 1017}, {1014, 1018},
                    {1015, 1015}, {1018, 1018}, {1019, 1022}, {1020, 1023}, {1021, 1024}, {1024, 1024},
                    {2, 0},       {27, 0},      {70, 0},      {90, 0},      {1001, 0},    {1025, 0}};
    for (const auto& p : partners)
        EXPECT_EQ(Texture::GetSRGBFormat(p.format), p.srgb) << p.format;
}

TEST(FormatQueries, FormatNames)
{
    // UNKNOWN does not mean unsupported: 1011 has no name here, yet it has bits, channels and a
    // block size in the tests above. Format 0 has a name of its own.
    const struct
    {
        uint32_t format;
        const char* name;
    } cases[] = {{0, "INVALID"},         {2, "R32G32B32A32_FLOAT"}, {28, "R8G8B8A8_UNORM"}, {29, "R8G8B8A8_UNORM_SRGB"},
                 {71, "BC1_UNORM"},      {87, "B8G8R8A8_UNORM"},    {99, "BC7_UNORM_SRGB"}, {1000, "UNKNOWN"},
                 {1001, "A8R8G8B8_DX9"}, {1010, "L16_DX9"},         {1011, "UNKNOWN"},      {1028, "UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(Primitives::GetZhqFMTName(c.format), c.name) << c.format;
    // Ties the enumerators to the plain numbers that these tests use.
    EXPECT_EQ(Primitives::ZhqFMT_BC7_UNORM_SRGB, 99u);
    EXPECT_EQ(Primitives::ZhqFMT_EAC_RG11_SIGNED, 1028u);
}

TEST(FormatQueries, PitchesChainsAndSurfaces)
{
    // Partial blocks and partial bytes round up. BC1 at 5 x 5 takes 2 x 2 blocks of 8 bytes, so a
    // row is 16 and the slice 32; 9 texels of one bit take 2 bytes. Blocks of format 1011 are 8
    // texels wide, so a width of 9 needs two, not three.
    const struct
    {
        uint32_t format, width, height;
        uint64_t row, slice;
    } pitches[] = {
        {71, 5, 5, 16, 32},   {1011, 4, 4, 8, 8},      {1011, 9, 5, 16, 32},
        {1013, 4, 4, 8, 8},   {71, 1, 1, 8, 8},        {77, 1, 1, 16, 16},
        {1020, 5, 4, 32, 32}, {28, 37, 13, 148, 1924}, {2, 3, 2, 48, 96},
        {66, 9, 2, 2, 4},     {66, 8, 1, 1, 1},        {61, 3, 2, 3, 6},
        {1000, 4, 4, 0, 0},   {1500, 4, 4, 0, 0},      {28, 65535, 65535, 262140, 262140ull * 65535},
    };
    for (const auto& p : pitches)
    {
        // Starting from 1 shows that the zeros expected for formats 1000 and 1500 are really
        // written.
        uint64_t row = 1, slice = 1;
        EXPECT_EQ(Texture::GetRowPitch(p.format, p.width, p.height, row, slice), p.slice) << p.format;
        EXPECT_EQ(row, p.row) << p.format << " " << p.width;
        EXPECT_EQ(slice, p.slice) << p.format << " " << p.width;
    }
    // The largest of the three sizes decides: 300 halves as 300, 150, 75, 37, 18, 9, 4, 2, 1,
    // which is 9 levels, whichever axis it is on.
    const struct
    {
        uint32_t width, height, depth, mips;
    } chains[] = {{0, 0, 0, 0}, {1, 1, 1, 1},     {2, 1, 1, 2},    {3, 1, 1, 2},   {4, 1, 1, 3},
                  {7, 1, 1, 3}, {256, 256, 1, 9}, {300, 20, 1, 9}, {1, 1, 300, 9}, {65535, 1, 1, 16}};
    for (const auto& c : chains)
        EXPECT_EQ(Texture::GetMipCount(c.width, c.height, c.depth), c.mips) << c.width;

    // A mip count of 0 asks for the full chain, here 8 x 8, 4 x 4, 2 x 2 and 1 x 1 at 4 bytes a
    // texel.
    EXPECT_EQ(Texture::GetSurfaceSize(28, 8, 8, 1, 0), 256u + 64 + 16 + 4);
    EXPECT_EQ(Texture::GetSurfaceSize(28, 8, 8, 0, 0), 340u) << "depth 0 counts as 1";
    EXPECT_EQ(Texture::GetSurfaceSize(28, 8, 0, 1, 1), 32u) << "height 0 counts as 1";
    // Depth halves along with width and height, so level 1 has 2 x 2 x 2 texels.
    EXPECT_EQ(Texture::GetSurfaceSize(28, 4, 4, 4, 0), 256u + 2 * 2 * 2 * 4 + 4);
    // Levels smaller than a block still take a whole one: 4 x 4, 2 x 2 and 1 x 1 are 8 bytes each.
    EXPECT_EQ(Texture::GetSurfaceSize(71, 8, 8, 1, 0), 32u + 8 + 8 + 8);
    EXPECT_EQ(Texture::GetSurfaceSize(2, 65535, 65535, 1, 1), 16ull * 65535 * 65535) << "no 32-bit wrap";
}
} // namespace FormatQueryTests
