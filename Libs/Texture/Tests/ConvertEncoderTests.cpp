// The destination encoders on chosen decoded pixels: rounding, wrapping, packing and the
// undefined conversions (NaN, infinities, out of range), which must store 0.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Texture/Convert/Codecs.h"
#include "Texture/Texture.h"

namespace ConvertEncoderTests
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The destination bytes of one decoded pixel, as little-endian words of the format's size.
uint64_t Encode(uint32_t format, float r, float g = 0.0f, float b = 0.0f, float a = 1.0f)
{
    const Texture::PixelCodec* codec = Texture::FindEncoder(format);
    EXPECT_NE(codec, nullptr) << format;
    if (!codec)
        return ~0ull;
    const Texture::DecodedPixel pixel = {r, g, b, a};
    uint8_t bytes[16] = {};
    codec->encode(&pixel, bytes, 1);
    uint64_t word = 0;
    std::memcpy(&word, bytes, codec->bytes < 8 ? codec->bytes : 8);
    return word;
}

TEST(ConvertEncoders, ChannelRulesRoundWrapAndNeverFailOnBadFloats)
{
    struct Case
    {
        const char* what;
        uint32_t format;
        float r, g, b, a;
        uint64_t want;
    };
    const Case cases[] = {
        {"unorm8 0.5 ties to even", 61, 0.5f, 0, 0, 1, 128},
        {"unorm8 1.0", 61, 1.0f, 0, 0, 1, 255},
        {"unorm8 1.5 wraps", 61, 1.5f, 0, 0, 1, 126},
        {"unorm8 -0.1 wraps", 61, -0.1f, 0, 0, 1, 230},
        {"unorm8 NaN", 61, kNaN, 0, 0, 1, 0},
        {"unorm8 +inf", 61, kInf, 0, 0, 1, 0},
        {"unorm8 -inf", 61, -kInf, 0, 0, 1, 0},
        {"snorm8 1.0", 63, 1.0f, 0, 0, 1, 127},
        {"snorm8 -1.0", 63, -1.0f, 0, 0, 1, 0x81},
        {"snorm8 0.5", 63, 0.5f, 0, 0, 1, 64},
        {"snorm8 -0.5", 63, -0.5f, 0, 0, 1, 0xC0},
        {"snorm8 1.5 wraps", 63, 1.5f, 0, 0, 1, 0xBF},
        {"snorm8 NaN", 63, kNaN, 0, 0, 1, 0},
        {"snorm16 -1.0", 58, -1.0f, 0, 0, 1, 0x8001},
        {"uint8 3.7 truncates", 62, 3.7f, 0, 0, 1, 3},
        {"uint8 -1 wraps", 62, -1.0f, 0, 0, 1, 0xFF},
        {"uint8 300.5", 62, 300.5f, 0, 0, 1, 44},
        {"uint8 NaN", 62, kNaN, 0, 0, 1, 0},
        {"sint8 200", 64, 200.0f, 0, 0, 1, 0xC8},
        {"sint8 -129", 64, -129.0f, 0, 0, 1, 127},
        {"uint16 3e9 keeps its low bits", 57, 3.0e9f, 0, 0, 1, 0x5E00},
        {"sint16 3e9 is out of range", 59, 3.0e9f, 0, 0, 1, 0},
        {"sint16 -inf", 59, -kInf, 0, 0, 1, 0},
        {"unorm16 32767 rounds in single precision", 56, 32767.0f, 0, 0, 1, 0x8000},
        {"unorm16 32769 overflows", 56, 32769.0f, 0, 0, 1, 0},
        {"l16 like r16", 1010, 32767.0f, 0, 0, 1, 0x8000},
        {"l8 takes red", 1009, 1.0f, 0, 0, 0, 255},
        {"a8 takes alpha", 65, 1.0f, 1.0f, 1.0f, 0.5f, 128},
        {"a8l8 is red then alpha", 1007, 1.0f, 0, 0, 0.5f, 0x80FF},
        {"argb is b g r a", 1001, 1.0f, 0.5f, 0.0f, 0.25f, 0x40FF8000},
        {"rgba8", 28, 1.0f, 0.5f, 0.0f, 0.25f, 0x400080FF},
        {"srgb gets the same bytes", 29, 1.0f, 0.5f, 0.0f, 0.25f, 0x400080FF},
        {"10:10:10:2 ones", 24, 1, 1, 1, 1, 0xFFFFFFFF},
        {"10:10:10:2 0.5 ties to even", 24, 0.5f, 0, 0, 0, 512},
        {"10:10:10:2 red wraps in its field", 24, -0.001f, 0, 0, 1, 0xC00003FF},
        {"10:10:10:2 alpha 2/3", 24, 0, 0, 0, 2.0f / 3.0f, 0x80000000},
        {"5:6:5 ones", 85, 1, 1, 1, 1, 0xFFFF},
        {"5:6:5 halves", 85, 0.5f, 0.5f, 0.5f, 1, 0x8410},
        {"5:6:5 blue wraps in its field", 85, 0, 0, 1.5f, 1, 0x000E},
        {"5:6:5 green -0.02 wraps", 85, 0, -0.02f, 0, 1, 0x07E0},
        {"5:6:5 red", 85, 1, 0, 0, 1, 0xF800},
        {"11:11:10 ones", 26, 1, 1, 1, 1, 0x781E03C0},
        {"11:11:10 halves", 26, 0.5f, 0.5f, 0.5f, 1, 0x701C0380},
        {"11:11:10 infinity saturates", 26, kInf, kInf, kInf, 1, 0xFFFFFFFF},
        {"11:11:10 1e30 saturates", 26, 1e30f, 1e30f, 1e30f, 1, 0xFFFFFFFF},
        {"11:11:10 negative and NaN are zero", 26, -1.0f, kNaN, -0.0f, 1, 0},
        {"half saturates", 54, 70000.0f, 0, 0, 1, 0x7BFF},
        {"half NaN", 54, kNaN, 0, 0, 1, 0x7C01},
        {"half -inf", 54, -kInf, 0, 0, 1, 0xFC00},
        {"half pair", 34, 1.0f, -2.0f, 0, 1, 0xC0003C00},
        {"float keeps its bits", 41, std::bit_cast<float>(0x7FC12345u), 0, 0, 1, 0x7FC12345u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.format, c.r, c.g, c.b, c.a), c.want)
            << c.what << std::hex << " got 0x" << Encode(c.format, c.r, c.g, c.b, c.a);
}

TEST(ConvertEncoders, SmallFloatFieldsRoundTrip)
{
    for (uint32_t field = 0; field < 2048; ++field)
        ASSERT_EQ(Texture::Pack11(Texture::Unpack11(field)), field) << field;
    for (uint32_t field = 0; field < 1024; ++field)
        ASSERT_EQ(Texture::Pack10(Texture::Unpack10(field)), field) << field;
    EXPECT_EQ(Texture::Unpack11(0), 0x1p-15f) << "exponent 0 is an ordinary binade";
    EXPECT_EQ(Texture::Unpack11(0x7FF), 130048.0f);
    EXPECT_EQ(Texture::Unpack10(0x3FF), 129024.0f);
    EXPECT_EQ(Texture::Pack11(1.5f * 0x1p-16f), 0x20u) << "below 2^-15 the mantissa stays";
}
} // namespace ConvertEncoderTests
