#pragma once
// Writing images as uncompressed TGA files (18-byte little-endian header, rows from the top).
// Reading DDS files is in DDS.h.
#include <cstdint>

namespace Platform
{
class MemoryBuffer;
}

namespace Texture
{
struct ImageDesc;
}

namespace Graphics
{
constexpr uint32_t kTgaHeaderSize = 18;

// Appends a TGA of a 2-D image's first mip: formats 28 (written B, G, R, A), 1001 and 1002 (32-bit,
// bytes as they are), 61 and 65 (8-bit grey). False, the buffer unchanged, for another kind or
// format, an image without pixels, a side of 0 or above 65,535, or a buffer that cannot grow.
bool WriteTGA(const Texture::ImageDesc& image, Platform::MemoryBuffer& buffer);

// As WriteTGA for formats 28, 1001 and 1002, with a colour-grading lookup table above the image:
// the n x n x n identity table (texel centres, alpha 1) laid out texel after texel over
// ceil(n^3 / width) rows, the rest of the last row zero. False as WriteTGA, and also for n = 0
// or when the table's rows and the image's height pass 65,535.
bool WriteTGAWithGradingLUT(const Texture::ImageDesc& image, uint32_t lutSize, Platform::MemoryBuffer& buffer);
} // namespace Graphics
