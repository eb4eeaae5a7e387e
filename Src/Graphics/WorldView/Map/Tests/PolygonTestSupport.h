#pragma once
// Sets built from point lists, and merges run in the order every client runs them, with the
// arena's high-water mark checked against the scratch size each time.

#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/AutoVertexArray.h"
#include "Graphics/WorldView/Map/MergeWorkingSet.h"
#include "Graphics/WorldView/Map/PolygonSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace PolygonTest
{
using Points = std::vector<std::pair<float, float>>;

// Owns a set and frees it.
struct OwnedSet
{
    PolygonSet set;
    OwnedSet() = default;
    OwnedSet(const OwnedSet&) = delete;
    ~OwnedSet() { PolygonSet::Release(set); }
};

inline void AddContour(PolygonSet& set, const Points& points, uint32_t kind = 7)
{
    const uint32_t first = set.vertexCount;
    ASSERT_TRUE(PolygonSet::ResizeVertices(set, first + static_cast<uint32_t>(points.size())));
    for (size_t i = 0; i < points.size(); ++i)
        set.vertices[first + i] = PolygonVertex{points[i].first, points[i].second, 0};
    ASSERT_TRUE(PolygonSet::AppendContour(set, static_cast<uint32_t>(points.size())));
    PolygonContour::Tag(set.contours[set.contourCount - 1], kind);
}

// Reversed order: the same outline the other way round.
inline Points Reversed(Points points)
{
    return Points(points.rbegin(), points.rend());
}

inline Points Square(float x, float y, float size) // clockwise
{
    return {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}};
}

struct Operand
{
    AutoVertexArray256 array;
    explicit Operand(const Points& points, uint32_t kind = 7)
    {
        for (const auto& p : points)
            array.PushBack(p.first, p.second);
        PolygonContour contour = array.AsContour();
        PolygonContour::Tag(contour, kind);
    }
    PolygonContour Get() { return array.AsContour(); }
};

// Allocations that found the arena too small, over every merge a test ran: the scratch
// size is meant to cover the worst case, so this stays 0.
inline uint64_t& ArenaRefusals()
{
    static uint64_t refusals = 0;
    return refusals;
}

// Scratch size, arena, topology, merge, release, free: as a client calls it.
inline bool MergeAsClient(PolygonSet& set, const PolygonContour& operand, bool allowOverlap, bool commit)
{
    const uint64_t bytes = PolygonSet::ScratchSize(set, operand.count) + PolygonSet::kArenaSlack;
    ScopedAutomem arena(bytes);
    if (!arena.IsValid())
        return false;
    PolygonTopology topology;
    bool merged = false;
    if (PolygonTopology::Build(topology, arena.Get(), set))
        merged = PolygonSet::Merge(set, operand, topology, allowOverlap, commit);
    PolygonTopology::Release(topology);
    ArenaRefusals() += arena.Get().refusals;
    return merged;
}

inline double FilledArea(const PolygonSet& set, bool clockwiseFilled)
{
    double sum = 0.0;
    for (uint32_t c = 0; c < set.contourCount; ++c)
    {
        const PolygonContour& contour = set.contours[c];
        double area = 0.0;
        for (uint32_t i = 0; i < contour.count; ++i)
        {
            const PolygonVertex& a = contour.vertices[i];
            const PolygonVertex& b = contour.vertices[(i + 1) % contour.count];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        sum += area * 0.5;
    }
    return clockwiseFilled ? -sum : sum;
}

// Every byte of the set's live records, for "left untouched" checks.
inline std::vector<uint8_t> Snapshot(const PolygonSet& set)
{
    std::vector<uint8_t> bytes(set.vertexCount * sizeof(PolygonVertex) + set.contourCount * sizeof(uint32_t) + 8);
    std::memcpy(bytes.data(), &set.vertexCount, 4);
    std::memcpy(bytes.data() + 4, &set.contourCount, 4);
    if (set.vertexCount)
        std::memcpy(bytes.data() + 8, set.vertices, set.vertexCount * sizeof(PolygonVertex));
    uint8_t* counts = bytes.data() + 8 + set.vertexCount * sizeof(PolygonVertex);
    for (uint32_t c = 0; c < set.contourCount; ++c)
        std::memcpy(counts + 4 * c, &set.contours[c].count, 4);
    return bytes;
}
} // namespace PolygonTest
