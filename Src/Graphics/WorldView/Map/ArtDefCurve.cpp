/*
 * Loads a keyed curve from an art definition collection into caller-provided storage, sorted by
 * time, and can convert its values from degrees to radians in place.
 */
#include "Graphics/WorldView/Map/ArtDefCurve.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Platform/Allocator.h"

#include <algorithm>

void ArtDefCurve_Read(ArtDefCurve& curve, const char* valueName, const AssetObjects::ArtDefCollection* collection,
                      Platform::Allocator& allocator)
{
    // Reset first, so each early return leaves an empty curve. Earlier points are dropped without
    // being freed.
    curve = ArtDefCurve{};
    if (!collection || collection->Count() == 0)
        return;
    const uint32_t count = collection->Count();
    auto* points = static_cast<ArtDefCurvePoint*>(allocator.Allocate(sizeof(ArtDefCurvePoint) * count, 16));
    if (!points)
        return;
    uint32_t i = 0;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        if (i < count)
            points[i++] = {element.m_Fields.GetFloat("Time", 0.0f),
                           valueName ? element.m_Fields.GetFloat(valueName, 0.0f) : 0.0f};
    });
    std::stable_sort(points, points + count,
                     [](const ArtDefCurvePoint& a, const ArtDefCurvePoint& b) { return a.time < b.time; });
    curve.count = count;
    curve.points = points;
}

// Multiplies by pi / 180, so 90 becomes about 1.5708. A second call would scale the values again;
// times stay untouched.
void ArtDefCurve_DegreesToRadians(ArtDefCurve& curve)
{
    for (uint32_t i = 0; i < curve.count; ++i)
        curve.points[i].value *= 0.017453292f;
}
