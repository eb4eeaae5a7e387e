/*
 * Reads art elements into a curve of points sorted by time, in memory taken from the caller's
 * allocator, and can convert the values to radians in place.
 */
#include "Graphics/WorldView/ArtDefCurve.h"

#include "Graphics/ArtDefTree.h"
#include "Platform/Allocator.h"

#include <algorithm>

void ArtDefCurve_Read(ArtDefCurve& curve, const char* valueName, const ArtDefTree::Collection* collection,
                      Platform::Allocator& allocator)
{
    // Reset before the checks, so each early return leaves a default curve.
    curve = ArtDefCurve{};
    if (!collection || collection->elements.empty() || collection->elements.size() > UINT32_MAX)
        return;
    const uint32_t count = static_cast<uint32_t>(collection->elements.size());
    auto* points = static_cast<ArtDefCurvePoint*>(allocator.Allocate(sizeof(ArtDefCurvePoint) * count, 16));
    if (!points)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ArtDefTree::Element& element = *collection->elements[i];
        points[i] = {element.GetFloat("Time", 0.0f), valueName ? element.GetFloat(valueName, 0.0f) : 0.0f};
    }
    // Stable, so points with equal times keep their element order.
    std::stable_sort(points, points + count,
                     [](const ArtDefCurvePoint& a, const ArtDefCurvePoint& b) { return a.time < b.time; });
    curve.count = count;
    curve.points = points;
}

void ArtDefCurve_DegreesToRadians(ArtDefCurve& curve)
{
    // Run once per read: 180 becomes about 3.1416, and a second call would make that 0.0548.
    for (uint32_t i = 0; i < curve.count; ++i)
        curve.points[i].value *= 0.017453292f;
}
