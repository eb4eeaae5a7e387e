// Stand-in (see Texture.h): image descriptions, fills and the one conversion.
#include "Texture/Texture.h"

#include "Platform/MemoryBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Texture
{
namespace
{
// Maps 0 to 1 onto 0 to 255, rounding to nearest with halves upwards: 0.5 gives 127.5 and so 128.
uint8_t ToByte(float value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0 and never reaches lround.
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(std::lround(value * 255.0f));
}
} // namespace

// Fills in the description and, when memory is given, points each level of each face into it. The
// memory is neither allocated nor checked for size, so the caller must supply at least
// GetTotalSize() bytes and keep them alive.
bool ImageDesc::Init(ImageDesc& image, void* memory, uint32_t kind, uint32_t format, uint32_t width, uint32_t height,
                     uint32_t depth, uint32_t mipCount)
{
    // Clearing comes before the checks, so a failed Init leaves an all-zero description, not the
    // previous one.
    std::memset(&image, 0, sizeof(image));
    uint32_t full = GetMipCount(width, height, depth);
    if (mipCount == 0)
        mipCount = full;
    // The size limits keep height and depth within their 16-bit fields, and only kind 1 may have a
    // depth above 1.
    if (kind > 2 || width == 0 || height == 0 || depth == 0 || height > 0xFFFF || depth > 0xFFFF
        || mipCount > full || mipCount > kMaxMips || (kind != 1 && depth != 1) || GetBitsPerPixel(format) == 0)
        return false;
    image.pixelFormat = format;
    image.kind = kind;
    image.mipCount = uint8_t(mipCount);
    image.width = width;
    image.height = uint16_t(height);
    image.depth = uint16_t(depth);
    if (!memory)
        return true;
    auto* bytes = static_cast<uint8_t*>(memory);
    for (uint32_t face = 0; face < image.GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < mipCount; ++mip)
        {
            // Levels of one face are adjacent and faces follow one another: for a 4 x 4 cube of
            // format 28 a face takes 64 + 16 + 4 = 84 bytes, so face 1 starts at byte 84 as entry
            // 3.
            image.data[face * mipCount + mip] = bytes;
            uint64_t rowSize, sliceSize;
            GetRowPitch(format, std::max(width >> mip, 1u), std::max(height >> mip, 1u), rowSize, sliceSize);
            bytes += sliceSize * std::max(depth >> mip, 1u);
        }
    }
    return true;
}

// Null means either an index out of range or a description made without memory.
uint8_t* ImageDesc::GetData(uint32_t face, uint32_t mip) const
{
    if (face >= GetFaceCount() || mip >= mipCount)
        return nullptr;
    return data[face * mipCount + mip];
}

uint64_t ImageDesc::GetTotalSize() const
{
    return GetSurfaceSize(pixelFormat, width, height, depth, mipCount) * GetFaceCount();
}

// Calls the function once per texel of level 0, x fastest, then y, then z, with the texel centre
// in 0 to 1 coordinates. Smaller levels are left as they are.
bool ImageDesc::FillPerTexel(TexelFunction function, void* user)
{
    if (kind != 1 || !function || !data[0])
        return false;
    if (pixelFormat != 2 && pixelFormat != 28 && pixelFormat != 1001)
        return false;
    uint8_t* out = data[0];
    for (uint32_t z = 0; z < depth; ++z)
    {
        for (uint32_t y = 0; y < height; ++y)
        {
            for (uint32_t x = 0; x < width; ++x)
            {
                // Starts at zero, so a component the function does not set is stored as 0.
                float rgba[4] = {0, 0, 0, 0};
                function((float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height),
                         (float(z) + 0.5f) / float(depth), user, rgba);
                if (pixelFormat == 2)
                {
                    // Format 2 keeps the floats as they are, without clamping; only the byte
                    // formats go through ToByte.
                    std::memcpy(out, rgba, 16);
                    out += 16;
                    continue;
                }
                uint8_t texel[4] = {ToByte(rgba[0]), ToByte(rgba[1]), ToByte(rgba[2]), ToByte(rgba[3])};
                if (pixelFormat == 1001)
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
    // Taken only after the buffer has grown, so that it points into the current storage. The
    // description keeps this pointer, so later growth of the buffer may leave it stale.
    uint8_t* pixels = buffer.Data() + start;
    // Opaque red as a little-endian word: bytes FF 00 00 FF for format 28, 00 00 FF FF for 1001,
    // where blue comes first.
    const uint32_t red = format == 28 ? 0xFF0000FFu : 0xFFFF0000u;
    for (uint32_t i = 0; i < kSide; ++i)
    {
        for (uint32_t j = 0; j < kSide; ++j)
        {
            uint32_t texel = (i + j) % 2 ? 0xFFFFFFFFu : red;
            std::memcpy(pixels + (i * kSide + j) * 4, &texel, 4);
        }
    }
    return Init(*this, pixels, 0, format, kSide, kSide, 1, 1);
}

// Exchanges bytes 0 and 2 of every texel in place and leaves pixelFormat alone, so a second call
// restores the image. Levels without memory are skipped, and the result is still true.
bool SwapRedBlue(ImageDesc& image)
{
    if (image.pixelFormat != 28 && image.pixelFormat != 1001 && image.pixelFormat != 1002)
        return false;
    for (uint32_t face = 0; face < image.GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < image.mipCount; ++mip)
        {
            uint8_t* texels = image.GetData(face, mip);
            if (!texels)
                continue;
            uint64_t bytes = GetSurfaceSize(image.pixelFormat, std::max(image.width >> mip, 1u),
                                            std::max(uint32_t(image.height) >> mip, 1u),
                                            std::max(uint32_t(image.depth) >> mip, 1u), 1);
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
    // The destination must not overlap the source texel: the swizzle below writes to[0] before it
    // reads from[0].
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
    // The bytes pass through unchanged; no sRGB curve is applied.
    case 29:
        std::memcpy(to, from, 4);
        return 4;
    case 87:
    case 1001:
    case 1002:
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
        // The fourth byte of format 1002 is not used as alpha, so the result is made opaque.
        to[3] = format == 1002 ? 255 : from[3];
        return 4;
    case 24:
    {
        uint32_t packed;
        std::memcpy(&packed, from, 4);
        // Adding 511, half the divisor, rounds to nearest: 512 * 255 + 511 = 131071, and divided
        // by 1023 that gives 128.
        for (int c = 0; c < 3; ++c)
            to[c] = uint8_t((((packed >> (10 * c)) & 0x3FF) * 255 + 511) / 1023);
        // Two alpha bits scale exactly, since 3 * 85 = 255; a 2 becomes 170.
        to[3] = uint8_t((packed >> 30) * 85);
        return 4;
    }
    default:
        return 0;
    }
}
} // namespace

// Copies when the formats match, whatever the format, and otherwise converts to format 28 only.
// Both images must agree in kind, size and level count.
bool ConvertImage(ImageDesc& destination, const ImageDesc& source)
{
    if (destination.kind != source.kind || destination.width != source.width || destination.height != source.height
        || destination.depth != source.depth || destination.mipCount != source.mipCount)
        return false;
    bool copy = destination.pixelFormat == source.pixelFormat;
    uint8_t probe[16] = {}, texel[4];
    // A trial run on a zeroed texel, 16 bytes being the widest read, finds out whether the source
    // format is offered before any output is written.
    if (!copy && !(destination.pixelFormat == 28 && ToRGBA8(source.pixelFormat, probe, texel) != 0))
        return false;
    for (uint32_t face = 0; face < source.GetFaceCount(); ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            const uint8_t* from = source.GetData(face, mip);
            uint8_t* to = destination.GetData(face, mip);
            // Missing memory is noticed level by level, so levels handled before this one stay
            // converted.
            if (!from || !to)
                return false;
            uint64_t texels = uint64_t(std::max(source.width >> mip, 1u))
                              * std::max(uint32_t(source.height) >> mip, 1u)
                              * std::max(uint32_t(source.depth) >> mip, 1u);
            if (copy)
            {
                // memcpy must not be given overlapping ranges, so an image copied onto itself is
                // left alone.
                if (to != from)
                    std::memcpy(to, from,
                                GetSurfaceSize(source.pixelFormat, std::max(source.width >> mip, 1u),
                                               std::max(uint32_t(source.height) >> mip, 1u),
                                               std::max(uint32_t(source.depth) >> mip, 1u), 1));
                continue;
            }
            // In place (destination over the source's memory) works: each texel is read whole
            // before its bytes are written, and a texel never grows.
            for (uint64_t i = 0; i < texels; ++i)
            {
                // The return value is the size of the source texel, so from moves by 16 bytes for
                // format 2 and by 4 for the others, while the output always moves by 4.
                from += ToRGBA8(source.pixelFormat, from, texel);
                std::memcpy(to + i * 4, texel, 4);
            }
        }
    }
    return true;
}
} // namespace Texture
