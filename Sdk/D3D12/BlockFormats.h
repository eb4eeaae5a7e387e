#pragma once
// The block-compressed texture formats the software device reads and its compression kernels
// write, by their public layout: 4 x 4 texel blocks, texels row by row within a block.
// - BC1 (8 bytes): two 5:6:5 colours (c0, c1, little-endian, red highest), then 2-bit indices.
//   c0 > c1: the palette c0, c1, 2/3 c0 + 1/3 c1, 1/3 c0 + 2/3 c1; otherwise c0, c1, their
//   mean and transparent black.
// - BC4 (8 bytes): one channel, two 8-bit ends (r0, r1), then 3-bit indices. r0 > r1: r0, r1
//   and six steps between; otherwise r0, r1, four steps between, 0 and 1.
// - BC3 (16 bytes): a BC4 block for alpha, then a BC1 block read with the four-colour palette.
// - BC5 (16 bytes): a BC4 block for red, then one for green.
// Decoded texels are four bytes (red, green, blue, alpha); channels a format lacks read 0,
// alpha 255.
#include <cstddef>
#include <cstdint>

namespace D3D12BlockFormats
{
enum class Kind : uint8_t
{
    None,
    BC1,
    BC3,
    BC4,
    BC5,
};

// The kind of a DXGI format (typeless, UNORM and UNORM_SRGB forms); None for the others.
Kind KindOf(uint32_t format);
// Bytes of one block; 0 for None.
size_t BlockBytes(Kind kind);

// One block into 16 texels of four bytes.
void DecodeBlock(Kind kind, const uint8_t* block, uint8_t texels[64]);
// One block from 16 texels of four channels in 0..1 (values outside are clamped), by the end
// points of the texels' smallest and largest values and each texel's nearest palette entry.
// BC1 keeps alpha as one bit: texels of alpha below one half become transparent black.
void EncodeBlock(Kind kind, const float texels[16][4], uint8_t* block);

// Entry k of a colour block's palette (k 0..3) and of a channel block's (k 0..7), as
// DecodeBlock lays them out; inline, since a sampler decodes one texel per read.
inline void ExpandColour(uint32_t colour, uint8_t out[4])
{
    const uint32_t r = colour >> 11, g = (colour >> 5) & 63, b = colour & 31;
    out[0] = uint8_t(r << 3 | r >> 2);
    out[1] = uint8_t(g << 2 | g >> 4);
    out[2] = uint8_t(b << 3 | b >> 2);
    out[3] = 255;
}
inline void ColourEntry(const uint8_t* block, bool fourColours, uint32_t k, uint8_t out[4])
{
    const uint32_t c0 = block[0] | uint32_t(block[1]) << 8, c1 = block[2] | uint32_t(block[3]) << 8;
    if (k < 2)
    {
        ExpandColour(k == 0 ? c0 : c1, out);
        return;
    }
    uint8_t a[4], b[4];
    ExpandColour(c0, a);
    ExpandColour(c1, b);
    const bool four = fourColours || c0 > c1;
    for (int c = 0; c < 3; ++c)
        out[c] = uint8_t(four ? (k == 2 ? (2 * a[c] + b[c] + 1) / 3 : (a[c] + 2 * b[c] + 1) / 3)
                              : (k == 2 ? (a[c] + b[c] + 1) / 2 : 0));
    out[3] = four || k == 2 ? 255 : 0;
}
inline uint8_t ChannelEntry(const uint8_t* block, uint32_t k)
{
    const uint32_t r0 = block[0], r1 = block[1];
    if (k < 2)
        return uint8_t(k == 0 ? r0 : r1);
    if (r0 > r1)
        return uint8_t(((8 - k) * r0 + (k - 1) * r1 + 3) / 7);
    return k < 6 ? uint8_t(((6 - k) * r0 + (k - 1) * r1 + 2) / 5) : k == 6 ? 0 : 255;
}
inline uint32_t ColourIndex(const uint8_t* block, uint32_t j)
{
    return (block[4 + (j >> 2)] >> (2 * (j & 3))) & 3;
}
inline uint32_t ChannelIndex(const uint8_t* block, uint32_t j)
{
    const uint32_t bit = 3 * j;
    const uint32_t pair = block[2 + (bit >> 3)] | (bit % 8 > 5 ? uint32_t(block[3 + (bit >> 3)]) << 8 : 0);
    return (pair >> (bit & 7)) & 7;
}

// Texel j (row by row, 0..15) of one block as DecodeBlock gives it, without the other 15.
inline void DecodeTexel(Kind kind, const uint8_t* block, uint32_t j, uint8_t texel[4])
{
    switch (kind)
    {
    case Kind::BC1:
        ColourEntry(block, false, ColourIndex(block, j), texel);
        return;
    case Kind::BC3:
        ColourEntry(block + 8, true, ColourIndex(block + 8, j), texel);
        texel[3] = ChannelEntry(block, ChannelIndex(block, j));
        return;
    case Kind::BC4:
    case Kind::BC5:
        texel[0] = ChannelEntry(block, ChannelIndex(block, j));
        texel[1] = kind == Kind::BC5 ? ChannelEntry(block + 8, ChannelIndex(block + 8, j)) : 0;
        texel[2] = 0;
        texel[3] = 255;
        return;
    default:
        texel[0] = texel[1] = texel[2] = texel[3] = 0;
        return;
    }
}
} // namespace D3D12BlockFormats
