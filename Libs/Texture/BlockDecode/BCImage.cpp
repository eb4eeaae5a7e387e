// Block images: one walk over every face, level, slice and block, the block decoder and block
// size chosen by the source format and the encoder by the destination, once per image. Texels
// of edge blocks that lie outside the level are decoded and dropped.
#include "Texture/BlockDecode/BCBlocks.h"
#include "Texture/BlockDecode/ColourPalette.h"
#include "Texture/Convert/Codecs.h"
#include "Texture/Texture.h"

#include <cstring>
#include <emmintrin.h>

namespace Texture
{
namespace
{
using BlockDecoder = void (*)(float* tile, uint32_t stride, const uint8_t* block);

// One row of the decoder table: an inclusive range of format numbers, the function for them and
// the bytes one block occupies, which is how far the walk advances per block.
struct BlockSource
{
    uint32_t first, last;
    BlockDecoder decode;
    uint32_t bytes;
};

// Typeless and sRGB forms decode as UNORM; BC4/BC5 SNORM, BC6H and BC7 are not decoded.
constexpr BlockSource kBlockSources[] = {
    {70, 72, DecodeBC1Block, 8}, {73, 75, DecodeBC2Block, 16}, {76, 78, DecodeBC3Block, 16},
    {80, 80, DecodeBC4Block, 8}, {83, 83, DecodeBC5Block, 16},
};

// The destinations a block image decodes into.
constexpr uint32_t kBlockDestinations[] = {2, 6, 10, 11, 16, 24, 28, 35, 41, 49, 56, 1010, 61, 1009, 65, 1001, 1007};

// Returns a pointer into the static table, or null for a format outside its ranges: 74 finds the
// BC2 row, while 79 and 81 find nothing.
const BlockSource* FindBlockSource(uint32_t format)
{
    for (const BlockSource& source : kBlockSources)
    {
        if (format >= source.first && format <= source.last)
            return &source;
    }
    return nullptr;
}

// BC1 texels are one of four colours: the palettes of a run of blocks are encoded together and
// each texel copies its entry, the same bytes as encoding every texel.
constexpr uint32_t kPaletteRun = 64;

// Decodes one level of one face. Blocks are read strictly in storage order through the advancing
// pointer, while output positions are computed from coordinates with tightly packed rows. Size
// must equal to.bytes, because it sets both the spacing of the encoded entries and the output
// pitch.
template <uint32_t Size> void WalkBC1(const MipRecord& level, const uint8_t* block, uint8_t* out, const PixelCodec& to)
{
    const uint64_t rowPitch = uint64_t(level.width) * Size;
    const uint64_t slicePitch = rowPitch * level.height;
    // Rounds up, so a width of 5 takes two blocks and a width of 1 still takes one.
    const uint32_t blocksPerRow = (level.width + 3) / 4;
    // Room for 64 blocks of four colours; at 16 bytes per colour that is 4 KiB of stack, and the
    // encoded copy needs at most as much again.
    float palettes[kPaletteRun * 4][4];
    uint8_t encoded[kPaletteRun * 4][Size];
    for (uint32_t z = 0; z < level.depth; ++z)
    {
        for (uint32_t y0 = 0; y0 < level.height; y0 += 4)
        {
            const uint32_t rows = level.height - y0 < 4 ? level.height - y0 : 4;
            for (uint32_t first = 0; first < blocksPerRow; first += kPaletteRun)
            {
                // The last run in a row may be shorter: a width of 1024 makes 256 blocks and four
                // full runs, a width of 260 makes 65 blocks, so runs of 64 and 1.
                const uint32_t run = blocksPerRow - first < kPaletteRun ? blocksPerRow - first : kPaletteRun;
                // Reads the endpoints without moving the block pointer, since the loop after the
                // encode visits the same blocks again for their indices.
                for (uint32_t b = 0; b < run; ++b)
                    ColourPalette(reinterpret_cast<float(*)[4]>(palettes[b * 4]), block + b * 8, true);
                to.encode(palettes, &encoded[0][0], run * 4);
                // The pointer advances in the loop header so that the continue statements below
                // also step to the next block.
                for (uint32_t b = 0; b < run; ++b, block += 8)
                {
                    const uint32_t x0 = (first + b) * 4;
                    const uint32_t columns = level.width - x0 < 4 ? level.width - x0 : 4;
                    const uint8_t(*entries)[Size] = encoded + b * 4;
                    uint8_t* corner = out + z * slicePitch + y0 * rowPitch + uint64_t(x0) * Size;
                    if (rows == 4 && columns == 4)
                    {
                        // Whole blocks, the common case, with the loops unrolled.
                        uint32_t indices;
                        // Loads the four index bytes at once. On a little-endian machine row 0 is
                        // in the low byte, so shifting right by 8 moves to the next row.
                        std::memcpy(&indices, block + 4, 4);
                        // Resolved at compile time, because four texels fill a 16-byte register
                        // exactly only at this size.
                        if constexpr (Size == 4)
                        {
                            // Four-byte texels: a row is one 16-byte store.
                            uint32_t words[4];
                            std::memcpy(words, entries, sizeof(words));
                            // The setr form puts its first argument at the lowest address, which
                            // keeps the texels in left to right order. The store is unaligned
                            // because the output may start at any address.
                            for (uint32_t r = 0; r < 4; ++r, indices >>= 8)
                                _mm_storeu_si128(reinterpret_cast<__m128i*>(corner + r * rowPitch),
                                                 _mm_setr_epi32(int(words[indices & 3]), int(words[(indices >> 2) & 3]),
                                                                int(words[(indices >> 4) & 3]),
                                                                int(words[(indices >> 6) & 3])));
                            continue;
                        }
                        for (uint32_t r = 0; r < 4; ++r, indices >>= 8)
                        {
                            uint8_t* row = corner + r * rowPitch;
                            std::memcpy(row, entries[indices & 3], Size);
                            std::memcpy(row + Size, entries[(indices >> 2) & 3], Size);
                            std::memcpy(row + 2 * Size, entries[(indices >> 4) & 3], Size);
                            std::memcpy(row + 3 * Size, entries[(indices >> 6) & 3], Size);
                        }
                        continue;
                    }
                    // Blocks cut by the right or bottom edge copy just the texels inside the
                    // level; at width 5 the second block contributes one column.
                    for (uint32_t r = 0; r < rows; ++r)
                    {
                        const uint32_t indices = block[4 + r];
                        for (uint32_t c = 0; c < columns; ++c)
                            std::memcpy(corner + r * rowPitch + c * Size, entries[(indices >> (2 * c)) & 3], Size);
                    }
                }
            }
        }
    }
}

// Turns the run-time texel size into a template constant so that the copies have a fixed length.
// Sizes not listed take the 16-byte path, so an encoder must produce one of these six sizes.
void WalkBC1(const MipRecord& level, const uint8_t* block, uint8_t* out, const PixelCodec& to)
{
    switch (to.bytes)
    {
    case 1:
        return WalkBC1<1>(level, block, out, to);
    case 2:
        return WalkBC1<2>(level, block, out, to);
    case 4:
        return WalkBC1<4>(level, block, out, to);
    case 8:
        return WalkBC1<8>(level, block, out, to);
    case 12:
        return WalkBC1<12>(level, block, out, to);
    default:
        return WalkBC1<16>(level, block, out, to);
    }
}

bool IsBlockDestination(uint32_t format)
{
    for (uint32_t d : kBlockDestinations)
    {
        if (d == format)
            return true;
    }
    return false;
}
} // namespace

// Decodes with the dimensions and mip count of the source, so the destination must have the same
// levels laid out with tightly packed rows. A false result means nothing was written: an
// unsupported format pair and missing memory are both detected before the first block.
bool DecodeBlockImage(ImageDesc& destination, const ImageDesc& source)
{
    const BlockSource* from = FindBlockSource(source.format);
    const PixelCodec* to = IsBlockDestination(destination.format) ? FindEncoder(destination.format) : nullptr;
    if (!from || !to)
        return false;
    // The destination decides the face count; a cube destination therefore needs all its faces in
    // the source too, which the check below enforces.
    const uint32_t faces = destination.type == kImageCube ? kMaxFaces : 1;
    // Every subresource walked must have memory on both sides before anything is written.
    for (uint32_t face = 0; face < faces; ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            if (!source.mips[mip].data[face] || !destination.mips[mip].data[face])
                return false;
        }
    }
    // Four rows of four texels with four floats each: a row is 64 bytes, the stride given to the
    // decoder, and 16 floats, the step used when encoding.
    float tile[16 * 4];
    for (uint32_t face = 0; face < faces; ++face)
    {
        for (uint32_t mip = 0; mip < source.mipCount; ++mip)
        {
            const MipRecord& level = source.mips[mip];
            const uint8_t* block = level.data[face];
            uint8_t* out = destination.mips[mip].data[face];
            // BC1 goes through the palette path, which encodes four colours per block instead of
            // sixteen texels.
            if (from->decode == DecodeBC1Block)
            {
                WalkBC1(level, block, out, *to);
                continue;
            }
            const uint64_t rowPitch = uint64_t(level.width) * to->bytes;
            const uint64_t slicePitch = rowPitch * level.height;
            for (uint32_t z = 0; z < level.depth; ++z)
            {
                for (uint32_t y0 = 0; y0 < level.height; y0 += 4)
                {
                    for (uint32_t x0 = 0; x0 < level.width; x0 += 4)
                    {
                        // A full 4 x 4 block is decoded even at an edge, and the pointer moves by
                        // a whole block, since edge blocks are stored at full size.
                        from->decode(tile, 64, block);
                        block += from->bytes;
                        const uint32_t columns = level.width - x0 < 4 ? level.width - x0 : 4;
                        // Rows are clipped here and columns by the count passed to the encoder. At
                        // height 6 the block row at y0 = 4 writes two rows.
                        for (uint32_t r = 0; r < 4 && y0 + r < level.height; ++r)
                            to->encode(reinterpret_cast<const DecodedPixel*>(tile + r * 16),
                                       out + z * slicePitch + (y0 + r) * rowPitch + uint64_t(x0) * to->bytes, columns);
                    }
                }
            }
        }
    }
    return true;
}
} // namespace Texture
