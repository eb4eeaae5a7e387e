#pragma once
// Stand-in: the red/blue swap and the few conversions the renderer, the UI and the screenshot
// writer need, until the full conversion dispatch replaces them.
#include "Texture/ImageDesc.h"

namespace Texture
{
// Formats 28, 1001, 1002: exchanges red and blue in every texel of every face and level.
bool SwapRedBlue(ImageDesc& image);
// Every face and level of source into destination's format: the same format (a copy), or 8-bit
// RGBA (28) from 32-bit float RGBA (2), 28's sRGB twin (29, bytes kept), B8G8R8A8 (87, 1001),
// X8R8G8B8 (1002, alpha 255) and R10G10B10A2 (24). Shapes must match. False otherwise. The
// destination may lie over the source's memory.
bool ConvertImage(ImageDesc& destination, const ImageDesc& source);
} // namespace Texture
