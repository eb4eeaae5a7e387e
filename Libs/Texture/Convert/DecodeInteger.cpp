// Decoders of the 8- and 16-bit integer sources: each channel enters by its value (5 is 5.0),
// and every missing channel, alpha included, is 0.
#include "Texture/Convert/Codecs.h"

#include <cstring>

namespace Texture
{
namespace
{
// Reads integer channels as plain float values, with no scaling. The named decoders only choose a
// channel type and count for DecodeIntegers, and that type decides the sign: byte 0xFB is 251.0 as
// uint8_t and -5.0 as int8_t. Every 8- or 16-bit value fits a float's 24-bit significand, so an
// integer encoder of the same format gets back exactly what was stored.
template <class Channel, size_t Channels>
void DecodeIntegers(const uint8_t* source, DecodedPixel* pixels, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Channel values[Channels];
        // The array's size is also the pixel stride, 8 bytes for four 16-bit channels; copying
        // lets the source have any alignment.
        std::memcpy(values, source + i * sizeof(values), sizeof(values));
        float* p = pixels[i];
        // Cleared before the loop, which then overwrites the first Channels entries: an RG pixel
        // (7, 9) gives (7, 9, 0, 0).
        p[0] = p[1] = p[2] = p[3] = 0.0f;
        for (size_t c = 0; c < Channels; ++c)
            p[c] = float(values[c]);
    }
}
} // namespace

void DecodeRGBA8Uint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<uint8_t, 4>(s, p, n);
}
void DecodeRGBA8Sint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<int8_t, 4>(s, p, n);
}
void DecodeRG8Uint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<uint8_t, 2>(s, p, n);
}
void DecodeRG8Sint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<int8_t, 2>(s, p, n);
}
void DecodeR8Uint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<uint8_t, 1>(s, p, n);
}
void DecodeR8Sint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<int8_t, 1>(s, p, n);
}
void DecodeRGBA16Uint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<uint16_t, 4>(s, p, n);
}
void DecodeRGBA16Sint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<int16_t, 4>(s, p, n);
}
void DecodeRG16Uint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<uint16_t, 2>(s, p, n);
}
void DecodeRG16Sint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<int16_t, 2>(s, p, n);
}
void DecodeR16Uint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<uint16_t, 1>(s, p, n);
}
void DecodeR16Sint(const uint8_t* s, DecodedPixel* p, uint32_t n)
{
    DecodeIntegers<int16_t, 1>(s, p, n);
}
} // namespace Texture
