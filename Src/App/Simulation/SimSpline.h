#pragma once
// The control-point list of movement paths and its curve: the engine's Bezier curve, with room
// for 64 points inline, sampled by position and by heading at a parameter in [0, 1].
#include "App/Engine/BezierCurve.h"
#include "Types/Math/ZhqVector.h"

namespace AppSimulation
{
using Spline = Engine::BezierCurve;

namespace SplineDatabase
{
// The curve's point at t (clamped to [0, 1]); (0, 0, 0) for an empty list.
ZhqVector3 SamplePosition(const Spline& spline, float t);
// atan2(dy, dx) of the curve's direction at t; 0 where the direction vanishes.
float SampleHeading(const Spline& spline, float t);
} // namespace SplineDatabase

// The last control point; (0, 0, 0) for an empty list.
ZhqVector3 LastPoint(const Spline& spline);
// Summed straight distances between neighbouring control points.
float PolylineLength(const Spline& spline);
// An angle brought into [-pi, pi]; not a number gives 0.
float WrapAngle(float radians);
} // namespace AppSimulation
