// ConvertImage: every face and level of an uncompressed source into the destination's format.
#include "Texture/Texture.h"

namespace Texture
{
bool ConvertImage(ImageDesc& destination, const ImageDesc& source)
{
    // Descriptions filled from files: no level, too many, or an empty top level walk nothing.
    if (!destination.HasSameShape(source) || source.mipCount == 0 || source.mipCount > kMaxMips ||
        source.mips[0].width == 0 || source.mips[0].height == 0 || source.mips[0].depth == 0)
        return false;
    if (IsBlockCompressed(source.format))
        return DecodeBlockImage(destination, source);
    for (uint32_t face = 0; face < source.GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            const MipRecord& level = source.mips[mip];
            const uint64_t pixels = uint64_t(level.width) * level.height * level.depth;
            if (pixels > UINT32_MAX || !ConvertPixels(source.format, destination.format, source.GetData(face, mip),
                                                      destination.GetData(face, mip), uint32_t(pixels)))
                return false;
        }
    }
    return true;
}
} // namespace Texture
