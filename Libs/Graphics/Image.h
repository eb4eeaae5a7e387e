#pragma once
// A CPU image: tightly packed rows, top row first, texels in the renderer's format code.
#include <cstdint>
#include <vector>

namespace Graphics
{
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t format = 0; // DXGI format code (28: 8-bit RGBA)
    std::vector<uint8_t> pixels;
};
} // namespace Graphics
