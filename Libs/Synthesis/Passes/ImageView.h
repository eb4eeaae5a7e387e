#pragma once
// A small 8-bit image the passes read (element heights, blend masks and materials, edge
// noise): texel (x, y) lies at the lattice point (x, y - floor(x / 2)), one synthesis cell
// apart. A sample value is texel * valueScale + valueOffset.

#include <cstdint>

namespace Synthesis
{
struct ImageView
{
    const uint8_t* texels = nullptr;
    float valueOffset = 0.0f;
    float valueScale = 1.0f;
    int32_t rowPitch = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool Empty() const { return !texels || width <= 0 || height <= 0 || rowPitch < width; }
    // The texel at (x, y) clamped into the image; the image must not be empty.
    uint8_t Clamped(int32_t x, int32_t y) const
    {
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        return texels[static_cast<int64_t>(y) * rowPitch + x];
    }
};
} // namespace Synthesis
