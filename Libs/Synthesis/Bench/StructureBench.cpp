// The structure builders on a generated 128 x 80 map (continents, mountains, ice caps):
// all of them in their terrain-build order, and the coast builder alone against one plain
// pass over every hex edge that classifies it (inside against outside), in the same run.

#include "Synthesis/Structures/CliffClutterBuilder.h"
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Synthesis/LinearArena.h"

#include "Types/Math/Noise.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace
{
using namespace Synthesis;

// Times the structure builders on one generated map shared by all iterations. The masks used
// throughout have one bit per hex class, with 4 for mountains, 5 for the ice caps and 0 left
// outside the coast. One benchmark runs a series of builders into a fresh store; the other times
// the coast builder on arenas and on the heap beside ClassifyEdges, and reports best times and
// ratios as counters. The map's build record points into its own cells, so a GeneratedMap should
// not be copied.
struct GeneratedMap
{
    std::vector<HexMapCell> cells;
    StructureBuildRecord build{};
    GeneratedMap()
    {
        const int32_t w = 128, h = 80;
        cells.resize(static_cast<size_t>(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
            {
                const float n = Math::SimplexNoise2(static_cast<float>(x) * 0.06f, static_cast<float>(y) * 0.06f);
                // Noise 0.7 gives class 4, 0.3 class 2, 0.05 class 1 and zero or less class 0. The
                // first and last three rows become class 5 afterwards, whatever the noise said.
                int32_t cls = n > 0.55f ? 4 : n > 0.1f ? 2 : n > 0.0f ? 1 : 0;
                if (y < 3 || y >= h - 3)
                    cls = 5;
                cells[static_cast<size_t>(y) * w + x] = HexMapCell{cls, 0, cls + 100, 0, 0, {0, 0}};
            }
        build.hexMap.width = w;
        build.hexMap.height = h;
        build.hexMap.wrapX = 1;
        build.hexMap.cells = cells.data();
        for (ZhqMatrixRow& m : build.matrices)
            m = ZhqMatrixRow::Identity();
    }
};

const uint32_t kChannels[1] = {4};
const EdgeClassRecord kClasses[1] = {{0xFFFFFFFFu, -1, 0}};
const float kJitter[1][kJitterRecordFloats] = {
    {1.0f, 1.3f, 1.2f, 1.1f, 0.5f, 0.5f, 0.5f, 1.2f, 1.2f, 1.2f, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f}};

// The description keeps pointers to the arrays above, which live as long as the program, so it can
// be returned by value. Both counts are 1 and must follow the arrays' lengths.
CoastDescription Coast(uint32_t insideMask, uint32_t levels)
{
    CoastDescription coast;
    coast.jitter = kJitter;
    coast.jitterCount = 1;
    coast.rule.insideMask = insideMask;
    coast.rule.edgeClassCount = 1;
    coast.rule.edgeClasses = kClasses;
    coast.rule.channels = kChannels;
    coast.levels = levels;
    return coast;
}

// One pass over every hex edge: is it between an inside and an outside hex?
uint32_t ClassifyEdges(const HexMap& map, uint32_t insideMask)
{
    uint32_t contour = 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const HexMapCell& cell = map.cells[static_cast<size_t>(y) * map.width + x];
            // Only inside hexes look at their neighbours, so a contour edge is counted once, from
            // its inner side.
            if (!(ClassBit(cell.primaryClass) & insideMask))
                continue;
            const int32_t q = HexToCubeQ(x, y);
            for (uint32_t d = 0; d < 6; ++d)
            {
                const HexMapCell* n = CellAtCube(map, q + kHexSteps[d][0], y + kHexSteps[d][1]);
                // A null neighbour, beyond the map, adds nothing: the map's rim is no contour. The
                // test yields 0 or 1.
                contour += n && !(ClassBit(n->primaryClass) & insideMask);
            }
        }
    return contour;
}

void BM_AllStructures(benchmark::State& state)
{
    GeneratedMap map;
    const AllocatorRef heap;
    for (auto _ : state)
    {
        // The store only points at its slots, so both are made anew in each iteration and the
        // slots must stay alive until Release.
        StructureSlot slots[StructureStore::kCapacity];
        StructureStore store;
        store.slots = slots;
        // The grid goes in before BuildElementSet, which is told of it by occupancyId 19. Its 128
        // x 80 is the size of the map.
        StructureSlot* occupancy = store.Append(19, PayloadKind::ShortGrid);
        MakeShortGrid(occupancy->payload.shortGrid, 128, 80, 0, heap);
        ElementType type{};
        for (FootprintCell& cell : type.footprint)
            cell = FootprintCell{0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
        type.footprint[0] = FootprintCell{0, 1u << 4, 0xFFFFFFFFu, 0, 0, 0, 0, 1};
        type.footprint[1] = FootprintCell{0, 1u << 4, 0xFFFFFFFFu, 0, 0, 0, 0, 1};
        ElementSetDescription elements;
        elements.typeCount = 1;
        elements.types = &type;
        elements.rotations = ElementRotations();
        elements.outputId = 20;
        elements.occupancyId = 19;
        store.BuildElementSet(elements, map.build, heap, heap, nullptr, nullptr);
        // Classes 1, 2 and 4 are inside, so class 0 and the ice of class 5 both lie outside this
        // coast.
        store.BuildCoastSplines(Coast((1u << 1) | (1u << 2) | (1u << 4), 3), map.build, heap, heap, nullptr, nullptr);
        const ClutterType clutter{0.3f, 0.1f, 0.3f, 4, 1};
        CliffClutterDescription cliffs;
        cliffs.typeCount = 1;
        cliffs.types = &clutter;
        store.BuildCliffClutter(cliffs, map.build, heap, heap, nullptr, nullptr);
        // The ice caps go through the same builder with ids of their own, so that their outputs
        // can be told apart from the first coast's.
        CoastDescription ice = Coast(1u << 5, 3);
        ice.copyId = 8;
        ice.graphId = 7;
        ice.chainIndexId = 9;
        store.BuildCoastSplines(ice, map.build, heap, heap, nullptr, nullptr);
        ShallowsHeightDescription shallows;
        shallows.classMaskA = 1u << 0;
        shallows.classMaskB = 1u << 1;
        store.BuildShallowsHeightGrid(shallows, map.build, heap, heap, nullptr, nullptr);
        const LandRule rules[] = {{1u << 4, -1, 0, 8.0f}};
        LandHeightDescription land;
        // 0xFE holds bits 1 to 7: every class here but 0, so the ice counts as land though the
        // first coast leaves it out.
        land.classMask = 0xFEu;
        land.ruleCount = 1;
        land.rules = rules;
        store.BuildLandHeightGrid(land, map.build, heap, heap, nullptr, nullptr);
        MountainDescription mountains;
        mountains.mountainMask = 1u << 4;
        mountains.blockingMask = 1u << 0;
        mountains.levels = 2;
        store.BuildMountainLines(mountains, map.build, heap, heap, nullptr, nullptr);
        benchmark::DoNotOptimize(store.count);
        // Release is inside the loop, so its cost is part of the time.
        store.Release(heap);
    }
}
BENCHMARK(BM_AllStructures)->Unit(benchmark::kMillisecond);

// The coast builder with no refinement (the tracing the plain pass compares with) and the
// plain pass, best of several rounds each, in turn. The builder runs as the terrain build runs
// it, on a persistent and a temporary arena given back to their marks after each build; the
// same build on the general heap is shown beside it (there every build's outputs land on pages
// the kernel has just handed out).
void BM_CoastToEdgePassRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    GeneratedMap map;
    const AllocatorRef heap;
    std::vector<uint8_t> persistentBytes(16u << 20), temporaryBytes(4u << 20);
    LinearArena persistentArena, temporaryArena;
    persistentArena.Init(persistentBytes.data(), persistentBytes.size(), true);
    temporaryArena.Init(temporaryBytes.data(), temporaryBytes.size(), true);
    const AllocatorRef persistent{&persistentArena, 16, 0, 0};
    const AllocatorRef temporary{&temporaryArena, 16, 0, 0};
    const uint32_t inside = (1u << 1) | (1u << 2) | (1u << 4);
    double bestCoast = 1e30, bestHeap = 1e30, bestPass = 1e30;
    for (auto _ : state)
    {
        // Each round times all three in turn, so a slow spell of the machine tends to touch them
        // alike, and the minimum drops disturbed rounds.
        auto start = Clock::now();
        benchmark::DoNotOptimize(ClassifyEdges(map.build.hexMap, inside));
        bestPass = std::min(bestPass, std::chrono::duration<double>(Clock::now() - start).count());
        {
            StructureSlot slots[StructureStore::kCapacity];
            StructureStore store;
            store.slots = slots;
            // The mark is set before the clock starts, and the store is released before PopMark,
            // while its memory is still held. Each round thus finds this arena as the last one
            // did, and neither step is timed.
            persistentArena.PushMark(true);
            start = Clock::now();
            store.BuildCoastSplines(Coast(inside, 0), map.build, persistent, temporary, nullptr, nullptr);
            bestCoast = std::min(bestCoast, std::chrono::duration<double>(Clock::now() - start).count());
            store.Release(persistent);
            persistentArena.PopMark();
        }
        {
            StructureSlot slots[StructureStore::kCapacity];
            StructureStore store;
            store.slots = slots;
            start = Clock::now();
            store.BuildCoastSplines(Coast(inside, 0), map.build, heap, heap, nullptr, nullptr);
            bestHeap = std::min(bestHeap, std::chrono::duration<double>(Clock::now() - start).count());
            store.Release(heap);
        }
    }
    // Seconds become microseconds: 0.0003 s shows as 300. The ratios need no scaling, as both
    // times are in seconds.
    state.counters["coast_us"] = bestCoast * 1e6;
    state.counters["coast_heap_us"] = bestHeap * 1e6;
    state.counters["edge_pass_us"] = bestPass * 1e6;
    state.counters["ratio"] = bestCoast / bestPass;
    state.counters["heap_ratio"] = bestHeap / bestPass;
}
// The count is fixed at 30 rounds. The benchmark's own time spans the edge pass and both builds of
// a round, so the counters are the results to read.
BENCHMARK(BM_CoastToEdgePassRatio)->Iterations(30)->Unit(benchmark::kMillisecond);
} // namespace
