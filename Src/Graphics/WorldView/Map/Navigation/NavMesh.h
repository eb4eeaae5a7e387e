#pragma once
// A plot's free area (an outer contour with holes) as clockwise triangles with symmetric
// neighbour links and the squared free width at every corner; routes are searched through it
// and rays measured to its border.

#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct NavTriangle;

struct NavVertex
{
    float x;
    float y;
    NavTriangle* neighbour; // across the edge from this corner to the next; null on the border
    float clearance;        // squared free distance at this corner
};

struct NavTriangle
{
    NavVertex corners[3]; // clockwise
    float cost;           // search scratch
    float estimate;       // search scratch
    NavTriangle* parent;  // search scratch

    static uint32_t NextCorner(uint32_t k) { return k == 2 ? 0 : k + 1; }
    static uint32_t PreviousCorner(uint32_t k) { return k == 0 ? 2 : k - 1; }
    ZhqVector2 Corner(uint32_t k) const { return ZhqVector2(corners[k].x, corners[k].y); }

    // Inside or within 0.01 of an edge.
    static bool Contains(const NavTriangle& triangle, const ZhqVector2& point);
    // The point itself when inside, else the nearest point of the edges.
    static ZhqVector2 ClosestPoint(const NavTriangle& triangle, const ZhqVector2& point);
};

// A closed outline: x, y float pairs.
struct NavContour
{
    const ZhqVector2* points;
    uint32_t count;
};

struct NavMesh
{
    NavTriangle** data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // A plot's free area has a few dozen vertices; builds far above that are refused.
    static constexpr uint32_t kMaxBuildVertices = 512;

    // Triangulates the inside of `outer` minus the holes and appends the triangles; links and
    // clearances are then made for the whole mesh. False, with the mesh as it was, for a
    // contour of fewer than 3 points, non-finite points, too many points, or an outline that
    // touches itself.
    static bool Build(const NavContour& outer, const NavContour* holes, uint32_t holeCount, NavMesh& mesh);
    static void LinkNeighbours(NavMesh& mesh);
    static float CornerClearance(const ZhqVector2& previous, const ZhqVector2& corner, const ZhqVector2& next,
                                 const NavContour& contour);
    static NavTriangle* FindTriangle(const NavMesh& mesh, const ZhqVector2& point);
    // Distance along the ray, in units of the direction's length, to where it leaves the
    // mesh; 0 when the walk finds no exit; the largest float when the ray misses the mesh.
    static float RayDistance(const ZhqVector2& origin, const ZhqVector2& direction, const NavMesh& mesh);
    // Frees the triangles and the array.
    static void Release(NavMesh& mesh);
    static bool Append(NavMesh& mesh, NavTriangle* triangle);
    static bool Reserve(NavMesh& mesh, uint32_t capacity);
};
