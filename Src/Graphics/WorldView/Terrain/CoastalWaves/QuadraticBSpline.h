#pragma once
// The uniform quadratic B-spline through a polyline's points (x, y pairs), as the coastal
// waves follow the coast: segment k = floor(t) blends points k, k + 1 and k + 2 at u = t - k;
// the last segment (k + 2 = n) is read as the one before it at u = 1. Parameters outside the
// curve are held at its ends; fewer than three points give the first point (or 0) and a zero
// tangent. Inline: the wave placement asks for thousands of points a build.
#include <cstdint>

namespace QuadraticBSpline
{
struct Point
{
    float x;
    float y;
};

namespace Detail
{
struct Segment
{
    uint32_t first;
    float u;
};

// NaN and out-of-range parameters fall on the nearest end of the curve.
inline Segment Locate(uint32_t count, float t)
{
    const uint32_t last = count - 3;
    if (!(t > 0.0f))
        return {0, 0.0f};
    if (t >= static_cast<float>(last + 1))
        return {last, 1.0f};
    // t is positive and below last + 1 here: the cast is the floor.
    const uint32_t first = static_cast<uint32_t>(t);
    return {first, t - static_cast<float>(first)};
}

// The weights by value: written to an array and read back they cost a store-forwarding stall.
inline Point Blend(const float* points, const Segment& s, float w0, float w1, float w2)
{
    const float* p = points + 2 * s.first;
    return {w0 * p[0] + w1 * p[2] + w2 * p[4], w0 * p[1] + w1 * p[3] + w2 * p[5]};
}

inline Point PointAt(const float* points, const Segment& s)
{
    const float u = s.u;
    return Blend(points, s, 0.5f * (1.0f - u) * (1.0f - u), 0.5f + u - u * u, 0.5f * u * u);
}

inline Point TangentAt(const float* points, const Segment& s)
{
    const float u = s.u;
    return Blend(points, s, u - 1.0f, 1.0f - 2.0f * u, u);
}
} // namespace Detail

inline Point Evaluate(uint32_t count, const float* points, float t)
{
    if (count < 3 || !points)
        return count && points ? Point{points[0], points[1]} : Point{0.0f, 0.0f};
    return Detail::PointAt(points, Detail::Locate(count, t));
}

inline Point Tangent(uint32_t count, const float* points, float t)
{
    if (count < 3 || !points)
        return {0.0f, 0.0f};
    return Detail::TangentAt(points, Detail::Locate(count, t));
}

// Both at one parameter, the segment found once.
inline void EvaluateWithTangent(uint32_t count, const float* points, float t, Point& point, Point& tangent)
{
    if (count < 3 || !points)
    {
        point = Evaluate(count, points, t);
        tangent = {0.0f, 0.0f};
        return;
    }
    const Detail::Segment s = Detail::Locate(count, t);
    point = Detail::PointAt(points, s);
    tangent = Detail::TangentAt(points, s);
}
} // namespace QuadraticBSpline
