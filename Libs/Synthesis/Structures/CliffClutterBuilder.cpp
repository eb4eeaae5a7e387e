/*
 * Places clutter instances along the stretches of a feature-line graph whose marker channel
 * exceeds one half. BuildCliffClutter finds the graph, runs ScatterOnRuns for each clutter type
 * without a list to get the totals, sizes the payload from them, then repeats the calls to fill
 * it. ScatterOnRuns collects runs by walking parent links, lays each out as a continuous path and
 * fills it through PlaceOnRun, with PlacedIndex measuring how far a candidate is from earlier
 * instances. Both passes must make the same random draws in the same order, or the second no
 * longer matches the arrays sized by the first.
 */
#include "Synthesis/Structures/CliffClutterBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace Synthesis
{
namespace
{
// Tries per instance after a run's first; the cost of a run grows in step with it.
constexpr uint32_t kCandidates = 75;

// Consecutive marked nodes, reached from `first` by parent links; their indices need not be
// adjacent.
struct Run
{
    uint32_t first;
    uint32_t count;
};

bool HasParent(const FeatureLineGraph& graph, uint32_t node)
{
    return Links::IsSet(graph.nodes[node].prev) && Links::Index(graph.nodes[node].prev) < graph.capacity;
}

// The node's parent and the map widths its link crosses.
uint32_t ParentOf(const FeatureLineGraph& graph, uint32_t node, float& widths)
{
    // Wrap codes 0, 1 and 2 add -1, 0 and +1 map widths. The sum runs on over successive calls, so
    // a caller starts it at 0.
    const uint32_t link = graph.nodes[node].prev;
    widths += static_cast<float>(static_cast<int32_t>(Links::Wrap(link)) - 1);
    return Links::Index(link);
}

// The run's nodes and the ones after it along parent links (a missing parent repeats the
// last node), shifted so the path is continuous across the seam: count + 3 points, so every
// window of the run is four consecutive points.
void RunPath(std::vector<Float2>& path, const Run& run, const FeatureLineGraph& graph, Float2 wrap)
{
    path.clear();
    uint32_t node = run.first;
    float widths = 0.0f;
    for (uint32_t i = 0; i < run.count + 3; ++i)
    {
        if (i > 0 && HasParent(graph, node))
            node = ParentOf(graph, node, widths);
        path.push_back(
            Float2{graph.nodes[node].position[0] + widths * wrap.x, graph.nodes[node].position[1] + widths * wrap.y});
    }
}

struct Placement
{
    float x;
    float y;
};

bool PlaceOnRun(Placement& out, const ClutterType& type, float x, const Run& run, const std::vector<Float2>& path,
                const ZhqMatrixRow& quarter, Math::TinyMT& random)
{
    // x counts node steps along the run. For x = 2.25, g is 2 and t is 0.25, so the point lies a
    // quarter of the way from path[3] to path[4]; path[2] and path[5] serve only the direction.
    // Once x reaches count - 1 there is no segment left and the placement fails, without drawing
    // an offset.
    const auto g = static_cast<uint32_t>(std::max(0.0f, std::floor(x)));
    if (run.count < 1 || g >= run.count - 1 || g + 3 >= path.size())
        return false;
    const Float2* p = &path[g];
    const float t = x - static_cast<float>(g);
    // The direction blends the central differences at p[1] and p[2], so it turns gradually along
    // the segment and agrees with the next segment's at the shared node.
    const float tx = (1.0f - t) * (p[2].x - p[0].x) + t * (p[3].x - p[1].x);
    const float ty = (1.0f - t) * (p[2].y - p[0].y) + t * (p[3].y - p[1].y);
    const float tz = -tx - ty;
    float nx = tx * quarter.mRow0.x + ty * quarter.mRow1.x + tz * quarter.mRow2.x;
    float ny = tx * quarter.mRow0.y + ty * quarter.mRow1.y + tz * quarter.mRow2.y;
    const float nz = tx * quarter.mRow0.z + ty * quarter.mRow1.z + tz * quarter.mRow2.z;
    // The smallest pair sum equals the largest component when the three add up to zero. For (2,
    // -1, -1) the sums are 3, 3 and 2, so x and y become 1 and -0.5.
    const float divisor =
        std::min({std::fabs(nx) + std::fabs(ny), std::fabs(nx) + std::fabs(nz), std::fabs(ny) + std::fabs(nz)});
    // A run whose nodes coincide has no direction: no sideways push.
    if (divisor > 0.0f)
    {
        nx /= divisor;
        ny /= divisor;
    }
    else
    {
        nx = ny = 0.0f;
    }
    // Maps the draw linearly from minOffset to maxOffset: with -1 and 3, a draw of 0.25 gives 0.
    // The sign picks the side of the line.
    const float offset = random.NextFloat() * (type.maxOffset - type.minOffset) + type.minOffset;
    out.x = (1.0f - t) * p[1].x + t * p[2].x + nx * offset;
    out.y = (1.0f - t) * p[1].y + t * p[2].y + ny * offset;
    return true;
}

// The instances placed on one run, bucketed so the nearest one to a candidate is found
// without a walk over all of them (a long run takes thousands).
class PlacedIndex
{
public:
    void Reset(float cell)
    {
        // The floor keeps Cell from dividing by zero when all of a run's nodes coincide and its
        // length is 0.
        m_cell = cell > 1e-4f ? cell : 1e-4f;
        m_buckets.clear();
        m_points.clear();
    }
    void Add(const Placement& p)
    {
        m_buckets[Key(Cell(p.x), Cell(p.y))].push_back(static_cast<uint32_t>(m_points.size()));
        m_points.push_back(p);
    }
    // Squared distance to the nearest placed instance (exact); infinite when none.
    float Nearest(const Placement& p) const
    {
        // Searches square rings of cells outwards from the candidate's own cell. With 10 points,
        // rings 0 and 1 (1 and 9 cells) are searched by bucket, and ring 2 (25 cells) switches to
        // the full walk, which also guarantees that the loop ends.
        float best = INFINITY;
        if (m_points.empty())
            return best;
        const int64_t cx = Cell(p.x), cy = Cell(p.y);
        for (int64_t ring = 0;; ++ring)
        {
            // Once a ring has more cells than there are points, a walk over the points is
            // cheaper (and exact).
            if ((2 * ring + 1) * (2 * ring + 1) > static_cast<int64_t>(m_points.size()))
            {
                for (const Placement& q : m_points)
                {
                    const float ddx = p.x - q.x, ddy = p.y - q.y;
                    best = std::min(best, ddx * ddx + ddy * ddy);
                }
                return best;
            }
            for (int64_t dy = -ring; dy <= ring; ++dy)
                for (int64_t dx = -ring; dx <= ring; ++dx)
                {
                    if (std::max(std::llabs(dx), std::llabs(dy)) != ring)
                        continue;
                    const auto found = m_buckets.find(Key(cx + dx, cy + dy));
                    if (found == m_buckets.end())
                        continue;
                    for (uint32_t index : found->second)
                    {
                        const float ddx = p.x - m_points[index].x, ddy = p.y - m_points[index].y;
                        best = std::min(best, ddx * ddx + ddy * ddy);
                    }
                }
            // Everything beyond this ring is at least ring cells away.
            const float reach = static_cast<float>(ring) * m_cell;
            if (best <= reach * reach)
                return best;
        }
    }

private:
    int64_t Cell(float v) const
    {
        const float c = std::floor(v / m_cell);
        // Clamping keeps the conversion to an integer in range and lets both cell numbers fit the
        // 32-bit halves of Key, so different cells get different keys.
        return static_cast<int64_t>(std::clamp(c, -1e9f, 1e9f));
    }
    static uint64_t Key(int64_t x, int64_t y) { return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y); }

    float m_cell = 1.0f;
    std::unordered_map<uint64_t, std::vector<uint32_t>> m_buckets;
    std::vector<Placement> m_points;
};

uint32_t RoundHalfEven(float value)
{
    // The negated test also sends NaN to 0. In the default rounding mode 2.5 gives 2 and 3.5 gives
    // 4; the cap keeps the cast within range.
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(std::nearbyint(value), 1e9f));
}
} // namespace

ScatterCounters ScatterOnRuns(ScatterCounters counters, InstanceListPayload* list, uint32_t instanceCapacity,
                              const ClutterType& type, uint32_t seed, const FeatureLineGraph& graph, Float2 worldWrap,
                              const AllocatorRef& scratch)
{
    // An unusable graph or channel adds nothing: the counters come back as they were passed in.
    if (!graph.nodes || graph.capacity == 0 || type.channel >= graph.floatChannelCount ||
        !graph.floatChannels[type.channel].values)
        return counters;
    const bool marked = scratch.PushMark(true);
    auto* visited = scratch.AllocateArray<uint8_t>(graph.capacity, 16);
    auto* runs = scratch.AllocateArray<Run>(graph.capacity, 16);
    auto* placed = scratch.AllocateArray<Placement>(graph.capacity + 1, 16);
    uint32_t runCount = 0;
    if (visited && runs && placed)
    {
        std::memset(visited, 0, graph.capacity);
        for (uint32_t j = 0; j < graph.capacity; ++j)
        {
            // A start node needs a parent, and each one yields at most one run, so `runs` cannot
            // overflow.
            if (visited[j] || !graph.nodes[j].kind || !HasParent(graph, j))
                continue;
            // j itself is neither tested nor marked: the walk starts at its parent.
            float widths = 0.0f;
            uint32_t node = ParentOf(graph, j, widths);
            Run run{0, 0};
            // Unmarked nodes before a run are walked over, and the first unmarked node after it
            // ends the walk. Marker values 0, 1, 1, 1, 0 give a run of 3 that starts at the second
            // node. The visited flags end the walk on closed loops and keep a node out of two
            // runs.
            while (node < graph.capacity && !visited[node])
            {
                visited[node] = 1;
                // A node without a parent ends the walk before its marker is read, so it never
                // joins a run.
                if (!HasParent(graph, node))
                    break;
                if (graph.GetFloat(node, type.channel) > 0.5f)
                {
                    if (run.count == 0)
                        run.first = node;
                    ++run.count;
                }
                else if (run.count > 0)
                {
                    break;
                }
                node = ParentOf(graph, node, widths);
            }
            if (run.count > 0)
                runs[runCount++] = run;
        }
        // Seeded once per call, so all runs of a type share one sequence and an extra draw in one
        // run shifts every later one.
        Math::TinyMT random(seed);
        const ZhqMatrixRow quarter = Math::CubeCoordinateRotation(1.5707964f);
        std::vector<Float2> path;
        PlacedIndex index;
        for (uint32_t r = 0; r < runCount; ++r)
        {
            const Run& run = runs[r];
            if (run.count < 2)
                continue;
            RunPath(path, run, graph, worldWrap);
            const float v = static_cast<float>(run.count - 1);
            // A run of 3 nodes has 2 steps, so a density of 1.25 asks for 2.5 and gets 2
            // instances. The cap keeps the count within `placed`.
            const uint32_t target = std::min(RoundHalfEven(v * type.density), graph.capacity);
            float length = 0.0f;
            // Measures the same count - 1 segments PlaceOnRun uses, path[1] to path[count];
            // divided by the target, this is the mean spacing, which suits the index as cell size.
            for (uint32_t k = 1; k < run.count; ++k)
                length += std::hypot(path[k + 1].x - path[k].x, path[k + 1].y - path[k].y);
            index.Reset(target > 0 ? length / static_cast<float>(target) : 1.0f);
            uint32_t count = 0;
            Placement candidate{};
            if (target > 1)
            {
                if (PlaceOnRun(candidate, type, random.NextFloat() * v, run, path, quarter, random))
                {
                    placed[count++] = candidate;
                    index.Add(candidate);
                }
                while (count < target && count > 0)
                {
                    // Starting below zero lets a candidate that coincides with a placed instance
                    // still win; the value stays negative only if every try failed, and then the
                    // run ends early.
                    float bestDistance = -1.0f;
                    Placement best{};
                    for (uint32_t c = 0; c < kCandidates; ++c)
                    {
                        if (!PlaceOnRun(candidate, type, random.NextFloat() * v, run, path, quarter, random))
                            continue;
                        const float nearest = index.Nearest(candidate);
                        if (nearest > bestDistance)
                        {
                            bestDistance = nearest;
                            best = candidate;
                        }
                    }
                    if (bestDistance < 0.0f)
                        break;
                    placed[count++] = best;
                    index.Add(best);
                }
            }
            else if (PlaceOnRun(candidate, type, v * 0.5f, run, path, quarter, random))
            {
                // Targets of 0 and 1 both end here, with a single instance at the middle of the
                // run.
                placed[count++] = candidate;
            }
            if (count == 0)
                continue;
            // A group is written whole or not at all.
            if (list && counters.groups < list->groupCount && counters.instances + count <= instanceCapacity)
            {
                Instance* first = list->instances + counters.instances;
                for (uint32_t p = 0; p < count; ++p)
                    first[p] = Instance{placed[p].x, placed[p].y, 0.0f, 0.0f, 0.0f};
                list->groups[counters.groups] = InstanceGroup{count, first, type.instanceType};
            }
            // The counters advance whether or not the group was written, so counting and filling
            // return the same totals.
            ++counters.groups;
            counters.instances += count;
        }
    }
    scratch.Free(placed);
    scratch.Free(runs);
    scratch.Free(visited);
    if (marked)
        scratch.PopMark();
    return counters;
}

StructureSlot* StructureStore::BuildCliffClutter(const CliffClutterDescription& description,
                                                 const StructureBuildRecord& build, const AllocatorRef& persistent,
                                                 const AllocatorRef& scratch, LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    const StructureSlot* source = Find(description.graphId);
    // The payload is a union, so the kind must match before its graph member is read.
    if (!source || source->kind != PayloadKind::FeatureLineGraph)
    {
        frame.Finish();
        return nullptr;
    }
    const FeatureLineGraph& graph = source->payload.graph.graph;
    StructureSlot* slot = Append(description.outputId, PayloadKind::Instances);
    if (!slot)
    {
        frame.Finish();
        return nullptr;
    }
    // The map's width in world units: (W, 0, -W) through hex to world, less the origin.
    const ZhqMatrixRow& m = build.matrices[4];
    const float w = static_cast<float>(build.hexMap.width);
    // RunPath adds this to node positions, so both must be in the same space.
    const Float2 wrap{w * m.mRow0.x - w * m.mRow2.x, w * m.mRow0.y - w * m.mRow2.y};
    const uint32_t types = description.types ? description.typeCount : 0;
    ScatterCounters counted;
    // Each type gets its own sequence: with seed 89894 the types use 89894, 89895 and so on. The
    // totals carry over from type to type.
    for (uint32_t j = 0; j < types; ++j)
        counted = ScatterOnRuns(counted, nullptr, 0, description.types[j], static_cast<uint32_t>(description.seed) + j,
                                graph, wrap, scratch);
    InstanceListPayload& list = slot->payload.instances;
    if (MakeInstanceList(list, counted.groups, counted.instances, persistent))
    {
        // Starts again from zero with the same seeds, so every group lands at the offset the
        // counting pass gave it. If the arrays could not be made, this is skipped and the slot is
        // still returned.
        ScatterCounters filled;
        for (uint32_t j = 0; j < types; ++j)
            filled = ScatterOnRuns(filled, &list, counted.instances, description.types[j],
                                   static_cast<uint32_t>(description.seed) + j, graph, wrap, scratch);
    }
    frame.Finish();
    return slot;
}
} // namespace Synthesis
