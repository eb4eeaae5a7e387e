#pragma once
// Reading a profile curve at a fractional sample position: the first sample below 0 (or for
// not-a-number), the last from the last index on, linear between.

#include "Synthesis/CurveTable.h"

#include <cmath>
#include <cstdint>

namespace Synthesis
{
inline float SampleCurve(const CurveTable& curve, float s)
{
    const int32_t n = static_cast<int32_t>(curve.count);
    if (n == 0 || !curve.samples)
        return 0.0f;
    if (!(s >= 0.0f))
        return curve.samples[0];
    const float k = std::floor(s);
    if (k >= static_cast<float>(n - 1))
        return curve.samples[n - 1];
    const int32_t i = static_cast<int32_t>(k);
    const float t = s - k;
    return curve.samples[i] * (1.0f - t) + curve.samples[i + 1] * t;
}
} // namespace Synthesis
