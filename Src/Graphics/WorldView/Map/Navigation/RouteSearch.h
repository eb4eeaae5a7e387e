#pragma once
// A route piece through one plot: a best-first search for a corridor of triangles, a taut
// path pulled through it, a Hermite spline through the path's corners sampled about once a
// unit, and a seeded sideways bend so that routes do not look ruled.

#include "Graphics/WorldView/Map/Navigation/NavMesh.h"
#include "Types/Math/WangHash.h"

#include <cstdint>
#include <vector>

struct NavQuery
{
    ZhqVector2 start;
    ZhqVector2 goal;
    ZhqVector2 startOnMesh;
    ZhqVector2 goalOnMesh;
    float radius;

    // The length of the path pulled from the start through the triangle behind `corner` of
    // `current` and back along the parents; the search's cost of entering that triangle.
    static float CorridorCost(const NavQuery& query, const NavTriangle& current, uint32_t corner,
                              const NavTriangle* start);
};

struct PathPoint
{
    float x, y;
    float tangentX, tangentY;
};
static_assert(sizeof(PathPoint) == 16, "path points are position and tangent");

using NavCorridor = std::vector<NavTriangle*>;
using NavPath = std::vector<PathPoint>;
using NavRoute = std::vector<ZhqVector2>;

namespace Navigation
{
// False, with the route untouched, when the points or directions are not finite, the search
// finds no corridor, or start and goal are closer than 1e-4.
bool FindRoutePath(const ZhqVector2& start, const ZhqVector2& startDirection, const ZhqVector2& goal,
                   const ZhqVector2& goalDirection, uint32_t seed, NavMesh& mesh, NavRoute& route);
bool SearchTriangles(const NavQuery& query, NavMesh& mesh, NavCorridor& corridor);
// False when two consecutive triangles share no edge (broken links); the path is then empty.
bool StringPull(const NavQuery& query, const NavTriangle* const* corridor, uint32_t count, NavPath& path);
// False when the route would take more than kMaxRouteSamples samples.
bool SampleRoute(uint32_t seed, ZhqVector2 startDirection, ZhqVector2 goalDirection, const NavPath& path,
                 NavRoute& route);
constexpr uint32_t kMaxRouteSamples = 65536;

// What a seed gives the sideways bend: where the noise is read from, how far the route
// swings (1 to 4) and which way the reading point moves along the route.
struct RouteNoise
{
    ZhqVector2 origin;
    float amplitude;
    ZhqVector2 direction;
};
RouteNoise NoiseFor(uint32_t seed);
// The larger of the path's whole length in units and 2m - 2 for m points.
double RouteSampleCount(const NavPath& path);

using Math::Wang32;
// Unit vector, or (0, 0) for a zero vector.
ZhqVector2 Normalize(const ZhqVector2& v);
} // namespace Navigation
