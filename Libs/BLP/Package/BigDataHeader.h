#pragma once
// The headers of shared-data files: a 16-byte form (animations) and a 48-byte form
// (textures), little-endian, the data right after them.
#include <cstddef>
#include <cstdint>

namespace BLP
{
inline constexpr char kBigDataMagic[6] = {'V', 'L', 'Q', 'B', 'I', 'G'};
// Low 16 bits: the header size; high 16 bits: the format version.
inline constexpr uint32_t kBigDataHeaderWord = 0x30010;
inline constexpr uint32_t kTextureBigDataHeaderWord = 0x20030;

struct BigDataHeader
{
    char magic[6];
    uint16_t zero;
    uint32_t dataSize;
    uint32_t headerWord;
};
static_assert(sizeof(BigDataHeader) == 16 && offsetof(BigDataHeader, dataSize) == 8 &&
                  offsetof(BigDataHeader, headerWord) == 12,
              "the short big-data header is 16 bytes");

struct TextureBigDataHeader
{
    char magic[6];
    uint16_t zero;
    uint32_t dataSize;
    uint32_t headerWord;
    float channelScales[4];
    uint16_t arraySize;
    uint8_t mips;
    uint8_t type;
    uint16_t format;
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint32_t reserved;
};
static_assert(sizeof(TextureBigDataHeader) == 48, "the texture big-data header is 48 bytes");
static_assert(offsetof(TextureBigDataHeader, channelScales) == 16 && offsetof(TextureBigDataHeader, arraySize) == 32 &&
                  offsetof(TextureBigDataHeader, mips) == 34 && offsetof(TextureBigDataHeader, type) == 35 &&
                  offsetof(TextureBigDataHeader, format) == 36 && offsetof(TextureBigDataHeader, width) == 38 &&
                  offsetof(TextureBigDataHeader, height) == 40 && offsetof(TextureBigDataHeader, depth) == 42 &&
                  offsetof(TextureBigDataHeader, reserved) == 44,
              "texture header fields");

// True when `size` bytes hold a header of `headerSize` bytes: the magic and the size word.
bool IsBigDataHeader(const void* bytes, size_t size, uint32_t headerSize);
} // namespace BLP
