/*
 * Turns an art collection into a sorted, arena-held point list that the inline sampling in the
 * header can search.
 */
#include "Graphics/Scene/Camera/ValueCurve.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Types/ChunkAllocator.h"

#include <algorithm>
#include <cmath>

float ValueCurve::Sample(float x) const
{
    return SampleInline(x);
}

ValueCurve LoadValueCurve(const AssetObjects::ArtDefCollection* collection, const char* yField,
                          Types::ChunkAllocator& store)
{
    ValueCurve curve;
    if (!collection || collection->Count() == 0)
        return curve;
    auto* points =
        static_cast<ValueCurve::Point*>(store.Allocate(uint64_t{collection->Count()} * sizeof(ValueCurve::Point)));
    if (!points)
        return curve;
    uint32_t count = 0;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const float x = element.m_Fields.GetFloat("Time", 0.0f);
        const float y = element.m_Fields.GetFloat(yField, 0.0f);
        if (std::isfinite(x) && std::isfinite(y))
            points[count++] = {x, y};
    });
    // Sampling needs ascending x. Stability keeps points of equal x in collection order: with (10,
    // 1) and (10, 5), sampling at 10 gives 1, and just above 10 starts from 5. Between never
    // divides by zero, since its left x is strictly below the sample.
    std::stable_sort(points, points + count,
                     [](const ValueCurve::Point& a, const ValueCurve::Point& b) { return a.x < b.x; });
    curve.count = count;
    curve.points = count ? points : nullptr;
    return curve;
}
