#pragma once
// Sampling over the hex lattice: a smooth kernel that is 1 at a hex centre and 0 at the
// centres of its neighbours, and the four hexes (with their kernel weights) that cover a
// point. Offsets are cube coordinates (x, y) with z = -x - y, one unit between neighbours.
#include "Types/Math/Hex.h"

#include <cmath>
#include <cstdint>

namespace Synthesis
{
// 1 at (0, 0), falling to 0 at distance 1 along a lattice axis; zero beyond the point's
// nearest three neighbours.
inline float HexKernel(float x, float y);

// The hexes around a point that lies at the fractional offset (x, y) from its rounded hex.
// Entry 0 is the rounded hex itself (offset (0, 0)); entries 1 to 3 are the three
// neighbours the kernel reaches. Each offset is subtracted from the rounded hex's (q, r) to
// name the hex, and its weight is HexKernel((x, y) + offset). The weights sum to 1.
struct HexWeights4Result
{
    int32_t offsets[4][2];
    float weights[4];
};
inline void HexWeights4(float x, float y, HexWeights4Result& result);

// Inline below: terrain sampling weighs four hexes for every cell.
namespace Detail
{
// The six neighbour directions in cube (q, r), in the lattice's direction order.
inline constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
} // namespace Detail

inline float HexKernel(float x, float y)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(-x - y);
    // p >= q >= r; p = q + r on the lattice plane.
    float p = ax, q = ay, r = az;
    if (q > p)
    {
        const float t = p;
        p = q;
        q = t;
    }
    if (r > q)
    {
        const float t = q;
        q = r;
        r = t;
    }
    if (q > p)
    {
        const float t = p;
        p = q;
        q = t;
    }
    if (p + r < 1.0f)
        return 1.0f - 0.6666667f * (p + q) + 0.33333334f * (q - r) * (q + 2.0f * r);
    if (p + q < 2.0f)
        return 0.33333334f * (2.0f - p - q) * (2.0f - p - r);
    return 0.0f;
}

inline void HexWeights4(float x, float y, HexWeights4Result& result)
{
    // The point's sector (the order of its cube components) names the triangle of
    // neighbours around it; the kernel reaches no other hex.
    int32_t neighbours[3];
    Math::Hex::NeighbourTriangle(ZhqVector2(x, y), neighbours);
    result.offsets[0][0] = 0;
    result.offsets[0][1] = 0;
    result.weights[0] = HexKernel(x, y);
    for (int i = 0; i < 3; ++i)
    {
        const int32_t* d = Detail::kDirections[neighbours[i]];
        result.offsets[i + 1][0] = -d[0];
        result.offsets[i + 1][1] = -d[1];
        result.weights[i + 1] = HexKernel(x - static_cast<float>(d[0]), y - static_cast<float>(d[1]));
    }
}
} // namespace Synthesis
