/*
 * Applies one operand polygon to a polygon set in a fixed sequence: build a working set over the
 * set's topology, split edges, cancel edges, classify what is left and write the result. Merge
 * runs on a topology its caller supplies and can stop before the write, while Carve builds its own
 * in a private arena. Both turn down operands with non-finite coordinates before building
 * anything.
 */
#include "Graphics/Common/Automem.h"
#include "Graphics/WorldView/Map/MergeWorkingSet.h"

#include <cmath>

namespace
{
bool HasFiniteCoordinates(const PolygonContour& operand)
{
    for (uint32_t i = 0; i < operand.count; ++i)
    {
        if (!std::isfinite(operand.vertices[i].x) || !std::isfinite(operand.vertices[i].y))
            return false;
    }
    return true;
}

// At least three different grid points among the operand's edges; fewer cannot enclose any
// area, and the steps after would only read a degenerate ring.
bool EnclosesArea(const MergeWorkingSet& working)
{
    // Operand edges begin at baseEdgeCount. Start points 5, 7, 5, 7 give false; 5, 7, 9 give true.
    const uint32_t first = working.baseEdgeCount;
    if (working.edgeCount - first < 3)
        return false;
    const uint16_t a = working.edges[first].start;
    // Outside the 16-bit range of start, so no grid point can be mistaken for it.
    uint32_t second = UINT32_MAX;
    for (uint32_t e = first + 1; e < working.edgeCount; ++e)
    {
        const uint16_t v = working.edges[e].start;
        if (v == a || v == second)
            continue;
        if (second != UINT32_MAX)
            return true;
        second = v;
    }
    return false;
}

// Pops the working set's mark whichever way the operation ends.
struct WorkingSetScope
{
    MergeWorkingSet working;
    ~WorkingSetScope() { MergeWorkingSet::Release(working); }
};
} // namespace

bool PolygonSet::Merge(PolygonSet& set, const PolygonContour& operand, PolygonTopology& topology, bool allowOverlap,
                       bool commit)
{
    // The topology must refer to this very set object; a copy with equal contents does not do.
    if (topology.failed || topology.set != &set || !HasFiniteCoordinates(operand))
        return false;
    WorkingSetScope scope;
    MergeWorkingSet& working = scope.working;
    if (!MergeWorkingSet::Build(working, topology, operand) || !EnclosesArea(working))
        return false;
    if (!MergeWorkingSet::SplitEdges(working, !allowOverlap))
        return false;
    MergeWorkingSet::CancelEdges(working);
    if (!MergeWorkingSet::ClassifyMerge(working, commit, !allowOverlap))
        return false;
    // A test run ends with the classification and leaves the result unwritten.
    if (commit && !MergeWorkingSet::WriteResult(working))
        return false;
    return true;
}

bool PolygonSet::Carve(PolygonSet& set, const PolygonContour& operand)
{
    if (!HasFiniteCoordinates(operand))
        return false;
    const uint64_t bytes = ScratchSize(set, operand.count) + kArenaSlack;
    ScopedAutomem arena(bytes);
    if (!arena.IsValid())
        return false;
    PolygonTopology topology;
    const bool built = PolygonTopology::Build(topology, arena.Get(), set);
    bool carved = false;
    if (built)
    {
        // The inner scope releases the working set before the topology, the reverse of the order
        // they were built in.
        WorkingSetScope scope;
        MergeWorkingSet& working = scope.working;
        carved = MergeWorkingSet::Build(working, topology, operand) && MergeWorkingSet::SplitEdges(working, false);
        if (carved)
        {
            MergeWorkingSet::CancelEdges(working);
            MergeWorkingSet::ClassifyCarve(working);
            carved = MergeWorkingSet::WriteResult(working);
        }
    }
    // Reached after a failed build as well.
    PolygonTopology::Release(topology);
    return carved;
}
