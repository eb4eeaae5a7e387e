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
    // The same, for callers that sample many curves a frame and gain from having it inline.
    inline float SampleInline(float x) const;
};

float ValueCurve::SampleInline(float x) const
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

// One point per element of the collection: x its "Time" value, y its value of yField (both
// 0 when missing), sorted by x, storage from the arena. An empty curve for a null or empty
// collection, or when the arena refuses. Points whose x or y is not finite are left out: a
// NaN would break the sort and every later sample.
ValueCurve LoadValueCurve(const AssetObjects::ArtDefCollection* collection, const char* yField,
                          Types::ChunkAllocator& store);
