// CopyImage: one subresource of an image into mapped memory with the map's row pitch.
#include "Texture/Texture.h"

#include <cstring>

namespace Texture
{
uint32_t CopyImage(const ImageDesc& destination, const ImageDesc& source, uint32_t subresource, uint64_t rowPitch,
                   uint8_t* memory)
{
    if (!memory || source.mipCount == 0 || subresource >= source.mipCount * source.GetFaceCount())
        return 0;
    const uint32_t level = subresource % source.mipCount, face = subresource / source.mipCount;
    const MipRecord& from = source.mips[level];
    const uint8_t* texels = from.data[face];
    // The mapped memory holds the destination's first level: anything else would overrun it.
    const MipRecord& to = destination.mips[0];
    if (!texels || destination.format != source.format || to.width != from.width || to.height != from.height ||
        to.depth != from.depth)
        return 0;
    uint64_t rowBytes = 0, sliceBytes = 0;
    GetRowPitch(source.format, from.width, from.height, rowBytes, sliceBytes);
    if (rowBytes == 0 || rowPitch < rowBytes)
        return 0;
    const uint64_t rows = sliceBytes / rowBytes;
    for (uint32_t z = 0; z < from.depth; ++z)
        for (uint64_t row = 0; row < rows; ++row)
            std::memcpy(memory + (z * rows + row) * rowPitch, texels + z * sliceBytes + row * rowBytes,
                        size_t(rowBytes));
    return 1;
}
} // namespace Texture
