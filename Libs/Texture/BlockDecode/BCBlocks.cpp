// BC1 to BC5 blocks. Only BC1 has the three-colour mode (its fourth entry transparent black);
// the colour halves of BC2 and BC3 always take four colours.
#include "Texture/BlockDecode/BCBlocks.h"

#include "Texture/BlockDecode/ColourPalette.h"

#include <cstring>

namespace Texture
{
namespace
{
constexpr float kInv255 = 1.0f / 255.0f;
constexpr float kInv15 = 1.0f / 15.0f;

// The stride counts bytes while a column counts four floats, hence the two casts. With a stride of
// 64, row 2, column 3 lies at 2 * 64 + 3 * 16 = 176 bytes.
float* Texel(float* tile, uint32_t stride, uint32_t row, uint32_t column)
{
    return reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(tile) + row * stride) + column * 4;
}

// The colour block of 8 bytes; threeColour allows BC1's mode for c0 <= c1.
void DecodeColour(float* tile, uint32_t stride, const uint8_t* block, bool threeColour)
{
    float palette[4][4];
    ColourPalette(palette, block, threeColour);
    for (uint32_t row = 0; row < 4; ++row)
    {
        // One byte per row, the leftmost texel in its lowest two bits: 0xE4 selects entries 0, 1,
        // 2, 3 from left to right. The 16-byte copy below also writes alpha.
        const uint8_t indices = block[4 + row];
        for (uint32_t column = 0; column < 4; ++column)
            std::memcpy(Texel(tile, stride, row, column), palette[(indices >> (2 * column)) & 3], 16);
    }
}

// A channel block of 8 bytes into one channel of every texel.
void DecodeChannel(float* tile, uint32_t stride, const uint8_t* block, uint32_t channel)
{
    float palette[8];
    BuildAlphaPalette(palette, block[0], block[1]);
    // Must start at zero because the copy fills just six of the eight bytes. Those 48 bits are
    // sixteen 3-bit indices, lowest first on a little-endian machine; texel 5 uses bits 15 to 17.
    uint64_t bits = 0;
    std::memcpy(&bits, block + 2, 6);
    for (uint32_t texel = 0; texel < 16; ++texel)
        Texel(tile, stride, texel / 4, texel % 4)[channel] = palette[(bits >> (3 * texel)) & 7];
}

// Gives the channels that a one or two channel block does not store a defined value.
void Fill(float* tile, uint32_t stride, float r, float g, float b, float a)
{
    for (uint32_t texel = 0; texel < 16; ++texel)
    {
        float* t = Texel(tile, stride, texel / 4, texel % 4);
        t[0] = r;
        t[1] = g;
        t[2] = b;
        t[3] = a;
    }
}
} // namespace

void BuildAlphaPalette(float palette[8], uint8_t endpoint0, uint8_t endpoint1)
{
    const float p0 = float(endpoint0) * kInv255, p1 = float(endpoint1) * kInv255;
    palette[0] = p0;
    palette[1] = p1;
    // The order of the endpoint bytes selects the mode; equal endpoints take the second one, with
    // four steps between them plus exact 0 and 1.
    if (endpoint0 > endpoint1)
    {
        // Endpoints 255 and 0 give 6/7 at index 2, falling to 1/7 at index 7.
        for (int i = 1; i <= 6; ++i)
            palette[1 + i] = p0 * (float(7 - i) / 7.0f) + p1 * (float(i) / 7.0f);
        return;
    }
    // Endpoints 0 and 255 give 0.2, 0.4, 0.6 and 0.8 at indices 2 to 5.
    for (int i = 1; i <= 4; ++i)
        palette[1 + i] = p0 * (float(5 - i) / 5.0f) + p1 * (float(i) / 5.0f);
    palette[6] = 0.0f;
    palette[7] = 1.0f;
}

void DecodeBC1Block(float* tile, uint32_t stride, const uint8_t* block)
{
    DecodeColour(tile, stride, block, true);
}

void DecodeBC2Block(float* tile, uint32_t stride, const uint8_t* block)
{
    // Has to run before the alpha loop, since it overwrites all four channels of the texels.
    DecodeColour(tile, stride, block + 8, false);
    for (uint32_t row = 0; row < 4; ++row)
    {
        for (uint32_t column = 0; column < 4; ++column)
        {
            // Two bytes per row and two texels per byte, the left one in the low nibble: row 1,
            // column 2 is the low nibble of byte 3.
            const uint8_t pair = block[2 * row + column / 2];
            const uint32_t nibble = column % 2 ? pair >> 4 : pair & 0xF;
            Texel(tile, stride, row, column)[3] = float(nibble) * kInv15;
        }
    }
}

void DecodeBC3Block(float* tile, uint32_t stride, const uint8_t* block)
{
    // Colour comes first although it is stored second; in the other order its alpha would replace
    // the decoded one.
    DecodeColour(tile, stride, block + 8, false);
    DecodeChannel(tile, stride, block, 3);
}

void DecodeBC4Block(float* tile, uint32_t stride, const uint8_t* block)
{
    Fill(tile, stride, 0.0f, 0.0f, 0.0f, 1.0f);
    DecodeChannel(tile, stride, block, 0);
}

void DecodeBC5Block(float* tile, uint32_t stride, const uint8_t* block)
{
    // Blue stays 0 and alpha 1, as the two channel blocks write red and green alone.
    Fill(tile, stride, 0.0f, 0.0f, 0.0f, 1.0f);
    DecodeChannel(tile, stride, block, 0);
    DecodeChannel(tile, stride, block + 8, 1);
}
} // namespace Texture
