// The per-format facts: bits per pixel, channel counts, block sizes, sRGB partners and names.
// Numbers outside 0-99 and 1000-1028 answer 0 (and "UNKNOWN") everywhere.
#include "Texture/FormatTables.h"

#include "Texture/Texture.h"

namespace Texture
{
namespace
{
// Answers questions about a pixel format from its number alone, using constant tables that are
// never written. Numbers 0-99 index one set of tables directly, while 1000-1028 index a second set
// after 1000 is subtracted, with IsOwn as the range check for the sizes and channels. Block
// formats are found by range in kBlocks, so IsBlockCompressed and GetBlockBytes both rest on
// FindBlockShape. Nothing here compares the tables with each other, so a changed format has to be
// kept consistent by hand.
constexpr uint32_t kOwnFirst = 1000;
// Inclusive. Raising it means growing both 29-entry tables as well, since IsOwn is their only
// bounds check.
constexpr uint32_t kOwnLast = 1028;

// Indexed by the number for 0-99.
constexpr uint8_t kBitsPerPixel[100] = {
    0,  128, 128, 128, 128, 96, 96, 96, 96, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 32, 32,
    32, 32,  32,  32,  32,  32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 32, 16, 16,
    16, 16,  16,  16,  16,  16, 16, 16, 16, 16, 8,  8,  8,  8,  8,  8,  1,  32, 16, 16, 4,  4,  4,  8,  8,
    8,  8,   8,   8,   4,   4,  4,  8,  8,  8,  16, 16, 32, 32, 32, 32, 32, 32, 32, 8,  8,  8,  8,  8,  8};
constexpr uint8_t kChannels[100] = {0, 4, 4, 4, 4, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 1, 1, 4, 4,
                                    4, 3, 4, 4, 4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 1, 1, 2, 2,
                                    2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 4, 4, 3, 3, 3, 4, 4,
                                    4, 4, 4, 4, 1, 1, 1, 2, 2, 2, 3, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 4, 4, 4};
// Indexed by the number minus 1000 for 1000-1028.
constexpr uint8_t kOwnBitsPerPixel[29] = {0, 32, 32, 16, 16, 16, 16, 16, 16, 8, 16, 2, 2, 4, 4,
                                          2, 2,  4,  4,  4,  8,  4,  4,  8,  4, 4,  4, 8, 8};
// Must stay in step with kOwnBitsPerPixel: both are read with the same index, so 1007 is entry 7
// in each, 16 bits and 2 channels.
constexpr uint8_t kOwnChannels[29] = {0, 4, 3, 3, 4, 4, 4, 2, 3, 1, 1, 3, 4, 3, 4,
                                      3, 4, 3, 4, 3, 4, 4, 3, 4, 4, 1, 1, 2, 2};

// Each row is first number, last number, block width, block height, bytes per block. The bytes
// agree with the bits per pixel: 70 has 4 bits, so 4 x 4 x 4 / 8 = 8 bytes, and 1011 has 2 bits,
// so 8 x 4 x 2 / 8 = 8 bytes. The ranges do not overlap, so their order does not affect a lookup.
constexpr BlockShape kBlocks[] = {
    {70, 72, 4, 4, 8},      {79, 81, 4, 4, 8},      {73, 78, 4, 4, 16},    {82, 84, 4, 4, 16},
    {94, 99, 4, 4, 16},     {1011, 1012, 8, 4, 8},  {1015, 1016, 8, 4, 8}, {1013, 1014, 4, 4, 8},
    {1017, 1019, 4, 4, 8},  {1021, 1022, 4, 4, 8},  {1024, 1026, 4, 4, 8}, {1020, 1020, 4, 4, 16},
    {1023, 1023, 4, 4, 16}, {1027, 1028, 4, 4, 16},
};

// Links two numbers that differ only in transfer curve. The partners do not lie at a fixed
// distance (28 and 29, but 87 and 91), hence a table and not an offset.
struct SrgbPair
{
    uint16_t linear, srgb;
};
constexpr SrgbPair kSrgbPairs[] = {{28, 29},     {71, 72},     {74, 75},     {77, 78},     {87, 91},
                                   {88, 93},     {98, 99},     {1011, 1015}, {1012, 1016}, {1013, 1017},
                                   {1014, 1018}, {1019, 1022}, {1020, 1023}, {1021, 1024}};

constexpr const char* kNames[100] = {
    "INVALID",
    "R32G32B32A32_TYPELESS",
    "R32G32B32A32_FLOAT",
    "R32G32B32A32_UINT",
    "R32G32B32A32_SINT",
    "R32G32B32_TYPELESS",
    "R32G32B32_FLOAT",
    "R32G32B32_UINT",
    "R32G32B32_SINT",
    "R16G16B16A16_TYPELESS",
    "R16G16B16A16_FLOAT",
    "R16G16B16A16_UNORM",
    "R16G16B16A16_UINT",
    "R16G16B16A16_SNORM",
    "R16G16B16A16_SINT",
    "R32G32_TYPELESS",
    "R32G32_FLOAT",
    "R32G32_UINT",
    "R32G32_SINT",
    "R32G8X24_TYPELESS",
    "D32_FLOAT_S8X24_UINT",
    "R32_FLOAT_X8X24_TYPELESS",
    "X32_TYPELESS_G8X24_UINT",
    "R10G10B10A2_TYPELESS",
    "R10G10B10A2_UNORM",
    "R10G10B10A2_UINT",
    "R11G11B10_FLOAT",
    "R8G8B8A8_TYPELESS",
    "R8G8B8A8_UNORM",
    "R8G8B8A8_UNORM_SRGB",
    "R8G8B8A8_UINT",
    "R8G8B8A8_SNORM",
    "R8G8B8A8_SINT",
    "R16G16_TYPELESS",
    "R16G16_FLOAT",
    "R16G16_UNORM",
    "R16G16_UINT",
    "R16G16_SNORM",
    "R16G16_SINT",
    "R32_TYPELESS",
    "D32_FLOAT",
    "R32_FLOAT",
    "R32_UINT",
    "R32_SINT",
    "R24G8_TYPELESS",
    "D24_UNORM_S8_UINT",
    "R24_UNORM_X8_TYPELESS",
    "X24_TYPELESS_G8_UINT",
    "R8G8_TYPELESS",
    "R8G8_UNORM",
    "R8G8_UINT",
    "R8G8_SNORM",
    "R8G8_SINT",
    "R16_TYPELESS",
    "R16_FLOAT",
    "D16_UNORM",
    "R16_UNORM",
    "R16_UINT",
    "R16_SNORM",
    "R16_SINT",
    "R8_TYPELESS",
    "R8_UNORM",
    "R8_UINT",
    "R8_SNORM",
    "R8_SINT",
    "A8_UNORM",
    "R1_UNORM",
    "R9G9B9E5_SHAREDEXP",
    "R8G8_B8G8_UNORM",
    "G8R8_G8B8_UNORM",
    "BC1_TYPELESS",
    "BC1_UNORM",
    "BC1_UNORM_SRGB",
    "BC2_TYPELESS",
    "BC2_UNORM",
    "BC2_UNORM_SRGB",
    "BC3_TYPELESS",
    "BC3_UNORM",
    "BC3_UNORM_SRGB",
    "BC4_TYPELESS",
    "BC4_UNORM",
    "BC4_SNORM",
    "BC5_TYPELESS",
    "BC5_UNORM",
    "BC5_SNORM",
    "B5G6R5_UNORM",
    "B5G5R5A1_UNORM",
    "B8G8R8A8_UNORM",
    "B8G8R8X8_UNORM",
    "R10G10B10_XR_BIAS_A2_UNORM",
    "B8G8R8A8_TYPELESS",
    "B8G8R8A8_UNORM_SRGB",
    "B8G8R8X8_TYPELESS",
    "B8G8R8X8_UNORM_SRGB",
    "BC6H_TYPELESS",
    "BC6H_UF16",
    "BC6H_SF16",
    "BC7_TYPELESS",
    "BC7_UNORM",
    "BC7_UNORM_SRGB",
};
// Covers 1000-1010 only. GetZhqFMTName takes its upper limit from this array's size, so a name
// appended here is picked up without another change.
constexpr const char* kOwnNames[11] = {"UNKNOWN",      "A8R8G8B8_DX9", "X8R8G8B8_DX9", "R5G6B5_DX9",
                                       "X1R5G5B5_DX9", "A1R5G5B5_DX9", "A4R4G4B4_DX9", "A8L8_DX9",
                                       "X4R4G4B4_DX9", "L8_DX9",       "L16_DX9"};

// Has to hold before 1000 is subtracted: for a smaller number the unsigned difference would wrap
// to a huge index.
bool IsOwn(uint32_t format)
{
    return format >= kOwnFirst && format <= kOwnLast;
}
} // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. Both ends of a range belong to it: 72 still finds the first row, 73 the third.
const BlockShape* FindBlockShape(uint32_t format)
{
    for (const BlockShape& shape : kBlocks)
    {
        if (format >= shape.first && format <= shape.last)
            return &shape;
    }
    return nullptr;
}

// Block formats get their average per texel here, which may be less than a byte, so memory sizes
// for them have to come from the block shape instead.
uint8_t GetBitsPerPixel(uint32_t format)
{
    if (format < 100)
        return kBitsPerPixel[format];
    return IsOwn(format) ? kOwnBitsPerPixel[format - kOwnFirst] : 0;
}

uint32_t GetChannelCount(uint32_t format)
{
    if (format < 100)
        return kChannels[format];
    return IsOwn(format) ? kOwnChannels[format - kOwnFirst] : 0;
}

bool IsBlockCompressed(uint32_t format)
{
    return FindBlockShape(format) != nullptr;
}

// Zero for a format stored as whole texels, so check the result before dividing by it.
uint32_t GetBlockBytes(uint32_t format)
{
    const BlockShape* shape = FindBlockShape(format);
    return shape ? shape->bytes : 0;
}

// Accepts either half of a pair, so applying it twice changes nothing: 28 gives 29 and 29 gives
// 29. Zero means that the format has no partner in the table, as with the typeless 27.
uint32_t GetSRGBFormat(uint32_t format)
{
    for (const SrgbPair& pair : kSrgbPairs)
    {
        if (pair.linear == format || pair.srgb == format)
            return pair.srgb;
    }
    return 0;
}
} // namespace Texture

namespace Primitives
{
const char* GetZhqFMTName(uint32_t format)
{
    if (format < 100)
        return Texture::kNames[format];
    // The lower bound is tested first because numbers 100-999 also reach this line. 1010 gives
    // entry 10, the last one; 1011-1028 have sizes but no name and fall through.
    if (format >= 1000 && format < 1000 + sizeof(Texture::kOwnNames) / sizeof(Texture::kOwnNames[0]))
        return Texture::kOwnNames[format - 1000];
    return "UNKNOWN";
}
} // namespace Primitives
