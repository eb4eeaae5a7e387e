// Decoders of the 16-bit normalized sources: multiplied by the floats nearest 1/65535 and
// 1/32767 (never divided); SNORM -32768 reads as -1 like -32767. The unsigned two-channel and
// luminance sources fill alpha with 1, the signed ones with 0.
#include "Texture/Convert/Codecs.h"

#include <bit>
#include <cstring>

namespace Texture
{
namespace
{
// Maps 16-bit fields onto 0..1 or -1..1 floats. Each decoder lifts one pixel's words with Read,
// scales them through Unorm16 or Snorm16, and fills what the source lacks. Words travel as
// uint16_t in both cases, and only Snorm16 gives them a sign. The bit patterns pin the factors
// exactly, and with them a full field, 65535 or 32767, rounds to exactly 1.0.
constexpr float kInv65535 = std::bit_cast<float>(0x37800080u);
constexpr float kInv32767 = std::bit_cast<float>(0x38000100u);

float Unorm16(uint16_t v)
{
    return float(v) * kInv65535;
}

// The cast reinterprets the raw word, so 0x8000 is -32768; its product is about -1.00003, which
// the lower limit brings to -1.
float Snorm16(uint16_t v)
{
    const float x = float(int16_t(v)) * kInv32767;
    return x < -1.0f ? -1.0f : x;
}

// Taking the array by reference keeps its length, so sizeof is the whole pixel and the stride
// follows from the caller's array; a plain pointer parameter would lose both.
template <size_t Channels> void Read(const uint8_t* source, uint32_t i, uint16_t (&values)[Channels])
{
    std::memcpy(values, source + i * sizeof(values), sizeof(values));
}
} // namespace

void DecodeRGBA16(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v[4];
        Read(source, i, v);
        for (int c = 0; c < 4; ++c)
            pixels[i][c] = Unorm16(v[c]);
    }
}

void DecodeRGBA16Snorm(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v[4];
        Read(source, i, v);
        for (int c = 0; c < 4; ++c)
            pixels[i][c] = Snorm16(v[c]);
    }
}

void DecodeRG16(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v[2];
        Read(source, i, v);
        float* p = pixels[i];
        p[0] = Unorm16(v[0]);
        p[1] = Unorm16(v[1]);
        p[2] = 0.0f;
        p[3] = 1.0f;
    }
}

void DecodeRG16Snorm(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v[2];
        Read(source, i, v);
        float* p = pixels[i];
        p[0] = Snorm16(v[0]);
        p[1] = Snorm16(v[1]);
        p[2] = p[3] = 0.0f;
    }
}

void DecodeR16Snorm(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v[1];
        Read(source, i, v);
        float* p = pixels[i];
        p[0] = Snorm16(v[0]);
        p[1] = p[2] = p[3] = 0.0f;
    }
}

void DecodeL16(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t v[1];
        Read(source, i, v);
        float* p = pixels[i];
        // Luminance goes to all three colours, so an encoder that stores red alone gets the same
        // value back.
        p[0] = p[1] = p[2] = Unorm16(v[0]);
        p[3] = 1.0f;
    }
}
} // namespace Texture
