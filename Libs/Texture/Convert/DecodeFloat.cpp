// Decoders of the floating-point sources; channels a source lacks read as 0 (colour) and 1
// (alpha).
#include "Texture/Convert/Codecs.h"

#include "Types/Math/Half.h"

#include <cstring>

namespace Texture
{
namespace
{
// Widens stored floats of 32, 16, 11 and 10 bits into four-float pixels. The 32-bit sources share
// DecodeFloats, which writes the defaults first and then copies the stored channels over them bit
// for bit, so an RG pixel (3, 4) becomes (3, 4, 0, 1); filling after the copy would wipe the data.
// Half and packed sources go through conversion helpers instead.
template <size_t Channels> void DecodeFloats(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        float* p = pixels[i];
        p[0] = p[1] = p[2] = 0.0f;
        p[3] = 1.0f;
        std::memcpy(p, source + i * Channels * 4, Channels * 4);
    }
}
} // namespace

void DecodeRGBA32F(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    DecodeFloats<4>(source, pixels, count);
}

void DecodeRGB32F(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    DecodeFloats<3>(source, pixels, count);
}

void DecodeRG32F(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    DecodeFloats<2>(source, pixels, count);
}

void DecodeR32F(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    DecodeFloats<1>(source, pixels, count);
}

void DecodeRGBA16F(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t halves[4];
        std::memcpy(halves, source + i * 8, 8);
        Math::HalfToFloatArray(pixels[i], halves, 4);
    }
}

void DecodeR11G11B10F(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t word;
        std::memcpy(&word, source + i * 4, 4);
        float* p = pixels[i];
        // Red is bits 0 to 10, green 11 to 21 and blue 22 to 31; the shift by 22 leaves just ten
        // bits, so blue needs no mask.
        p[0] = Unpack11(word & 0x7FF);
        p[1] = Unpack11((word >> 11) & 0x7FF);
        p[2] = Unpack10(word >> 22);
        p[3] = 1.0f;
    }
}
} // namespace Texture
