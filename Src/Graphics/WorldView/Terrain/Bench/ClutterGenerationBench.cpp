// Clutter generation: 1,000 plot patches of an 80 x 50 map on one job-manager thread and on
// eight (same run), and one patch against drawing the same candidates from the point tiling
// alone.
#include "Graphics/WorldView/Terrain/Clutter/ClutterGenerator.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Platform/Jobs/JobManager.h"
#include "Types/Math/PointTiling.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Times clutter generation for single plots and for a batch of 1,000, and sets it against the bare
// point tiling for the same plots. One static Forest supplies grid, heights, fog and plants; Patch
// makes a generator context that points into it, and nothing writes to it after construction, so
// jobs on several threads can share it. Each run writes to a ClutterGeneratorRun of its own or to
// one reused in sequence. TilingOf works out the matching rectangle and density by hand, so it has
// to follow the generator's own calculation for the comparison to mean anything.
constexpr int32_t kWidth = 80, kHeight = 50;

// The minimum is a quarter of the count in whole numbers: 16 gives 4, 12 gives 3 and the centre
// model's 0 stays 0.
FoliagePlant Plant(uint32_t count, uint8_t level, uint8_t flags)
{
    FoliagePlant plant;
    plant.count = count;
    plant.minCount = count / 4;
    plant.priorityLevel = level;
    plant.flags = flags;
    plant.scale = 1.0f;
    plant.scaleVariation = 0.2f;
    plant.width = 2.0f;
    plant.radius = 1.5f;
    return plant;
}

// A forest: three plants over two levels (one that may not overlap) and a centre model, on
// rolling ground with the height band and slope rules on.
struct Forest
{
    WorldGrid grid;
    ClutterHexGeometry geometry;
    Engine::TerrainHeightSampler heights;
    PlotVisibilityMap fog;
    FoliageSet set;

    Forest()
    {
        // The wrap argument here and wrapX in Patch are both true and should be changed together.
        WorldGrid::Init(grid, {kWidth, kHeight}, true, 64);
        // Taken from the finished grid; the height area below and the rectangles in TilingOf use
        // the same world bounds.
        geometry = MakeClutterHexGeometry(grid);
        Engine::TerrainHeightParameters p;
        p.minX = geometry.worldMin.x;
        p.minY = geometry.worldMin.y;
        p.maxX = geometry.worldMax.x;
        p.maxY = geometry.worldMax.y;
        p.width = 1024;
        p.height = 512;
        heights.Initialize(p, nullptr);
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x)
                heights.GetGrid().SetSample(x, y, 3.0f * std::sin(0.05f * x) * std::cos(0.07f * y));
        fog.Init(grid);
        // One value for the whole map, so fog makes no difference between plots.
        fog.SetAll(2);

        const FoliagePlant plants[] = {Plant(16, 0, kPlantAllowOverlap | (1u << kPlantRotateShift)),
                                       Plant(12, 1, 1u << kPlantRotateShift),
                                       Plant(12, 1, kPlantAllowOverlap | (2u << kPlantRotateShift)),
                                       Plant(0, 0, kPlantIsCenterModel | kPlantAllowOverlap)};
        // TilingOf reads its total from this same group; filling another one would leave the
        // tiling with a density of zero.
        FoliagePlantGroup& group = set.groups[1];
        for (const FoliagePlant& plant : plants)
        {
            // Read before the count goes up, so it is the slot the plant is about to take: the
            // fourth plant gets index 3.
            if (plant.IsCenterModel())
                group.centerIndex = group.plantCount;
            group.plants[group.plantCount++] = plant;
            // The total comes to 16 + 12 + 12 = 40, as the centre model adds 0.
            group.totalCount += plant.count;
        }
        set.density = 1.0f;
        set.inverseEdgeFalloff = 4.0f;
        set.clipLow = -2.5f;
        set.clipHigh = 10.0f;
        set.flags = kFoliageTerrainHeight | kFoliageClipSloped;
    }

    ClutterGeneratorContext Patch(int32_t x, int32_t y) const
    {
        ClutterGeneratorContext context;
        // The context borrows geometry, set, heights and fog from this object, which must outlive
        // each context made from it.
        context.geometry = &geometry;
        context.mapSpan2 = ClutterMapSpan2(kWidth, kHeight);
        context.set = &set;
        context.mode = ClutterMode::Plot;
        // Shifts the column by half the row to get the hex coordinate: plot (40, 25) becomes (28,
        // 25). The third value wraps at 256, so here 40 * 7 + 25 = 305 is stored as 49.
        context.shape.plot = {static_cast<float>(x - (y >> 1)), static_cast<float>(y), static_cast<uint8_t>(x * 7 + y)};
        // Depends on the plot alone, so a patch gets the same seed in every run. The unsigned
        // product may wrap, which is well defined.
        context.seed = static_cast<uint32_t>(x) * 0x9E3779B9u ^ static_cast<uint32_t>(y);
        context.heights = &heights;
        context.fog = &fog;
        context.wrapX = true;
        return context;
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so the half million
// height samples are not part of a measurement.
const Forest& TheForest()
{
    static const Forest forest;
    return forest;
}

// Each job owns its result, so jobs running side by side share only the read-only Forest. The
// result sits on the heap and is reused by every iteration.
struct PatchJob final : Platform::Job
{
    ClutterGeneratorContext context;
    std::unique_ptr<ClutterGeneratorRun> run = std::make_unique<ClutterGeneratorRun>();
    void Execute(int32_t) override { ClutterGenerator::Generate(context, *run); }
};

void BM_ClutterPatchesThreads(benchmark::State& state)
{
    const Forest& forest = TheForest();
    Platform::JobManager::Init(static_cast<int32_t>(state.range(0)));
    // Created at full size and never grown, because the pointers collected below would dangle if
    // the vector moved its elements.
    std::vector<PatchJob> jobs(1000);
    std::vector<Platform::Job*> pointers;
    for (size_t i = 0; i < jobs.size(); ++i)
    {
        // Fills rows 0, 4, 8 and so on: job 999 is 999 / 80 = 12, times 4, so row 48, column 39.
        // The 1,000 plots are all different and spread over the map.
        jobs[i].context =
            forest.Patch(static_cast<int32_t>(i % kWidth), static_cast<int32_t>(i / kWidth * 4 % kHeight));
        pointers.push_back(&jobs[i]);
    }
    Platform::JobSet set;
    uint64_t instances = 0;
    for (auto _ : state)
    {
        Platform::JobManager::AddJobs(pointers.data(), static_cast<int32_t>(pointers.size()), &set,
                                      {"Clutter_Update_Job", 0});
        // The counts may be read only after this wait, since the jobs write them on other threads.
        Platform::JobManager::Wait(&set);
        for (const PatchJob& job : jobs)
            instances += job.run->count;
    }
    // The set is given back while the job manager still runs.
    Platform::JobManager::DestroyJobSet(&set);
    Platform::JobManager::Shutdown();
    // The 1000 is the number of jobs and has to change with it.
    state.counters["instances/patch"] =
        benchmark::Counter(static_cast<double>(instances) / (1000.0 * static_cast<double>(state.iterations())));
}
// Wall time is what counts, as the work is done on other threads and the calling thread's CPU time
// would not show it.
BENCHMARK(BM_ClutterPatchesThreads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_ClutterOnePatch(benchmark::State& state)
{
    // The same plot as in BM_ClutterPointTilingOnePatch, so the two times can be set side by side.
    const ClutterGeneratorContext context = TheForest().Patch(40, 25);
    auto run = std::make_unique<ClutterGeneratorRun>();
    for (auto _ : state)
    {
        ClutterGenerator::Generate(context, *run);
        benchmark::DoNotOptimize(run->count);
    }
    state.counters["candidates"] = run->candidateCount;
}
BENCHMARK(BM_ClutterOnePatch)->Unit(benchmark::kMicrosecond);

// The blue-noise points the same patch draws, with nothing done to them.
void CountPoints(void* user, uint32_t count, const float* xs, const float*)
{
    // Forces the coordinates to be treated as used, so producing them cannot be optimised away.
    benchmark::DoNotOptimize(xs);
    *static_cast<uint32_t*>(user) += count;
}

// The rectangle and density the patch's blue noise is drawn with.
struct PatchTiling
{
    ZhqRect rect;
    float density;
};

PatchTiling TilingOf(const Forest& forest, int32_t x, int32_t y)
{
    const ClutterGeneratorContext context = forest.Patch(x, y);
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(forest.grid, x, y);
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(forest.grid.hexToWorld, corners);
    // Starting from the infinities lets the first corner set all four limits.
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const ZhqVector2& corner : corners)
    {
        minX = std::fmin(minX, centre.x + corner.x);
        minY = std::fmin(minY, centre.y + corner.y);
        maxX = std::fmax(maxX, centre.x + corner.x);
        maxY = std::fmax(maxY, centre.y + corner.y);
    }
    const ClutterHexGeometry& g = forest.geometry;
    // Both axes are divided by the longer side of the map, which keeps the pattern's proportions;
    // dividing each by its own side would stretch it.
    const float extent = std::fmax(g.worldMax.x - g.worldMin.x, g.worldMax.y - g.worldMin.y);
    // The hexagon's box is widened to whole world units before scaling: a span from 12.3 to 15.1
    // becomes 12 to 16.
    const ZhqRect rect = {{(std::floor(minX) - g.worldMin.x) / extent, (std::floor(minY) - g.worldMin.y) / extent},
                          {(std::ceil(maxX) - g.worldMin.x) / extent, (std::ceil(maxY) - g.worldMin.y) / extent}};
    return {rect, static_cast<float>(forest.set.groups[1].totalCount) * context.mapSpan2};
}

void BM_ClutterPointTilingOnePatch(benchmark::State& state)
{
    const PatchTiling tiling = TilingOf(TheForest(), 40, 25);
    uint32_t points = 0;
    for (auto _ : state)
    {
        // CountPoints adds to the total, so it is cleared each time and the counter shows one
        // patch, not the sum over iterations.
        points = 0;
        Math::PointTiling(&CountPoints, &points, tiling.density, tiling.rect);
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_ClutterPointTilingOnePatch)->Unit(benchmark::kMicrosecond);

// Both in turn over 100 plots, so a busy machine slows them alike: the cost of generation
// over the cost of its point tiling ("ratio"). The single-patch pair above runs each hot.
void BM_ClutterPatchOverPointTiling(benchmark::State& state)
{
    const Forest& forest = TheForest();
    std::vector<ClutterGeneratorContext> contexts;
    std::vector<PatchTiling> tilings;
    for (int32_t i = 0; i < 100; ++i)
    {
        // Column and row both move with i, for example i = 10 gives plot (10, 20). Both lists are
        // filled with the same plots in the same order, so one index serves for both.
        contexts.push_back(forest.Patch(i % kWidth, (i * 7) % kHeight));
        tilings.push_back(TilingOf(forest, i % kWidth, (i * 7) % kHeight));
    }
    auto run = std::make_unique<ClutterGeneratorRun>();
    using Clock = std::chrono::steady_clock;
    Clock::duration generation{}, tiling{};
    for (auto _ : state)
        for (size_t i = 0; i < contexts.size(); ++i)
        {
            // Whichever runs first finds the tiling's tables cold: the order alternates.
            uint32_t points = 0;
            const bool generateFirst = (i & 1) == 0;
            const Clock::time_point t0 = Clock::now();
            if (generateFirst)
                ClutterGenerator::Generate(contexts[i], *run);
            else
                Math::PointTiling(&CountPoints, &points, tilings[i].density, tilings[i].rect);
            const Clock::time_point t1 = Clock::now();
            if (generateFirst)
                Math::PointTiling(&CountPoints, &points, tilings[i].density, tilings[i].rect);
            else
                ClutterGenerator::Generate(contexts[i], *run);
            const Clock::time_point t2 = Clock::now();
            benchmark::DoNotOptimize(points);
            // The first span belongs to whichever ran first: for even i that is generation, for
            // odd i the tiling, so the two sums swap spans.
            generation += generateFirst ? t1 - t0 : t2 - t1;
            tiling += generateFirst ? t2 - t1 : t1 - t0;
        }
    // Both sums are in the same clock unit, which cancels out: a ratio of 3 means generation takes
    // three times as long as its tiling.
    state.counters["ratio"] = static_cast<double>(generation.count()) / static_cast<double>(tiling.count());
}
BENCHMARK(BM_ClutterPatchOverPointTiling)->Unit(benchmark::kMillisecond);
} // namespace
