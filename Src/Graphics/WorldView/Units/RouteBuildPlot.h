#pragma once
// The per-plot record of one route build, in a scratch array of one per map plot, and the
// decoding of a route plot's connection mask into pairs of hex directions.
#include "Graphics/WorldView/Units/RoutePath.h"
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace WorldView
{
struct RoutePlot;

// Hex direction 6: none.
inline constexpr uint8_t kNoRouteDirection = 6;

// A connection point of the plot: from another system's small item (kinds 0 to 2, whose 16
// payload bytes are the offset from the plot centre and the direction, four floats), or made up
// towards an edge; it points at one edge of the plot.
struct RouteAnchor
{
    static constexpr uint8_t kReached = 8; // a path ends at it
    ZhqVector2 position;
    ZhqVector2 direction;
    uint8_t flags = kNoRouteDirectionValue; // bits 0-2 the edge it points at (6 none), bit 3 reached
    int32_t id = 0;
    float distance = 0.0f; // to the edge along the direction
    float entryDistance = 0.0f;
    float exitDistance = 0.0f;
    uint32_t Edge() const { return flags & 7u; }
    static constexpr uint8_t kNoRouteDirectionValue = 6;
};

// A neighbour's anchor that points into this plot: its position (brought across the map's seam
// when nearer) and the anchor.
struct RouteEdgeEntry
{
    ZhqVector2 position;
    RouteAnchor* anchor;
};

struct RouteBuildPlot
{
    // Flags.
    static constexpr uint8_t kObstacles = 1;
    static constexpr uint8_t kPhaseA = 2;
    static constexpr uint8_t kPhaseB = 4;
    static constexpr uint8_t kPhaseC = 8;
    // Bits 4 to 7: the route plot's applied flags (district, pillaged, bridge, a fourth).
    static constexpr uint8_t kDistrict = 16;

    uint64_t plot = 0;
    int32_t q = 0;
    int32_t r = 0;
    int32_t s = 0;
    ZhqVector2 centre;
    Math::TinyMT random;
    uint8_t neighbourRoutes = 0;   // bit d: the neighbour in d has a route record with a description
    uint8_t connections = 0;       // bit d: a decoded connection uses direction d
    uint8_t anchorEdges = 0;       // bit d: an anchor of this plot points at edge d
    uint8_t entryEdges = 0;        // bit d: an anchor of the neighbour in d points into this plot
    uint8_t routeDirections = 0;   // bit d: the route leaves the plot through edge d
    uint8_t changedNeighbours = 0; // bit d: the neighbour in d has no record or is dirty
    uint8_t flags = 0;
    uint8_t connectionCount = 0;
    // Decoded connections: direction (bits 0-2), partner (bits 3-5), the unused second bit (6).
    uint8_t pairs[30] = {};
    RoutePlot* record = nullptr;
    std::vector<RouteAnchor> anchors;
    std::vector<RouteEdgeEntry> entries;
    std::vector<RoutePath> paths;
};

// A point where a path meets a plot edge (or a neighbour's anchor): its outward direction and
// whether it lies on the edge.
struct RouteEdgePoint
{
    ZhqVector2 position;
    ZhqVector2 direction;
    bool onEdge = false;
};

// The outline of a strip at a half width on both sides, its inner folds left out, wound one
// way: writes at most 2 x the strip's points into out and returns the count, or -1 for fewer
// than 3 points.
int32_t OffsetRouteOutline(const RoutePath& strip, float halfWidth, ZhqVector2* out);

// The connection mask: six fields of 10 bits (bits 60 to 63 unread); field j is direction
// T[j], its pair k the partner T[k + 1] when k >= j, else T[k]. Each pair whose first bit is set
// gives one byte; a pair met again in the other order is dropped. Returns the count (at most 30).
uint32_t DecodeRouteConnections(uint64_t connections, uint8_t out[30]);
} // namespace WorldView
