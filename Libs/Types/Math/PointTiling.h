#pragma once
// Scatters precomputed, well-spread points over part of the unit square at a given density.

#include <cstdint>

struct ZhqRect;

namespace Math
{
// Receives up to 64 points at a time, as arrays of x and of y.
using PointTilingCallback = void (*)(void* userData, uint32_t count, const float* xs, const float* ys);

// Above this many points per unit area the density is capped, so a huge request stays a
// bounded amount of work.
inline constexpr float kPointTilingMaxDensity = 16777216.0f;

// Emits about density points per unit area of the unit square, those with
// min.x <= x < max.x and min.y <= y < max.y. The output depends only on the arguments.
// A density that is 0, negative, NaN or infinite emits nothing; the callback is only called
// with at least one point.
void PointTiling(PointTilingCallback callback, void* userData, float density, const ZhqRect& rect);
} // namespace Math
