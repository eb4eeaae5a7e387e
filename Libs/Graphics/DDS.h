#pragma once
// Reading a DDS file's header into an image description whose data pointers point into the
// file's bytes. The file comes from content folders (and mods), so nothing in the header is
// trusted: sizes, mip counts and the bytes of every face and mip are checked against the file
// before any pointer is set.
#include <cstddef>
#include <cstdint>

namespace Texture
{
struct ImageDesc;
}

namespace Graphics
{
// False (the image cleared) for null data, a file that is not a DDS image, a pixel format
// without a known layout, sizes outside 1..16384, more mips than the chain has (or above 16),
// partial cube faces, or data shorter than its faces and mips.
bool ReadDDSHeader(Texture::ImageDesc& image, const uint8_t* data, size_t size);
} // namespace Graphics
