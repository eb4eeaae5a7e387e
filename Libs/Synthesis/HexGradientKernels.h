#pragma once
// Slope estimates on the hex grid: Gaussian-derivative weights over the 61 cells within four
// hex steps, one set centred on the cell (A, which vertex slopes use) and one half a step
// along cube direction (0, -1, 1) from it (B, built for the export pass).

#include "Synthesis/Grid.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct GradientTap
{
    float gx = 0.0f;
    float gy = 0.0f;
    Int2 offset; // axial, relative to the centre cell
};

struct HexGradientKernels
{
    static constexpr uint32_t kMaxTaps = 61;
    GradientTap setA[kMaxTaps];
    GradientTap setB[kMaxTaps];
    uint32_t countA = 0;
    uint32_t countB = 0;
    ZhqMatrixRow toPlane; // cube offset (x, y, -x - y, 1) to plane (u, v)

    void Build();
};

// The 61 axial offsets within four steps, in visiting order: the origin, then ring by ring
// each corner followed by the cells along its side.
void VisitHexesWithinFour(Int2 (&offsets)[HexGradientKernels::kMaxTaps]);
} // namespace Synthesis
