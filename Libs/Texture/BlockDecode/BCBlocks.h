#pragma once
// The 4 x 4 block decoders of BC1 to BC5: each fills a tile of four rows of four texels, each
// texel four floats R, G, B, A, rows `stride` bytes apart. Every value lies in [0, 1].
#include <cstdint>

namespace Texture
{
void DecodeBC1Block(float* tile, uint32_t stride, const uint8_t* block); // 8 bytes
void DecodeBC2Block(float* tile, uint32_t stride, const uint8_t* block); // 16 bytes
void DecodeBC3Block(float* tile, uint32_t stride, const uint8_t* block); // 16 bytes
void DecodeBC4Block(float* tile, uint32_t stride, const uint8_t* block); // 8 bytes
void DecodeBC5Block(float* tile, uint32_t stride, const uint8_t* block); // 16 bytes
// The eight values of an alpha or channel block from its two endpoint bytes.
void BuildAlphaPalette(float palette[8], uint8_t endpoint0, uint8_t endpoint1);
} // namespace Texture
