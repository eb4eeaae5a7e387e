// Conversions from the float and 8-bit normalized sources, pixel runs of any length, and the
// dispatch's refusals.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "Texture/Convert/Codecs.h"
#include "Texture/Texture.h"

namespace ConvertSourceTests
{
constexpr uint32_t kSources[] = {2,  6,  10, 11, 12, 13, 14, 16, 24, 26, 28, 29, 30, 31, 32,   35,   36,   37,  38,
                                 41, 49, 50, 51, 52, 57, 58, 59, 61, 62, 63, 64, 65, 85, 1001, 1007, 1009, 1010};
constexpr uint32_t kDestinations[] = {2,  6,  10, 11, 12, 13, 14, 16, 24,   26,   28,   29,  30, 31,
                                      32, 34, 35, 36, 37, 38, 41, 49, 50,   51,   52,   54,  56, 57,
                                      58, 59, 61, 62, 63, 64, 65, 85, 1001, 1007, 1009, 1010};

uint32_t Bytes(uint32_t format)
{
    return Texture::GetBitsPerPixel(format) / 8;
}

// One source pixel (given as bytes) into a destination, as a little-endian word.
uint64_t Convert(uint32_t from, uint32_t to, std::vector<uint8_t> pixel)
{
    EXPECT_EQ(pixel.size(), Bytes(from)) << from;
    std::vector<uint8_t> out(Bytes(to));
    EXPECT_TRUE(Texture::ConvertPixels(from, to, pixel.data(), out.data(), 1)) << from << " to " << to;
    uint64_t word = 0;
    std::memcpy(&word, out.data(), out.size() < 8 ? out.size() : 8);
    return word;
}

std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

std::vector<uint8_t> Word(uint64_t value, size_t size)
{
    std::vector<uint8_t> bytes(size);
    std::memcpy(bytes.data(), &value, size);
    return bytes;
}

static_assert(sizeof(kSources) / sizeof(kSources[0]) == 37 && sizeof(kDestinations) / sizeof(kDestinations[0]) == 40);

TEST(ConvertSources, EverySourceAndDestinationOfTheMatrixIsServed)
{
    for (uint32_t from : kSources)
        EXPECT_NE(Texture::FindDecoder(from), nullptr) << from;
    for (uint32_t to : kDestinations)
        EXPECT_NE(Texture::FindEncoder(to), nullptr) << to;
    for (uint32_t to : {34u, 54u, 56u})
        EXPECT_EQ(Texture::FindDecoder(to), nullptr) << to << " is written, never read";
}

TEST(ConvertSources, DecodersFillsAndWhereTheChannelsLand)
{
    struct Case
    {
        const char* what;
        uint32_t from, to;
        std::vector<uint8_t> pixel;
        uint64_t want;
    };
    const Case cases[] = {
        // Float sources.
        {"float texel to r8", 2, 61, Floats({1.0f, 0.5f, 0.25f, 1.0f}), 255},
        {"float alpha to a8", 2, 65, Floats({1.0f, 0.5f, 0.25f, 0.5f}), 128},
        {"r32 has no alpha: a8 is 255", 41, 65, Floats({0.25f}), 255},
        {"rgb32 to 10:10:10:2 fills alpha", 6, 24, Floats({1, 1, 1}), 0xFFFFFFFF},
        {"r32 to 5:6:5", 41, 85, Floats({1.0f}), 0xF800},
        {"rg32 to rgba8 fills b and a", 16, 28, Floats({1.0f, 0.0f}), 0xFF0000FF},
        {"11:11:10 zero reads as 2^-15: r8", 26, 61, Word(0, 4), 0},
        {"11:11:10 zero reads as 2^-15: r16", 26, 56, Word(0, 4), 2},
        {"11:11:10 0x3C0 is 1.0", 26, 61, Word(0x3C0, 4), 255},
        {"11:11:10 all ones", 26, 41, Word(0xFFFFFFFF, 4), std::bit_cast<uint32_t>(130048.0f)},
        {"half subnormal exact in float", 10, 41, Word(0x3C000001, 8), std::bit_cast<uint32_t>(0x1p-24f)},
        {"half subnormal to half is zero", 10, 54, Word(0x8001, 8), 0x8000},
        {"half NaN to half", 10, 54, Word(0xFE00, 8), 0xFC01},
        {"half NaN to unorm", 10, 61, Word(0x7E00, 8), 0},
        {"float copies NaN payloads", 41, 41, Word(0x7FA00001, 4), 0x7FA00001},
        // Four-channel normalized and packed sources.
        {"10:10:10:2 alpha 1/3 to rgba8", 24, 28, Word(1u << 30, 4), 0x55000000},
        {"10:10:10:2 alpha 2/3 to rgba16", 24, 11, Word(2u << 30, 4), 0xAAAA000000000000ull},
        {"10:10:10:2 red 3 to 8 bits", 24, 61, Word(3, 4), 1},
        {"10:10:10:2 red 512 to 8 bits", 24, 61, Word(512, 4), 128},
        {"10:10:10:2 red 1022 to 8 bits", 24, 61, Word(1022, 4), 255},
        {"8-bit 127 into 10 bits", 61, 24, Word(127, 1), 0xC00001FD},
        {"8-bit alpha 43 into 2 bits", 65, 24, Word(43, 1), 0x40000000},
        {"8-bit alpha 212 into 2 bits", 65, 24, Word(212, 1), 0x80000000},
        {"snorm -128 to snorm16", 31, 13, Word(0x80, 4), 0x8001},
        {"snorm -64 to float", 31, 2, Word(0xC0, 4), std::bit_cast<uint32_t>(-64.0f * 0.007874016f)},
        {"snorm to 10:10:10:2", 31, 24, Word(0x7F000081u, 4), 0xC0000001},
        {"snorm green -1 to 10:10:10:2", 31, 24, Word(0x7F00FF00u, 4), 0xC00FE000},
        {"snorm alpha -127", 31, 24, Word(0x81000000u, 4), 0x40000000},
        {"snorm to 5:6:5 red", 31, 85, Word(0x81, 4), 0x0800},
        {"snorm to 5:6:5 green", 31, 85, Word(0x8100, 4), 0x0020},
        {"snorm to 5:6:5 blue", 31, 85, Word(0x810000, 4), 0x0001},
        {"5:6:5 3 of 31 into 8 bits", 85, 28, Word(3 << 11, 2), 0xFF000019},
        {"5:6:5 11 of 63 into 8 bits", 85, 28, Word(11 << 5, 2), 0xFF002D00},
        {"argb to rgba swaps r and b", 1001, 28, {0x10, 0x20, 0x30, 0x40}, 0x40102030},
        {"rgba to argb swaps back", 28, 1001, {0x30, 0x20, 0x10, 0x40}, 0x40302010},
        {"srgb 128 to float, no curve", 29, 41, {128, 0, 0, 0}, std::bit_cast<uint32_t>(128.0f * 0.003921569f)},
        {"unsigned to uint: only the top code gives 1", 28, 30, {255, 254, 0, 1}, 0x00000001},
        // One- and two-channel 8-bit sources.
        {"snorm -128 like -127 in half", 63, 54, {0x80}, 0xBC00},
        {"unorm 255 to uint", 61, 62, {255}, 1},
        {"unorm 254 to uint", 61, 62, {254}, 0},
        {"unorm v to 16 bits is v * 257", 61, 56, {0x5A}, 0x5A5A},
        {"unorm 2 to snorm8", 61, 63, {2}, 1},
        {"rg snorm -1 into 10:10:10:2", 51, 24, {0xFF, 0}, 0xC00003F8},
        {"rg snorm green -64 into 5:6:5", 51, 85, {0, 0xC0}, 0x0400},
        {"r8 into argb", 61, 1001, {0x77}, 0xFF770000},
        {"l8 into rgba8", 1009, 28, {0x77}, 0xFF777777},
        {"l8 into argb", 1009, 1001, {0x77}, 0xFF777777},
        {"a8l8 into rg8 drops alpha", 1007, 49, {0x12, 0x34}, 0x1212},
        {"a8l8 into a8", 1007, 65, {0x12, 0x34}, 0x34},
        {"a8l8 into r32", 1007, 41, {3, 0x34}, std::bit_cast<uint32_t>(3.0f * 0.003921569f)},
        {"a8 into 5:6:5 is zero", 65, 85, {0xFF}, 0},
        {"a8 into r16f is zero", 65, 54, {0xFF}, 0},
        {"a8 into 11:11:10 is zero", 65, 26, {0xFF}, 0},
        {"snorm -1 into unorm8", 63, 61, {0xFF}, 254},
        {"snorm 1 into unorm16", 63, 56, {1}, 516},
        {"snorm 100 into snorm16", 63, 58, {100}, 25801},
        {"unorm 3 into r32", 61, 41, {3}, std::bit_cast<uint32_t>(0.011764707f)},
        // 8-bit integer sources: values, not fractions; alpha fills 0.
        {"uint 0 1 2 255 into unorm8", 30, 28, {0, 1, 2, 255}, 0x01FEFF00},
        {"sint -1 -128 127 into unorm8", 32, 28, {0xFF, 0x80, 0x7F, 0}, 0x00818001},
        {"uint 1 into unorm16", 62, 56, {1}, 0xFFFF},
        {"uint 255 into unorm16", 62, 56, {255}, 0xFF01},
        {"sint -1 into unorm16", 64, 56, {0xFF}, 0x0001},
        {"uint 1 2 127 255 into snorm8", 30, 31, {1, 2, 127, 255}, 0x8101FE7F},
        {"sint -1 -128 into snorm8", 52, 51, {0xFF, 0x80}, 0x8081},
        {"uint 1 into snorm16", 62, 58, {1}, 0x7FFF},
        {"sint -1 into snorm16", 64, 58, {0xFF}, 0x8001},
        {"sint -128 into snorm16", 64, 58, {0x80}, 0x0080},
        {"sint -128 into float", 64, 41, {0x80}, std::bit_cast<uint32_t>(-128.0f)},
        {"uint into half", 30, 10, {1, 2, 3, 4}, 0x4400420040003C00ull},
        {"uint 255 into half", 62, 54, {255}, 0x5BF8},
        {"sint -128 into half", 64, 54, {0x80}, 0xD800},
        {"uint 255 into 11:11:10", 30, 26, {255, 255, 255, 0}, 0xB7EDFDBF},
        {"uint 2 3 4 into 11:11:10", 30, 26, {2, 3, 4, 0}, 0x88210400},
        {"uint red 129 into 11:11:10", 62, 26, {129}, 0x580},
        {"uint 1 0 0 0 into 10:10:10:2", 30, 24, {1, 0, 0, 0}, 0x000003FF},
        {"uint alpha 1 2 3", 30, 24, {0, 0, 0, 3}, 0x40000000},
        {"uint 255 0 0 255 into 10:10:10:2", 30, 24, {255, 0, 0, 255}, 0x40000301},
        {"sint -1 0 0 -1 into 10:10:10:2", 32, 24, {0xFF, 0, 0, 0xFF}, 0x40000001},
        {"uint 2 2 2 into 5:6:5", 30, 85, {2, 2, 2, 0}, 0xF7DE},
        {"sint -1 into 5:6:5", 32, 85, {0xFF, 0xFF, 0xFF, 0}, 0x0821},
        {"rg uint 1 1 into 5:6:5", 50, 85, {1, 1}, 0xFFE0},
        {"uint into argb bytes", 30, 1001, {1, 2, 3, 4}, 0xFCFFFEFD},
        {"uint into a8l8", 30, 1007, {1, 2, 3, 4}, 0xFCFF},
        {"uint into a8", 30, 65, {1, 2, 3, 4}, 0xFC},
        {"rg uint alpha fill is 0 in a8l8", 50, 1007, {1, 1}, 0x00FF},
        {"rg uint alpha fill is 0 in a8", 50, 65, {1, 1}, 0},
        {"sint -1 into r16 uint extends by the source", 64, 57, {0xFF}, 0xFFFF},
        {"uint 200 into r16 sint", 62, 59, {200}, 200},
        {"uint 200 into sint8 keeps the byte", 62, 64, {200}, 200},
        {"rg uint first channel 1 into r8 unorm", 50, 61, {1, 9}, 255},
        {"rg uint first channel 2 into r8 unorm: 510 keeps its low bits", 50, 61, {2, 9}, 254},
        // 16-bit normalized sources.
        {"unorm16 0x0080 into unorm8", 1010, 61, {0x80, 0x00}, 0},
        {"unorm16 0x0081 into unorm8", 1010, 61, {0x81, 0x00}, 1},
        {"unorm16 0x8000 into unorm8", 1010, 61, {0x00, 0x80}, 128},
        {"snorm16 -32768 into snorm8", 58, 63, {0x00, 0x80}, 0x81},
        {"snorm16 -32768 into snorm16", 58, 58, {0x00, 0x80}, 0x8001},
        {"snorm16 -16384 into unorm16", 58, 56, {0x00, 0xC0}, 32768},
        {"snorm16 -1 into unorm16", 58, 56, {0xFF, 0xFF}, 65534},
        {"unorm16 4 into half", 1010, 54, {4, 0}, 0x0400},
        {"unorm16 3 into half is zero", 1010, 54, {3, 0}, 0},
        {"snorm16 -1 into half", 58, 54, {0xFF, 0xFF}, 0x8000},
        {"rg unorm16 alpha fill into 10:10:10:2", 35, 24, {0, 0, 0, 0}, 0xC0000000},
        {"rgba unorm16 alpha 10923 into 2 bits", 11, 24, {0, 0, 0, 0, 0, 0, 0xAB, 0x2A}, 0x40000000},
        {"l16 into a8l8", 1010, 1007, {0x00, 0x80}, 0xFF80},
        {"r16 snorm into a8l8 alpha 0", 58, 1007, {0xFF, 0x7F}, 0x00FF},
        {"rg unorm16 into argb", 35, 1001, {0xFF, 0xFF, 0, 0}, 0xFFFF0000},
        {"l16 into 5:6:5", 1010, 85, {0xFF, 0xFF}, 0xFFFF},
        {"unorm16 3 into 11:11:10", 1010, 26, {3, 0}, 0x020 | 0x020u << 11 | 0x010u << 22},
        {"rg snorm16 alpha fill into a8", 37, 65, {0xFF, 0x7F, 0xFF, 0x7F}, 0},
        // 16-bit integer sources.
        {"rg uint16 into float: alpha 0", 36, 2, {5, 0, 7, 0}, 0x40E00000'40A00000ull},
        {"uint16 2 into unorm8", 57, 61, {2, 0}, 0xFE},
        {"uint16 256 into unorm8", 57, 61, {0, 1}, 0},
        {"sint16 -1 into unorm8", 59, 61, {0xFF, 0xFF}, 0x01},
        {"uint16 32769 into unorm16 overflows", 57, 56, {0x01, 0x80}, 0},
        {"uint16 65535 into 11:11:10", 57, 26, {0xFF, 0xFF}, 0x7BF},
        {"uint16 keeps its bits in sint16", 57, 59, {0x34, 0x92}, 0x9234},
        {"uint16 low byte in uint8", 57, 62, {0x34, 0x92}, 0x34},
        {"uint16 65504 into half", 57, 54, {0xE0, 0xFF}, 0x7BFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.from, c.to, c.pixel), c.want)
            << c.what << std::hex << " got 0x" << Convert(c.from, c.to, c.pixel);
}

TEST(ConvertSources, SixteenBitValuesAgainstTheirClosedForms)
{
    std::vector<uint16_t> values(65536);
    for (uint32_t v = 0; v < 65536; ++v)
        values[v] = uint16_t(v);
    std::vector<uint8_t> bytes(65536);
    ASSERT_TRUE(Texture::ConvertPixels(1010, 61, values.data(), bytes.data(), 65536));
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(bytes[v], (v * 255 + 32767) / 65535) << "unsigned " << v << " rounds, not its high byte";
    std::vector<uint16_t> words(65536);
    ASSERT_TRUE(Texture::ConvertPixels(57, 56, values.data(), words.data(), 65536));
    for (uint32_t v = 32769; v < 65536; ++v)
        ASSERT_EQ(words[v], 0) << "R16_UINT " << v << ": the product passes 2^31";
    EXPECT_EQ(words[1], 0xFFFF);
    ASSERT_TRUE(Texture::ConvertPixels(1010, 1010, values.data(), words.data(), 65536));
    EXPECT_EQ(words, values) << "L16 to itself";
    ASSERT_TRUE(Texture::ConvertPixels(58, 58, values.data(), words.data(), 65536));
    for (uint32_t v = 0; v < 65536; ++v)
        ASSERT_EQ(words[v], v == 0x8000 ? 0x8001 : v) << "signed 16-bit to itself";
}

// Bytes covering every value of each byte position, with NaN, infinities and subnormals among
// the float patterns.
std::vector<uint8_t> Pattern(size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    uint32_t state = 0x9E3779B9u;
    for (size_t i = 0; i < bytes; ++i)
    {
        state = state * 1664525u + 1013904223u;
        out[i] = uint8_t(state >> 24);
    }
    return out;
}

// Every source into every destination, in runs of several lengths over exact-size heap blocks
// (AddressSanitizer watches both ends): each pixel as converted alone.
TEST(ConvertSources, EveryPairGivesThePixelsOfSinglePixelRuns)
{
    constexpr uint32_t kRuns[] = {0, 1, 3, 4, 5, 7, 8, 65, 130};
    for (uint32_t from : kSources)
    {
        const std::vector<uint8_t> input = Pattern(size_t(130) * Bytes(from));
        for (uint32_t to : kDestinations)
        {
            const uint32_t size = Bytes(to);
            std::vector<uint8_t> alone(size_t(130) * size);
            for (uint32_t i = 0; i < 130; ++i)
                ASSERT_TRUE(
                    Texture::ConvertPixels(from, to, input.data() + i * Bytes(from), alone.data() + i * size, 1));
            for (uint32_t run : kRuns)
            {
                std::unique_ptr<uint8_t[]> source(new uint8_t[size_t(run) * Bytes(from) + 1]);
                std::unique_ptr<uint8_t[]> destination(new uint8_t[size_t(run) * size + 1]);
                std::memcpy(source.get(), input.data(), size_t(run) * Bytes(from));
                ASSERT_TRUE(Texture::ConvertPixels(from, to, source.get(), destination.get(), run))
                    << from << " " << to;
                ASSERT_EQ(std::memcmp(destination.get(), alone.data(), size_t(run) * size), 0)
                    << from << " to " << to << " in a run of " << run;
            }
        }
    }
}

TEST(ConvertSources, SmallFloatWordsComeBackUnchanged)
{
    // A strided sample of the 2^32 words (all of them by hand: stride 1).
    constexpr uint32_t kStride = 1021;
    std::vector<uint32_t> words, back(4096);
    words.reserve(4096);
    for (uint64_t w = 0; w <= 0xFFFFFFFFull; w += kStride)
    {
        words.push_back(uint32_t(w));
        if (words.size() == 4096 || w + kStride > 0xFFFFFFFFull)
        {
            ASSERT_TRUE(Texture::ConvertPixels(26, 26, words.data(), back.data(), uint32_t(words.size())));
            for (size_t i = 0; i < words.size(); ++i)
                ASSERT_EQ(back[i], words[i]) << std::hex << words[i];
            words.clear();
        }
    }
}

TEST(ConvertSources, PairsOutsideTheMatrixWriteNothing)
{
    uint8_t source[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Pair
    {
        uint32_t from, to;
    };
    const Pair pairs[] = {{28, 3},  {28, 87},   {28, 1002}, {34, 28}, {54, 28}, {3, 28},
                          {87, 28}, {1002, 28}, {71, 28},   {28, 71}, {0, 28},  {1000, 28}};
    for (const Pair& p : pairs)
    {
        uint8_t destination[16];
        std::memset(destination, 0xEE, sizeof(destination));
        EXPECT_FALSE(Texture::ConvertPixels(p.from, p.to, source, destination, 1)) << p.from << " to " << p.to;
        for (uint8_t b : destination)
            EXPECT_EQ(b, 0xEE) << p.from << " to " << p.to;
    }
}
} // namespace ConvertSourceTests
