#include "Synthesis/Passes/QuadraticNearest.h"

#include <cmath>
#include <numbers>

namespace Synthesis
{
namespace
{
uint32_t Keep(double s, double (&roots)[3], uint32_t count)
{
    if (s > 0.0 && s < 1.0 && count < 3)
        roots[count++] = s;
    return count;
}

uint32_t QuadraticRoots(double b, double c, double d, double (&roots)[3])
{
    const double scale = std::fabs(b) + std::fabs(c) + std::fabs(d);
    if (scale == 0.0)
        return 0;
    if (std::fabs(b) <= 1e-12 * scale)
        return std::fabs(c) <= 1e-12 * scale ? 0 : Keep(-d / c, roots, 0);
    const double disc = c * c - 4.0 * b * d;
    if (disc < 0.0)
        return 0;
    // The stable pair: no cancellation between -c and the root of the discriminant.
    const double q = -0.5 * (c + std::copysign(std::sqrt(disc), c));
    uint32_t count = Keep(q / b, roots, 0);
    if (q != 0.0)
        count = Keep(d / q, roots, count);
    return count;
}
} // namespace

uint32_t CubicRootsInUnit(double a, double b, double c, double d, double (&roots)[3])
{
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
        return 0;
    const double scale = std::fabs(b) + std::fabs(c) + std::fabs(d);
    if (std::fabs(a) <= 1e-9 * scale || a == 0.0)
        return QuadraticRoots(b, c, d, roots);
    // Depressed cubic t^3 + p t + q with s = t - b / 3a.
    const double B = b / a, C = c / a, D = d / a;
    const double shift = B / 3.0;
    const double p = C - B * B / 3.0;
    const double q = 2.0 * B * B * B / 27.0 - B * C / 3.0 + D;
    const double disc = q * q / 4.0 + p * p * p / 27.0;
    uint32_t count = 0;
    if (disc > 0.0)
    {
        // One real root (Cardano).
        const double r = std::sqrt(disc);
        const double t = std::cbrt(-q / 2.0 + r) + std::cbrt(-q / 2.0 - r);
        count = Keep(t - shift, roots, count);
    }
    else if (p == 0.0)
        count = Keep(-shift, roots, count);
    else
    {
        // Three real roots (trigonometric form); p < 0 here.
        const double m = 2.0 * std::sqrt(-p / 3.0);
        double k = 3.0 * q / (p * m);
        k = k < -1.0 ? -1.0 : (k > 1.0 ? 1.0 : k);
        const double theta = std::acos(k) / 3.0;
        for (int i = 0; i < 3; ++i)
            count = Keep(m * std::cos(theta - 2.0 * std::numbers::pi * i / 3.0) - shift, roots, count);
    }
    // One Newton step each polishes what the closed form loses near double roots.
    for (uint32_t i = 0; i < count; ++i)
    {
        const double s = roots[i];
        const double f = ((a * s + b) * s + c) * s + d, g = (3.0 * a * s + 2.0 * b) * s + c;
        if (g != 0.0)
        {
            const double polished = s - f / g;
            if (polished > 0.0 && polished < 1.0)
                roots[i] = polished;
        }
    }
    return count;
}

CurvePoint NearestOnQuadratic(float x0, float y0, float x1, float y1, float x2, float y2, float px, float py)
{
    const float d0 = (px - x0) * (px - x0) + (py - y0) * (py - y0);
    const float d2 = (px - x2) * (px - x2) + (py - y2) * (py - y2);
    const bool farEnd = d2 < d0;
    CurvePoint best{farEnd ? 1.0f : 0.0f, farEnd ? d2 : d0};
    const float ex = farEnd ? x2 : x0, ey = farEnd ? y2 : y0;
    // Only when the curve leaves that end toward the point can an interior point be nearer.
    if (!((x1 - ex) * (px - ex) + (y1 - ey) * (py - ey) > 0.0f))
        return best;
    // B(s) - P = M + 2 s A + s^2 K; the nearest points make (B(s) - P) . B'(s) vanish.
    const double ax = double(x1) - x0, ay = double(y1) - y0;
    const double kx = double(x2) - 2.0 * x1 + x0, ky = double(y2) - 2.0 * y1 + y0;
    const double mx = double(x0) - px, my = double(y0) - py;
    double roots[3];
    const uint32_t count = CubicRootsInUnit(kx * kx + ky * ky, 3.0 * (ax * kx + ay * ky),
                                            2.0 * (ax * ax + ay * ay) + mx * kx + my * ky, mx * ax + my * ay, roots);
    for (uint32_t i = 0; i < count; ++i)
    {
        const double s = roots[i];
        const double bx = mx + 2.0 * s * ax + s * s * kx, by = my + 2.0 * s * ay + s * s * ky;
        const float distance = static_cast<float>(bx * bx + by * by);
        if (distance < best.distanceSquared)
            best = CurvePoint{static_cast<float>(s), distance};
    }
    return best;
}
} // namespace Synthesis
