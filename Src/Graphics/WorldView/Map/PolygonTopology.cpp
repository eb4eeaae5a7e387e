/*
 * Turns a polygon set into arena-backed arrays of grid vertices, closed loops of directed edges
 * and a contour tree. Build pushes an arena mark, reserves the arrays, builds the tree and then
 * appends vertices and edges contour by contour; Release pops that mark, and is needed after a
 * failed Build too. Coverage climbs the parent links to the outermost topology and descends its
 * tree to the innermost contour around a point. The append helpers refuse once their array is
 * full, so nothing is reallocated and pointers into the arrays stay valid.
 */
#include "Graphics/WorldView/Map/PolygonTopology.h"

#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"

#include <algorithm>
#include <cmath>

int32_t PolygonGridCoordinate(float value)
{
    // Cells are 1/128 wide and floor rounds towards minus infinity, so 1.5 gives 192 and -0.001
    // gives -1, not 0. A NaN fails both comparisons below and ends as INT32_MIN.
    const double grid = std::floor(static_cast<double>(value) * 128.0);
    // An explicit range test: converting an out-of-range double is undefined.
    if (!(grid >= static_cast<double>(INT32_MIN) && grid <= static_cast<double>(INT32_MAX)))
        return INT32_MIN;
    return static_cast<int32_t>(grid);
}

bool PolygonTopology::AddGridVertex(float x, float y, uint32_t& index)
{
    // Edges hold vertex indices in 16 bits, so the number of vertices is capped as well as the
    // reserved room. On failure index is left as it was.
    if (vertexCount == vertexCapacity || vertexCount >= PolygonSet::kMaxVertices)
        return false;
    index = vertexCount;
    vertices[vertexCount++] = GridVertex{x, y, PolygonGridCoordinate(x), PolygonGridCoordinate(y)};
    return true;
}

bool PolygonTopology::AddLookup(const GridVertex& vertex, uint32_t index)
{
    if (lookupCount == lookupCapacity)
        return false;
    lookup[lookupCount++] = GridLookupEntry{vertex.gridX, vertex.gridY, index};
    return true;
}

bool PolygonTopology::AddEdge(const PolygonEdge& edge)
{
    if (edgeCount == edgeCapacity)
        return false;
    edges[edgeCount++] = edge;
    return true;
}

// Linear search; with several entries for one cell the earliest added wins. The 64-bit result
// keeps -1 apart from every 32-bit index.
int64_t PolygonTopology::FindInLookup(int32_t gridX, int32_t gridY) const
{
    for (uint32_t i = 0; i < lookupCount; ++i)
    {
        if (lookup[i].gridX == gridX && lookup[i].gridY == gridY)
            return lookup[i].vertex;
    }
    return -1;
}

namespace
{
// Needs at least one vertex, which BuildContourTree ensures by skipping empty contours. A single
// vertex serves as both ends, so the midpoint is that vertex.
ZhqVector2 FirstEdgeMidpoint(const PolygonContour& contour)
{
    const PolygonVertex& a = contour.vertices[0];
    const PolygonVertex& b = contour.vertices[contour.count > 1 ? 1 : 0];
    return ZhqVector2((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

bool Contains(const PolygonContour& contour, const ZhqVector2& point)
{
    return Math::PointInPolygon2D(contour.vertices, contour.count, point) != 0;
}

int32_t& Depth(ContourNode& node)
{
    return node.depthOrFirstChild;
}
} // namespace

// Works in passes: count the containers of each contour as its depth, sort by depth, pick parents,
// sort siblings together, then link first children. For an outer A with holes B and C and an
// island D in C, the depths are 0, 1, 1, 2, the parents -1, 0, 0, 2 and the first children 1, -1,
// 3, -1.
bool PolygonTopology::BuildContourTree(PolygonTopology& topology, Automem& arena, const PolygonContour* contours,
                                       uint32_t count)
{
    topology.nodeCount = 0;
    topology.nodeCapacity = 0;
    topology.rootValue = 0;
    topology.nodes = arena.AllocateArray<ContourNode>(count);
    if (count != 0 && !topology.nodes)
        return false;
    topology.nodeCapacity = count;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A contour without a vertex has no first edge to place it by.
        if (contours[i].count == 0)
            continue;
        ContourNode& node = topology.nodes[used++];
        // Copies the count and the vertex pointer, not the vertices, so the contour's vertex array
        // must outlive the tree.
        node.contour = contours[i];
        node.parent = -1;
        Depth(node) = 0;
        // A contour of zero area counts as clockwise.
        node.clockwise = Math::PolygonSignedArea2D(contours[i].vertices, contours[i].count, 1.0f) > 0.0f ? 0 : 1;
    }
    ContourNode* nodes = topology.nodes;
    for (uint32_t i = 0; i < used; ++i)
    {
        for (uint32_t j = i + 1; j < used; ++j)
        {
            // Each pair is tested both ways, so a node's depth ends as the number of other
            // contours that hold its first edge's midpoint.
            if (Contains(nodes[j].contour, FirstEdgeMidpoint(nodes[i].contour)))
                ++Depth(nodes[i]);
            if (Contains(nodes[i].contour, FirstEdgeMidpoint(nodes[j].contour)))
                ++Depth(nodes[j]);
        }
    }
    std::stable_sort(nodes, nodes + used, [](const ContourNode& a, const ContourNode& b) {
        return a.depthOrFirstChild < b.depthOrFirstChild;
    });
    // The sort put the smallest depth first. If even that is above 0, no contour is outermost, as
    // when two contours hold each other's midpoints; the tree then stays empty and Coverage
    // answers 0 everywhere.
    if (used == 0 || nodes[0].depthOrFirstChild != 0)
        return true;

    // Runs from the deepest node back and stops at the first of depth 0, since all nodes before it
    // are outermost too and keep parent -1.
    for (uint32_t k = used; k-- > 0;)
    {
        if (nodes[k].depthOrFirstChild < 1)
            break;
        const ZhqVector2 midpoint = FirstEdgeMidpoint(nodes[k].contour);
        nodes[k].parent = -1;
        // Candidates are tried from the deepest earlier node down, so the first one that holds the
        // midpoint is the innermost container.
        for (uint32_t candidate = k; candidate-- > 0;)
        {
            if (Contains(nodes[candidate].contour, midpoint))
            {
                nodes[k].parent = static_cast<int32_t>(candidate);
                break;
            }
        }
    }

    // Sorting by (depth, parent) moves nodes, so parent numbers taken before it would name
    // other nodes afterwards: each node keeps its earlier position and parents are renumbered.
    for (uint32_t i = 0; i < used; ++i)
        nodes[i].built = i;
    // Brings the children of one parent next to each other, which Coverage relies on when it steps
    // through siblings by adding 1.
    std::stable_sort(nodes, nodes + used, [](const ContourNode& a, const ContourNode& b) {
        if (a.depthOrFirstChild != b.depthOrFirstChild)
            return a.depthOrFirstChild < b.depthOrFirstChild;
        return a.parent < b.parent;
    });
    for (uint32_t i = 0; i < used; ++i)
    {
        if (nodes[i].parent < 0)
            continue;
        // Suppose node 3 has parent 2 and node 4 has parent 1, both at depth 2: the sort swaps
        // them, so a child that named 3 must now name 4, the place where built is 3.
        for (uint32_t j = 0; j < used; ++j)
        {
            if (nodes[j].built == static_cast<uint32_t>(nodes[i].parent))
            {
                nodes[i].parent = static_cast<int32_t>(j);
                break;
            }
        }
    }
    for (uint32_t i = 0; i < used; ++i)
    {
        // Depth has served its purpose after the last sort, so the field is reused for the first
        // later node that names this one as its parent.
        nodes[i].depthOrFirstChild = -1;
        for (uint32_t later = i + 1; later < used; ++later)
        {
            if (nodes[later].parent == static_cast<int32_t>(i))
            {
                nodes[i].depthOrFirstChild = static_cast<int32_t>(later);
                break;
            }
        }
    }
    topology.nodeCount = used;
    // The outside takes the value opposite to the first outermost contour: 0 around a clockwise
    // one, 1 around a counter-clockwise one.
    topology.rootValue = nodes[0].clockwise ? 0 : 1;
    return true;
}

const PolygonTopology& PolygonTopology::Root(const PolygonTopology& topology)
{
    const PolygonTopology* root = &topology;
    while (root->parent)
        root = root->parent;
    return *root;
}

uint32_t PolygonTopology::Coverage(const PolygonTopology& topology, const ZhqVector2& point)
{
    const PolygonTopology& root = Root(topology);
    int32_t index = -1;
    int32_t i = 0;
    // Scans the children of index and stops when the parent changes, the nodes end or there is no
    // first child. In the example of A to D, a point in C but not in D hits node 0, misses 1, hits
    // 2, misses 3 and gets C's winding.
    while (i >= 0 && static_cast<uint32_t>(i) < root.nodeCount && root.nodes[i].parent == index)
    {
        if (Contains(root.nodes[i].contour, point))
        {
            index = i;
            i = root.nodes[i].depthOrFirstChild;
        }
        else
            ++i;
    }
    return index < 0 ? root.rootValue : root.nodes[index].clockwise;
}

bool PolygonTopology::Build(PolygonTopology& topology, Automem& arena, PolygonSet& set)
{
    topology = PolygonTopology();
    topology.set = &set;
    topology.arena = &arena;
    // Pushed before the first return that can fail, so Release has a mark to pop whatever Build
    // returns.
    arena.PushMark();
    // Set early so that every failing return below leaves it true; only the end of the function
    // clears it.
    topology.failed = true;
    if (set.vertexCount > PolygonSet::kMaxVertices)
        return false;
    // One vertex and one edge for each set vertex is the most the loop below needs, as shared
    // vertices can only lower the vertex count.
    topology.vertices = arena.AllocateArray<GridVertex>(set.vertexCount);
    topology.edges = arena.AllocateArray<PolygonEdge>(set.vertexCount);
    if (set.vertexCount != 0 && (!topology.vertices || !topology.edges))
        return false;
    topology.vertexCapacity = topology.edgeCapacity = set.vertexCount;
    if (!BuildContourTree(topology, arena, set.contours, set.contourCount))
        return false;

    using namespace PolygonEdgeFlags;
    for (uint32_t c = 0; c < set.contourCount; ++c)
    {
        const PolygonContour& contour = set.contours[c];
        const float area = Math::PolygonSignedArea2D(contour.vertices, contour.count, 1.0f);
        const uint32_t first = topology.edgeCount;
        for (uint32_t v = 0; v < contour.count; ++v)
        {
            const PolygonVertex& vertex = contour.vertices[v];
            int64_t found = -1;
            if (vertex.IsShared())
            {
                const int32_t gx = PolygonGridCoordinate(vertex.x), gy = PolygonGridCoordinate(vertex.y);
                // Only vertices flagged as shared look for an earlier grid vertex in the same
                // cell; others get their own entry even if the cells match.
                for (uint32_t g = 0; g < topology.vertexCount && found < 0; ++g)
                {
                    if (topology.vertices[g].gridX == gx && topology.vertices[g].gridY == gy)
                        found = g;
                }
            }
            uint32_t index = static_cast<uint32_t>(found);
            if (found < 0 && !topology.AddGridVertex(vertex.x, vertex.y, index))
                return false;
            // Read back from the array, so a shared vertex takes the position stored first and
            // edges that meet there have identical end points.
            const GridVertex& grid = topology.vertices[index];
            const uint32_t flags = kSettled | (area > 0.0f ? kCounterClockwise : 0u) | (vertex.Kind() << kKindShift);
            PolygonEdge edge{static_cast<uint16_t>(index), kUnsetEdgeEnd, flags, {grid.x, grid.y}, {}};
            if (!topology.AddEdge(edge))
                return false;
        }
        // Ends can be filled in only once all starts of the contour exist. With first at 4 and
        // three vertices, edges 4 and 5 take the start of the next edge, and edge 6 wraps round to
        // edge 4.
        for (uint32_t e = first; e < topology.edgeCount; ++e)
        {
            const PolygonEdge& next = topology.edges[e + 1 == topology.edgeCount ? first : e + 1];
            topology.edges[e].end = next.start;
            topology.edges[e].endPoint = next.startPoint;
        }
    }
    // Records how many vertices and edges come from the set itself.
    topology.baseVertexCount = topology.vertexCount;
    topology.baseEdgeCount = topology.edgeCount;
    topology.failed = false;
    return true;
}

void PolygonTopology::Release(PolygonTopology& topology)
{
    // Clearing the arena below makes a second call harmless. Marks pop in reverse order, so nested
    // topologies must be released last built first, and the arrays must not be read afterwards.
    if (topology.arena)
        topology.arena->PopMark();
    topology.arena = nullptr;
}
