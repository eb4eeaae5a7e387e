#pragma once
// Sampling over the hex lattice: a smooth kernel that is 1 at a hex centre and 0 at the
// centres of its neighbours, and the four hexes (with their kernel weights) that cover a
// point. Offsets are cube coordinates (x, y) with z = -x - y, one unit between neighbours.
#include "Types/Math/Hex.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace Detail
{
// Per sector (a row of Math::Hex's neighbour triangles): the four hexes' offsets as
// HexWeights4Result holds them, and the directions subtracted from the point, as floats.
struct HexSector
{
    float dx[4];
    float dy[4];
    int32_t offsets[4][2];
};

inline constexpr auto kHexSectors = [] {
    struct Table
    {
        HexSector row[6];
    } table{};
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 3; ++i)
        {
            const int32_t* d = kDirections[Math::Hex::Detail::kTriangles[s].indices[i]];
            table.row[s].dx[i + 1] = static_cast<float>(d[0]);
            table.row[s].dy[i + 1] = static_cast<float>(d[1]);
            table.row[s].offsets[i + 1][0] = -d[0];
            table.row[s].offsets[i + 1][1] = -d[1];
        }
    return table;
}();

// The sector row of a point: its six pairwise ">=" results name the row of Math::Hex's
// triangle search (ties and NaN as there), without the search's unpredictable branches.
inline int HexSectorOf(float x, float y)
{
    using Math::Hex::Detail::OrderBit;
    const float z = -x - y;
    const int key = static_cast<int>(x >= y) << OrderBit(0, 1) | static_cast<int>(y >= x) << OrderBit(1, 0) |
                    static_cast<int>(y >= z) << OrderBit(1, 2) | static_cast<int>(z >= y) << OrderBit(2, 1) |
                    static_cast<int>(x >= z) << OrderBit(0, 2) | static_cast<int>(z >= x) << OrderBit(2, 0);
    return Math::Hex::Detail::kTriangleByOrder.row[key];
}

#if defined(__SSE2__)
// The four kernels side by side, each lane the same operations in the same order as
// HexKernel, so the weights are the scalar ones to the bit: the passes weigh every cell.
inline __m128 SectorWeights4(float x, float y, const HexSector& sector)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 px = _mm_sub_ps(_mm_set1_ps(x), _mm_loadu_ps(sector.dx));
    const __m128 py = _mm_sub_ps(_mm_set1_ps(y), _mm_loadu_ps(sector.dy));
    const __m128 pz = _mm_sub_ps(_mm_xor_ps(px, sign), py);
    const __m128 ax = _mm_andnot_ps(sign, px), ay = _mm_andnot_ps(sign, py), az = _mm_andnot_ps(sign, pz);
    // The three swaps of HexKernel as a sorting network: p >= q >= r.
    const __m128 p1 = _mm_max_ps(ax, ay), q1 = _mm_min_ps(ax, ay);
    const __m128 q2 = _mm_max_ps(q1, az), r = _mm_min_ps(q1, az);
    const __m128 p = _mm_max_ps(p1, q2), q = _mm_min_ps(p1, q2);
    const __m128 third = _mm_set1_ps(0.33333334f), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    const __m128 inner = _mm_add_ps(_mm_sub_ps(one, _mm_mul_ps(_mm_set1_ps(0.6666667f), _mm_add_ps(p, q))),
                                    _mm_mul_ps(_mm_mul_ps(third, _mm_sub_ps(q, r)), _mm_add_ps(q, _mm_mul_ps(two, r))));
    const __m128 twoLessP = _mm_sub_ps(two, p);
    const __m128 outer = _mm_mul_ps(_mm_mul_ps(third, _mm_sub_ps(twoLessP, q)), _mm_sub_ps(twoLessP, r));
    const __m128 isInner = _mm_cmplt_ps(_mm_add_ps(p, r), one);
    const __m128 isOuter = _mm_cmplt_ps(_mm_add_ps(p, q), two);
    return _mm_or_ps(_mm_and_ps(isInner, inner), _mm_andnot_ps(isInner, _mm_and_ps(isOuter, outer)));
}
#endif
} // namespace Detail

inline void HexWeights4(float x, float y, HexWeights4Result& result)
{
    // The point's sector (the order of its cube components) names the triangle of
    // neighbours around it; the kernel reaches no other hex.
    const Detail::HexSector& sector = Detail::kHexSectors.row[Detail::HexSectorOf(x, y)];
    static_assert(sizeof result.offsets == sizeof sector.offsets, "offset tables match");
    std::memcpy(result.offsets, sector.offsets, sizeof result.offsets);
#if defined(__SSE2__)
    const __m128 weights = Detail::SectorWeights4(x, y, sector);
    _mm_storeu_ps(result.weights, weights);
#else
    for (int i = 0; i < 4; ++i)
        result.weights[i] = HexKernel(x - sector.dx[i], y - sector.dy[i]);
#endif
}
} // namespace Synthesis
