// CopyMipLevel: one level of every face into pitched memory (mapped textures).
#include "Texture/Texture.h"

#include <cstring>

namespace Texture
{
bool CopyMipLevel(ImageDesc& destination, const ImageDesc& source, uint32_t level, uint64_t rowPitch,
                  uint64_t slicePitch)
{
    if (level >= source.mipCount || level >= kMaxMips)
        return false;
    const MipRecord& mip = source.mips[level];
    uint64_t sourceRow = 0, sourceSlice = 0;
    GetRowPitch(source.format, mip.width, mip.height, sourceRow, sourceSlice);
    const uint64_t rows = sourceRow ? sourceSlice / sourceRow : 0;
    // The destination's pitches come from the caller: rows longer than them would overrun.
    if (sourceRow == 0 || rowPitch < sourceRow || slicePitch < rows * rowPitch)
        return false;
    const uint32_t faces = source.type == 2 || source.type == 4 ? kMaxFaces : 1;
    for (uint32_t face = 0; face < faces; ++face)
    {
        const uint8_t* from = source.mips[level].data[face];
        uint8_t* to = destination.mips[level].data[face];
        if (!from || !to)
            continue;
        for (uint32_t z = 0; z < mip.depth; ++z)
        {
            for (uint64_t row = 0; row < rows; ++row)
                std::memcpy(to + z * slicePitch + row * rowPitch, from + z * sourceSlice + row * sourceRow,
                            size_t(sourceRow));
        }
    }
    return true;
}
} // namespace Texture
