// Block images: one walk over every face, level, slice and block, the block decoder and block
// size chosen by the source format and the encoder by the destination, once per image. Texels
// of edge blocks that lie outside the level are decoded and dropped.
#include "Texture/BlockDecode/BCBlocks.h"
#include "Texture/Convert/Codecs.h"
#include "Texture/Texture.h"

namespace Texture
{
namespace
{
using BlockDecoder = void (*)(float* tile, uint32_t stride, const uint8_t* block);

struct BlockSource
{
    uint32_t first, last;
    BlockDecoder decode;
    uint32_t bytes;
};

// Typeless and sRGB forms decode as UNORM; BC4/BC5 SNORM, BC6H and BC7 are not decoded.
constexpr BlockSource kBlockSources[] = {
    {70, 72, DecodeBC1Block, 8}, {73, 75, DecodeBC2Block, 16}, {76, 78, DecodeBC3Block, 16},
    {80, 80, DecodeBC4Block, 8}, {83, 83, DecodeBC5Block, 16},
};

// The destinations a block image decodes into.
constexpr uint32_t kBlockDestinations[] = {2,  6,  10,   11, 16,   24, 28,   35,  41,
                                           49, 56, 1010, 61, 1009, 65, 1001, 1007};

const BlockSource* FindBlockSource(uint32_t format)
{
    for (const BlockSource& source : kBlockSources)
    {
        if (format >= source.first && format <= source.last)
            return &source;
    }
    return nullptr;
}

bool IsBlockDestination(uint32_t format)
{
    for (uint32_t d : kBlockDestinations)
    {
        if (d == format)
            return true;
    }
    return false;
}
} // namespace

bool DecodeBlockImage(ImageDesc& destination, const ImageDesc& source)
{
    const BlockSource* from = FindBlockSource(source.format);
    const PixelCodec* to = IsBlockDestination(destination.format) ? FindEncoder(destination.format) : nullptr;
    if (!from || !to)
        return false;
    const uint32_t faces = destination.type == kImageCube ? kMaxFaces : 1;
    // Every subresource walked must have memory on both sides before anything is written.
    for (uint32_t face = 0; face < faces; ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            if (!source.mips[mip].data[face] || !destination.mips[mip].data[face])
                return false;
        }
    }
    float tile[16 * 4];
    for (uint32_t face = 0; face < faces; ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            const MipRecord& level = source.mips[mip];
            const uint8_t* block = level.data[face];
            uint8_t* out = destination.mips[mip].data[face];
            const uint64_t rowPitch = uint64_t(level.width) * to->bytes;
            const uint64_t slicePitch = rowPitch * level.height;
            for (uint32_t z = 0; z < level.depth; ++z)
            {
                for (uint32_t y0 = 0; y0 < level.height; y0 += 4)
                {
                    for (uint32_t x0 = 0; x0 < level.width; x0 += 4)
                    {
                        from->decode(tile, 64, block);
                        block += from->bytes;
                        const uint32_t columns = level.width - x0 < 4 ? level.width - x0 : 4;
                        for (uint32_t r = 0; r < 4 && y0 + r < level.height; ++r)
                            to->encode(reinterpret_cast<const DecodedPixel*>(tile + r * 16),
                                       out + z * slicePitch + (y0 + r) * rowPitch + uint64_t(x0) * to->bytes,
                                       columns);
                    }
                }
            }
        }
    }
    return true;
}
} // namespace Texture
