// Stand-in: the fills, until the mip generation and procedural image work replaces them.
#include "Texture/Texture.h"

#include "Platform/MemoryBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Texture
{
namespace
{
// Fills level 0 of a volume from a callback and draws an 8 x 8 checkerboard into a memory buffer.
// Both write tightly packed texels; the fill needs a description that already has its sizes and
// pointer, while the checkerboard describes its own pixels through Init once they are written.
uint8_t ToByte(float value)
{
    // Written as a negation so that NaN also ends up as 0.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(std::lround(value * 255.0f));
}
} // namespace

bool ImageDesc::FillPerTexel(TexelFunction function, void* user)
{
    // A refused call writes nothing and never runs the callback.
    if (type != kImage3D || mipCount == 0 || !function || !mips[0].data[0])
        return false;
    if (format != 2 && format != 28 && format != 1001)
        return false;
    uint8_t* out = mips[0].data[0];
    const uint32_t width = mips[0].width, height = mips[0].height, depth = mips[0].depth;
    for (uint32_t z = 0; z < depth; ++z)
    {
        for (uint32_t y = 0; y < height; ++y)
        {
            for (uint32_t x = 0; x < width; ++x)
            {
                // A channel that the callback leaves alone is stored as 0, alpha included.
                float rgba[4] = {0, 0, 0, 0};
                function((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height),
                         (float(z) + 0.5f) / float(depth), user, rgba);
                if (format == 2)
                {
                    // Floats are copied as they are, without the clamping that the byte formats
                    // get.
                    std::memcpy(out, rgba, 16);
                    out += 16;
                    continue;
                }
                uint8_t texel[4] = {ToByte(rgba[0]), ToByte(rgba[1]), ToByte(rgba[2]), ToByte(rgba[3])};
                if (format == 1001)
                    std::swap(texel[0], texel[2]);
                std::memcpy(out, texel, 4);
                out += 4;
            }
        }
    }
    return true;
}

bool ImageDesc::CreateCheckerboard(Platform::MemoryBuffer& buffer, uint32_t format)
{
    if (format != 28 && format != 1001)
        return false;
    constexpr uint32_t kSide = 8;
    uint64_t start = buffer.Size();
    if (!buffer.Reserve(start + kSide * kSide * 4) || !buffer.AppendZeros(kSide * kSide * 4))
        return false;
    // Taken only after the buffer has grown, from an offset and not an earlier pointer, so storage
    // that moved cannot leave it stale.
    uint8_t* pixels = buffer.Data() + start;
    // In little-endian memory these are the bytes FF 00 00 FF for 28 and 00 00 FF FF for 1001,
    // which is opaque red in both channel orders.
    const uint32_t red = format == 28 ? 0xFF0000FFu : 0xFFFF0000u;
    for (uint32_t i = 0; i < kSide; ++i)
    {
        for (uint32_t j = 0; j < kSide; ++j)
        {
            uint32_t texel = (i + j) % 2 ? 0xFFFFFFFFu : red;
            std::memcpy(pixels + (i * kSide + j) * 4, &texel, 4);
        }
    }
    Init(pixels, kImage2D, format, kSide, kSide, 1, 1);
    return true;
}
} // namespace Texture
