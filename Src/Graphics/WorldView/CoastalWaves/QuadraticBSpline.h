#pragma once
// The uniform quadratic B-spline through a polyline's points (x, y pairs), as the coastal
// waves follow the coast: segment k = floor(t) blends points k, k + 1 and k + 2 at u = t - k;
// the last segment (k + 2 = n) is read as the one before it at u = 1. Parameters outside the
// curve are held at its ends; fewer than three points give the first point (or 0) and a zero
// tangent.
#include <cstdint>

namespace QuadraticBSpline
{
struct Point
{
    float x;
    float y;
};

Point Evaluate(uint32_t count, const float* points, float t);
Point Tangent(uint32_t count, const float* points, float t);
} // namespace QuadraticBSpline
