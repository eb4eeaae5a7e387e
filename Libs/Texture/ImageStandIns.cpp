// Stand-in (see ImageStandIns.h): the fills, the red/blue swap and the few conversions.
#include "Texture/ImageStandIns.h"

#include "Texture/Texture.h"

#include "Platform/MemoryBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Texture
{
namespace
{
uint8_t ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(std::lround(value * 255.0f));
}
} // namespace

bool ImageDesc::FillPerTexel(TexelFunction function, void* user)
{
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
                float rgba[4] = {0, 0, 0, 0};
                function((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height),
                         (float(z) + 0.5f) / float(depth), user, rgba);
                if (format == 2)
                {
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
    uint8_t* pixels = buffer.Data() + start;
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

bool SwapRedBlue(ImageDesc& image)
{
    if (image.format != 28 && image.format != 1001 && image.format != 1002)
        return false;
    for (uint32_t face = 0; face < image.GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < image.mipCount; ++mip)
        {
            uint8_t* texels = image.GetData(face, mip);
            if (!texels)
                continue;
            const MipRecord& level = image.mips[mip];
            const uint64_t bytes = GetSurfaceSize(image.format, level.width, level.height, level.depth, 1);
            for (uint64_t i = 0; i + 3 < bytes; i += 4)
                std::swap(texels[i], texels[i + 2]);
        }
    }
    return true;
}

namespace
{
// One texel of a source format as 8-bit R, G, B, A; bytes per source texel, 0 when not offered.
uint32_t ToRGBA8(uint32_t format, const uint8_t* from, uint8_t to[4])
{
    switch (format)
    {
    case 2:
    {
        float rgba[4];
        std::memcpy(rgba, from, 16);
        for (int c = 0; c < 4; ++c)
            to[c] = ToByte(rgba[c]);
        return 16;
    }
    case 29:
        std::memcpy(to, from, 4);
        return 4;
    case 87:
    case 1001:
    case 1002:
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        to[3] = format == 1002 ? 255 : from[3];
        return 4;
    case 24:
    {
        uint32_t packed;
        std::memcpy(&packed, from, 4);
        for (int c = 0; c < 3; ++c)
            to[c] = uint8_t((((packed >> (10 * c)) & 0x3FF) * 255 + 511) / 1023);
        to[3] = uint8_t((packed >> 30) * 85);
        return 4;
    }
    default:
        return 0;
    }
}
} // namespace

bool ConvertImage(ImageDesc& destination, const ImageDesc& source)
{
    if (!destination.HasSameShape(source))
        return false;
    bool copy = destination.format == source.format;
    uint8_t probe[16] = {}, texel[4];
    if (!copy && !(destination.format == 28 && ToRGBA8(source.format, probe, texel) != 0))
        return false;
    for (uint32_t face = 0; face < source.GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            const uint8_t* from = source.GetData(face, mip);
            uint8_t* to = destination.GetData(face, mip);
            if (!from || !to)
                return false;
            const MipRecord& level = source.mips[mip];
            if (copy)
            {
                if (to != from)
                    std::memcpy(to, from,
                                GetSurfaceSize(source.format, level.width, level.height, level.depth, 1));
                continue;
            }
            // In place (destination over the source's memory) works: each texel is read whole
            // before its bytes are written, and a texel never grows.
            const uint64_t texels = uint64_t(level.width) * level.height * level.depth;
            for (uint64_t i = 0; i < texels; ++i)
            {
                from += ToRGBA8(source.format, from, texel);
                std::memcpy(to + i * 4, texel, 4);
            }
        }
    }
    return true;
}
} // namespace Texture
