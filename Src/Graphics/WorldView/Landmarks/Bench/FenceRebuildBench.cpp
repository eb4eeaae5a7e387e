// Fence rebuilds: one plot of a 40-plot park changing (it leaves, then comes back), against a
// 7-plot park fenced from scratch, in the same run. Goal: the changed-plot update at most 1.5x
// the 7-plot build, as only the changed plot and its neighbours rebuild. The dynamic system's
// own builds (which delete the hidden records) run outside the timing.
#include "Graphics/WorldView/Landmarks/DynGeoGround.h"
#include "Graphics/WorldView/Landmarks/FencingSystem.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Platform/TextHash.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32_t kWidth = 40;
constexpr int32_t kHeight = 20;
const uint32_t kFence = Platform::HashString("NATIONAL_PARK_FENCE");

struct FenceScene
{
    WorldView::DynamicSystem dynamic;
    WorldView::DynGeoVisSystem visuals;
    FeatureGrid grid;
    WorldView::FencingSystem fences;

    FenceScene()
    {
        FeatureGridMap map;
        WorldGrid::Init(map.grid, {kWidth, kHeight}, false, 64);
        map.width = kWidth;
        map.height = kHeight;
        grid.Create(map, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                grid.SetPlotFlags(x, y, FeatureFlags::kLand << FeatureFlags::kKindShift, 0);
        grid.LinkEdges();
        grid.Build();
        dynamic.Init();
        dynamic.Load({});
        visuals.Link(&dynamic);
        fences.Create({kWidth, kHeight, false}, &grid, nullptr, &visuals);
    }
    ~FenceScene()
    {
        fences.Shutdown();
        visuals.Shutdown();
        dynamic.Shutdown(0);
    }
    void Add(uint64_t plot) { fences.AddFence(plot, kFence, 0, 1, 2, 0.0f, 0.0f); }
    void Settle()
    {
        visuals.Update();
        dynamic.Update(0, 0.0f);
    }
};

void OnePlotOfFortyChanges(benchmark::State& run)
{
    FenceScene scene;
    for (int32_t y = 5; y < 10; ++y)
        for (int32_t x = 10; x < 18; ++x)
            scene.Add(WorldView::DynGeoPlotKey(x, y));
    scene.fences.Update();
    scene.Settle();
    const uint64_t changed = WorldView::DynGeoPlotKey(13, 7);
    bool present = true;
    for (auto _ : run)
    {
        run.PauseTiming();
        if (present)
            scene.fences.RemoveFence(changed, kFence);
        else
            scene.Add(changed);
        present = !present;
        run.ResumeTiming();
        scene.fences.Update();
        run.PauseTiming();
        scene.Settle();
        run.ResumeTiming();
    }
}
BENCHMARK(OnePlotOfFortyChanges);

void SevenPlotParkFromScratch(benchmark::State& run)
{
    FenceScene scene;
    uint64_t park[7] = {WorldView::DynGeoPlotKey(13, 7)};
    for (int32_t d = 0; d < 6; ++d)
    {
        int32_t nx, ny;
        FeatureGrid::NeighbourPlot(13, 7, d, nx, ny);
        park[d + 1] = WorldView::DynGeoPlotKey(nx, ny);
    }
    for (auto _ : run)
    {
        run.PauseTiming();
        for (const uint64_t plot : park)
            scene.Add(plot);
        run.ResumeTiming();
        scene.fences.Update();
        run.PauseTiming();
        for (const uint64_t plot : park)
            scene.fences.RemoveFence(plot, kFence);
        scene.fences.Update();
        scene.Settle();
        run.ResumeTiming();
    }
}
BENCHMARK(SevenPlotParkFromScratch);
} // namespace
