/*
 * Finds a chain of neighbouring triangles from start to goal and turns it into a finished route.
 * Points are first clamped onto the mesh, because the cost of each step comes from pulling a path
 * between those clamped points. The search keeps its state in the triangles' own scratch fields,
 * so two searches must not run on one mesh at the same time. The corridor then goes through path
 * pulling and sampling, and the first step that fails ends the whole attempt.
 */
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"

#include "Graphics/Common/Geometry2D.h"

#include <algorithm>
#include <cmath>

namespace
{
bool Finite(const ZhqVector2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

template <class List> bool Holds(const List& list, const NavTriangle* triangle)
{
    return std::find(list.begin(), list.end(), triangle) != list.end();
}

// The smallest squared distance from the point to the triangle's edges.
float EdgeDistanceSq(const NavTriangle& triangle, const ZhqVector2& point)
{
    float best = 0.0f;
    for (uint32_t k = 0; k < 3; ++k)
    {
        ZhqVector2 closest;
        Math::ClosestPointOnSegment2D(closest, triangle.Corner(k), triangle.Corner(NavTriangle::NextCorner(k)), point);
        const float distance = (closest - point).LengthSquared();
        best = k == 0 || distance < best ? distance : best;
    }
    return best;
}

// A null neighbour would match the first border edge, so this is asked only about a triangle's
// parent, which is set for whatever was opened from another triangle.
int32_t EdgeTowards(const NavTriangle& triangle, const NavTriangle* neighbour)
{
    for (uint32_t k = 0; k < 3; ++k)
    {
        if (triangle.corners[k].neighbour == neighbour)
            return static_cast<int32_t>(k);
    }
    return -1;
}
} // namespace

float NavQuery::CorridorCost(const NavQuery& query, const NavTriangle& current, uint32_t corner,
                             const NavTriangle* start)
{
    // The start triangle itself is left out. For a step straight out of it the list holds one
    // triangle, and the pulled path is the direct line less 0.1 at each end: points 10 apart cost
    // 9.8.
    std::vector<const NavTriangle*> triangles{current.corners[corner].neighbour};
    for (const NavTriangle* t = &current; t && t != start; t = t->parent)
        triangles.push_back(t);
    NavPath path;
    if (!Navigation::StringPull(query, triangles.data(), static_cast<uint32_t>(triangles.size()), path))
        return -1.0f; // a corridor with broken links has no length
    float length = 0.0f;
    for (size_t i = 1; i < path.size(); ++i)
        length += ZhqVector2(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y).Length();
    return length;
}

namespace Navigation
{
bool SearchTriangles(const NavQuery& query, NavMesh& mesh, NavCorridor& corridor)
{
    if (mesh.count == 0)
        return false;
    NavTriangle* start = NavMesh::FindTriangle(mesh, query.start);
    NavTriangle* goal = NavMesh::FindTriangle(mesh, query.goal);
    for (uint32_t t = 0; t < mesh.count; ++t)
    {
        mesh.data[t]->cost = 0.0f;
        // A squared distance, so a triangle whose nearest edge is 3 units from the goal gets 9.
        mesh.data[t]->estimate = EdgeDistanceSq(*mesh.data[t], query.goal);
    }
    // Other parents may be left over from an earlier search. That does no harm, since a parent is
    // read only after its triangle has been opened in this one.
    start->parent = nullptr;

    std::vector<NavTriangle*> open{start}, closed;
    const auto byEstimateDescending = [](const NavTriangle* a, const NavTriangle* b) {
        return a->cost + a->estimate > b->cost + b->estimate;
    };
    for (;;)
    {
        // Sorted anew each round because costs of open triangles can drop; the lowest sum ends up
        // at the back, where removal is cheap.
        std::sort(open.begin(), open.end(), byEstimateDescending);
        NavTriangle* current = open.back();
        open.pop_back();
        closed.push_back(current);
        // The search ends when the goal is taken out, not when it is first seen, so its cost can
        // still improve while it waits.
        if (current == goal)
            break;
        for (uint32_t k = 0; k < 3; ++k)
        {
            NavTriangle* neighbour = current->corners[k].neighbour;
            if (!neighbour || Holds(closed, neighbour))
                continue;
            if (current != start)
            {
                const int32_t entry = EdgeTowards(*current, current->parent);
                if (entry < 0)
                    return false; // links that do not lead back: no corridor can be trusted
                // Entry and exit edges share one corner, the one the route turns round. With entry
                // 0, exit 1 gives corner 1 and exit 2 gives corner 0. Exit never equals entry,
                // because the parent is already closed.
                const uint32_t between =
                    NavTriangle::NextCorner(static_cast<uint32_t>(entry)) == k ? k : static_cast<uint32_t>(entry);
                // The route needs twice its radius of width at the corner it passes.
                if (query.radius * query.radius * 4.0f > current->corners[between].clearance)
                    continue;
            }
            const float cost = NavQuery::CorridorCost(query, *current, k, start);
            if (cost < 0.0f)
                return false;
            if (Holds(open, neighbour))
            {
                if (cost < neighbour->cost)
                {
                    // Cost and parent change together, as the cost belongs to the chain through
                    // this parent.
                    neighbour->cost = cost;
                    neighbour->parent = current;
                }
            }
            else
            {
                neighbour->cost = cost;
                neighbour->parent = current;
                open.push_back(neighbour);
            }
        }
        if (open.empty())
            return false;
    }
    // Reached only on success, so a failed search leaves the caller's corridor as it was.
    corridor.clear();
    for (NavTriangle* t = goal; t; t = t == start ? nullptr : t->parent)
        corridor.push_back(t);
    std::reverse(corridor.begin(), corridor.end());
    return true;
}

bool FindRoutePath(const ZhqVector2& start, const ZhqVector2& startDirection, const ZhqVector2& goal,
                   const ZhqVector2& goalDirection, uint32_t seed, NavMesh& mesh, NavRoute& route)
{
    if (!Finite(start) || !Finite(goal) || !Finite(startDirection) || !Finite(goalDirection) || mesh.count == 0)
        return false;
    // The radius is 0, so the width test in the search turns no corner down here.
    NavQuery query{start, goal, {}, {}, 0.0f};
    query.startOnMesh = NavTriangle::ClosestPoint(*NavMesh::FindTriangle(mesh, start), start);
    query.goalOnMesh = NavTriangle::ClosestPoint(*NavMesh::FindTriangle(mesh, goal), goal);
    NavCorridor corridor;
    if (!SearchTriangles(query, mesh, corridor))
        return false;
    NavPath path;
    // Start and goal that nearly coincide on the mesh pull to a single point, which cannot carry a
    // spline.
    if (!StringPull(query, corridor.data(), static_cast<uint32_t>(corridor.size()), path) || path.size() < 2)
        return false;
    // Sampled into a local route and swapped in last, which keeps the caller's route intact on
    // failure.
    NavRoute sampled;
    if (!SampleRoute(seed, startDirection, goalDirection, path, sampled))
        return false;
    route.swap(sampled);
    return true;
}
} // namespace Navigation
