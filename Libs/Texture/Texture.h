#pragma once
// Pixel-format facts, size arithmetic and texture image descriptions.
#include "Texture/ImageDesc.h"
#include "Texture/PixelFormat.h"

#include <cstdint>

namespace Texture
{
// Per-format facts; 0 (false) for numbers that are not formats.
uint8_t GetBitsPerPixel(uint32_t format);
// Bytes per block of a block format, 0 for every other format.
uint32_t GetBlockBytes(uint32_t format);
// Bytes of one face with its levels (mipCount 0: the full chain); a height or depth of 0
// counts as 1. Multiply by 6 for a cube and by the slice count for arrays.
uint64_t GetSurfaceSize(uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipCount);
uint32_t GetMipCount(uint32_t width, uint32_t height, uint32_t depth);
// Row and slice bytes of one level; block formats count rows of blocks (4 x 4, or 8 x 4 for the
// 2-bit PVRTC formats). Returns the slice.
uint64_t GetRowPitch(uint32_t format, uint32_t width, uint32_t height, uint64_t& rowSize, uint64_t& sliceSize);
uint32_t GetChannelCount(uint32_t format);
// 28 -> 29 and the like; an sRGB format is its own partner; 0 when there is none.
uint32_t GetSRGBFormat(uint32_t format);
bool IsBlockCompressed(uint32_t format);

// count pixels, densely packed, from one format into another: each decoded to four floats and
// encoded for the destination. False, writing nothing, for a pair outside the conversion
// matrix. The destination may lie over the source when its pixels are no larger.
bool ConvertPixels(uint32_t sourceFormat, uint32_t destinationFormat, const void* source, void* destination,
                   uint32_t count);
// Every face and level of source into destination (called on the destination): false for
// another shape or an unsupported pair; a failing level ends the conversion with the earlier
// ones converted. Block sources decode through DecodeBlockImage.
bool ConvertImage(ImageDesc& destination, const ImageDesc& source);
// ConvertImage's road for block sources: BC1 to BC5 (typeless and sRGB forms as UNORM) into
// 2, 6, 10, 11, 16, 24, 28, 35, 41, 49, 56, 1010, 61, 1009, 65, 1001 and 1007; false, writing
// nothing, for any other pair.
bool DecodeBlockImage(ImageDesc& destination, const ImageDesc& source);
// One level of every face (six for types 2 and 4) into the destination's pointers of that
// level, rows and slices at the given pitches. False, copying nothing, when the pitches are
// smaller than the source's rows need.
bool CopyMipLevel(ImageDesc& destination, const ImageDesc& source, uint32_t level, uint64_t rowPitch,
                  uint64_t slicePitch);
// One subresource (level + mip count x face) of the source into memory mapped for the
// destination's first level, rows at the given pitch (slices follow one another). 0, copying
// nothing, when the destination's format or level-0 size differs from the source level's or
// the pitch is too small; 1 otherwise.
uint32_t CopyImage(const ImageDesc& destination, const ImageDesc& source, uint32_t subresource, uint64_t rowPitch,
                   uint8_t* memory);
} // namespace Texture
