#pragma once
// The routes' cubic Hermite curve through control points spaced uniformly in the parameter
// (0 at the first point, 1 at the last), and an adaptive choice of parameters along it that
// keeps a sample only where the curve bends or strays from its chord. The route overlays
// sample with it too.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace WorldView
{
struct RouteSplinePoint
{
    ZhqVector2 position;
    ZhqVector2 tangent;
};

class RouteSpline
{
public:
    // Room for the capacity: exactly that when asked or when twice the present room is less,
    // otherwise twice the present room.
    void Reserve(uint32_t capacity, bool exact);
    void AddPoint(const ZhqVector2& position, const ZhqVector2& tangent);
    void Clear() { m_Points.clear(); }
    uint32_t Count() const { return static_cast<uint32_t>(m_Points.size()); }
    uint32_t Capacity() const { return static_cast<uint32_t>(m_Points.capacity()); }
    const std::vector<RouteSplinePoint>& Points() const { return m_Points; }

    // t outside [0, 1] (or not a number) takes the nearer end; (0, 0) without points.
    ZhqVector2 Evaluate(float t) const;
    // Writes at most n parameters, from 0 to 1, into values (room for n); returns how many.
    // A sample at step j/n stays when the area between the curve and its chord since the last
    // kept sample exceeds twice the area limit, or the turn there has a cosine below the limit.
    uint32_t Sample(float* values, uint32_t n, float areaLimit, float cosineLimit) const;

private:
    std::vector<RouteSplinePoint> m_Points;
};
} // namespace WorldView
