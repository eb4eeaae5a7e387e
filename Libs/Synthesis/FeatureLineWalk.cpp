/*
 * Turns the parent links of a node graph into polylines, using one visited array shared by two
 * passes. The first pass starts at nodes without next links and follows prev until the links run
 * out or a marked node is met. The second starts from the nodes of non-zero kind still unmarked,
 * so it must run after the first, or a line could be begun in its middle. The visited array is
 * temporary memory, freed before the function returns.
 */
#include "Synthesis/FeatureLineWalk.h"

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/PolylineBuffer.h"

namespace Synthesis
{
namespace
{
// An end has no next link in use; walks follow prev, so this is where a line can begin without
// cutting another in two. A node with no links either way becomes a line of one point.
bool IsEnd(const FeatureLineNode& node)
{
    for (uint32_t link : node.next)
        if (Links::Index(link) != Links::kNoNode)
            return false;
    return true;
}

// Adds the line that starts at `start` and runs back along the parents.
void WalkFrom(PolylineWriter& writer, uint32_t parameter, const FeatureLineGraph& graph, uint32_t start,
              uint32_t closingOverlap, Float2 wrap, uint8_t* visited, bool loop)
{
    writer.BeginLine(parameter);
    writer.AddPoint(start, 0.0f, 0.0f);
    visited[start] = 1;
    float wrapSum = 0.0f;
    uint32_t at = start;
    // A walk is never longer than the graph, whatever its links say.
    for (uint32_t steps = 0; steps <= graph.capacity; ++steps)
    {
        const uint32_t parent = graph.NodeAt(at).prev;
        const uint32_t next = Links::Index(parent);
        if (next >= graph.capacity)
            break;
        // The stored wrap is biased by one: 0 counts as -1, 1 as no crossing, 2 as +1. The sum is
        // carried along the line, so points after a crossing stay shifted by the whole wrap
        // vector.
        wrapSum += static_cast<float>(static_cast<int32_t>(Links::Wrap(parent)) - 1);
        writer.AddPoint(next, wrapSum * wrap.x, wrapSum * wrap.y);
        // Tested after the point is added, so a line that meets an earlier one ends on the shared
        // node and a loop repeats its first node.
        if (visited[next])
        {
            if (!loop && next == start && closingOverlap)
            {
                uint32_t follow = next;
                float followSum = wrapSum;
                for (uint32_t n = 0; n < closingOverlap; ++n)
                {
                    const uint32_t link = graph.NodeAt(follow).prev;
                    if (Links::Index(link) >= graph.capacity)
                        break;
                    followSum += static_cast<float>(static_cast<int32_t>(Links::Wrap(link)) - 1);
                    follow = Links::Index(link);
                    writer.AddPoint(follow, followSum * wrap.x, followSum * wrap.y);
                }
            }
            break;
        }
        visited[next] = 1;
        at = next;
    }
    writer.EndLine();
}
} // namespace

void WalkFeatureLines(PolylineWriter& writer, uint32_t lineParameter, const FeatureLineGraph* graph,
                      uint32_t closingOverlap, Float2 wrap, const AllocatorRef& temporary)
{
    if (!graph || graph->capacity == 0 || !graph->nodes)
        return;
    const bool marked = temporary.arena && temporary.PushMark(true);
    uint8_t* visited = temporary.AllocateArray<uint8_t>(graph->capacity, 1);
    if (visited)
    {
        for (uint32_t i = 0; i < graph->capacity; ++i)
            visited[i] = 0;
        for (uint32_t i = 0; i < graph->capacity; ++i)
        {
            const FeatureLineNode& node = graph->NodeAt(i);
            if (!visited[i] && node.kind && IsEnd(node))
                WalkFrom(writer, lineParameter, *graph, i, closingOverlap, wrap, visited, false);
        }
        for (uint32_t i = 0; i < graph->capacity; ++i)
            if (!visited[i] && graph->NodeAt(i).kind)
                WalkFrom(writer, lineParameter, *graph, i, 0, wrap, visited, true);
        temporary.Free(visited);
    }
    if (marked)
        temporary.PopMark();
}
} // namespace Synthesis
