/*
 * Spreads a glyph's coverage outwards in two passes, first down the columns into scratch, then
 * along the rows back into pixels. MakeGlowKernel supplies one half of the symmetric kernel, so a
 * tap beyond the first serves both neighbours at its distance. Each pass ends in Finish, which
 * brings the weighted sums back to bytes.
 */
#include "Font/GlowBlur.h"

#include <cmath>
#include <cstring>

namespace Font
{
int32_t MakeGlowKernel(int32_t radius, int32_t* taps)
{
    if (radius < 0)
        return 0;
    if (radius > kMaxGlowRadius)
        radius = kMaxGlowRadius;
    // The constants are the tuned ones of the look, in single precision (not e and 2 pi).
    const float e = 2.7182817f;
    const float r = float(radius);
    const float norm = std::sqrt(6.283f * r);
    for (int32_t d = 0; d <= radius; ++d)
    {
        const float fd = float(d);
        // Radius 0 gets the single tap 255 without dividing by zero, which leaves the cell
        // unchanged. Otherwise the divisor grows only with the root of the radius, so wide kernels
        // exceed 255 in total: radius 4 gives 50, 49, 44, 38 and 30, together 372 with both sides.
        float value = radius == 0 ? 255.0f : 255.0f * std::pow(e, -(fd * fd) / (2.0f * r * r)) / norm;
        if (!(value > 0.0f))
            value = 0.0f;
        if (value > 255.0f)
            value = 255.0f;
        taps[d] = int32_t(value);
    }
    return radius + 1;
}

namespace
{
inline uint8_t Finish(uint32_t sum)
{
    // Divides by 255 with a shift: 65025, a full pixel under tap 255, gives 255. The clamp matters
    // for kernels whose taps total more than 255.
    const uint32_t value = ((sum + 1u) * 257u) >> 16;
    return uint8_t(value > 255u ? 255u : value);
}
} // namespace

void GlowBlur(uint8_t* pixels, uint8_t* scratch, int32_t side, int32_t radius)
{
    int32_t taps[kMaxGlowRadius + 1];
    const int32_t count = MakeGlowKernel(radius, taps);
    if (count == 0 || side <= 0 || side > kMaxGlowSide)
        return;
    const int32_t r = count - 1;
    // Neighbours outside the cell count as 0: the loops add whole rows (vertical) or read a
    // zero-padded copy of the row (horizontal), so the inner loops carry no bounds checks.
    uint32_t sums[kMaxGlowSide];
    for (int32_t y = 0; y < side; ++y)
    {
        const uint8_t* centre = pixels + y * side;
        for (int32_t x = 0; x < side; ++x)
            sums[x] = uint32_t(taps[0]) * centre[x];
        for (int32_t d = 1; d <= r; ++d)
        {
            const uint32_t tap = uint32_t(taps[d]);
            if (y + d < side)
            {
                const uint8_t* below = pixels + (y + d) * side;
                for (int32_t x = 0; x < side; ++x)
                    sums[x] += tap * below[x];
            }
            if (y - d >= 0)
            {
                const uint8_t* above = pixels + (y - d) * side;
                for (int32_t x = 0; x < side; ++x)
                    sums[x] += tap * above[x];
            }
        }
        uint8_t* out = scratch + y * side;
        for (int32_t x = 0; x < side; ++x)
            out[x] = Finish(sums[x]);
    }
    // Each row overwrites only the middle side bytes, so the zeros on both ends last for the whole
    // pass.
    uint8_t padded[kMaxGlowSide + 2 * kMaxGlowRadius] = {};
    for (int32_t y = 0; y < side; ++y)
    {
        std::memcpy(padded + r, scratch + y * side, size_t(side));
        for (int32_t x = 0; x < side; ++x)
            sums[x] = uint32_t(taps[0]) * padded[r + x];
        for (int32_t d = 1; d <= r; ++d)
        {
            const uint32_t tap = uint32_t(taps[d]);
            for (int32_t x = 0; x < side; ++x)
                sums[x] += tap * (uint32_t(padded[r + x + d]) + padded[r + x - d]);
        }
        uint8_t* out = pixels + y * side;
        for (int32_t x = 0; x < side; ++x)
            out[x] = Finish(sums[x]);
    }
}
} // namespace Font
