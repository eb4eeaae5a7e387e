// The class mask of one 256 x 256 tile with a coast through its middle (blocks inside the land,
// boundary blocks by the doubled lattice, the contour strip) against the plain fill of the same
// tile, one thread. The goal: the mask costs at most six fills. Then the hills pass over the
// same tile on one job-manager thread and on eight (no speed-up is asked: blocks are small).

#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/HillsPass.h"
#include "Synthesis/Passes/PartitionMaskPass.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/StructureStore.h"

#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Synthesis;

// Times one pass at a time on a single 256 x 256 tile. Each benchmark builds a Fixture, which owns
// the map, the two contour graphs, the tile and the ID and height grids, then calls SetupGlobal
// once, ProcessTile in the timed loop and Release at the end. The fixture must outlive the pass,
// whose input points into it. The grids are not refilled between iterations, so a pass starts from
// what its last run left there.
constexpr int32_t kSize = 256;
constexpr float kCellsPerHex = 32.0f;

// A straight contour along cell cube column a = 128, node j's parent being j + 1.
struct Contour
{
    std::vector<FeatureLineNode> nodes;
    FeatureLineGraph graph{};
    Contour()
    {
        for (uint32_t j = 0; j < 33; ++j)
        {
            FeatureLineNode node{};
            node.position[0] = 128.0f;
            // The second coordinate runs from -64 to -64 + 8 * 32 = 192. With the column shift of
            // 128 >> 1 = 64 that is rows 0 to 256, the full height of the tile.
            node.position[1] = -64.0f + 8.0f * static_cast<float>(j);
            node.position[2] = -node.position[0] - node.position[1];
            node.position[3] = 1.0f;
            // The links run opposite ways along the line: node 5 has 6 as prev and 4 as next. Node
            // 32 has no prev and node 0 no next, so the contour is open.
            node.prev = j + 1 < 33 ? Links::Make(j + 1, 1) : Links::kEmpty;
            for (uint32_t& link : node.next)
                link = Links::kEmpty;
            node.next[0] = j > 0 ? Links::Make(j - 1, 1) : Links::kEmpty;
            node.kind = 1;
            nodes.push_back(node);
        }
        // The graph only borrows the nodes, so it is set after the last push_back, which could
        // still move them. A copied Contour would keep pointing at the nodes of its source.
        graph.capacity = static_cast<uint32_t>(nodes.size());
        graph.nodes = nodes.data();
    }
};

struct Fixture
{
    std::vector<HexMapCell> cells;
    HexMap map;
    Contour offset, spline;
    StructureSlot slots[2] = {};
    Input input;
    AllocatorRef heap;
    std::vector<uint8_t> scratchBuffer = std::vector<uint8_t>(4 << 20);
    LinearArena scratchArena;
    JobContext context;
    Tile tile;
    JobData data;

    Fixture()
    {
        // Land in the left half of a map of 8 x 12 hexes, water in the right.
        cells.assign(8 * 12, HexMapCell{1, 1, 0, 0, 0, {0, 0}});
        // The land's edge moves one column every two rows, so c - (r >> 1) stays below 4, and 4
        // hexes of 32 cells match the contour at 128. From row 10 on the limit is 9, past the 8
        // columns; the clamp then rewrites column 7 instead of the next row's first cell or, in
        // row 11, a cell past the end.
        for (int32_t r = 0; r < 12; ++r)
            for (int32_t c = 0; c < 4 + (r >> 1); ++c)
                cells[static_cast<size_t>(r) * 8 + std::min(c, 7)] = HexMapCell{0, 0, 0, 0, 0, {0, 0}};
        map = HexMap{8, 12, 0, cells.data()};
        for (ZhqMatrixRow& m : input.parameters.matrices)
            m = ZhqMatrixRow::Identity();
        ZhqMatrixRow& toHex = input.parameters.matrices[0];
        toHex.mRow0 = {1.0f / kCellsPerHex, 0, 0, 0};
        toHex.mRow1 = {0, 1.0f / kCellsPerHex, 0, 0};
        toHex.mRow2 = {0, 0, 0, 0};
        ZhqMatrixRow& toWorld = input.parameters.matrices[3];
        toWorld.mRow0 = {1, 0.5f, 0, 0};
        toWorld.mRow1 = {0, 1, 0, 0};
        toWorld.mRow2 = {0, 0, 0, 0};
        input.hexMap = &map;
        // The ids are how a pass names its graphs: BM_PartitionMaskPass asks for spline 1 and
        // offset 2. Both payloads point at nodes owned by the fixture.
        slots[0].id = 1;
        slots[0].kind = PayloadKind::FeatureLineGraph;
        slots[0].payload.graph.graph = spline.graph;
        slots[1].id = 2;
        slots[1].kind = PayloadKind::FeatureLineGraph;
        slots[1].payload.graph.graph = offset.graph;
        input.structures = slots;
        input.structureCount = input.structureCapacity = 2;
        // Tile and grid have the same size and the apron is zero, so there is just one tile,
        // padded[0], whose core equals its padded area.
        Tiling tiling;
        tiling.gridSize = {kSize, kSize};
        tiling.tileSize = {kSize, kSize};
        tiling.apron = {0, 0};
        input.tiles.Build(tiling, toWorld, heap);
        input.gridSize = {kSize, kSize};
        scratchArena.Init(scratchBuffer.data(), scratchBuffer.size(), true);
        context.scratch = AllocatorRef{&scratchArena, 16, 0, 0};
        tile.index = 0;
        tile.padded = tile.core = input.tiles.padded[0];
        tile.paddedSize = {kSize, kSize};
        data.ids.Allocate({kSize, kSize}, heap);
        data.ids.Fill(0x2000002);
        data.height.SetRange(-25.0f, 110.0f);
        data.height.grid.Allocate({kSize, kSize}, heap);
        data.height.grid.Fill(static_cast<uint32_t>(data.height.Quantize(3.5f)));
    }
    ~Fixture()
    {
        data.height.grid.Release(heap);
        data.ids.Release(heap);
        input.tiles.Release(heap);
    }
};

void BM_FillIDPass(benchmark::State& state)
{
    Fixture f;
    FillIDPass pass;
    pass.value = 0x2000002;
    pass.SetupGlobal(f.input, f.context, f.heap, f.heap);
    for (auto _ : state)
    {
        pass.ProcessTile(f.context, f.tile, f.data);
        benchmark::DoNotOptimize(f.data.ids.Cells());
    }
    pass.Release(f.heap, nullptr);
}
BENCHMARK(BM_FillIDPass)->Unit(benchmark::kMicrosecond);

void BM_PartitionMaskPass(benchmark::State& state)
{
    Fixture f;
    PartitionMaskPass pass;
    pass.quadWidthShift = 4;
    pass.hexClassMask = 1;
    pass.conditionMask = 0xFFFFFFFF;
    pass.setBits = 0x1000000;
    pass.offsetGraphId = 2;
    pass.splineGraphId = 1;
    pass.SetupGlobal(f.input, f.context, f.heap, f.heap);
    for (auto _ : state)
    {
        pass.ProcessTile(f.context, f.tile, f.data);
        benchmark::DoNotOptimize(f.data.ids.Cells());
    }
    pass.Release(f.heap, nullptr);
}
BENCHMARK(BM_PartitionMaskPass)->Unit(benchmark::kMicrosecond);
// Every land cell under one hill layer of a 64 x 64 image at half scale.
void BM_HillsPass(benchmark::State& state)
{
    const auto threads = static_cast<int32_t>(state.range(0));
    Platform::JobManager::Init(threads);
    {
        // The inner scope ends the fixture before Shutdown. Pass, job list and job set are given
        // back first, while the job manager still runs.
        Fixture f;
        f.data.ids.Fill(0x1000000);
        f.context.multithreaded = threads > 1;
        f.context.threadCount = static_cast<uint32_t>(threads);
        f.context.jobList = threads > 1 ? Platform::JobManager::CreateJobList() : 0;
        std::vector<uint8_t> texels(64 * 64);
        // 37 is odd, so any 256 texels in a row hold each byte value once: texel 7 gives 259 & 255
        // = 3. The image is rough but the same in every run.
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<uint8_t>((i * 37) & 255);
        const HillImage image{texels.data(), 0.0f, 0.05f, 64, 64, 64};
        static const uint32_t masks[4] = {1, 0xFFFFFFFF, 0, 0};
        HillsPass pass;
        pass.cellMask = 0x1000000;
        pass.baseHeight = 3.5f;
        pass.layerCount = 1;
        pass.layers[0] = HillLayer{0.5f, 1.0f, 0.3f, &image, masks, &HexClassTest};
        pass.SetupGlobal(f.input, f.context, f.heap, f.heap);
        for (auto _ : state)
        {
            pass.ProcessTile(f.context, f.tile, f.data);
            benchmark::DoNotOptimize(f.data.height.grid.Cells());
        }
        pass.Release(f.heap, nullptr);
        if (f.context.jobList)
            Platform::JobManager::FreeJobList(f.context.jobList);
        Platform::JobManager::DestroyJobSet(&f.context.jobSet);
    }
    Platform::JobManager::Shutdown();
}
BENCHMARK(BM_HillsPass)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
