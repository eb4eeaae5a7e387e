#include "Graphics/DDS.h"

#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr size_t kHeaderEnd = 128;
constexpr size_t kDX10HeaderEnd = 148;
constexpr uint32_t kMaxDimension = 16384;
constexpr uint32_t kFourCCFlag = 0x4;
constexpr uint32_t kCubeFaces = 0xFC00; // caps2: the six face bits

constexpr uint32_t Code(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

struct LegacyRow
{
    uint32_t format;
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bits;
    uint32_t red, green, blue, alpha;
};

// Search order matters: the first match wins.
constexpr LegacyRow kLegacyFormats[] = {
    {11, 0x4, 36, 0, 0, 0, 0, 0},
    {54, 0x4, 111, 0, 0, 0, 0, 0},
    {34, 0x4, 112, 0, 0, 0, 0, 0},
    {10, 0x4, 113, 0, 0, 0, 0, 0},
    {41, 0x4, 114, 0, 0, 0, 0, 0},
    {2, 0x4, 116, 0, 0, 0, 0, 0},
    {71, 0x4, Code("DXT1"), 0, 0, 0, 0, 0},
    {74, 0x4, Code("DXT2"), 0, 0, 0, 0, 0},
    {74, 0x4, Code("DXT3"), 0, 0, 0, 0, 0},
    {77, 0x4, Code("DXT4"), 0, 0, 0, 0, 0},
    {77, 0x4, Code("DXT5"), 0, 0, 0, 0, 0},
    {28, 0x41, 0, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {1001, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {1002, 0x40, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {1003, 0x40, 0, 16, 0xF800, 0x7E0, 0x1F, 0},
    {1004, 0x40, 0, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {1005, 0x41, 0, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {1006, 0x41, 0, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {65, 0x2, 0, 8, 0, 0, 0, 0xFF},
    {1007, 0x20001, 0, 16, 0xFF, 0, 0, 0xFF00},
    {1008, 0x40, 0, 16, 0xF00, 0xF0, 0xF, 0},
    {24, 0x41, 0, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {35, 0x40, 0, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {1009, 0x20000, 0, 8, 0xFF, 0, 0, 0},
    {1010, 0x20000, 0, 16, 0xFFFF, 0, 0, 0},
    {56, 0x40, 0, 16, 0xFFFF, 0, 0, 0},
    {61, 0x40, 0, 8, 0xFF, 0, 0, 0},
};

uint32_t Word(const uint8_t* data, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, data + offset, 4);
    return value;
}

// 0 when no row matches.
uint32_t FindLegacyFormat(uint32_t flags, uint32_t fourCC, uint32_t bits, uint32_t red, uint32_t green, uint32_t blue,
                          uint32_t alpha)
{
    const uint32_t lookup = (flags & kFourCCFlag) ? kFourCCFlag : flags;
    for (const LegacyRow& row : kLegacyFormats)
    {
        if (row.flags != lookup)
            continue;
        if ((flags & kFourCCFlag) && row.fourCC != fourCC)
            continue;
        if ((lookup & 0xC0442) && row.bits != bits)
            continue;
        if ((flags & 0xE0040) && row.red != red)
            continue;
        if ((flags & 0xC0040) && row.blue != blue)
            continue;
        if ((flags & 0xC0440) && row.green != green)
            continue;
        if ((flags & 0x80003) && row.alpha != alpha)
            continue;
        return row.format;
    }
    return 0;
}

void CopyText(char* out, size_t capacity, const uint8_t* from, size_t length)
{
    std::memset(out, 0, capacity);
    std::memcpy(out, from, std::min(length, capacity - 1));
}
} // namespace

bool ReadDDSHeader(Texture::ImageDesc& image, const uint8_t* data, size_t size)
{
    if (data == nullptr)
        return false;
    std::memset(&image, 0, sizeof(image));
    if (size < kHeaderEnd || std::memcmp(data, "DDS ", 4) != 0 || Word(data, 76) != 32)
        return false;

    // Init clears the description: name and label are set once the sizes are known to fit.
    char name[sizeof(image.name)];
    char label[sizeof(image.label)];
    if (Word(data, 32) == Code("ZOKT"))
    {
        CopyText(name, sizeof(name), data + 36, 32);
        CopyText(label, sizeof(label), data + 116, 11);
    }
    else
    {
        CopyText(name, sizeof(name), reinterpret_cast<const uint8_t*>("Unnamed"), 8);
        CopyText(label, sizeof(label), reinterpret_cast<const uint8_t*>("Typeless"), 9);
    }

    const uint32_t height = Word(data, 12);
    const uint32_t width = Word(data, 16);
    uint32_t depth = Word(data, 24);
    uint32_t mips = Word(data, 28);
    if (mips == 0)
        mips = 1;
    const uint32_t pixelFlags = Word(data, 80);
    const uint32_t fourCC = Word(data, 84);
    const uint32_t caps2 = Word(data, 112);

    uint32_t format = 0;
    uint32_t kind = 0;
    size_t offset = kHeaderEnd;
    if ((pixelFlags & kFourCCFlag) && fourCC == Code("DX10"))
    {
        if (size < kDX10HeaderEnd)
            return false;
        format = Word(data, 128);
        kind = Word(data, 132) == 4 ? 1 : (Word(data, 136) & 0x4) ? 2 : 0;
        offset = kDX10HeaderEnd;
    }
    else
    {
        if (caps2 & kCubeFaces)
        {
            if ((caps2 & kCubeFaces) != kCubeFaces)
                return false;
            kind = 2;
        }
        else
            kind = depth > 1 ? 1 : 0;
        format = FindLegacyFormat(pixelFlags, fourCC, Word(data, 88), Word(data, 92), Word(data, 96), Word(data, 100),
                                  Word(data, 104));
        if (format == 0)
            return false;
    }
    if (kind != 1)
        depth = 1;
    if (width == 0 || height == 0 || depth == 0 || width > kMaxDimension || height > kMaxDimension ||
        depth > kMaxDimension)
        return false;
    if (mips > Texture::kMaxMips || mips > Texture::GetMipCount(width, height, depth))
        return false;

    // Every face and mip must lie inside the file before a pointer is set.
    const uint32_t faces = kind == 2 ? 6 : 1;
    uint64_t total = 0;
    for (uint32_t mip = 0; mip < mips; ++mip)
    {
        uint64_t rowSize = 0;
        uint64_t sliceSize = 0;
        Texture::GetRowPitch(format, std::max(width >> mip, 1u), std::max(height >> mip, 1u), rowSize, sliceSize);
        if (sliceSize == 0)
            return false;
        total += sliceSize * std::max(depth >> mip, 1u);
    }
    if (total * faces > uint64_t(size - offset))
        return false;

    image.Init(const_cast<uint8_t*>(data + offset), kind, format, width, height, depth, mips);
    std::memcpy(image.name, name, sizeof(name));
    std::memcpy(image.label, label, sizeof(label));
    return true;
}
} // namespace Graphics
