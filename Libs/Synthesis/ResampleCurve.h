#pragma once
// A control polygon resampled as a quadratic B-spline from the midpoint of its first pair to
// the midpoint of its last.

#include <cstdint>

namespace Synthesis
{
struct ResampledCurve
{
    float* samples = nullptr;
    uint32_t count = 0;
};

// Fewer than two values: every sample is the one value (0 for none).
void ResampleCurve(ResampledCurve& result, const float* values, uint32_t valueCount, uint32_t sampleCount, float* out);
} // namespace Synthesis
