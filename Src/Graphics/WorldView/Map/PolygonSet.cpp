/*
 * Manages the storage of a polygon set: one vertex array, and contours that point into it back to
 * back. Callers size the vertex array first, then AppendContour claims the next vertices not yet
 * covered, so the set is complete when the contour counts add up to the vertex count. There is no
 * destructor; the owner calls Release.
 */
#include "Graphics/WorldView/Map/PolygonSet.h"

#include "Platform/Memory.h"

#include <cstring>

uint64_t PolygonSet::ScratchSize(const PolygonSet& set, uint32_t operandCount)
{
    // Topology: 32 bytes a contour, 16 + 24 a vertex. Working set at its reserved counts
    // with every set edge near the operand: 16 bytes a grid vertex, 24 an edge, 12 a lookup
    // entry.
    const uint64_t n = set.vertexCount;
    const uint64_t m = operandCount;
    // One contour with n = 4 and m = 4 gives 32 + 356 * 4 + 320 = 1,776 bytes.
    return static_cast<uint64_t>(set.contourCount) * 32 + (n * 76 + 52) * m + n * 80;
}

bool PolygonSet::IsConsistent(const PolygonSet& set)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < set.contourCount; ++i)
        total += set.contours[i].count;
    return total == set.vertexCount;
}

bool PolygonSet::ResizeVertices(PolygonSet& set, uint32_t n)
{
    if (n > set.vertexCapacity)
    {
        const uint32_t doubled = set.vertexCapacity > UINT32_MAX / 2 ? UINT32_MAX : set.vertexCapacity * 2;
        // Capacity 8 grows to 16 for n = 9, but to 20 for n = 20.
        const uint32_t capacity = n > doubled ? n : doubled;
        auto* grown = static_cast<PolygonVertex*>(
            Platform::Reallocate(set.vertices, static_cast<size_t>(capacity) * sizeof(PolygonVertex)));
        if (!grown)
            return false;
        // Contours point into the array; keep them on the moved block.
        for (uint32_t i = 0; i < set.contourCount; ++i)
            set.contours[i].vertices = grown + (set.contours[i].vertices - set.vertices);
        std::memset(grown + set.vertexCapacity, 0,
                    static_cast<size_t>(capacity - set.vertexCapacity) * sizeof(PolygonVertex));
        // Stored after the loop, which needs the old base for each contour's offset.
        set.vertices = grown;
        set.vertexCapacity = capacity;
    }
    // Only the position is reset: a slot reused after a shrink keeps its packed word.
    for (uint32_t i = set.vertexCount; i < n; ++i)
    {
        set.vertices[i].x = 0.0f;
        set.vertices[i].y = 0.0f;
    }
    set.vertexCount = n;
    return true;
}

bool PolygonSet::AppendContour(PolygonSet& set, uint32_t count)
{
    uint64_t start = 0;
    for (uint32_t i = 0; i < set.contourCount; ++i)
        start += set.contours[i].count;
    // With contours of 4 and 3 in 12 vertices, start is 7: a count of 5 fits, 6 fails.
    if (start + count > set.vertexCount)
        return false;
    if (set.contourCount == set.contourCapacity)
    {
        const uint32_t doubled = set.contourCapacity * 2;
        // Covers the empty set, where doubling 0 would stay 0.
        const uint32_t capacity = set.contourCount + 1 > doubled ? set.contourCount + 1 : doubled;
        auto* grown = static_cast<PolygonContour*>(
            Platform::Reallocate(set.contours, static_cast<size_t>(capacity) * sizeof(PolygonContour)));
        if (!grown)
            return false;
        set.contours = grown;
        set.contourCapacity = capacity;
    }
    set.contours[set.contourCount++] = PolygonContour{count, set.vertices + start};
    return true;
}

void PolygonSet::Release(PolygonSet& set)
{
    Platform::Free(set.vertices);
    Platform::Free(set.contours);
    set = PolygonSet();
}
