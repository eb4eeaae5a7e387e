// Size arithmetic of images: row and slice pitches, mip chains and surfaces. Products are
// taken in 64 bits; a level of any described image fits 32.
#include <algorithm>

#include "Texture/FormatTables.h"
#include "Texture/Texture.h"

namespace Texture
{
uint32_t GetMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max({width, height, depth});
    uint32_t count = 0;
    while (largest)
    {
        ++count;
        largest >>= 1;
    }
    return count;
}

uint64_t GetRowPitch(uint32_t format, uint32_t width, uint32_t height, uint64_t& rowSize, uint64_t& sliceSize)
{
    if (const BlockShape* block = FindBlockShape(format))
    {
        rowSize = uint64_t(block->bytes) * ((uint64_t(width) + block->width - 1) / block->width);
        sliceSize = rowSize * ((uint64_t(height) + block->height - 1) / block->height);
        return sliceSize;
    }
    const uint32_t bits = GetBitsPerPixel(format);
    // R1_UNORM packs eight texels to a byte; every other format has whole bytes per texel.
    rowSize = bits == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width) * (bits / 8);
    sliceSize = rowSize * height;
    return sliceSize;
}

uint64_t GetSurfaceSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount)
{
    height = std::max(height, 1u);
    depth = std::max(depth, 1u);
    if (mipCount == 0)
        mipCount = GetMipCount(width, height, depth);
    uint64_t total = 0;
    for (uint32_t mip = 0; mip < mipCount && mip < 32; ++mip)
    {
        uint64_t rowSize, sliceSize;
        GetRowPitch(format, std::max(width >> mip, 1u), std::max(height >> mip, 1u), rowSize, sliceSize);
        total += sliceSize * std::max(depth >> mip, 1u);
    }
    return total;
}
} // namespace Texture
