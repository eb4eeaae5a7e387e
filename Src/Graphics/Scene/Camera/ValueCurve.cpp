#include "Graphics/Scene/Camera/ValueCurve.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Types/ChunkAllocator.h"

#include <algorithm>
#include <cmath>

float ValueCurve::Sample(float x) const
{
    if (count == 0)
        return 0.0f;
    // The number of leading points below x, four at a step while four remain.
    uint32_t i = 0;
    while (i + 4 <= count && points[i + 3].x < x)
        i += 4;
    while (i < count && points[i].x < x)
        ++i;
    if (i == 0)
        return points[0].y;
    if (i == count)
        return points[count - 1].y;
    const Point& p = points[i - 1];
    const Point& q = points[i];
    const float t = (x - p.x) / (q.x - p.x);
    return (1.0f - t) * p.y + t * q.y;
}

ValueCurve LoadValueCurve(const AssetObjects::ArtDefCollection* collection, const char* yField,
                          Types::ChunkAllocator& store)
{
    ValueCurve curve;
    if (!collection || collection->Count() == 0)
        return curve;
    auto* points = static_cast<ValueCurve::Point*>(store.Allocate(uint64_t{collection->Count()} * sizeof(ValueCurve::Point)));
    if (!points)
        return curve;
    uint32_t count = 0;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const float x = element.m_Fields.GetFloat("Time", 0.0f);
        const float y = element.m_Fields.GetFloat(yField, 0.0f);
        if (std::isfinite(x) && std::isfinite(y))
            points[count++] = {x, y};
    });
    std::stable_sort(points, points + count,
                     [](const ValueCurve::Point& a, const ValueCurve::Point& b) { return a.x < b.x; });
    curve.count = count;
    curve.points = count ? points : nullptr;
    return curve;
}
