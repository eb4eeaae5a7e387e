/*
 * Converts single 4 x 4 blocks of BC1, BC3, BC4 and BC5 to and from texels. DecodeBlock and
 * EncodeBlock split a block into 8-byte colour and channel parts and hand each to its own helper.
 * An encoder stores its end points first, then builds the palette from those stored bytes with the
 * functions the decoder uses, so each index is chosen against the values a reader will get. No
 * state is kept between calls.
 */
#include "D3D12/BlockFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace D3D12BlockFormats
{
namespace
{
// NaN needs its own case: std::clamp would pass it on, and rounding it to an integer has no
// defined result.
float Clamp(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

// Rounds to nearest, halves upwards: 0.5 with 31 levels is 15.5 and gives 16.
uint32_t Quantise(float value, uint32_t levels)
{
    return uint32_t(std::lround(Clamp(value) * float(levels)));
}

// Red in the top five bits, green in six, blue in the low five: pure red is 0xF800.
uint32_t Pack565(const float rgb[3])
{
    return Quantise(rgb[0], 31) << 11 | Quantise(rgb[1], 63) << 5 | Quantise(rgb[2], 31);
}

// The colour block's palette; BC3's colour block always takes the four-colour one.
void ColourPalette(const uint8_t* block, bool fourColours, uint8_t palette[4][4])
{
    for (uint32_t k = 0; k < 4; ++k)
        ColourEntry(block, fourColours, k, palette[k]);
}

void ChannelPalette(const uint8_t* block, uint8_t palette[8])
{
    for (uint32_t k = 0; k < 8; ++k)
        palette[k] = ChannelEntry(block, k);
}

// Bytes 2 to 7 as one 48-bit number, lowest byte first: sixteen indices of three bits.
uint64_t ChannelIndices(const uint8_t* block)
{
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    return bits;
}

void DecodeColour(const uint8_t* block, bool fourColours, uint8_t texels[64])
{
    uint8_t palette[4][4];
    ColourPalette(block, fourColours, palette);
    uint32_t indices = 0;
    std::memcpy(&indices, block + 4, 4);
    // Two bits a texel from the lowest up; texel 5 uses bits 10 and 11.
    for (int j = 0; j < 16; ++j)
        std::memcpy(texels + 4 * j, palette[(indices >> (2 * j)) & 3], 4);
}

// Channel `channel` of the 16 texels from a channel block.
void DecodeChannel(const uint8_t* block, uint8_t texels[64], int channel)
{
    // Only one byte of each texel is written, so the caller fills the others.
    uint8_t palette[8];
    ChannelPalette(block, palette);
    const uint64_t indices = ChannelIndices(block);
    for (int j = 0; j < 16; ++j)
        texels[4 * j + channel] = palette[(indices >> (3 * j)) & 7];
}

// alphaBit is set for BC1, where a texel with alpha below one half becomes transparent and is left
// out of the end points.
void EncodeColour(const float texels[16][4], bool alphaBit, uint8_t* block)
{
    bool transparent[16];
    bool anyTransparent = false;
    int opaque = 0;
    float lo[3] = {1, 1, 1}, hi[3] = {0, 0, 0}, mean[3] = {0, 0, 0};
    for (int j = 0; j < 16; ++j)
    {
        transparent[j] = alphaBit && Clamp(texels[j][3]) < 0.5f;
        anyTransparent |= transparent[j];
        if (transparent[j])
            continue;
        ++opaque;
        for (int c = 0; c < 3; ++c)
        {
            lo[c] = std::min(lo[c], Clamp(texels[j][c]));
            hi[c] = std::max(hi[c], Clamp(texels[j][c]));
            mean[c] += Clamp(texels[j][c]);
        }
    }
    // One opaque colour over the whole block (most blocks of a terrain cache page) takes entry 0
    // everywhere: its end points are equal, and so are the entries between them.
    const bool oneColour = opaque == 16 && lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2];
    // The box's diagonal the colours run along: a channel falling while the widest one rises
    // takes its end points the other way round.
    int widest = 0;
    for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[widest] - lo[widest])
            widest = c;
    // Only the sign is used. If red rises while blue falls, blue's is negative and its ends swap,
    // giving end points such as (1, 0, 0) and (0, 0, 1).
    float covariance[3] = {0, 0, 0};
    // Skipped without opaque texels, as the mean would divide by zero.
    for (int j = 0; j < 16 && opaque != 0; ++j)
        for (int c = 0; c < 3 && !transparent[j]; ++c)
            covariance[c] += (Clamp(texels[j][c]) - mean[c] / float(opaque)) *
                             (Clamp(texels[j][widest]) - mean[widest] / float(opaque));
    for (int c = 0; c < 3; ++c)
        if (covariance[c] < 0.0f)
            std::swap(lo[c], hi[c]);
    // With no opaque texel both are 0, and equal end points also select BC1's transparent palette.
    uint32_t c0 = opaque != 0 ? Pack565(hi) : 0, c1 = opaque != 0 ? Pack565(lo) : 0;
    // The larger first gives the four-colour palette, the smaller first three and transparency.
    if ((c0 < c1) != anyTransparent)
        std::swap(c0, c1);
    block[0] = uint8_t(c0), block[1] = uint8_t(c0 >> 8), block[2] = uint8_t(c1), block[3] = uint8_t(c1 >> 8);
    uint8_t palette[4][4];
    ColourPalette(block, !alphaBit, palette);
    uint32_t indices = 0;
    for (int j = 0; j < 16 && !oneColour; ++j)
    {
        // Entry 3 is the transparent one in the three-colour palette.
        uint32_t best = 3;
        if (!transparent[j])
        {
            float bestDistance = INFINITY;
            for (uint32_t k = 0; k < 4; ++k)
            {
                // An opaque texel must not take the transparent entry, which also appears when two
                // different colours round to equal end points.
                if (palette[k][3] != 255)
                    continue;
                float distance = 0.0f;
                for (int c = 0; c < 3; ++c)
                {
                    const float d = Clamp(texels[j][c]) * 255.0f - float(palette[k][c]);
                    distance += d * d;
                }
                if (distance < bestDistance)
                    bestDistance = distance, best = k;
            }
        }
        indices |= best << (2 * j);
    }
    std::memcpy(block + 4, &indices, 4);
}

void EncodeChannel(const float texels[16][4], int channel, uint8_t* block)
{
    float values[16];
    float lo = 1.0f, hi = 0.0f;
    for (int j = 0; j < 16; ++j)
    {
        values[j] = Clamp(texels[j][channel]);
        lo = std::min(lo, values[j]);
        hi = std::max(hi, values[j]);
    }
    // The larger value goes first, which selects the palette of eight steps between the ends.
    block[0] = uint8_t(Quantise(hi, 255));
    block[1] = uint8_t(Quantise(lo, 255));
    uint64_t indices = 0;
    // A block of one value (most blocks of a terrain cache page) takes entry 0 everywhere: with
    // equal end points entries 1-5 are that value and 6 and 7 (0 and 255) are never nearer.
    if (lo != hi)
    {
        uint8_t palette[8];
        ChannelPalette(block, palette);
        for (int j = 0; j < 16; ++j)
        {
            const float value = values[j] * 255.0f;
            uint64_t best = 0;
            // Strictly nearer, so a tie keeps the lower index.
            for (uint64_t k = 1; k < 8; ++k)
                if (std::fabs(value - float(palette[k])) < std::fabs(value - float(palette[best])))
                    best = k;
            indices |= best << (3 * j);
        }
    }
    // Indices cross byte borders (texel 5 uses bits 15 to 17), so they are gathered in 64 bits
    // first.
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(indices >> (8 * i));
}
} // namespace

// Takes DXGI format numbers. The signed forms of BC4 and BC5, 81 and 84, give None, as does BC2.
Kind KindOf(uint32_t format)
{
    if (format >= 70 && format <= 72)
        return Kind::BC1;
    if (format >= 76 && format <= 78)
        return Kind::BC3;
    if (format == 79 || format == 80)
        return Kind::BC4;
    if (format == 82 || format == 83)
        return Kind::BC5;
    return Kind::None;
}

// 0 for None, so check before dividing by it.
size_t BlockBytes(Kind kind)
{
    switch (kind)
    {
    case Kind::BC1:
    case Kind::BC4:
        return 8;
    case Kind::BC3:
    case Kind::BC5:
        return 16;
    default:
        return 0;
    }
}

void DecodeBlock(Kind kind, const uint8_t* block, uint8_t texels[64])
{
    switch (kind)
    {
    case Kind::BC1:
        DecodeColour(block, false, texels);
        return;
    case Kind::BC3:
        // Colour first: it writes all four bytes of a texel, and the channel block then replaces
        // alpha.
        DecodeColour(block + 8, true, texels);
        DecodeChannel(block, texels, 3);
        return;
    case Kind::BC4:
    case Kind::BC5:
        for (int j = 0; j < 16; ++j)
        {
            texels[4 * j + 1] = texels[4 * j + 2] = 0;
            texels[4 * j + 3] = 255;
        }
        DecodeChannel(block, texels, 0);
        if (kind == Kind::BC5)
            DecodeChannel(block + 8, texels, 1);
        return;
    default:
        // An unknown kind reads as transparent black.
        std::memset(texels, 0, 64);
        return;
    }
}

void EncodeBlock(Kind kind, const float texels[16][4], uint8_t* block)
{
    switch (kind)
    {
    case Kind::BC1:
        EncodeColour(texels, true, block);
        return;
    case Kind::BC3:
        EncodeChannel(texels, 3, block);
        // Colour ignores alpha here, so even fully transparent texels shape the end points.
        EncodeColour(texels, false, block + 8);
        return;
    case Kind::BC4:
        EncodeChannel(texels, 0, block);
        return;
    case Kind::BC5:
        EncodeChannel(texels, 0, block);
        EncodeChannel(texels, 1, block + 8);
        return;
    // The block is left as it was.
    default:
        return;
    }
}
} // namespace D3D12BlockFormats
