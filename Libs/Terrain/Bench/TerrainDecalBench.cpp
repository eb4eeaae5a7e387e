// The decal stores' bins against a plain scan, and a cell's decal gathering against the sort it
// contains, in the same run, best of many rounds each: a query of one cell's rectangle in a
// store of 10,000 decals over a 128 x 80-cell world must be at least 10x faster than testing
// all 10,000 rectangles; gathering and batching 1,024 decals for one cell must cost at most 2x
// sorting the same 1,024 records with std::sort.
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Platform/TempHeap.h"
#include "Terrain/AssetSlotTable.h"
#include "Terrain/TerrainWorldDecalStore.h"
#include "Terrain/Terrain_DecalSystem.h"
#include "Terrain/Terrain_ProceduralDecalSet.h"
#include "Types/Math/Half.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
constexpr int32_t kColumns = 128;
constexpr int32_t kRows = 80;
constexpr float kCellSize = 64.0f;
// 8192 by 5120 units.
constexpr DecalRect kWorld = {0, 0, kColumns* kCellSize, kRows* kCellSize};

// reset() runs before each round and outside the timing. The smallest time is kept because
// interruptions can only add to it.
template <class Work, class Reset> double BestOfMicroseconds(Work& work, Reset& reset, int rounds)
{
    double fastest = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        reset();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

// Files the figures first, so they are recorded for a failed run too. The ratio is passed in
// because the two benchmarks divide in opposite directions.
void Report(benchmark::State& state, double workUs, double baselineUs, double ratio, bool failed, const char* failure)
{
    state.counters["work_us"] = workUs;
    state.counters["baseline_us"] = baselineUs;
    state.counters["ratio"] = ratio;
    if (failed)
    {
        std::fprintf(stderr, "%s: ratio %.2f (%.1f us against %.1f us)\n", failure, ratio, workUs, baselineUs);
        state.SkipWithError(failure);
    }
}

void BM_CellQueryAgainstScan(benchmark::State& state)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0, kWorld.maxX), y(0, kWorld.maxY), size(4, kCellSize);
    TerrainWorldDecalStore store;
    store.Init(kWorld, kColumns, kRows, "Bench");
    std::vector<DecalRect> rects;
    for (int i = 0; i < 10000; ++i)
    {
        // The centre lies in the world, but up to half a size, 32 units, can reach over its edge.
        const float cx = x(random), cy = y(random), w = size(random), h = size(random);
        const DecalRect rect = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        // A rectangle enters the scan's list only if the store took the decal, so both sides
        // search the same set.
        if (store.Add({0, {1, 0, 0, 0}, 1}, rect, 0, 0, 1, nullptr, nullptr, {1, 0, 0, 0, 2, 0}))
            rects.push_back(rect);
    }
    // Column 60, row 40: x from 3840 to 3904 and y from 2560 to 2624. With sizes around 34 units,
    // some two or three of the 10,000 decals should touch it.
    const DecalRect cell = {60 * kCellSize, 40 * kCellSize, 61 * kCellSize, 41 * kCellSize};
    std::vector<TerrainDecalRecord> records(1024);
    uint32_t hits = 0, scanned = 0;
    auto query = [&] { hits = store.Query(cell, 1, records.data(), 1024); };
    auto scan = [&] {
        scanned = 0;
        // Each rectangle is tested in place and shifted by one world width to either side, three
        // tests per decal. The comparisons are strict, so rectangles that only share an edge do
        // not count.
        for (const DecalRect& rect : rects)
            for (float offset : {-kWorld.maxX, 0.0f, kWorld.maxX})
                scanned += rect.minX + offset < cell.maxX && cell.minX < rect.maxX + offset && rect.minY < cell.maxY &&
                           cell.minY < rect.maxY;
        // Keeps the compiler from dropping a scan whose result nothing in the round uses.
        benchmark::DoNotOptimize(scanned);
    };
    auto nothing = [] {};
    double ratio = 0, queryUs = 0, scanUs = 0;
    for (auto _ : state)
    {
        queryUs = BestOfMicroseconds(query, nothing, 200);
        scanUs = BestOfMicroseconds(scan, nothing, 200);
        ratio = scanUs / queryUs;
    }
    // Both counts are from the last round. A fast query that finds something else would make the
    // ratio worthless.
    if (hits != scanned)
        state.SkipWithError("the query and the scan disagree");
    Report(state, queryUs, scanUs, ratio, ratio < 10.0, "query not 10x faster than the scan");
}
// One iteration is enough, as the body repeats each side 200 times itself.
BENCHMARK(BM_CellQueryAgainstScan)->Unit(benchmark::kMicrosecond)->Iterations(1);

void BM_GatherAgainstSort(benchmark::State& state)
{
    // The program's scratch heap, which gatherings take their records from.
    Platform::GetTempHeap().Init(4u << 20, nullptr);
    Graphics::EndCommandFrame();
    Graphics::ShaderRegistry::InitVertexFormats();
    Graphics::CommandStream* stream =
        Graphics::CommandStream::Create(Graphics::CommandStreamDesc{0, 64, 64 * 1024, 0, 16, 8, 4, 2, 0}, 0);
    Graphics::CommandStreamNode* drawList = Graphics::Renderer::CreateCommandStreamNode({256, 16 * 1024, 0});
    TerrainDecalVertexPool pool;
    pool.Create(0);
    AssetSlotTable table;
    // Two triangles that make up the unit square; each corner serves as both pairs of a vertex's
    // values.
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    std::vector<TerrainPoolVertex> vertices;
    for (const auto& corner : corners)
        vertices.push_back({Math::FloatToHalf(corner[0]), Math::FloatToHalf(corner[1]), Math::FloatToHalf(corner[0]),
                            Math::FloatToHalf(corner[1])});
    // The table keeps the pointer and not a copy, so vertices must stay unchanged from here on.
    // The result is 1, since slot 0 is taken by the constructor.
    const int32_t slot = static_cast<int32_t>(table.Register(vertices.data(), 6));

    TerrainWorldDecalStore store;
    store.Init(kWorld, kColumns, kRows, "Bench");
    std::mt19937 random(11);
    // At most 56, so a decal 6 units wide ends by 62 and stays inside the 64-unit cell: the query
    // can find all 1,024.
    std::uniform_real_distribution<float> offset(0, kCellSize - 8);
    const float x0 = 60 * kCellSize, y0 = 40 * kCellSize;
    for (int i = 0; i < 1024; ++i)
    {
        const float x = x0 + offset(random), y = y0 + offset(random);
        // Four values by eight give at most 32 combinations, so many records share theirs.
        const TerrainDecalDesc desc = {
            static_cast<float>(random() % 4), {static_cast<uint16_t>(random() % 8), 1, 2, 3}, 1};
        store.Add(desc, {x, y, x + 6, y + 6}, 0, 0.3f, 0.95f, nullptr, nullptr, {slot, 0, 0, 0, 2, 0});
    }
    TerrainDecalStoreList stores;
    stores.Add(&store);
    const TerrainDecalQuery query = {
        {x0, y0, x0 + kCellSize, y0 + kCellSize}, TerrainDecalBatcher::kBakeCapacity, 1, 1, 0};
    std::vector<TerrainDecalRecord> shuffled(1024);
    // Cut to the number the query returned, so that the sort gets real records only.
    shuffled.resize(store.Query(query.rect, 1, shuffled.data(), 1024));
    std::vector<TerrainDecalRecord> sorting;

    TerrainDecalBatcher batcher(pool);
    TerrainDecalGatherResult result = {};
    auto gather = [&] { result = batcher.GatherAndBatch(stores, table, *stream, *drawList, query, 0); };
    // The frame's buffer mapping is the renderer's, paid once a frame for all its bakes.
    auto nextFrame = [&] {
        drawList->Reset(); // a frame's draw list starts empty
        // The old frame is closed before the new one begins, and room is taken ahead of the
        // gathering. As the reset step, none of this is timed.
        pool.EndFrame(0);
        Graphics::EndCommandFrame();
        pool.BeginFrame();
        pool.TakeRoom(0, 0);
    };
    auto sort = [&] {
        std::sort(sorting.begin(), sorting.end(), [](const TerrainDecalRecord& a, const TerrainDecalRecord& b) {
            // The order function of the decal system itself, so the baseline compares records by
            // the same rule.
            return TerrainDecalRecordBefore(a, b);
        });
    };
    // Each round needs the unsorted records back; sorting a sorted vector would be a different
    // measurement.
    auto reshuffle = [&] { sorting = shuffled; };
    double ratio = 0, gatherUs = 0, sortUs = 0;
    for (auto _ : state)
    {
        gatherUs = BestOfMicroseconds(gather, nextFrame, 200);
        sortUs = BestOfMicroseconds(sort, reshuffle, 200);
        ratio = gatherUs / sortUs;
    }
    state.counters["records"] = static_cast<double>(shuffled.size());
    // Taken from the last gathering; zero draws fails the run below, since an empty gathering
    // would look fast.
    state.counters["draws"] = result.draws;
    // 1,024 records fill a bake's capacity, which the result reports as not complete; a
    // dropped batch is what would make the figure wrong.
    Report(state, gatherUs, sortUs, ratio, ratio > 2.0 || result.droppedBatches != 0 || result.draws == 0,
           "gathering over 2x the sort, or batches dropped");
    pool.Release();
    Graphics::Renderer::ReleaseCommandStreamNode(drawList);
    Graphics::EndCommandFrame();
    Graphics::CommandStream::Destroy(stream);
    Graphics::EndCommandFrame();
    // The scratch heap goes last, after the pool, the draw list and the stream are released.
    Platform::GetTempHeap().Shutdown();
}
BENCHMARK(BM_GatherAgainstSort)->Unit(benchmark::kMicrosecond)->Iterations(1);
} // namespace
