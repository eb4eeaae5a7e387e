/*
 * Stores control points with tangents and blends neighbouring pairs into a curve position for a
 * parameter. Points enter through AddPoint, which grows the storage by way of Reserve; Evaluate
 * then finds the pair around t. Sample slides a three-point window along Evaluate and hands back
 * parameters that can be passed to Evaluate again.
 */
#include "Graphics/WorldView/Routes/RouteSpline.h"

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"

#include <cmath>

namespace WorldView
{
// Appending one point at a time asks for room for 1, 2, 4, then 8 points, so the array seldom
// moves.
void RouteSpline::Reserve(uint32_t capacity, bool exact)
{
    const uint64_t room = m_Points.capacity();
    if (capacity <= room)
        return;
    const uint64_t doubled = room * 2;
    m_Points.reserve(static_cast<size_t>(exact || doubled < capacity ? capacity : doubled));
}

void RouteSpline::AddPoint(const ZhqVector2& position, const ZhqVector2& tangent)
{
    Reserve(Count() + 1, false);
    m_Points.push_back({position, tangent});
}

ZhqVector2 RouteSpline::Evaluate(float t) const
{
    const uint32_t n = Count();
    if (n == 0)
        return ZhqVector2();
    // The last point exactly at t = 1 and beyond; a parameter that is not a number counts as 0.
    if (n == 1 || t >= 1.0f)
        return m_Points.back().position;
    if (!(t > 0.0f))
        return m_Points.front().position;
    // With 5 points, t = 0.6 gives u = 2.4: the segment from point 2 to point 3, at f = 0.4.
    const float u = t * static_cast<float>(n - 1);
    uint32_t k = static_cast<uint32_t>(std::floor(u));
    if (k > n - 2)
        k = n - 2;
    float f = u - static_cast<float>(k);
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const HermiteWeights w = HermiteWeightsAt(f);
    const RouteSplinePoint& a = m_Points[k];
    const RouteSplinePoint& b = m_Points[k + 1];
    return a.position * w.h00 + a.tangent * w.h10 + b.position * w.h01 + b.tangent * w.h11;
}

uint32_t RouteSpline::Sample(float* values, uint32_t n, float areaLimit, float cosineLimit) const
{
    if (n < 2 || !values)
        return 0;
    if (n == 2)
    {
        values[0] = 0.0f;
        values[1] = 1.0f;
        return 2;
    }
    // The loop tests samples 1 to n - 2, so with both ends at most n values are written.
    const float step = 1.0f / static_cast<float>(n);
    ZhqVector2 p0 = Evaluate(0.0f);
    ZhqVector2 p1 = Evaluate(step);
    ZhqVector2 p2 = Evaluate(2.0f * step);
    values[0] = 0.0f;
    uint32_t kept = 1;
    float accumulated = 0.0f;
    for (uint32_t j = 2; j < n; ++j)
    {
        ZhqVector2 nearest;
        Math::ClosestPointOnSegment2D(nearest, p0, p2, p1);
        // Height times chord is twice the triangle's area, hence the doubled limit: 0.5 off a
        // chord of 4 adds 2.0.
        accumulated += (p1 - nearest).Length() * (p2 - p0).Length();
        const ZhqVector2 in = Navigation::Normalize(p0 - p1);
        const ZhqVector2 out = Navigation::Normalize(p1 - p2);
        const float cosine = in.x * out.x + in.y * out.y;
        if (accumulated > 2.0f * areaLimit || cosine < cosineLimit)
        {
            values[kept++] = static_cast<float>(j - 1) * step;
            p0 = p1;
            accumulated = 0.0f;
        }
        p1 = p2;
        p2 = Evaluate(static_cast<float>(j + 1) * step);
    }
    values[kept] = 1.0f;
    return kept + 1;
}
} // namespace WorldView
