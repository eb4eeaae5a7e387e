/*
 * Evaluates a uniform quadratic B-spline at n evenly spaced parameters, writing into the caller's
 * array.
 */
#include "Synthesis/ResampleCurve.h"

#include <cmath>

namespace Synthesis
{
void ResampleCurve(ResampledCurve& result, const float* values, uint32_t c, uint32_t n, float* out)
{
    result.samples = out;
    result.count = n;
    if (c < 2)
    {
        const float only = c == 1 ? values[0] : 0.0f;
        for (uint32_t i = 0; i < n; ++i)
            out[i] = only;
        return;
    }
    const float last = static_cast<float>(c - 2);
    for (uint32_t i = 0; i < n; ++i)
    {
        float u = n > 1 ? last * static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        u = u < 0.0f ? 0.0f : (u > last ? last : u);
        const uint32_t e = static_cast<uint32_t>(std::floor(u));
        const float d = u - static_cast<float>(e);
        // The last sample has e = c - 2, so e + 2 would read past the end; its weight is 0 there.
        const auto at = [values, c](uint32_t k) { return values[k < c - 1 ? k : c - 1]; };
        // At d = 0.5 the weights are 0.125, 0.75 and 0.125.
        out[i] = (0.5f - d + 0.5f * d * d) * at(e) + (0.5f + d - d * d) * at(e + 1) + 0.5f * d * d * at(e + 2);
    }
}
} // namespace Synthesis
