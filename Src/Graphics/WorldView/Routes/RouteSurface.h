#pragma once
// The road surface of a route plot: textured ribbons along its paths and strips, one per
// present layer of the segment that draws each, merged by (material, height offset) into at
// most four terrain decals.
#include "Graphics/WorldView/Routes/RouteArtData.h"
#include "Graphics/WorldView/Routes/RoutePath.h"

#include <cstdint>
#include <vector>

namespace WorldView
{
struct RouteBuildPlot;

// Position on the terrain plane and texture coordinates.
struct RouteDecalVertex
{
    float x, y, u, v;
};
static_assert(sizeof(RouteDecalVertex) == 16, "decal vertices are four floats");

// A path or an end or transition strip with the segment that draws it (null: none does).
struct RouteStrip
{
    const RouteSegment* segment;
    const RoutePath* path;
};

// One decal of a plot: the ribbons of one (material, height offset) pair.
struct RouteSurfaceDecal
{
    const void* material = nullptr;
    float heightOffset = 0.0f;
    std::vector<RouteDecalVertex> vertices;
    std::vector<uint16_t> indices; // three per triangle
};

// Where a plot's surface decals go (the route procedural decal set); handles come back from it.
class RouteDecalSink
{
public:
    virtual ~RouteDecalSink() = default;
    // Null when refused.
    virtual void* AddDecal(const RouteSurfaceDecal& decal) = 0;
    virtual void RemoveDecal(void* handle) = 0;
};

inline constexpr uint32_t kMaxRouteSurfaceDecals = 4;
// A decal's vertices are named by 16-bit indices.
inline constexpr uint32_t kMaxRouteDecalVertices = 65536;

// The plot's offset of its tiled texture along the road, in [0, 1).
float RouteRandomOffset(int32_t x, int32_t y);

// The state a plot's segments are chosen by: pillaged, else the fourth flag's ACTIVE, else NORMAL.
RouteSegmentState RouteStateOf(const RouteBuildPlot& build);

struct RouteTessellation
{
    uint32_t vertices = 0;
    uint32_t triangles = 0;
};
// One layer's ribbon along the strip: at most 2 x its points vertices and 2 x (points - 1)
// triangles are written, numbered from firstIndex. Points on the inner side of a sharp turn
// merge into the vertex before instead of folding the ribbon back.
RouteTessellation TessellateRouteStrip(const RoutePath& strip, const RouteLayer& layer, uint32_t firstIndex, float r,
                                       RouteDecalVertex* vertices, uint16_t* triangles);

// The decals of the strips: groups in order of first use, at most four; groups without
// triangles are left out. A group that would pass the index limit takes no more ribbons.
std::vector<RouteSurfaceDecal> BuildRouteSurface(const std::vector<RouteStrip>& strips, float r);
} // namespace WorldView
