#pragma once
// Sampling over the hex lattice: a smooth kernel that is 1 at a hex centre and 0 at the
// centres of its neighbours, and the four hexes (with their kernel weights) that cover a
// point. Offsets are cube coordinates (x, y) with z = -x - y, one unit between neighbours.
#include <cstdint>

namespace Synthesis
{
// 1 at (0, 0), falling to 0 at distance 1 along a lattice axis; zero beyond the point's
// nearest three neighbours.
float HexKernel(float x, float y);

// The hexes around a point that lies at the fractional offset (x, y) from its rounded hex.
// Entry 0 is the rounded hex itself (offset (0, 0)); entries 1 to 3 are the three
// neighbours the kernel reaches. Each offset is subtracted from the rounded hex's (q, r) to
// name the hex, and its weight is HexKernel((x, y) + offset). The weights sum to 1.
struct HexWeights4Result
{
    int32_t offsets[4][2];
    float weights[4];
};
void HexWeights4(float x, float y, HexWeights4Result& result);
} // namespace Synthesis
