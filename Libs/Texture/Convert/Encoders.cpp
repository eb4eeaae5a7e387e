// The destination encoders: one per destination case, each a loop over decoded pixels.
// Every product stays single precision and is rounded on its own (the library is built
// without contraction of multiply and add).
#include "Texture/Convert/Codecs.h"

#include "Platform/NumberConversion.h"
#include "Types/Math/Half.h"

#include <bit>
#include <cstring>
#include <emmintrin.h>

namespace Texture
{
namespace
{
// The channel rules: each gives the integer whose low bits are stored.
struct Unorm8
{
    // Nothing is clamped: 0.5 gives 127.5 and rounds to the even 128, while 1.5 gives 382 (0x17E),
    // of which Store keeps 0x7E.
    static int64_t Encode(float x) { return Platform::RoundToInt32(x * 255.0f); }
};
struct Unorm16
{
    // 1.0 gives 65535; 0.5 gives 32767.5, which rounds to the even 32768.
    static int64_t Encode(float x) { return Platform::RoundToInt32(x * 65535.0f); }
};
// Halves away from zero, the sign taken from the channel's own float (-0 and NaN included).
template <int Scale> struct Snorm
{
    static int64_t Encode(float x)
    {
        const float v = x * float(Scale);
        // Adding half toward the channel's sign before truncating does the rounding. With Scale
        // 127, 0.5 becomes 63.5 + 0.5 = 64 and -0.5 becomes -64, so opposite inputs store opposite
        // values. NaN fails the comparison and takes the minus branch.
        return Platform::TruncateFloatToInt32(x >= 0.0f ? v + 0.5f : v - 0.5f);
    }
};
struct Uint
{
    // The 64-bit result holds values beyond the int32_t range, such as 3000000000.0, so their own
    // low bits are stored. For a 16-bit word 70000.0 leaves 70000 - 65536 = 4464.
    static int64_t Encode(float x) { return Platform::TruncateToInt64(x); }
};
struct Sint
{
    static int64_t Encode(float x) { return Platform::TruncateFloatToInt32(x); }
};

// Going through uint64_t makes the narrowing plain modulo arithmetic: -127 stored as a byte is
// 0x81. The copy lets out have any alignment.
template <class Word> void Store(uint8_t* out, int64_t value)
{
    const Word word = static_cast<Word>(static_cast<uint64_t>(value));
    std::memcpy(out, &word, sizeof(Word));
}

// Channels in memory order, as indices into the decoded pixel (0 R, 1 G, 2 B, 3 A); each
// stored straight into the destination.
template <class Rule, class Word, int... Channels>
void EncodeChannels(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    // Pixel size follows from the template arguments, so it has to agree with the bytes column of
    // the table row, by which ConvertPixels advances between chunks.
    constexpr size_t kBytes = sizeof...(Channels) * sizeof(Word);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* out = destination + size_t(i) * kBytes;
        // Counts the channels written so far. The comma fold below runs left to right, so the
        // listed channels land at rising offsets: R, A puts red in byte 0 and alpha in byte 1.
        size_t c = 0;
        (Store<Word>(out + sizeof(Word) * c++, Rule::Encode(pixels[i][Channels])), ...);
    }
}

// 8-bit UNORM of all four channels in SSE lanes: cvtps2dq rounds like RoundToInt32 (ties to
// even, -2^31 for NaN, infinities and out of range), and the low bytes are kept exactly.
template <int C0, int C1, int C2, int C3>
void EncodeUnorm8x4(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    const __m128 scale = _mm_set1_ps(255.0f);
    const __m128i low = _mm_set1_epi32(0xFF);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* p = pixels[i];
        const __m128 ordered = _mm_setr_ps(p[C0], p[C1], p[C2], p[C3]);
        // Masking has to come before the packs, which saturate: 382 would become 255 instead of
        // 126, and the result would differ from that of EncodeChannels.
        __m128i v = _mm_and_si128(_mm_cvtps_epi32(_mm_mul_ps(ordered, scale)), low);
        // The lanes are now 0..255, so both packs only narrow, from 32 to 16 to 8 bits, and the
        // four bytes end up in order in the low 32 bits.
        v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const uint32_t word = uint32_t(_mm_cvtsi128_si32(v));
        std::memcpy(destination + i * 4, &word, 4);
    }
}

template <size_t Channels> void EncodeFloat(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    // Four channels are the decoded layout itself, so the whole run is one copy; fewer channels
    // copy the leading floats of each pixel.
    if constexpr (Channels == 4)
    {
        std::memcpy(destination, pixels, size_t(count) * 16);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(destination + i * Channels * 4, pixels[i], Channels * 4);
}

template <size_t Channels> void EncodeHalf(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t out[Channels];
        // A single channel takes the scalar conversion; two or four use the array form, which
        // starts at red.
        if constexpr (Channels == 1)
            out[0] = Math::FloatToHalf(pixels[i][0]);
        else
            Math::FloatToHalfArray(out, pixels[i], Channels);
        std::memcpy(destination + i * sizeof(out), out, sizeof(out));
    }
}

// The mask keeps an out-of-range channel from spilling into its neighbours: 2.0 at scale 1023 is
// 2046 and leaves 1022.
uint32_t Field(float x, float scale, uint32_t mask)
{
    return static_cast<uint32_t>(Platform::RoundToInt32(x * scale)) & mask;
}

void EncodeR10G10B10A2(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* p = pixels[i];
        // The shift binds tighter than the OR, so each field is placed before they are merged: (1,
        // 0, 0, 1) gives 0xC00003FF.
        const uint32_t word = Field(p[0], 1023.0f, 0x3FF) | Field(p[1], 1023.0f, 0x3FF) << 10 |
                              Field(p[2], 1023.0f, 0x3FF) << 20 | Field(p[3], 3.0f, 0x3) << 30;
        std::memcpy(destination + i * 4, &word, 4);
    }
}

void EncodeB5G6R5(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* p = pixels[i];
        // Blue takes the low bits and red the high ones, as DecodeB5G6R5 expects; pure red is
        // 0xF800.
        const uint16_t word =
            uint16_t(Field(p[2], 31.0f, 0x1F) | Field(p[1], 63.0f, 0x3F) << 5 | Field(p[0], 31.0f, 0x1F) << 11);
        std::memcpy(destination + i * 2, &word, 2);
    }
}

void EncodeR11G11B10F(const DecodedPixel* pixels, uint8_t* destination, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const float* p = pixels[i];
        // Same field layout as DecodeR11G11B10F: (1, 1, 1) packs to 0x781E03C0.
        const uint32_t word = Pack11(p[0]) | Pack11(p[1]) << 11 | Pack10(p[2]) << 22;
        std::memcpy(destination + i * 4, &word, 4);
    }
}

// Exponent e = E - 112 limited to 0..31; the top mantissa bits dropped without rounding.
uint32_t PackSmallFloat(float x, uint32_t limitBits, uint32_t mantissaBits)
{
    // Written as a negated comparison so that NaN, as well as negative values, becomes 0. Infinity
    // falls to the upper limit below.
    if (!(x >= 0.0f))
        x = 0.0f;
    else if (x > std::bit_cast<float>(limitBits))
        x = std::bit_cast<float>(limitBits);
    const uint32_t b = std::bit_cast<uint32_t>(x);
    // 112 is the difference between the exponent biases, 127 and 15. For 1.0 the stored exponent
    // is 127, so e is 15 and the 11-bit field is 15 << 6 = 0x3C0.
    int32_t e = int32_t((b >> 23) & 0xFF) - 112;
    e = e < 0 ? 0 : e > 31 ? 31 : e;
    const uint32_t m = (b >> (23 - mantissaBits)) & ((1u << mantissaBits) - 1);
    return uint32_t(e) << mantissaBits | m;
}

// Names for the pixel indices, so a table row spells out its memory order: B, G, R, A writes blue
// first.
constexpr int R = 0, G = 1, B = 2, A = 3;

// The destination table: 40 formats, 37 cases (28/29, 61/1009 and 56/1010 share one).
constexpr PixelCodec kEncoders[] = {
    {2, 16, nullptr, EncodeFloat<4>},
    {6, 12, nullptr, EncodeFloat<3>},
    {10, 8, nullptr, EncodeHalf<4>},
    {11, 8, nullptr, EncodeChannels<Unorm16, uint16_t, R, G, B, A>},
    {12, 8, nullptr, EncodeChannels<Uint, uint16_t, R, G, B, A>},
    {13, 8, nullptr, EncodeChannels<Snorm<32767>, uint16_t, R, G, B, A>},
    {14, 8, nullptr, EncodeChannels<Sint, uint16_t, R, G, B, A>},
    {16, 8, nullptr, EncodeFloat<2>},
    {24, 4, nullptr, EncodeR10G10B10A2},
    {26, 4, nullptr, EncodeR11G11B10F},
    {28, 4, nullptr, EncodeUnorm8x4<R, G, B, A>},
    {29, 4, nullptr, EncodeUnorm8x4<R, G, B, A>},
    {30, 4, nullptr, EncodeChannels<Uint, uint8_t, R, G, B, A>},
    {31, 4, nullptr, EncodeChannels<Snorm<127>, uint8_t, R, G, B, A>},
    {32, 4, nullptr, EncodeChannels<Sint, uint8_t, R, G, B, A>},
    {34, 4, nullptr, EncodeHalf<2>},
    {35, 4, nullptr, EncodeChannels<Unorm16, uint16_t, R, G>},
    {36, 4, nullptr, EncodeChannels<Uint, uint16_t, R, G>},
    {37, 4, nullptr, EncodeChannels<Snorm<32767>, uint16_t, R, G>},
    {38, 4, nullptr, EncodeChannels<Sint, uint16_t, R, G>},
    {41, 4, nullptr, EncodeFloat<1>},
    {49, 2, nullptr, EncodeChannels<Unorm8, uint8_t, R, G>},
    {50, 2, nullptr, EncodeChannels<Uint, uint8_t, R, G>},
    {51, 2, nullptr, EncodeChannels<Snorm<127>, uint8_t, R, G>},
    {52, 2, nullptr, EncodeChannels<Sint, uint8_t, R, G>},
    {54, 2, nullptr, EncodeHalf<1>},
    {56, 2, nullptr, EncodeChannels<Unorm16, uint16_t, R>},
    {57, 2, nullptr, EncodeChannels<Uint, uint16_t, R>},
    {58, 2, nullptr, EncodeChannels<Snorm<32767>, uint16_t, R>},
    {59, 2, nullptr, EncodeChannels<Sint, uint16_t, R>},
    {61, 1, nullptr, EncodeChannels<Unorm8, uint8_t, R>},
    {62, 1, nullptr, EncodeChannels<Uint, uint8_t, R>},
    {63, 1, nullptr, EncodeChannels<Snorm<127>, uint8_t, R>},
    {64, 1, nullptr, EncodeChannels<Sint, uint8_t, R>},
    {65, 1, nullptr, EncodeChannels<Unorm8, uint8_t, A>},
    {85, 2, nullptr, EncodeB5G6R5},
    {1001, 4, nullptr, EncodeUnorm8x4<B, G, R, A>},
    {1007, 2, nullptr, EncodeChannels<Unorm8, uint8_t, R, A>},
    {1009, 1, nullptr, EncodeChannels<Unorm8, uint8_t, R>},
    {1010, 2, nullptr, EncodeChannels<Unorm16, uint16_t, R>},
};
} // namespace

uint32_t Pack11(float x)
{
    // The limit is 130048.0, which packs as exponent 31 and mantissa 63, the full field 0x7FF;
    // larger inputs store the same field.
    return PackSmallFloat(x, 0x47FE0000u, 6);
}

uint32_t Pack10(float x)
{
    // One mantissa bit fewer than Pack11, so the limit is lower: 129024.0, which packs to 0x3FF.
    return PackSmallFloat(x, 0x47FC0000u, 5);
}

float Unpack11(uint32_t field)
{
    // Moves the field's exponent to bit 23 and adds 112 to it, undoing the subtraction in
    // PackSmallFloat: 0x3C0 << 17 is 0x07800000, and the sum 0x3F800000 is 1.0.
    return std::bit_cast<float>(((field & 0x7FFu) << 17) + 0x38000000u);
}

float Unpack10(uint32_t field)
{
    // The shift is one more than in Unpack11 because the mantissa is one bit shorter: 0x1E0 gives
    // 1.0.
    return std::bit_cast<float>(((field & 0x3FFu) << 18) + 0x38000000u);
}

const PixelCodec* FindEncoder(uint32_t format)
{
    // The rows here fill only encode, so a codec found this way must not be used to decode.
    // Formats 34, 54 and 56 can be written but have no row in the source table.
    for (const PixelCodec& codec : kEncoders)
    {
        if (codec.format == format)
            return &codec;
    }
    return nullptr;
}
} // namespace Texture
