#pragma once
// The per-plot record of one route build, in a scratch array of one per map plot, and the
// decoding of a route plot's connection mask into pairs of hex directions.
#include "Graphics/WorldView/Map/Navigation/NavMesh.h"
#include "Graphics/WorldView/Routes/RoutePath.h"
#include "Graphics/WorldView/Routes/RouteArtData.h"
#include "Types/Math/TinyMT.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <limits>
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
    uint8_t itemKind = kMadeUp;             // the plot item kind it came from (0-2)
    int32_t id = 0;
    float distance = 0.0f; // to the edge along the direction
    float entryDistance = 0.0f;
    float exitDistance = 0.0f;
    uint32_t Edge() const { return flags & 7u; }
    static constexpr uint8_t kNoRouteDirectionValue = 6;
    static constexpr uint8_t kMadeUp = 0xFF;
};

// A neighbour's anchor that points into this plot: its position (brought across the map's seam
// when nearer) and the anchor.
struct RouteEdgeEntry
{
    ZhqVector2 position;
    RouteAnchor* anchor;
};

// The free area of a plot, relative to its centre, in which its paths are searched; owns its
// triangles.
struct RouteRegion
{
    NavMesh mesh;

    RouteRegion() = default;
    RouteRegion(const RouteRegion&) = delete;
    RouteRegion& operator=(const RouteRegion&) = delete;
    RouteRegion(RouteRegion&& other) noexcept : mesh(other.mesh) { other.mesh = NavMesh(); }
    RouteRegion& operator=(RouteRegion&& other) noexcept
    {
        if (this != &other)
        {
            NavMesh::Release(mesh);
            mesh = other.mesh;
            other.mesh = NavMesh();
        }
        return *this;
    }
    ~RouteRegion() { NavMesh::Release(mesh); }
    bool Empty() const { return mesh.count == 0; }
};

// Something an anchor may link to across its edge: a neighbour's anchor coming in (its
// direction) or the neighbour's last crossing (its normal, turned to face the anchor).
struct RouteLinkTarget
{
    ZhqVector2 position;
    ZhqVector2 direction;
    bool turnToFace = false;
};

// A model placed by the build: at a path end, on a seam between route types, or a bridge.
struct RouteDoodadInstance
{
    ZhqMatrixRow transform; // row vectors, translation in row 3
    RouteSegmentState state = RouteSegmentState::None;
    const void* asset = nullptr;
    uint32_t visibility = 0; // 2 visible, 1 revealed, 0 otherwise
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
    RouteRegion region;
    // The obstacles of other systems' large items (kinds 0 to 2) relative to the centre, one
    // closed ring after another, opposite in turn to the plot outline.
    std::vector<ZhqVector2> obstaclePoints;
    std::vector<uint32_t> obstacleCounts;
    std::vector<RouteAnchor> anchors;
    std::vector<RouteEdgeEntry> entries;
    std::vector<RoutePath> paths;
    // End and transition strips, drawn with their FADEOUT or TRANSITION segments.
    std::vector<RoutePath> strips;
    std::vector<RouteDoodadInstance> doodads;
};

// A point where a path meets a plot edge (or a neighbour's anchor): its outward direction and
// whether it lies on the edge.
struct RouteEdgePoint
{
    ZhqVector2 position;
    ZhqVector2 direction;
    bool onEdge = false;
};

// Terrain heights for the doodads; without one the ground is flat at 0 and dry.
struct RouteHeightSampler
{
    float (*height)(float x, float y, void* context) = nullptr;
    float waterHeight = -std::numeric_limits<float>::infinity();
    void* context = nullptr;
    float At(const ZhqVector2& p) const { return height ? height(p.x, p.y, context) : 0.0f; }
};

// One side of an edge two route plots share: the plot's build record, its description and its
// crossing of the edge, in the frame of the plot placing the piece.
struct RouteSide
{
    RouteBuildPlot* build;
    const RouteDescription* description;
    RouteEdgeCrossing crossing;
};

// The seam or bridge piece of this side's description for the other side's route type, between
// the two crossings, appended to this side's plot; nothing without one or without a model.
void PlaceRouteTransitionDoodad(const RouteSide& self, const RouteSide& other, RouteSegmentState state,
                                RouteTransitionType type, const RouteHeightSampler& heights);

// The outline of a strip at a half width on both sides, its inner folds left out, wound one
// way: writes at most 2 x the strip's points into out and returns the count, or -1 for fewer
// than 3 points.
int32_t OffsetRouteOutline(const RoutePath& strip, float halfWidth, ZhqVector2* out);

// The connection mask: six fields of 10 bits (bits 60 to 63 unread); field j is direction
// T[j], its pair k the partner T[k + 1] when k >= j, else T[k]. Each pair whose first bit is set
// gives one byte; a pair met again in the other order is dropped. Returns the count (at most 30).
uint32_t DecodeRouteConnections(uint64_t connections, uint8_t out[30]);
} // namespace WorldView
