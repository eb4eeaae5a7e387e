/*
 * Merges one operand contour into a polygon set, or carves the set with it, by editing a flat
 * array of directed edges. Build copies the topology and appends the operand, SplitEdges cuts both
 * sides where they meet, CancelEdges drops opposite pairs and folds duplicates, a classification
 * removes edges by testing their midpoints, and WriteResult chains the rest into contours. The
 * steps need that order: splitting relies on base edges standing in front, while cancelling sorts
 * that order away and leaves a prefix the classifications skip. The arrays live in the topology's
 * arena until Release pops the mark.
 */
#include "Graphics/WorldView/Map/MergeWorkingSet.h"

#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace PolygonEdgeFlags;

namespace
{
// Build sizes its arrays by this flag and the later steps read it again, so it should keep one
// value for a whole operation. Relaxed access is enough because it publishes no other data.
std::atomic<bool> g_examineAllEdges{false};

// Half open, as a grid cell is: the lower sides belong to the box, the upper sides do not.
bool InsideBox(const PolygonTopology& working, const GridVertex& vertex)
{
    return working.boxMin.x <= vertex.x && vertex.x < working.boxMax.x && working.boxMin.y <= vertex.y &&
           vertex.y < working.boxMax.y;
}

bool SameGridPoint(const GridVertex& vertex, const ZhqVector2& point)
{
    return vertex.gridX == PolygonGridCoordinate(point.x) && vertex.gridY == PolygonGridCoordinate(point.y);
}

// A contour of zero area gives 0 and is handled like a clockwise one.
uint32_t OperandOrientation(const PolygonContour& operand)
{
    return Math::PolygonSignedArea2D(operand.vertices, operand.count, 1.0f) > 0.0f ? 1u : 0u;
}

// One point can stand for a whole edge only after SplitEdges, when an edge no longer runs from one
// side of the other outline to its other side.
ZhqVector2 Midpoint(const PolygonEdge& edge)
{
    return (edge.startPoint + edge.endPoint) * 0.5f;
}

// Order is not kept: the last edge lands at index, so a loop that removes must look at the same
// index again before moving on. Needs at least one edge.
void RemoveBySwap(MergeWorkingSet& working, uint32_t index)
{
    working.edges[index] = working.edges[working.edgeCount - 1];
    --working.edgeCount;
}

// Splits edge `e` = (a, b) at grid vertex v into (a, v) and a new (v, b). A new base edge goes
// to the end of the base edges (the operand edge there moves to the end of all).
bool SplitEdge(MergeWorkingSet& working, uint32_t e, uint32_t v)
{
    // Tested before anything is written, so a refused split leaves the edge whole.
    if (working.edgeCount == working.edgeCapacity)
        return false;
    const GridVertex& vertex = working.vertices[v];
    PolygonEdge& edge = working.edges[e];
    // Built before the edge is shortened, since it takes over the old end. The shared-start mark
    // is dropped because the tail starts at another vertex; kind, orientation and operand flags
    // carry over.
    const PolygonEdge tail{
        static_cast<uint16_t>(v), edge.end, edge.flags & ~kSharedStart, {vertex.x, vertex.y}, edge.endPoint};
    edge.end = static_cast<uint16_t>(v);
    edge.endPoint = ZhqVector2(vertex.x, vertex.y);
    if (e >= working.baseEdgeCount)
    {
        // Appending puts the tail where a running loop over the operand edges still reaches it.
        working.edges[working.edgeCount++] = tail;
        return true;
    }
    // With base edges b0 b1 b2 and operand edges o0 o1, splitting b1 copies o0 to slot 5 and
    // writes the tail to slot 3, giving b0 b1 b2 tail o1 o0 with four base edges.
    working.edges[working.edgeCount++] = working.edges[working.baseEdgeCount];
    working.edges[working.baseEdgeCount++] = tail;
    return true;
}

// Operand edges are created without kSettled, so they are always examined; Build clears the flag
// on base edges near the operand.
bool IsExamined(const PolygonEdge& edge)
{
    return (edge.flags & kSettled) == 0 || g_examineAllEdges.load(std::memory_order_relaxed);
}

// An edge counts as passing through a vertex when its closest point has the vertex's grid
// coordinates, so near misses below the grid's resolution are hits.
bool ClosestPointHits(const PolygonEdge& edge, const GridVertex& vertex)
{
    ZhqVector2 closest;
    Math::ClosestPointOnSegment2D(closest, edge.startPoint, edge.endPoint, ZhqVector2(vertex.x, vertex.y));
    return SameGridPoint(vertex, closest);
}

// Marks both edges of every pair that start at one vertex. Counts per vertex come from the
// arena's free room when there is any; without it the pairs are compared directly.
void MarkSharedStarts(MergeWorkingSet& working)
{
    Automem& arena = *working.arena;
    // Remembered so that the counts, needed only inside this function, can be handed back to the
    // arena at the end.
    const uint32_t used = arena.used;
    uint8_t* counts = static_cast<uint8_t*>(arena.TryAllocate(working.vertexCount, 4));
    if (counts)
    {
        std::memset(counts, 0, working.vertexCount);
        for (uint32_t i = 0; i < working.edgeCount; ++i)
        {
            uint8_t& count = counts[working.edges[i].start];
            // Stops at 2, which is all the test below needs; a plain byte count would wrap to 0 at
            // 256 edges from one vertex.
            count = count < 2 ? count + 1 : 2;
        }
        for (uint32_t i = 0; i < working.edgeCount; ++i)
        {
            if (counts[working.edges[i].start] >= 2)
                working.edges[i].flags |= kSharedStart;
        }
        arena.used = used;
        return;
    }
    // Compares each pair once and sets the same flags as the counting path, in quadratic time but
    // without memory.
    for (uint32_t i = 0; i < working.edgeCount; ++i)
    {
        for (uint32_t j = i + 1; j < working.edgeCount; ++j)
        {
            if (working.edges[i].start == working.edges[j].start)
            {
                working.edges[i].flags |= kSharedStart;
                working.edges[j].flags |= kSharedStart;
            }
        }
    }
}
} // namespace

void MergeWorkingSet::SetExamineAllEdgesForBenchmark(bool examineAll)
{
    g_examineAllEdges.store(examineAll, std::memory_order_relaxed);
}

bool MergeWorkingSet::Build(MergeWorkingSet& working, const PolygonTopology& topology, const PolygonContour& operand)
{
    working = MergeWorkingSet();
    working.parent = &topology;
    working.set = topology.set;
    working.arena = topology.arena;
    working.operand = operand;
    // Stays true until the last lines, so any early return leaves a working set that SplitEdges
    // refuses.
    working.failed = true;
    // Every operand point may become a vertex of its own; more than an index can name is
    // refused before the lookups, which scan linearly, are run that many times.
    if (topology.failed || !working.arena || operand.count > PolygonSet::kMaxVertices)
        return false;
    Automem& arena = *working.arena;
    arena.PushMark();

    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (uint32_t i = 0; i < operand.count; ++i)
    {
        const int64_t gx = PolygonGridCoordinate(operand.vertices[i].x);
        const int64_t gy = PolygonGridCoordinate(operand.vertices[i].y);
        minX = std::min(minX, gx), maxX = std::max(maxX, gx);
        minY = std::min(minY, gy), maxY = std::max(maxY, gy);
    }
    // These values give (1 - 1) / 128 = 0 and (-1 + 1) / 128 = 0, a box of no size, and InsideBox
    // accepts no vertex in it because the upper sides are excluded.
    if (operand.count == 0)
        minX = minY = 1, maxX = maxY = -1; // an empty box: nothing lies near an empty operand
    // One grid step is added on each side: grid columns 128 to 256 give a box from 127 / 128 to
    // 257 / 128, so vertices that share a cell with an operand point lie within it.
    working.boxMin = ZhqVector2(static_cast<float>(minX - 1) / 128.0f, static_cast<float>(minY - 1) / 128.0f);
    working.boxMax = ZhqVector2(static_cast<float>(maxX + 1) / 128.0f, static_cast<float>(maxY + 1) / 128.0f);

    uint64_t near = 0;
    for (uint32_t i = 0; i < topology.edgeCount; ++i)
    {
        const PolygonEdge& edge = topology.edges[i];
        near += Math::SegmentBoundsOverlap2D(working.boxMin, working.boxMax, edge.startPoint, edge.endPoint) ? 1 : 0;
    }
    // Every base edge will then be tested for crossings, so the arrays must have room for all of
    // them.
    if (g_examineAllEdges.load(std::memory_order_relaxed))
        near = topology.edgeCount;
    // Room for each operand point and for one crossing of each operand edge with each near edge,
    // where a crossing adds one vertex and splits two edges. With m = 4 and near = 3 that is 4 * 4
    // = 16 more vertices and 4 * 7 = 28 more edges.
    const uint64_t m = operand.count;
    const uint64_t vertexCapacity = topology.vertexCount + m * (near + 1);
    const uint64_t lookupCapacity = m * (near + 1);
    const uint64_t edgeCapacity = topology.edgeCount + m * (2 * near + 1);
    // Computed in 64 bits so that this test sees the true sizes before they are narrowed. The
    // lookup size needs no test, being at most the vertex capacity.
    if (edgeCapacity > UINT32_MAX || vertexCapacity > UINT32_MAX)
        return false;
    working.vertices = arena.AllocateArray<GridVertex>(vertexCapacity);
    working.lookup = arena.AllocateArray<GridLookupEntry>(lookupCapacity);
    working.edges = arena.AllocateArray<PolygonEdge>(edgeCapacity);
    // A null array is a failure only when something was asked for; an empty operand, for example,
    // needs no lookup.
    if ((vertexCapacity && !working.vertices) || (lookupCapacity && !working.lookup) ||
        (edgeCapacity && !working.edges))
        return false;
    working.vertexCapacity = static_cast<uint32_t>(vertexCapacity);
    working.lookupCapacity = static_cast<uint32_t>(lookupCapacity);
    working.edgeCapacity = static_cast<uint32_t>(edgeCapacity);

    std::copy(topology.vertices, topology.vertices + topology.vertexCount, working.vertices);
    working.vertexCount = topology.vertexCount;
    // Only vertices in the box can coincide with an operand point or a crossing, and leaving out
    // the rest keeps the linear lookups short.
    for (uint32_t i = 0; i < working.vertexCount; ++i)
    {
        if (InsideBox(working, working.vertices[i]) && !working.AddLookup(working.vertices[i], i))
            return false;
    }
    std::copy(topology.edges, topology.edges + topology.edgeCount, working.edges);
    working.edgeCount = topology.edgeCount;
    // The kinds come from the set as it is now: a client may have retagged its vertices.
    const PolygonSet& set = *topology.set;
    // Relies on the topology holding one edge per set vertex in contour order. The second loop
    // condition stops the walk at the last copied edge if the set has more vertices than that.
    uint32_t edgeIndex = 0;
    for (uint32_t c = 0; c < set.contourCount; ++c)
    {
        for (uint32_t v = 0; v < set.contours[c].count && edgeIndex < working.edgeCount; ++v, ++edgeIndex)
        {
            PolygonEdge& edge = working.edges[edgeIndex];
            edge.flags = (edge.flags & ~kKindMask) | (set.contours[c].vertices[v].Kind() << kKindShift);
        }
    }

    const uint32_t orientation = OperandOrientation(operand) ? kCounterClockwise : 0u;
    const uint32_t firstOperandEdge = working.edgeCount;
    for (uint32_t i = 0; i < operand.count; ++i)
    {
        const PolygonVertex& point = operand.vertices[i];
        const int64_t found = working.FindInLookup(PolygonGridCoordinate(point.x), PolygonGridCoordinate(point.y));
        uint32_t index = static_cast<uint32_t>(found);
        // A point whose grid coordinates are already known reuses that vertex and takes its exact
        // position, which is how operand and set come to share vertices.
        if (found < 0)
        {
            if (!working.AddGridVertex(point.x, point.y, index) || !working.AddLookup(working.vertices[index], index))
                return false;
        }
        // Consecutive points that fall on one vertex yield a single edge, with the kind of the
        // first of them; a second would have no length.
        if (working.edgeCount == firstOperandEdge || working.edges[working.edgeCount - 1].start != index)
        {
            const GridVertex& grid = working.vertices[index];
            const PolygonEdge edge{static_cast<uint16_t>(index),
                                   kUnsetEdgeEnd,
                                   kOperand | orientation | (point.Kind() << kKindShift),
                                   {grid.x, grid.y},
                                   {}};
            if (!working.AddEdge(edge))
                return false;
        }
    }
    // The same check across the closing point: starts A B C A become A B C. An operand whose
    // points all fall on one vertex is left with no edges at all.
    if (working.edgeCount > firstOperandEdge &&
        working.edges[working.edgeCount - 1].start == working.edges[firstOperandEdge].start)
        --working.edgeCount;
    // The ends can be filled in only now, because skipped points and the dropped last edge decide
    // which edge follows which.
    for (uint32_t e = firstOperandEdge; e < working.edgeCount; ++e)
    {
        const PolygonEdge& next = working.edges[e + 1 == working.edgeCount ? firstOperandEdge : e + 1];
        working.edges[e].end = next.start;
        working.edges[e].endPoint = next.startPoint;
    }
    // Base edges whose bounds miss the box keep the flag they came with, and the later steps pass
    // over those still settled.
    for (uint32_t i = 0; i < topology.edgeCount; ++i)
    {
        PolygonEdge& edge = working.edges[i];
        if (Math::SegmentBoundsOverlap2D(working.boxMin, working.boxMax, edge.startPoint, edge.endPoint))
            edge.flags &= ~kSettled;
    }
    working.baseVertexCount = topology.vertexCount;
    working.baseEdgeCount = topology.edgeCount;
    working.keptPrefixCount = 0;
    working.failed = false;
    return true;
}

// The vertex, lookup and edge arrays go with the mark, so WriteResult has to run first. Clearing
// the arena makes a second call do nothing.
void MergeWorkingSet::Release(MergeWorkingSet& working)
{
    if (working.arena)
        working.arena->PopMark();
    working.arena = nullptr;
}

bool MergeWorkingSet::SplitEdges(MergeWorkingSet& working, bool stopAtFirstCrossing)
{
    if (working.failed)
        return false;
    // Set vertices near the operand that lie on an operand edge.
    for (uint32_t v = 0; v < working.baseVertexCount; ++v)
    {
        if (!InsideBox(working, working.vertices[v]))
            continue;
        // edgeCount grows with each split, so tails are visited too. Both halves now have v as an
        // end and skip it.
        for (uint32_t e = working.baseEdgeCount; e < working.edgeCount; ++e)
        {
            const PolygonEdge& edge = working.edges[e];
            if (edge.start == v || edge.end == v || !ClosestPointHits(edge, working.vertices[v]))
                continue;
            if (!SplitEdge(working, e, v))
                return false;
        }
    }
    // Operand vertices that lie on a set edge.
    for (uint32_t e = 0; e < working.baseEdgeCount; ++e)
    {
        if (!IsExamined(working.edges[e]))
            continue;
        for (uint32_t v = working.baseVertexCount; v < working.vertexCount; ++v)
        {
            const PolygonEdge& edge = working.edges[e];
            if (edge.start == v || edge.end == v || !ClosestPointHits(edge, working.vertices[v]))
                continue;
            if (!SplitEdge(working, e, v))
                return false;
            // The shortened edge ends exactly at the vertex, so its direction may have shifted
            // slightly and a vertex that missed before may hit now. The vertex just used is an end
            // and is skipped, so the restart does not repeat it.
            v = working.baseVertexCount - 1; // start over with the shortened edge
        }
    }
    // Crossings of set edges and operand edges.
    for (uint32_t e = 0; e < working.baseEdgeCount; ++e)
    {
        if (!IsExamined(working.edges[e]))
            continue;
        for (uint32_t o = working.baseEdgeCount; o < working.edgeCount; ++o)
        {
            ZhqVector2 crossing;
            // Copies, because the splits below rewrite these slots and may move an operand edge
            // elsewhere.
            const PolygonEdge base = working.edges[e];
            const PolygonEdge operand = working.edges[o];
            if (!Math::IntersectSegments2D(base.startPoint, base.endPoint, operand.startPoint, operand.endPoint,
                                           crossing))
                continue;
            const int64_t found =
                working.FindInLookup(PolygonGridCoordinate(crossing.x), PolygonGridCoordinate(crossing.y));
            uint32_t v = static_cast<uint32_t>(found);
            if (found < 0 &&
                (!working.AddGridVertex(crossing.x, crossing.y, v) || !working.AddLookup(working.vertices[v], v)))
                return false;
            bool split = false;
            // The operand edge must be split first: splitting the base edge can put a base tail
            // into slot o, and the operand split would then cut the wrong edge.
            if (operand.start != v && operand.end != v)
            {
                if (!SplitEdge(working, o, v))
                    return false;
                split = true;
            }
            if (base.start != v && base.end != v)
            {
                // The base split may move operand edge `o` to the end; it is examined there.
                if (!SplitEdge(working, e, v))
                    return false;
                split = true;
            }
            // A meeting at an existing end of both edges splits nothing and so does not count as a
            // crossing here.
            if (split && stopAtFirstCrossing)
                return false;
        }
    }
    return true;
}

// Runs once after Build, as keptPrefixCount goes on from the zero set there.
void MergeWorkingSet::CancelEdges(MergeWorkingSet& working)
{
    PolygonEdge* edges = working.edges;
    // Edges (3, 7) and (7, 3) both give 10, so an opposite can only be in the same run of sums.
    // (4, 6) gives 10 too, hence the comparison of the ends below.
    const auto sum = [](const PolygonEdge& edge) { return static_cast<uint32_t>(edge.start) + edge.end; };
    std::stable_sort(edges, edges + working.edgeCount,
                     [&sum](const PolygonEdge& a, const PolygonEdge& b) { return sum(a) < sum(b); });
    uint32_t kept = 0;
    for (uint32_t i = 0; i < working.edgeCount;)
    {
        const PolygonEdge edge = edges[i];
        // Zero can mean none, because the search starts at i + 1.
        uint32_t opposite = 0;
        for (uint32_t k = i + 1; k < working.edgeCount && sum(edges[k]) == sum(edge); ++k)
        {
            if (edges[k].start == edge.end && edges[k].end == edge.start)
            {
                opposite = k;
                break;
            }
        }
        if (opposite != 0)
        {
            // Both go: the edge after this one fills the found edge's place.
            edges[opposite] = edges[i + 1];
            // With i = 4 and the opposite at 6, edge 5 has moved to slot 6 and the scan resumes
            // there, so nothing is lost. With the opposite at 5 the copy changes nothing.
            i += 2;
            continue;
        }
        edges[kept++] = edge;
        ++i;
    }
    working.edgeCount = kept;

    // Sorting by start, then end, brings edges of the same direction together so that one pass can
    // fold them.
    std::stable_sort(edges, edges + working.edgeCount, [](const PolygonEdge& a, const PolygonEdge& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    kept = 0;
    for (uint32_t i = 0; i < working.edgeCount;)
    {
        uint32_t runEnd = i + 1;
        while (runEnd < working.edgeCount && edges[runEnd].start == edges[i].start && edges[runEnd].end == edges[i].end)
            ++runEnd;
        edges[kept] = edges[i];
        if (runEnd - i >= 2)
        {
            // The survivor counts as a set edge, so ClassifyMerge does not take it for a remaining
            // operand edge.
            edges[kept].flags &= ~kOperand;
            // Runs a, b b, c end as b a c with a prefix of 1: the folded edge trades places with
            // the first edge behind the prefix, and both classifications start after it.
            std::swap(edges[kept], edges[working.keptPrefixCount]);
            ++working.keptPrefixCount;
        }
        ++kept;
        i = runEnd;
    }
    working.edgeCount = kept;
}

// False means there is nothing to write: either an edge would have to go while stopAtFirstRemoval
// is set, or the set's edges came through unchanged.
bool MergeWorkingSet::ClassifyMerge(MergeWorkingSet& working, bool markSharedStarts, bool stopAtFirstRemoval)
{
    const PolygonContour& operand = working.operand;
    const uint32_t c = OperandOrientation(operand);
    const bool haveTree = PolygonTopology::Root(working).nodeCount != 0;
    for (uint32_t i = working.keptPrefixCount; i < working.edgeCount;)
    {
        const PolygonEdge& edge = working.edges[i];
        if (!IsExamined(edge))
        {
            ++i;
            continue;
        }
        const ZhqVector2 midpoint = Midpoint(edge);
        bool remove;
        // An operand edge stays where the coverage equals its orientation: 0 for a clockwise
        // operand, 1 for a counter-clockwise one. Without a tree there is nothing to test against
        // and it stays.
        if (edge.flags & kOperand)
            remove = haveTree && PolygonTopology::Coverage(working, midpoint) != c;
        else
        {
            const uint32_t inside =
                static_cast<uint32_t>(Math::PointInPolygon2D(operand.vertices, operand.count, midpoint));
            // A clockwise operand removes the set edges inside it. A counter-clockwise one removes
            // counter-clockwise set edges inside it and the other set edges outside it.
            remove = c == 0 ? inside != 0 : inside == ((edge.flags & kCounterClockwise) ? 1u : 0u);
        }
        if (!remove)
        {
            ++i;
            continue;
        }
        if (stopAtFirstRemoval)
            return false;
        // The index stays, since an untested edge has just moved into this slot.
        RemoveBySwap(working, i);
    }
    bool operandLeft = false;
    for (uint32_t i = 0; i < working.edgeCount && !operandLeft; ++i)
        operandLeft = (working.edges[i].flags & kOperand) != 0;
    // The count alone would not do: two set edges may have gone while two operand edges stayed.
    // baseEdgeCount includes the splits, so a set edge cut in two but kept whole still compares
    // equal.
    if (working.edgeCount == working.baseEdgeCount && !operandLeft)
        return false;
    if (markSharedStarts && working.edgeCount != 0)
        MarkSharedStarts(working);
    return true;
}

// Set edges stay where the inside test equals the operand's orientation, and operand edges go
// where the coverage is 1.
bool MergeWorkingSet::ClassifyCarve(MergeWorkingSet& working)
{
    const PolygonContour& operand = working.operand;
    const uint32_t c = OperandOrientation(operand);
    const bool haveTree = PolygonTopology::Root(working).nodeCount != 0;
    for (uint32_t i = working.keptPrefixCount; i < working.edgeCount;)
    {
        const PolygonEdge& edge = working.edges[i];
        bool remove;
        if (!IsExamined(edge))
        {
            // A settled edge lies wholly outside the operand's box, so outside the operand:
            // it needs no point test, but it still goes when the operand keeps only its
            // inside (a counter-clockwise operand), or the rewrite would find its chain open.
            remove = c != 0;
        }
        else if (edge.flags & kOperand)
            remove = haveTree && PolygonTopology::Coverage(working, Midpoint(edge)) == 1;
        else
            remove =
                static_cast<uint32_t>(Math::PointInPolygon2D(operand.vertices, operand.count, Midpoint(edge))) != c;
        if (remove)
            RemoveBySwap(working, i);
        else
            ++i;
    }
    // Done after the removals, so that edges already gone do not make a start look shared.
    if (working.edgeCount != 0)
        MarkSharedStarts(working);
    return true;
}

bool MergeWorkingSet::WriteResult(MergeWorkingSet& working)
{
    PolygonSet& set = *working.set;
    // Each remaining edge becomes one vertex, whose index must fit its 16 bits.
    if (working.edgeCount > PolygonSet::kMaxVertices || !PolygonSet::ResizeVertices(set, working.edgeCount))
        return false;
    set.contourCount = 0;
    const auto write = [&set](uint32_t a, const PolygonEdge& edge) {
        const uint32_t kind = (edge.flags & PolygonEdgeFlags::kKindMask) >> PolygonEdgeFlags::kKindShift;
        const uint32_t shared = (edge.flags & kSharedStart) ? PolygonVertexBits::kShared : 0u;
        set.vertices[a] =
            PolygonVertex{edge.startPoint.x, edge.startPoint.y,
                          (kind << PolygonVertexBits::kKindShift) |
                              ((a << PolygonVertexBits::kIndexShift) & PolygonVertexBits::kIndexMask) | shared};
    };
    uint32_t a = 0;
    while (working.edgeCount != 0)
    {
        const uint32_t contourStart = a;
        // A copy, because the removal on the next line overwrites slot 0.
        const PolygonEdge first = working.edges[0];
        RemoveBySwap(working, 0);
        write(a++, first);
        uint16_t end = first.end;
        // Edges 2-5, 5-9 and 9-2 close after three vertices. Each vertex written uses up one edge,
        // so the index stays within the size reserved above.
        while (end != first.start)
        {
            uint32_t next = 0;
            // Where several edges start at this vertex, the first one in the array is followed.
            while (next < working.edgeCount && working.edges[next].start != end)
                ++next;
            if (next == working.edgeCount)
                return true; // an open chain: earlier contours stay, the set is no longer consistent
            const PolygonEdge edge = working.edges[next];
            RemoveBySwap(working, next);
            write(a++, edge);
            end = edge.end;
        }
        if (!PolygonSet::AppendContour(set, a - contourStart))
            return true; // no room for the record: as an open chain, the set reads inconsistent
        PolygonContour::ComputeCornerCodes(set.contours[set.contourCount - 1]);
    }
    return true;
}
