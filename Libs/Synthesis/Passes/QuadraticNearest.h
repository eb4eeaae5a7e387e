#pragma once
// The point of a quadratic Bezier curve nearest to a point, under the river pass's rule: the
// nearer end point (the far end only when strictly nearer), and the interior roots of the
// distance cubic only when the curve leaves that end toward the point.

#include <cstdint>

namespace Synthesis
{
struct CurvePoint
{
    float s; // curve parameter in [0, 1]
    float distanceSquared;
};

CurvePoint NearestOnQuadratic(float x0, float y0, float x1, float y1, float x2, float y2, float px, float py);

// The real roots of a s^3 + b s^2 + c s + d in the open interval (0, 1), written to `roots`
// (at most three); near-zero leading coefficients fall back to the quadratic or linear
// equation, and coefficients that are not numbers give none.
uint32_t CubicRootsInUnit(double a, double b, double c, double d, double (&roots)[3]);
} // namespace Synthesis
