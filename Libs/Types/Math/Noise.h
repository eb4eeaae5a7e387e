#pragma once
// Procedural noise of the graphics code: Perlin's improved gradient noise in three
// dimensions and a two-dimensional simplex noise, both roughly within [-1, 1]. Single
// precision throughout, no state, safe from any thread.

#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace Math
{
// The improved-noise reference permutation of 0 to 255, stored twice so that hash sums up to
// 511 need no wrap.
extern const uint8_t s_NoisePermutation[512];
// The twelve edge gradients of a cube; the plane noise uses the first two components.
extern const int32_t s_SimplexGradients[12][3];

float ImprovedNoise3(float x, float y, float z);
float SimplexNoise2(float x, float y);
inline float SimplexNoise2(const ZhqVector2& v)
{
    return SimplexNoise2(v.x, v.y);
}
} // namespace Math
