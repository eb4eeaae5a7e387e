/*
 * Triangulates an outline with holes into linked clockwise triangles and answers point and ray
 * queries on them. Build picks diagonals that cross nothing, grows triangles from a list of
 * pending edges, makes the links mutual and then measures each corner's clearance. A corner's
 * neighbour is the triangle across the edge from that corner to the next one, and null marks the
 * boundary; LinkNeighbours and RayDistance depend on this. The mesh owns its triangles, allocated
 * one by one, until Release.
 */
#include "Graphics/WorldView/Map/Navigation/NavMesh.h"

#include "Graphics/Common/Geometry2D.h"

#include "Platform/Log.h"
#include "Platform/Memory.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
struct Segment
{
    ZhqVector2 a;
    ZhqVector2 b;
    NavTriangle* neighbour = nullptr; // the triangle on the side already built (pending edges)
};

// Direction does not matter. Exact comparison works because segment ends are copies of the input
// points, never computed ones.
bool SameSegment(const Segment& s, const Segment& t)
{
    return (s.a == t.a && s.b == t.b) || (s.a == t.b && s.b == t.a);
}

bool SharesOneEnd(const Segment& s, const Segment& t)
{
    return s.a == t.a || s.a == t.b || s.b == t.a || s.b == t.b;
}

// Two segments conflict when they are the same, or when they share no end point and pass
// within 0.01 of each other; segments meeting at one end never do.
bool Conflicts(const Segment& s, const Segment& t)
{
    // Must come before the shared-end test, which is also true for identical segments and would
    // let a duplicate through.
    if (SameSegment(s, t))
        return true;
    if (SharesOneEnd(s, t))
        return false;
    // The distance is squared, so 1e-4 stands for 0.01.
    return Math::SegmentDistanceSq2D(s.a, s.b, t.a, t.b) < 1e-4f;
}

// farEnd is written only when the result is true.
bool Touches(const Segment& s, const ZhqVector2& p, ZhqVector2& farEnd)
{
    if (s.a == p)
    {
        farEnd = s.b;
        return true;
    }
    if (s.b == p)
    {
        farEnd = s.a;
        return true;
    }
    return false;
}

bool Joins(const Segment& s, const ZhqVector2& p, const ZhqVector2& q)
{
    return (s.a == p && s.b == q) || (s.a == q && s.b == p);
}

bool InsideContour(const NavContour& contour, const ZhqVector2& p)
{
    return Math::PointInPolygon2D(contour.points, contour.count, p) != 0;
}

bool Finite(const NavContour& contour)
{
    for (uint32_t i = 0; i < contour.count; ++i)
    {
        if (!std::isfinite(contour.points[i].x) || !std::isfinite(contour.points[i].y))
            return false;
    }
    return true;
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

// Takes the last element out by moving the final one into its place.
template <class T> void SwapRemove(std::vector<T>& list, size_t index)
{
    list[index] = list.back();
    list.pop_back();
}
} // namespace

bool NavMesh::Reserve(NavMesh& mesh, uint32_t capacity)
{
    if (capacity <= mesh.capacity)
        return true;
    auto* grown = static_cast<NavTriangle**>(
        Platform::Reallocate(mesh.data, static_cast<size_t>(capacity) * sizeof(NavTriangle*)));
    // On failure the mesh keeps its old array and capacity.
    if (!grown)
        return false;
    mesh.data = grown;
    mesh.capacity = capacity;
    return true;
}

bool NavMesh::Append(NavMesh& mesh, NavTriangle* triangle)
{
    if (mesh.count == mesh.capacity)
    {
        const uint32_t doubled = mesh.capacity * 2;
        // An empty mesh doubles to 0 and takes 0 + 1 = 1 instead; a full mesh of 4 grows to 8.
        if (!Reserve(mesh, doubled > mesh.count + 1 ? doubled : mesh.count + 1))
            return false;
    }
    mesh.data[mesh.count++] = triangle;
    return true;
}

void NavMesh::Release(NavMesh& mesh)
{
    for (uint32_t i = 0; i < mesh.count; ++i)
        Platform::Free(mesh.data[i]);
    Platform::Free(mesh.data);
    mesh = NavMesh();
}

// Adds to whatever the mesh already holds. A failure after triangles were added takes out this
// call's triangles and leaves earlier ones in place.
bool NavMesh::Build(const NavContour& outer, const NavContour* holes, uint32_t holeCount, NavMesh& mesh)
{
    // Summed in 64 bits so that many large holes cannot wrap round and slip under the limit.
    uint64_t vertexCount = outer.count;
    if (outer.count < 3 || !outer.points || !Finite(outer))
        return false;
    for (uint32_t h = 0; h < holeCount; ++h)
    {
        if (holes[h].count < 3 || !holes[h].points || !Finite(holes[h]))
            return false;
        vertexCount += holes[h].count;
    }
    // The diagonal search is cubic in the vertex count.
    if (vertexCount > kMaxBuildVertices)
    {
        Platform::LogLinePrintf(u"Renderer.log", "Navigation mesh not built: %llu outline points, at most %u are taken",
                                static_cast<unsigned long long>(vertexCount), kMaxBuildVertices);
        return false;
    }
    const uint32_t countBefore = mesh.count;

    std::vector<ZhqVector2> points;
    std::vector<Segment> boundary;
    const auto addContour = [&](const NavContour& contour) {
        for (uint32_t i = 0; i < contour.count; ++i)
        {
            points.push_back(contour.points[i]);
            boundary.push_back({contour.points[i], contour.points[(i + 1) % contour.count], nullptr});
        }
    };
    addContour(outer);
    for (uint32_t h = 0; h < holeCount; ++h)
        addContour(holes[h]);

    // Diagonals, greedily in index order.
    std::vector<Segment> diagonals;
    for (size_t l = 0; l < points.size(); ++l)
    {
        // Starting at l + 1 tries each pair of points once. Neighbouring points on a contour
        // repeat a boundary edge and are turned down as the same segment.
        for (size_t m = l + 1; m < points.size(); ++m)
        {
            const Segment candidate{points[l], points[m], nullptr};
            bool conflict = false;
            for (const Segment& edge : boundary)
                conflict = conflict || Conflicts(candidate, edge);
            for (size_t d = 0; d < diagonals.size() && !conflict; ++d)
                conflict = Conflicts(candidate, diagonals[d]);
            if (conflict)
                continue;
            // A candidate that crosses no boundary edge lies on one side of the boundary, so its
            // midpoint tells whether it runs through free space.
            const ZhqVector2 midpoint = (candidate.a + candidate.b) * 0.5f;
            bool inside = InsideContour(outer, midpoint);
            for (uint32_t h = 0; h < holeCount && inside; ++h)
                inside = !InsideContour(holes[h], midpoint);
            if (inside)
                diagonals.push_back(candidate);
        }
    }
    // Each diagonal borders two triangles and each boundary edge one, and a triangle has three
    // edges. A square has one diagonal: (2 * 1 + 4) / 3 = 2 triangles.
    const uint64_t wanted = (2 * diagonals.size() + boundary.size()) / 3;
    if (!Reserve(mesh, static_cast<uint32_t>(wanted)))
        return false;

    const auto dropNewTriangles = [&mesh, countBefore]() {
        for (uint32_t i = countBefore; i < mesh.count; ++i)
            Platform::Free(mesh.data[i]);
        mesh.count = countBefore;
    };

    std::vector<Segment> pending = boundary;
    std::vector<ZhqVector2> nearA, nearB;
    // A pending edge still lacks a triangle on one side. Boundary edges wait from the start; a
    // diagonal joins them once its first triangle exists.
    while (!pending.empty())
    {
        const Segment edge = pending.back();
        pending.pop_back();
        const ZhqVector2 A = edge.a, B = edge.b;

        auto* triangle = static_cast<NavTriangle*>(Platform::Allocate(sizeof(NavTriangle)));
        if (!triangle || !Append(mesh, triangle))
        {
            // A triangle that could not be appended is not in the mesh, so dropNewTriangles would
            // not reach it.
            Platform::Free(triangle);
            dropNewTriangles();
            return false;
        }
        std::memset(triangle, 0, sizeof(NavTriangle));
        triangle->corners[0] = NavVertex{A.x, A.y, edge.neighbour, 0.0f};
        triangle->corners[1] = NavVertex{B.x, B.y, nullptr, 0.0f};

        // The third corner must be joined to both A and B by edges still in use. Edges with all
        // their triangles are in neither list, so no further triangle can be built on them.
        nearA.clear();
        nearB.clear();
        for (const std::vector<Segment>* list : {&diagonals, &pending})
        {
            for (const Segment& s : *list)
            {
                ZhqVector2 farEnd;
                if (Touches(s, A, farEnd))
                    nearA.push_back(farEnd);
                else if (Touches(s, B, farEnd))
                    nearB.push_back(farEnd);
            }
        }
        bool found = false;
        ZhqVector2 C;
        for (const ZhqVector2& candidate : nearA)
        {
            bool shared = false;
            for (const ZhqVector2& other : nearB)
                shared = shared || other == candidate;
            if (!shared)
                continue;
            const ZhqVector2 corners[3] = {A, B, candidate};
            // Three valid edges can still enclose other points, such as a whole hole, so a
            // triangle holding any other input point is passed over.
            bool empty = true;
            for (size_t v = 0; v < points.size() && empty; ++v)
            {
                const ZhqVector2& p = points[v];
                if (p == A || p == B || p == candidate)
                    continue;
                empty = Math::PointInPolygon2D(corners, 3, p) == 0;
            }
            if (empty)
            {
                C = candidate;
                found = true;
                break;
            }
        }
        if (!found)
        {
            dropNewTriangles();
            return false;
        }
        triangle->corners[2] = NavVertex{C.x, C.y, nullptr, 0.0f};

        // A pending edge that this triangle also uses is now complete, and the triangle on its far
        // side becomes the neighbour. Running backwards is safe with SwapRemove, because the
        // element moved into the gap has been visited already.
        for (size_t i = pending.size(); i-- > 0;)
        {
            const Segment& s = pending[i];
            if (Joins(s, B, C))
                triangle->corners[1].neighbour = s.neighbour;
            else if (Joins(s, C, A))
                triangle->corners[2].neighbour = s.neighbour;
            else
                continue;
            SwapRemove(pending, i);
        }
        // Must follow the pending scan: a diagonal queued earlier would be found there at once and
        // make the triangle its own neighbour.
        for (size_t i = diagonals.size(); i-- > 0;)
        {
            if (!Joins(diagonals[i], C, A) && !Joins(diagonals[i], C, B))
                continue;
            pending.push_back({diagonals[i].a, diagonals[i].b, triangle});
            SwapRemove(diagonals, i);
        }

        // Swapping B and C turns the edges into A-C, C-B and B-A, so the neighbours are read first
        // and then stored as CA, BC, AB.
        if (Math::Cross2D(B - A, C - A) > 0.0f)
        {
            // Counter-clockwise: make it (A, C, B), each edge keeping its neighbour.
            NavTriangle* acrossAB = triangle->corners[0].neighbour;
            NavTriangle* acrossBC = triangle->corners[1].neighbour;
            NavTriangle* acrossCA = triangle->corners[2].neighbour;
            triangle->corners[1] = NavVertex{C.x, C.y, acrossBC, 0.0f};
            triangle->corners[2] = NavVertex{B.x, B.y, acrossAB, 0.0f};
            triangle->corners[0].neighbour = acrossCA;
        }
    }

    // While growing, only the later of two triangles learns of the earlier one, so the links back
    // are set once all of them exist.
    LinkNeighbours(mesh);
    for (uint32_t t = 0; t < mesh.count; ++t)
    {
        NavTriangle& triangle = *mesh.data[t];
        for (uint32_t k = 0; k < 3; ++k)
        {
            const ZhqVector2 previous = triangle.Corner(NavTriangle::PreviousCorner(k));
            const ZhqVector2 corner = triangle.Corner(k);
            const ZhqVector2 next = triangle.Corner(NavTriangle::NextCorner(k));
            float clearance = CornerClearance(previous, corner, next, outer);
            for (uint32_t h = 0; h < holeCount; ++h)
                clearance = std::fmin(clearance, CornerClearance(previous, corner, next, holes[h]));
            triangle.corners[k].clearance = clearance;
        }
    }
    return true;
}

// Two clockwise triangles run along their shared edge in opposite directions. If this one goes
// from P to Q, the other goes from Q to P, so the link back belongs to the neighbour's corner at
// Q.
void NavMesh::LinkNeighbours(NavMesh& mesh)
{
    for (uint32_t t = 0; t < mesh.count; ++t)
    {
        NavTriangle* triangle = mesh.data[t];
        for (uint32_t k = 0; k < 3; ++k)
        {
            NavTriangle* neighbour = triangle->corners[k].neighbour;
            if (!neighbour)
                continue;
            const NavVertex& end = triangle->corners[NavTriangle::NextCorner(k)];
            for (NavVertex& corner : neighbour->corners)
            {
                if (corner.x == end.x && corner.y == end.y)
                {
                    corner.neighbour = triangle;
                    break;
                }
            }
        }
    }
}

// Gives a squared distance: the shorter of the two edges at the corner, or less if a contour comes
// nearer between them. With edges to (4, 0) and (0, -3) from a corner at the origin it starts at
// 9, and a contour point at (1, -1) lowers it to 2.
float NavMesh::CornerClearance(const ZhqVector2& previous, const ZhqVector2& corner, const ZhqVector2& next,
                               const NavContour& contour)
{
    const ZhqVector2 toPrevious = previous - corner, toNext = next - corner;
    float best = std::fmin(toNext.LengthSquared(), toPrevious.LengthSquared());
    const float wedge = Sign(Math::Cross2D(toPrevious, toNext));
    for (uint32_t i = 0; i < contour.count; ++i)
    {
        ZhqVector2 q;
        Math::ClosestPointOnSegment2D(q, contour.points[i], contour.points[(i + 1) % contour.count], corner);
        const ZhqVector2 toQ = q - corner;
        const float distance = toQ.LengthSquared();
        // The first test skips contour edges that touch the corner itself. The two sign tests
        // accept a point only if it lies strictly between the corner's edges.
        if (distance > 1e-4f && distance < best && Sign(Math::Cross2D(toPrevious, toQ)) == wedge &&
            Sign(Math::Cross2D(toQ, toNext)) == wedge)
            best = distance;
    }
    return best;
}

// Null only for an empty mesh. A point in no triangle gets the one with the nearest edge, and a
// point that several contain gets the first in mesh order.
NavTriangle* NavMesh::FindTriangle(const NavMesh& mesh, const ZhqVector2& point)
{
    if (mesh.count == 0)
        return nullptr;
    for (uint32_t t = 0; t < mesh.count; ++t)
    {
        if (NavTriangle::Contains(*mesh.data[t], point))
            return mesh.data[t];
    }
    NavTriangle* nearest = nullptr;
    float best = 0.0f;
    for (uint32_t t = 0; t < mesh.count; ++t)
    {
        const NavTriangle& triangle = *mesh.data[t];
        for (uint32_t k = 0; k < 3; ++k)
        {
            ZhqVector2 closest;
            Math::ClosestPointOnSegment2D(closest, triangle.Corner(k), triangle.Corner(NavTriangle::NextCorner(k)),
                                          point);
            const float distance = (closest - point).LengthSquared();
            if (!nearest || distance < best)
            {
                nearest = mesh.data[t];
                best = distance;
            }
        }
    }
    return nearest;
}

// Measures how far along the ray the mesh is left again, or gives FLT_MAX when the ray does not
// meet it.
float NavMesh::RayDistance(const ZhqVector2& origin, const ZhqVector2& direction, const NavMesh& mesh)
{
    float distance = FLT_MAX;
    const NavTriangle* current = nullptr;
    for (uint32_t t = 0; t < mesh.count; ++t)
    {
        const NavTriangle& triangle = *mesh.data[t];
        if (NavTriangle::Contains(triangle, origin))
        {
            // A triangle holding the origin overrides any boundary hit found in earlier triangles.
            distance = 0.0f;
            current = &triangle;
            break;
        }
        for (uint32_t k = 0; k < 3; ++k)
        {
            float hit = 0.0f;
            // From outside, the mesh can only be entered through an edge without a neighbour, and
            // the nearest such hit is the entry.
            if (triangle.corners[k].neighbour == nullptr &&
                Math::IntersectRaySegment2D(origin, direction, triangle.Corner(k),
                                            triangle.Corner(NavTriangle::NextCorner(k)), hit) &&
                hit > 0.0f && hit < distance)
            {
                distance = hit;
                current = &triangle;
            }
        }
    }
    if (!current)
        return FLT_MAX;
    // The walk goes from neighbour to neighbour until it passes a boundary edge. The step limit
    // ends it even if rounding sends it round in a circle.
    for (uint32_t step = 0; step < mesh.count && current; ++step)
    {
        int32_t exit = -1;
        float exitDistance = 0.0f;
        for (uint32_t k = 0; k < 3; ++k)
        {
            float hit = 0.0f;
            // A ray crossing the triangle meets one edge going in and another going out. With hits
            // at 2 and 5 the farther one, 5, is the exit.
            if (Math::IntersectRaySegment2D(origin, direction, current->Corner(k),
                                            current->Corner(NavTriangle::NextCorner(k)), hit) &&
                hit > 0.0f && hit > exitDistance)
            {
                exit = static_cast<int32_t>(k);
                exitDistance = hit;
            }
        }
        // No edge lies ahead, as when the origin sits on an edge and the ray points away from the
        // triangle.
        if (exit < 0)
            return 0.0f;
        distance = exitDistance;
        current = current->corners[exit].neighbour;
    }
    return distance;
}
