#pragma once
// Inside the conversion: a source pixel decodes to four floats (R, G, B, A, the source's fills
// in the channels it lacks), and a destination encodes them. Every pair of formats is one
// decoder followed by one encoder.
#include <cstdint>

namespace Texture
{
using DecodedPixel = float[4];
using PixelDecoder = void (*)(const uint8_t* source, DecodedPixel* pixels, uint32_t count);
using PixelEncoder = void (*)(const DecodedPixel* pixels, uint8_t* destination, uint32_t count);

struct PixelCodec
{
    uint32_t format;
    uint32_t bytes; // per pixel
    PixelDecoder decode;
    PixelEncoder encode;
};

// Null for a format the conversion does not read (decode) or write (encode).
const PixelCodec* FindDecoder(uint32_t format);
const PixelCodec* FindEncoder(uint32_t format);

// The decoders of each family, filled into the source table.
void DecodeRGBA32F(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGB32F(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA16F(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG32F(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR11G11B10F(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR32F(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR10G10B10A2(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA8Snorm(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeBGRA8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeB5G6R5(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG8Snorm(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR8Snorm(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeA8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeA8L8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeL8(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA8Uint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA8Sint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG8Uint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG8Sint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR8Uint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR8Sint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA16Uint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA16Sint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG16Uint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG16Sint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR16Uint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR16Sint(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA16(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRGBA16Snorm(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG16(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeRG16Snorm(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeR16Snorm(const uint8_t*, DecodedPixel*, uint32_t);
void DecodeL16(const uint8_t*, DecodedPixel*, uint32_t);

// The small floats of R11G11B10_FLOAT: 11-bit (R, G) and 10-bit (B) fields.
uint32_t Pack11(float x);
uint32_t Pack10(float x);
float Unpack11(uint32_t field);
float Unpack10(uint32_t field);
} // namespace Texture
