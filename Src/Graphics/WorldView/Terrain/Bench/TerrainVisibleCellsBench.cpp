// The terrain context's per-frame choice of visible cells over a grid of 80 x 50 cells, against
// a plain loop that tests every cell box against the same view, in the same run. No bakes are
// made (a budget of 0), so the choice is all that is measured.
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Synthesis/HexMap.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// 160 x 133 plots at 4 units a hex: cells of two plots, 80 columns and 50 rows.
struct VisibleCellsScene
{
    std::vector<Synthesis::HexMapCell> cells;
    Synthesis::HexMap map;
    TerrainContext context;
    RenderView view;

    VisibleCellsScene()
    {
        constexpr int32_t kWidth = 160, kHeight = 133;
        cells.assign(size_t{kWidth} * kHeight, {});
        map = {kWidth, kHeight, 1, cells.data()};
        TerrainBuildParameters parameters;
        parameters.hexMap = &map;
        parameters.mapSize[0] = kWidth;
        parameters.mapSize[1] = kHeight;
        parameters.unitsPerHex = 4;
        parameters.detailLimits[1] = parameters.detailLimits[3] = 1;
        parameters.maxBakesPerFrame = 0;
        parameters.cacheQuality = 1; // no view sets
        parameters.persistentArenaBytes = 16u << 20;
        parameters.temporaryArenaBytes = 1u << 20;
        ZhqMatrixRow& grid = parameters.matrices[7];
        grid.mRow0 = {0.25f, 0.125f, 0.0f, 0.0f};
        grid.mRow1 = {0.0f, 0.25f, 0.0f, 0.0f};
        context.SetMapInfo(kWidth, kHeight, 1);
        context.Build(parameters, TerrainBuildMaterials{}, nullptr, 0);
        // A quarter of the map in view.
        ZhqMatrixRow& m = view.viewProjection;
        ZhqMatrixRow::SetIdentity(m);
        m.mRow0 = {2.0f / 80.0f, 0.0f, 0.0f, 0.0f};
        m.mRow1 = {0.0f, 2.0f / 50.0f, 0.0f, 0.0f};
        m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
        m.mRow3 = {-1.5f, -1.5f, 0.5f, 1.0f};
    }
};

VisibleCellsScene& Scene()
{
    static VisibleCellsScene scene;
    return scene;
}

void BM_TerrainVisibleCellChoice(benchmark::State& state)
{
    VisibleCellsScene& scene = Scene();
    for (auto _ : state)
    {
        scene.context.Update(0, scene.view);
        benchmark::DoNotOptimize(scene.context.GetVisibleCellCount());
    }
    state.counters["cells"] = scene.context.GetCellGrid().GetCellCount();
    state.counters["visible"] = scene.context.GetVisibleCellCount();
}
BENCHMARK(BM_TerrainVisibleCellChoice);

void BM_TerrainPlainBoxLoop(benchmark::State& state)
{
    VisibleCellsScene& scene = Scene();
    static CullingVolumeSet volumes;
    for (auto _ : state)
    {
        scene.view.BuildCullingVolumes(volumes, false, 0.0f, false);
        uint32_t visible = 0;
        const TerrainCellGrid& grid = scene.context.GetCellGrid();
        for (uint32_t i = 0; i < grid.GetCellCount(); ++i)
        {
            const TerrainCellBox& box = grid.GetCells()[i].box;
            visible += (volumes.TestBox({box.minX, box.minY, box.minZ}, {box.maxX, box.maxY, box.maxZ}) & 1u) != 0;
        }
        benchmark::DoNotOptimize(visible);
    }
}
BENCHMARK(BM_TerrainPlainBoxLoop);
} // namespace

namespace
{
// One whole build of the sample game's 80 x 50 wrapping map at 64 units a hex: a synthesis
// grid of 5,120 x 2,432 cells with the flat pass list, the cell grid and the caches' records.
void BM_TerrainBuildSampleMap(benchmark::State& state)
{
    constexpr int32_t kWidth = 80, kHeight = 50;
    std::vector<Synthesis::HexMapCell> cells(size_t{kWidth} * kHeight);
    Synthesis::HexMap map = {kWidth, kHeight, 1, cells.data()};
    TerrainBuildParameters parameters;
    parameters.hexMap = &map;
    parameters.mapSize[0] = kWidth;
    parameters.mapSize[1] = kHeight;
    parameters.unitsPerHex = 64;
    parameters.cacheQuality = 0;
    ZhqMatrixRow& grid = parameters.matrices[7];
    grid.mRow0 = {1.0f / 64, 0.5f / 64, 0.0f, 0.0f};
    grid.mRow1 = {0.0f, 1.0f / 64, 0.0f, 0.0f};
    TerrainContext context;
    for (auto _ : state)
    {
        context.SetMapInfo(kWidth, kHeight, 1);
        benchmark::DoNotOptimize(context.Build(parameters, TerrainBuildMaterials{}, nullptr, 0));
        context.Release(0);
    }
}
BENCHMARK(BM_TerrainBuildSampleMap)->Unit(benchmark::kMillisecond)->Iterations(2);
} // namespace
