#pragma once
// The arena-built structures of the polygon operations: a topology describes a set as grid
// vertices, directed edges and a contour tree; a working set copies it for one operand,
// splits edges where the two meet, cancels the edges that run both ways and classifies the
// rest. Both live only inside one client call.

#include "Graphics/WorldView/Map/PolygonSet.h"

#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct ContourNode
{
    PolygonContour contour;
    int32_t parent;
    int32_t depthOrFirstChild; // depth while the tree is built, then the first child (-1 none)
    uint8_t clockwise;         // signed area not above 0
    uint32_t built;            // position before the last sort, while the tree is built
};
static_assert(sizeof(ContourNode) == 32, "the scratch size counts 32 bytes a contour");

// Points count as the same point when their grid coordinates (floor of 128 x, computed in
// double) are equal; a coordinate outside 32 bits becomes INT32_MIN.
struct GridVertex
{
    float x;
    float y;
    int32_t gridX;
    int32_t gridY;
};
static_assert(sizeof(GridVertex) == 16, "the scratch size counts 16 bytes a grid vertex");

struct GridLookupEntry
{
    int32_t gridX;
    int32_t gridY;
    uint32_t vertex;
};
static_assert(sizeof(GridLookupEntry) == 12, "the scratch size counts 12 bytes a lookup entry");

namespace PolygonEdgeFlags
{
constexpr uint32_t kOperand = 1u << 0;
constexpr uint32_t kSharedStart = 1u << 1;
constexpr uint32_t kSettled = 1u << 2; // a base edge away from the operand, never examined
constexpr uint32_t kCounterClockwise = 1u << 3;
constexpr uint32_t kKindShift = 4;
constexpr uint32_t kKindMask = 0xFFu << kKindShift;
} // namespace PolygonEdgeFlags

constexpr uint16_t kUnsetEdgeEnd = 65535;

struct PolygonEdge
{
    uint16_t start;
    uint16_t end;
    uint32_t flags;
    ZhqVector2 startPoint;
    ZhqVector2 endPoint;
};
static_assert(sizeof(PolygonEdge) == 24, "the scratch size counts 24 bytes an edge");

int32_t PolygonGridCoordinate(float value);

struct PolygonTopology
{
    ContourNode* nodes = nullptr;
    uint32_t nodeCapacity = 0, nodeCount = 0;
    uint8_t rootValue = 0;
    const PolygonTopology* parent = nullptr;
    PolygonSet* set = nullptr;
    GridVertex* vertices = nullptr;
    uint32_t vertexCapacity = 0, vertexCount = 0;
    GridLookupEntry* lookup = nullptr;
    uint32_t lookupCapacity = 0, lookupCount = 0;
    ZhqVector2 boxMin, boxMax;
    PolygonEdge* edges = nullptr;
    uint32_t edgeCapacity = 0, edgeCount = 0;
    PolygonContour operand = {0, nullptr};
    uint32_t baseVertexCount = 0, baseEdgeCount = 0, keptPrefixCount = 0;
    Automem* arena = nullptr;
    // The build ran out of arena or vertex indices; every operation on it fails.
    bool failed = false;

    // Pushes a mark and builds vertices, edges and the contour tree of the set. False (and
    // `failed`) when the arena is too small or the set too large.
    static bool Build(PolygonTopology& topology, Automem& arena, PolygonSet& set);
    static void Release(PolygonTopology& topology);
    static bool BuildContourTree(PolygonTopology& topology, Automem& arena, const PolygonContour* contours,
                                 uint32_t count);
    // The outermost topology, whose contour tree working sets use.
    static const PolygonTopology& Root(const PolygonTopology& topology);
    // 1 or 0 by the innermost contour holding the point (the root value outside all).
    static uint32_t Coverage(const PolygonTopology& topology, const ZhqVector2& point);

    // Appends to the reserved arrays; false when they are full.
    bool AddGridVertex(float x, float y, uint32_t& index);
    bool AddLookup(const GridVertex& vertex, uint32_t index);
    bool AddEdge(const PolygonEdge& edge);
    // Index of the grid vertex with these grid coordinates in the lookup, or -1.
    int64_t FindInLookup(int32_t gridX, int32_t gridY) const;
};
