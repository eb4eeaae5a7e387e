// Decoders of the 8-bit normalized and packed sources. Fields are scaled by multiplying with
// the single-precision constants (never dividing); SNORM -128 reads as -1 like -127.
#include "Texture/Convert/Codecs.h"

#include <cstring>

namespace Texture
{
namespace
{
// Scales 8-bit channels and packed 10-, 6-, 5- and 2-bit fields to floats. Byte formats pass each
// channel through Unorm8 or Snorm8, packed ones are loaded as one word and cut up by shift and
// mask, and Set places the results in R, G, B, A order whatever the stored order was. With these
// factors a full field (255, 127, 1023, 31 or 63) rounds to exactly 1.0, so white stays white
// through a conversion.
constexpr float kInv255 = 0.003921569f;
constexpr float kInv127 = 0.007874016f;
constexpr float kInv1023 = 0.0009775171f;
constexpr float kInv31 = 0.032258064f;
constexpr float kInv63 = 0.015873017f;

float Unorm8(uint8_t v)
{
    return float(v) * kInv255;
}

// The byte is reread as signed: 0x81 is -127 and gives -1, while 0x80 is -128, whose product of
// about -1.008 is raised to -1.
float Snorm8(uint8_t v)
{
    const float x = float(int8_t(v)) * kInv127;
    return x < -1.0f ? -1.0f : x;
}

void Set(float* p, float r, float g, float b, float a)
{
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = a;
}
} // namespace

void DecodeR10G10B10A2(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t w;
        std::memcpy(&w, source + i * 4, 4);
        // Red sits in the low ten bits and alpha in the top two. Alpha is the one field here that
        // is divided, giving 0, 1/3, 2/3 or 1.
        Set(pixels[i], float(w & 0x3FF) * kInv1023, float((w >> 10) & 0x3FF) * kInv1023,
            float((w >> 20) & 0x3FF) * kInv1023, float(w >> 30) / 3.0f);
    }
}

void DecodeRGBA8(const uint8_t* __restrict source, DecodedPixel* __restrict pixels, uint32_t count)
{
    // Channels in pixel order: one flat loop the compiler can vectorize.
    float* __restrict out = pixels[0];
    for (uint32_t i = 0; i < count * 4; ++i)
        out[i] = Unorm8(source[i]);
}

void DecodeRGBA8Snorm(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* s = source + i * 4;
        Set(pixels[i], Snorm8(s[0]), Snorm8(s[1]), Snorm8(s[2]), Snorm8(s[3]));
    }
}

void DecodeBGRA8(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* s = source + i * 4;
        // Memory holds blue, green, red, alpha, so bytes 0 and 2 trade places on the way in.
        Set(pixels[i], Unorm8(s[2]), Unorm8(s[1]), Unorm8(s[0]), Unorm8(s[3]));
    }
}

void DecodeB5G6R5(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t w;
        std::memcpy(&w, source + i * 2, 2);
        // Red is the top five bits: 0xF800 decodes to (1, 0, 0, 1).
        Set(pixels[i], float(w >> 11) * kInv31, float((w >> 5) & 0x3F) * kInv63, float(w & 0x1F) * kInv31, 1.0f);
    }
}

void DecodeRG8(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        Set(pixels[i], Unorm8(source[i * 2]), Unorm8(source[i * 2 + 1]), 0.0f, 1.0f);
}

void DecodeRG8Snorm(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    // Alpha is 1 here, unlike the 16-bit signed pair, which fills it with 0.
    for (uint32_t i = 0; i < count; ++i)
        Set(pixels[i], Snorm8(source[i * 2]), Snorm8(source[i * 2 + 1]), 0.0f, 1.0f);
}

void DecodeR8(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        Set(pixels[i], Unorm8(source[i]), 0.0f, 0.0f, 1.0f);
}

void DecodeR8Snorm(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        Set(pixels[i], Snorm8(source[i]), 0.0f, 0.0f, 1.0f);
}

void DecodeA8(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    // Colour reads as black; only alpha carries data.
    for (uint32_t i = 0; i < count; ++i)
        Set(pixels[i], 0.0f, 0.0f, 0.0f, Unorm8(source[i]));
}

void DecodeA8L8(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        // Luminance is the first byte and alpha the second, the order in which the encoder of
        // format 1007 writes red and alpha.
        const float l = Unorm8(source[i * 2]);
        Set(pixels[i], l, l, l, Unorm8(source[i * 2 + 1]));
    }
}

void DecodeL8(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float l = Unorm8(source[i]);
        Set(pixels[i], l, l, l, 1.0f);
    }
}
} // namespace Texture
