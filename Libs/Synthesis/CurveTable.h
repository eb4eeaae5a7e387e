#pragma once
// Profile curves sampled once into a table: terrain shapes (mountain, coast, river and ice
// profiles) are read from these instead of evaluating the spline per cell.
#include <cstdint>

namespace Synthesis
{
struct CurveTable
{
    const float* samples = nullptr;
    uint32_t count = 0;
};

// `sampleCount` samples of the uniform quadratic B-spline of the control values, evenly over
// the parameter range [0, valueCount - 2]; control indices past the end read the last value.
// Fewer than two values give that value (or 0) everywhere. Writes `out` and points the table at it.
void BuildCurveTable(CurveTable& table, const float* values, uint32_t valueCount, uint32_t sampleCount, float* out);
} // namespace Synthesis
