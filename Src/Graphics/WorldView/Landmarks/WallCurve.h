#pragma once
// The curve a wall run follows: a chain of quadratic Bezier segments (2n + 1 points, the odd
// ones control points) addressed by one parameter t in [0, 1], and its refit to segments of
// exactly one wall unit each. The vertex shader that bends wall pieces evaluates the same chain.
#include "Types/Math/ZhqVector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace WorldView
{
struct WallCurve
{
    // Gate openings: bit 0 at the start, bit 1 at the end.
    static constexpr uint32_t kGateAtStart = 1;
    static constexpr uint32_t kGateAtEnd = 2;
    uint32_t flags = 0;
    std::vector<ZhqVector3> points;
};

struct WallCurvePoint
{
    ZhqVector3 position;
    ZhqVector2 tangent; // horizontal, unit length
};

// The resampled chain and the length it was fitted to (a whole number of units).
struct ResampledWallCurve
{
    std::vector<ZhqVector3> points;
    float fittedLength = 0.0f;
};

namespace WallCurveMath
{
// More units than this make no wall (a curve of hostile size would never finish).
constexpr uint32_t kMaxUnits = 4096;

// t is clamped to [0.001, 0.999]; a single point is its own curve; no points give the origin.
WallCurvePoint Evaluate(const ZhqVector3* points, size_t count, float t);
inline WallCurvePoint Evaluate(const std::vector<ZhqVector3>& points, float t)
{
    return Evaluate(points.data(), points.size(), t);
}
// True when every coordinate is finite.
bool IsFinite(const ZhqVector3* points, size_t count);
// The intersection of the line through p1 along d1 with the line through p2 along d2 (x, y).
ZhqVector2 IntersectLines(ZhqVector2 p1, ZhqVector2 d1, ZhqVector2 p2, ZhqVector2 d2);
// False (and an empty result) for no points, a unit length that is not positive and finite,
// points that are not finite, or more than kMaxUnits units.
bool Resample(const ZhqVector3* points, size_t count, float unitLength, ResampledWallCurve& out);
} // namespace WallCurveMath
} // namespace WorldView
