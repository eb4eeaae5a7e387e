/*
 * Samples movement curves at clamped parameters, measures their control points and normalises
 * angles.
 */
#include "App/Simulation/SimSpline.h"

#include <algorithm>
#include <cmath>

namespace AppSimulation
{
namespace SplineDatabase
{
ZhqVector3 SamplePosition(const Spline& spline, float t)
{
    return spline.GetPosition(std::clamp(t, 0.0f, 1.0f));
}

float SampleHeading(const Spline& spline, float t)
{
    return spline.GetHeading(std::clamp(t, 0.0f, 1.0f));
}
} // namespace SplineDatabase

ZhqVector3 LastPoint(const Spline& spline)
{
    return spline.GetCount() != 0 ? spline.GetPoints()[spline.GetCount() - 1] : ZhqVector3{0.0f, 0.0f, 0.0f};
}

float PolylineLength(const Spline& spline)
{
    // This measures the straight legs, not the curve itself; fewer than two points give 0.
    const ZhqVector3* points = spline.GetPoints();
    float length = 0.0f;
    for (uint32_t i = 1; i < spline.GetCount(); ++i)
        length += (points[i] - points[i - 1]).Length();
    return length;
}

float WrapAngle(float radians)
{
    if (!std::isfinite(radians))
        return 0.0f;
    // The remainder to the nearest full turn can be negative: 3.5 becomes about -2.78. Infinities
    // were caught above.
    return static_cast<float>(std::remainder(static_cast<double>(radians), 6.283185307179586));
}
} // namespace AppSimulation
