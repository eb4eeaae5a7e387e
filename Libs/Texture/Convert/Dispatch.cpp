// ConvertPixels: the source's decoder, then the destination's encoder, over chunks of 64 pixels
// held on the stack.
#include "Texture/Convert/Codecs.h"
#include "Texture/Texture.h"

#include <cstdint>

namespace Texture
{
namespace
{
// The source table: all 37 sources (28 and 29 share a decoder).
constexpr PixelCodec kDecoders[] = {
    {2, 16, DecodeRGBA32F, nullptr},    {6, 12, DecodeRGB32F, nullptr},     {10, 8, DecodeRGBA16F, nullptr},
    {11, 8, DecodeRGBA16, nullptr},     {12, 8, DecodeRGBA16Uint, nullptr}, {13, 8, DecodeRGBA16Snorm, nullptr},
    {14, 8, DecodeRGBA16Sint, nullptr}, {16, 8, DecodeRG32F, nullptr},      {24, 4, DecodeR10G10B10A2, nullptr},
    {26, 4, DecodeR11G11B10F, nullptr}, {28, 4, DecodeRGBA8, nullptr},      {29, 4, DecodeRGBA8, nullptr},
    {30, 4, DecodeRGBA8Uint, nullptr},  {31, 4, DecodeRGBA8Snorm, nullptr}, {32, 4, DecodeRGBA8Sint, nullptr},
    {35, 4, DecodeRG16, nullptr},       {36, 4, DecodeRG16Uint, nullptr},   {37, 4, DecodeRG16Snorm, nullptr},
    {38, 4, DecodeRG16Sint, nullptr},   {41, 4, DecodeR32F, nullptr},       {49, 2, DecodeRG8, nullptr},
    {50, 2, DecodeRG8Uint, nullptr},    {51, 2, DecodeRG8Snorm, nullptr},   {52, 2, DecodeRG8Sint, nullptr},
    {57, 2, DecodeR16Uint, nullptr},    {58, 2, DecodeR16Snorm, nullptr},   {59, 2, DecodeR16Sint, nullptr},
    {61, 1, DecodeR8, nullptr},         {62, 1, DecodeR8Uint, nullptr},     {63, 1, DecodeR8Snorm, nullptr},
    {64, 1, DecodeR8Sint, nullptr},     {65, 1, DecodeA8, nullptr},         {85, 2, DecodeB5G6R5, nullptr},
    {1001, 4, DecodeBGRA8, nullptr},    {1007, 2, DecodeA8L8, nullptr},     {1009, 1, DecodeL8, nullptr},
    {1010, 2, DecodeL16, nullptr},
};

constexpr uint32_t kChunk = 64;
} // namespace

const PixelCodec* FindDecoder(uint32_t format)
{
    for (const PixelCodec& codec : kDecoders)
    {
        if (codec.format == format)
            return &codec;
    }
    return nullptr;
}

bool ConvertPixels(uint32_t sourceFormat, uint32_t destinationFormat, const void* source, void* destination,
                   uint32_t count)
{
    const PixelCodec* from = FindDecoder(sourceFormat);
    const PixelCodec* to = FindEncoder(destinationFormat);
    if (!from || !to)
        return false;
    if (count == 0)
        return true;
    if (!source || !destination)
        return false;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    // Four floats are the decoded pixel itself: decode straight into a separate, aligned
    // destination.
    if (destinationFormat == 2 && reinterpret_cast<uintptr_t>(out) % alignof(float) == 0 &&
        (out + uint64_t(count) * 16 <= in || in + uint64_t(count) * from->bytes <= out))
    {
        from->decode(in, reinterpret_cast<DecodedPixel*>(out), count);
        return true;
    }
    // Each chunk is read whole before any of it is written, so a destination over its own
    // source (pixels no larger than the source's) never overwrites a pixel not yet read.
    DecodedPixel pixels[kChunk];
    for (uint32_t done = 0; done < count;)
    {
        const uint32_t n = count - done < kChunk ? count - done : kChunk;
        from->decode(in + uint64_t(done) * from->bytes, pixels, n);
        to->encode(pixels, out + uint64_t(done) * to->bytes, n);
        done += n;
    }
    return true;
}
} // namespace Texture
