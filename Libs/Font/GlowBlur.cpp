#include "Font/GlowBlur.h"

#include <cmath>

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
    const uint32_t value = ((sum + 1u) * 257u) >> 16;
    return uint8_t(value > 255u ? 255u : value);
}
} // namespace

void GlowBlur(uint8_t* pixels, uint8_t* scratch, int32_t side, int32_t radius)
{
    int32_t taps[kMaxGlowRadius + 1];
    const int32_t count = MakeGlowKernel(radius, taps);
    if (count == 0 || side <= 0)
        return;
    const int32_t r = count - 1;
    // Vertical pass into scratch.
    for (int32_t y = 0; y < side; ++y)
    {
        for (int32_t x = 0; x < side; ++x)
        {
            uint32_t sum = uint32_t(taps[0]) * pixels[y * side + x];
            for (int32_t d = 1; d <= r; ++d)
            {
                uint32_t pair = 0;
                if (y + d < side)
                    pair += pixels[(y + d) * side + x];
                if (y - d >= 0)
                    pair += pixels[(y - d) * side + x];
                sum += uint32_t(taps[d]) * pair;
            }
            scratch[y * side + x] = Finish(sum);
        }
    }
    // Horizontal pass back.
    for (int32_t y = 0; y < side; ++y)
    {
        const uint8_t* row = scratch + y * side;
        for (int32_t x = 0; x < side; ++x)
        {
            uint32_t sum = uint32_t(taps[0]) * row[x];
            for (int32_t d = 1; d <= r; ++d)
            {
                uint32_t pair = 0;
                if (x + d < side)
                    pair += row[x + d];
                if (x - d >= 0)
                    pair += row[x - d];
                sum += uint32_t(taps[d]) * pair;
            }
            pixels[y * side + x] = Finish(sum);
        }
    }
}
} // namespace Font
