#pragma once
// A piecewise-linear curve of (x, y) points sorted by x: linear between points, flat outside
// them, 0 without points. The points belong to whoever allocated them. Shared by the camera
// configurations and the time-of-day keyframes, so it knows nothing of either.
#include <cstdint>

namespace AssetObjects
{
class ArtDefCollection;
}
namespace Types
{
class ChunkAllocator;
}

struct ValueCurve
{
    struct Point
    {
        float x;
        float y;
    };
    uint32_t count = 0;
    const Point* points = nullptr;

    float Sample(float x) const;
};

// One point per element of the collection: x its "Time" value, y its value of yField (both
// 0 when missing), sorted by x, storage from the arena. An empty curve for a null or empty
// collection, or when the arena refuses. Points whose x or y is not finite are left out: a
// NaN would break the sort and every later sample.
ValueCurve LoadValueCurve(const AssetObjects::ArtDefCollection* collection, const char* yField,
                          Types::ChunkAllocator& store);
