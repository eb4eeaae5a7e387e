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

// The blocks of a `width` x `height` image (rows of blocks `rowBytes` apart) into texels of four
// bytes, `width` to a row.
void DecodeImage(Kind kind, const uint8_t* blocks, uint64_t rowBytes, uint32_t width, uint32_t height, uint8_t* texels);
} // namespace D3D12BlockFormats
