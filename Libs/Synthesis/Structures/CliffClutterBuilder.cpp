#include "Synthesis/Structures/CliffClutterBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Synthesis
{
namespace
{
constexpr uint32_t kCandidates = 75;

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
    const uint32_t link = graph.nodes[node].prev;
    widths += static_cast<float>(static_cast<int32_t>(Links::Wrap(link)) - 1);
    return Links::Index(link);
}

struct Window
{
    Float2 p[4];
};

struct Placement
{
    float x;
    float y;
};

bool PlaceOnRun(Placement& out, const ClutterType& type, float x, const Run& run, const FeatureLineGraph& graph,
                Float2 wrap, const ZhqMatrixRow& quarter, Math::TinyMT& random)
{
    // The window P0..P3 along parent links, shifted so it is continuous across the seam.
    uint32_t node = run.first;
    float widths = 0.0f;
    Window window;
    const auto position = [&](uint32_t n, float w)
    { return Float2{graph.nodes[n].position[0] + w * wrap.x, graph.nodes[n].position[1] + w * wrap.y}; };
    window.p[0] = position(node, 0.0f);
    for (int i = 1; i < 4; ++i)
    {
        if (HasParent(graph, node))
            node = ParentOf(graph, node, widths);
        window.p[i] = position(node, widths);
    }
    const auto g = static_cast<uint32_t>(std::max(0.0f, std::floor(x)));
    if (run.count < 1 || g >= run.count - 1)
        return false;
    for (uint32_t slide = 0; slide < g; ++slide)
    {
        window.p[0] = window.p[1];
        window.p[1] = window.p[2];
        window.p[2] = window.p[3];
        if (HasParent(graph, node))
            node = ParentOf(graph, node, widths);
        window.p[3] = position(node, widths);
    }
    const float t = x - static_cast<float>(g);
    const Window& w = window;
    const float tx = (1.0f - t) * (w.p[2].x - w.p[0].x) + t * (w.p[3].x - w.p[1].x);
    const float ty = (1.0f - t) * (w.p[2].y - w.p[0].y) + t * (w.p[3].y - w.p[1].y);
    const float tz = -tx - ty;
    float nx = tx * quarter.mRow0.x + ty * quarter.mRow1.x + tz * quarter.mRow2.x;
    float ny = tx * quarter.mRow0.y + ty * quarter.mRow1.y + tz * quarter.mRow2.y;
    const float nz = tx * quarter.mRow0.z + ty * quarter.mRow1.z + tz * quarter.mRow2.z;
    const float divisor = std::min({std::fabs(nx) + std::fabs(ny), std::fabs(nx) + std::fabs(nz),
                                    std::fabs(ny) + std::fabs(nz)});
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
    const float offset = random.NextFloat() * (type.maxOffset - type.minOffset) + type.minOffset;
    out.x = (1.0f - t) * w.p[1].x + t * w.p[2].x + nx * offset;
    out.y = (1.0f - t) * w.p[1].y + t * w.p[2].y + ny * offset;
    return true;
}

uint32_t RoundHalfEven(float value)
{
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(std::nearbyint(value), 1e9f));
}
} // namespace

ScatterCounters ScatterOnRuns(ScatterCounters counters, InstanceListPayload* list, uint32_t instanceCapacity,
                              const ClutterType& type,
                              uint32_t seed, const FeatureLineGraph& graph, Float2 worldWrap,
                              const AllocatorRef& scratch)
{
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
            if (visited[j] || !graph.nodes[j].kind || !HasParent(graph, j))
                continue;
            // j itself is neither tested nor marked: the walk starts at its parent.
            float widths = 0.0f;
            uint32_t node = ParentOf(graph, j, widths);
            Run run{0, 0};
            while (node < graph.capacity && !visited[node])
            {
                visited[node] = 1;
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
        Math::TinyMT random(seed);
        const ZhqMatrixRow quarter = Math::CubeCoordinateRotation(1.5707964f);
        for (uint32_t r = 0; r < runCount; ++r)
        {
            const Run& run = runs[r];
            if (run.count < 2)
                continue;
            const float v = static_cast<float>(run.count - 1);
            const uint32_t target = std::min(RoundHalfEven(v * type.density), graph.capacity);
            uint32_t count = 0;
            Placement candidate{};
            if (target > 1)
            {
                if (PlaceOnRun(candidate, type, random.NextFloat() * v, run, graph, worldWrap, quarter, random))
                    placed[count++] = candidate;
                while (count < target && count > 0)
                {
                    float bestDistance = -1.0f;
                    Placement best{};
                    for (uint32_t c = 0; c < kCandidates; ++c)
                    {
                        if (!PlaceOnRun(candidate, type, random.NextFloat() * v, run, graph, worldWrap, quarter, random))
                            continue;
                        float nearest = INFINITY;
                        for (uint32_t p = 0; p < count; ++p)
                        {
                            const float dx = candidate.x - placed[p].x, dy = candidate.y - placed[p].y;
                            nearest = std::min(nearest, dx * dx + dy * dy);
                        }
                        if (nearest > bestDistance)
                        {
                            bestDistance = nearest;
                            best = candidate;
                        }
                    }
                    if (bestDistance < 0.0f)
                        break;
                    placed[count++] = best;
                }
            }
            else if (PlaceOnRun(candidate, type, v * 0.5f, run, graph, worldWrap, quarter, random))
            {
                placed[count++] = candidate;
            }
            if (count == 0)
                continue;
            if (list && counters.groups < list->groupCount && counters.instances + count <= instanceCapacity)
            {
                Instance* first = list->instances + counters.instances;
                for (uint32_t p = 0; p < count; ++p)
                    first[p] = Instance{placed[p].x, placed[p].y, 0.0f, 0.0f, 0.0f};
                list->groups[counters.groups] = InstanceGroup{count, first, type.instanceType};
            }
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
    const Float2 wrap{w * m.mRow0.x - w * m.mRow2.x, w * m.mRow0.y - w * m.mRow2.y};
    const uint32_t types = description.types ? description.typeCount : 0;
    ScatterCounters counted;
    for (uint32_t j = 0; j < types; ++j)
        counted = ScatterOnRuns(counted, nullptr, 0, description.types[j],
                                static_cast<uint32_t>(description.seed) + j, graph, wrap, scratch);
    InstanceListPayload& list = slot->payload.instances;
    if (MakeInstanceList(list, counted.groups, counted.instances, persistent))
    {
        ScatterCounters filled;
        for (uint32_t j = 0; j < types; ++j)
            filled = ScatterOnRuns(filled, &list, counted.instances, description.types[j],
                                   static_cast<uint32_t>(description.seed) + j,
                                   graph, wrap, scratch);
    }
    frame.Finish();
    return slot;
}
} // namespace Synthesis
