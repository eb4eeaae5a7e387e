#pragma once
// A piecewise-linear curve of (x, y) points sorted by x: linear between points, flat outside
// them, 0 without points. The points belong to whoever allocated them. Shared by the camera
// configurations and the time-of-day keyframes, so it knows nothing of either.
#include <atomic>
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
    // The same, for a caller that samples the curve frame after frame at an x that moves
    // little: `hint` (the caller's, any value is safe) keeps the last PointsBelow, which two
    // comparisons mostly confirm without the search (see CountBelow).
    [[gnu::always_inline]] inline float SampleInline(float x, uint32_t& hint) const;
    // The number of leading points whose x is below x (0 to count): x lies between points i - 1
    // and i when 0 < i < count.
    inline uint32_t PointsBelow(float x) const;
    [[gnu::always_inline]] inline uint32_t PointsBelow(float x, uint32_t& hint) const;
    // The value at x of a non-empty curve, i being PointsBelow(x).
    inline float ValueAt(float x, uint32_t i) const;
    // The same between points i - 1 and i (0 < i < count).
    inline float Between(float x, uint32_t i) const;
};

// The number of leading items of a list sorted by `key` whose key is below x (0 to count),
// four at a step while four remain. Shared by the curves and the time of day's colour keys.
template <class T> uint32_t CountBelow(const T* items, uint32_t count, float T::*key, float x)
{
    uint32_t i = 0;
    while (i + 4 <= count && items[i + 3].*key < x)
        i += 4;
    while (i < count && items[i].*key < x)
        ++i;
    return i;
}

// The same from the caller's `hint` of the last answer, which two comparisons mostly confirm;
// any value there is safe. Relaxed: callers that share a hint between threads only trade
// guesses. Forced inline: the compiler would call it.
template <class T>
[[gnu::always_inline]] inline uint32_t CountBelow(const T* items, uint32_t count, float T::*key, float x,
                                                  uint32_t& hint)
{
    std::atomic_ref<uint32_t> last(hint);
    const uint32_t guess = last.load(std::memory_order_relaxed);
    if (guess <= count && (guess == 0 || items[guess - 1].*key < x) && (guess == count || !(items[guess].*key < x)))
        return guess;
    const uint32_t i = CountBelow(items, count, key, x);
    last.store(i, std::memory_order_relaxed);
    return i;
}

uint32_t ValueCurve::PointsBelow(float x) const
{
    return CountBelow(points, count, &Point::x, x);
}

uint32_t ValueCurve::PointsBelow(float x, uint32_t& hint) const
{
    return CountBelow(points, count, &Point::x, x, hint);
}

float ValueCurve::Between(float x, uint32_t i) const
{
    const Point& p = points[i - 1];
    const Point& q = points[i];
    const float t = (x - p.x) / (q.x - p.x);
    return (1.0f - t) * p.y + t * q.y;
}

float ValueCurve::ValueAt(float x, uint32_t i) const
{
    if (i == 0)
        return points[0].y;
    if (i == count)
        return points[count - 1].y;
    return Between(x, i);
}

float ValueCurve::SampleInline(float x) const
{
    return count == 0 ? 0.0f : ValueAt(x, PointsBelow(x));
}

float ValueCurve::SampleInline(float x, uint32_t& hint) const
{
    // Mostly x is still between the two points the hint names: the value at once. Past either
    // end, or after a move, the search (CountBelow's, with its own hint check) decides.
    const uint32_t i = std::atomic_ref<uint32_t>(hint).load(std::memory_order_relaxed);
    if (i != 0 && i < count && points[i - 1].x < x && !(points[i].x < x))
        return Between(x, i);
    return count == 0 ? 0.0f : ValueAt(x, PointsBelow(x, hint));
}

// One point per element of the collection: x its "Time" value, y its value of yField (both
// 0 when missing), sorted by x, storage from the arena. An empty curve for a null or empty
// collection, or when the arena refuses. Points whose x or y is not finite are left out: a
// NaN would break the sort and every later sample.
ValueCurve LoadValueCurve(const AssetObjects::ArtDefCollection* collection, const char* yField,
                          Types::ChunkAllocator& store);
