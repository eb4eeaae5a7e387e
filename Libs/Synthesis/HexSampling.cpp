/*
 * Computes two-dimensional simplex noise without state: the point is skewed to find its lattice
 * cell, and the contributions of the triangle's three corners are summed and scaled.
 */
#include "Synthesis/HexSampling.h"

#include <cmath>

namespace Synthesis
{
namespace
{
uint32_t Hash(uint32_t key)
{
    uint32_t h = (key ^ 61u) ^ (key >> 16);
    h *= 9u;
    h ^= h >> 4;
    h *= 668265261u;
    h ^= h >> 15;
    return h % 12u;
}

constexpr float kGradients[12][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0},
                                     {1, 0}, {-1, 0}, {0, 1},  {0, -1},  {0, 1}, {0, -1}};

float Corner(float dx, float dy, uint32_t key)
{
    // The contribution reaches 0 at squared distance 0.5, so corners fade out without a step.
    const float t = 0.5f - (dx * dx + dy * dy);
    if (t < 0.0f)
        return 0.0f;
    const float* g = kGradients[Hash(key)];
    const float t2 = t * t;
    return (g[0] * dx + g[1] * dy) * (t2 * t2);
}

int32_t FloorToInt(float v)
{
    // Written so that not-a-number also fails; casting such values to int would be undefined.
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(std::floor(v));
}
} // namespace

float SimplexNoise2(float x, float y)
{
    const float s = (x + y) * 0.36602542f;
    const int32_t i = FloorToInt(x + s), j = FloorToInt(y + s);
    // One step in i adds 1 and one in j adds 65536, hence the corner keys below. Unsigned
    // arithmetic lets negative indices wrap.
    const uint32_t key = static_cast<uint32_t>(i) + 65536u * static_cast<uint32_t>(j);
    const float t =
        static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(i) + static_cast<uint32_t>(j))) * 0.21132487f;
    const float x0 = x - (static_cast<float>(i) - t), y0 = y - (static_cast<float>(j) - t);
    // Picks which of the cell's two triangles holds the point, and so its middle corner.
    const bool xFirst = x0 > y0;
    const float x1 = x0 - (xFirst ? 1.0f : 0.0f) + 0.21132487f, y1 = y0 - (xFirst ? 0.0f : 1.0f) + 0.21132487f;
    const float x2 = x0 - 0.57735026f, y2 = y0 - 0.57735026f;
    const float sum = Corner(x0, y0, key) + Corner(x1, y1, key + (xFirst ? 1u : 65536u)) + Corner(x2, y2, key + 65537u);
    return 70.0f * sum;
}
} // namespace Synthesis
