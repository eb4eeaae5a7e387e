#pragma once
// Pixel-format facts and size arithmetic, and texture image descriptions. The description
// record and its fills and conversion are still a stand-in (see CMakeLists.txt).
#include "Texture/PixelFormat.h"

#include <cstdint>

namespace Platform
{
class MemoryBuffer;
}

namespace Texture
{
constexpr uint32_t kMaxMips = 16;
constexpr uint32_t kMaxFaces = 6;

// Called per texel with its centre in [0, 1]^3; writes red, green, blue, alpha.
using TexelFunction = void (*)(float u, float v, float w, void* user, float rgba[4]);

struct ImageDesc
{
    uint32_t pixelFormat;
    uint32_t kind; // 0 2-D, 1 3-D, 2 cube
    uint8_t mipCount;
    uint32_t width;
    uint16_t height;
    uint16_t depth;
    // Per face (cube) and mip: face * mipCount + mip. A 3-D mip holds its slices one after
    // another. The first is null when the description carries no pixels.
    uint8_t* data[kMaxFaces * kMaxMips];
    char name[32];
    char code[4];
    char typeName[12];

    // Clears the description and points the data pointers into memory (null: no pixels),
    // faces one after another, each with its mip chain. mipCount 0 is the full chain.
    // False for a kind, size or chain that cannot be described.
    static bool Init(ImageDesc& image, void* memory, uint32_t kind, uint32_t format, uint32_t width, uint32_t height,
                     uint32_t depth, uint32_t mipCount);
    uint32_t GetFaceCount() const { return kind == 2 ? 6 : 1; }
    uint8_t* GetData(uint32_t face, uint32_t mip) const;
    // Bytes of all faces and mips.
    uint64_t GetTotalSize() const;

    // 3-D only (false otherwise): mip 0 from the callback, format 2, 28 or 1001.
    bool FillPerTexel(TexelFunction function, void* user);
    // An 8 x 8 2-D image appended to the buffer: opaque red and white squares.
    bool CreateCheckerboard(Platform::MemoryBuffer& buffer, uint32_t format);
};

// Per-format facts; 0 (false) for numbers that are not formats.
uint32_t GetBitsPerPixel(uint32_t format);
// Bytes per block of a block format, 0 for every other format.
uint32_t GetBlockBytes(uint32_t format);
// Bytes of a mip chain (0: the full chain) of one face.
uint64_t GetSurfaceSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount);
uint32_t GetMipCount(uint32_t width, uint32_t height, uint32_t depth);
// Row and slice bytes of one mip; block formats count rows of blocks (4 x 4, or 8 x 4 for the
// 2-bit PVRTC formats). Returns the slice.
uint64_t GetRowPitch(uint32_t format, uint32_t width, uint32_t height, uint64_t& rowSize, uint64_t& sliceSize);
uint32_t GetChannelCount(uint32_t format);
// 28 -> 29 and the like; an sRGB format is its own partner; 0 when there is none.
uint32_t GetSRGBFormat(uint32_t format);
bool IsBlockCompressed(uint32_t format);
// Formats 28, 1001, 1002: exchanges red and blue in every texel of every face and mip.
bool SwapRedBlue(ImageDesc& image);
// Every face and mip of source into destination's format: the same format (a copy), or 8-bit
// RGBA (28) from 32-bit float RGBA (2), 28's sRGB twin (29, bytes kept), B8G8R8A8 (87, 1001),
// X8R8G8B8 (1002, alpha 255) and R10G10B10A2 (24). Sizes must match. False otherwise. The
// destination may lie over the source's memory.
bool ConvertImage(ImageDesc& destination, const ImageDesc& source);
} // namespace Texture
