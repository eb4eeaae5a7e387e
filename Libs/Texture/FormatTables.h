#pragma once
// The block table of the block formats (inside the library: callers ask Texture.h's queries).
#include <cstdint>

namespace Texture
{
struct BlockShape
{
    uint16_t first, last; // format numbers
    uint8_t width, height;
    uint8_t bytes;
};

// Null for a format stored as whole texels.
const BlockShape* FindBlockShape(uint32_t format);
} // namespace Texture
