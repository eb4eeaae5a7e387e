// The terrain build of a 128 x 80 map with the material set's whole pass list (the seventeen
// passes and the export), on one job-manager thread and on eight, in the same run: at most four
// tile jobs run at once, with their sub-jobs on the workers. The map has bands of ocean, coast,
// grassland, hills with a few mountains, ice, lakes and desert, and rivers along some edges, so every
// pass has ground to work on. Goal: eight threads at least 1.5 x faster than one.
#include "../Tests/ArtFixtures.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"

#include "Platform/Jobs/JobManager.h"
#include "Synthesis/HexMap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace
{
struct FullPassArt
{
    ArtFixtures::Fixture fixture;
    TerrainMaterialSet set;
    TerrainGPUMaterial records[kTerrainMaterialRecordCount] = {};
    FullPassArt()
    {
        ArtFixtures::AddDefaultTerrainEntries(fixture.Blocks());
        if (!fixture.Load(ArtFixtures::DefaultTerrainArt()))
            std::abort();
        set.Configure(fixture.Set());
    }
};

// Kinds 0 ocean, 1 coast, 2 grassland, 3 hills, 4 mountain, 5 ice, 6 lake, 7 desert, in bands
// across the map, ice at the poles and rivers on the land's east edges; each kind as the world
// view's class (0 flat, 1 hill, 2 mountain, 3 shallows, 4 ocean) and sub-class (5 grassland, 7
// desert, 10 the default, 11 ice).
std::vector<Synthesis::HexMapCell> BandedMap(int32_t width, int32_t height)
{
    static constexpr int32_t kClasses[8][2] = {{4, 10}, {3, 10}, {0, 5}, {1, 5}, {2, 5}, {4, 11}, {3, 10}, {0, 7}};
    std::vector<Synthesis::HexMapCell> cells(static_cast<size_t>(width) * static_cast<size_t>(height));
    static constexpr int32_t kBands[] = {0, 1, 2, 2, 3, 2, 3, 2, 7, 7, 6, 2, 1, 0};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            Synthesis::HexMapCell& cell = cells[static_cast<size_t>(y) * width + x];
            int32_t kind = y < 3 || y >= height - 3 ? 5 : kBands[(x / 4 + y / 10) % (sizeof kBands / sizeof kBands[0])];
            // A few lone mountains on the hills.
            if (kind == 3 && x % 32 == 9 && y % 20 == 10)
                kind = 4;
            cell.primaryClass = kClasses[kind][0];
            cell.secondaryClass = kClasses[kind][1];
            cell.identifier = 0;
            if (kind == 2 && x % 4 == 3)
                cell.riverEdges = 1u << 0;
        }
    return cells;
}

void BM_TerrainBuildFullPassList(benchmark::State& state)
{
    constexpr int32_t kWidth = 128, kHeight = 80;
    constexpr uint32_t kUnits = 16;
    // Plots 64 world units apart, the scale the art's widths and radii are given in.
    constexpr float kPlot = 64.0f;
    static FullPassArt s_Art;
    Platform::JobManager::Init(static_cast<int32_t>(state.range(0)));
    std::vector<Synthesis::HexMapCell> cells = BandedMap(kWidth, kHeight);
    Synthesis::HexMap map = {kWidth, kHeight, 1, cells.data()};
    TerrainBuildParameters parameters;
    parameters.hexMap = &map;
    parameters.mapSize[0] = kWidth;
    parameters.mapSize[1] = kHeight;
    parameters.unitsPerHex = kUnits;
    // Coast strips one hex wide at 16 units a hex (125 / 2^3 cells), as the terrain demo's.
    parameters.detailLimits[0] = 3;
    parameters.detailLimits[1] = 4;
    parameters.detailLimits[3] = 3;
    parameters.persistentArenaBytes = 96u << 20;
    parameters.temporaryArenaBytes = 8u << 20;
    ZhqMatrixRow& grid = parameters.matrices[7];
    grid.mRow0 = {kPlot / kUnits, 0.5f * kPlot / kUnits, 0.0f, 0.0f};
    grid.mRow1 = {0.0f, kPlot / kUnits, 0.0f, 0.0f};
    ZhqMatrixRow::Inverse(parameters.matrices[6], grid);
    ZhqMatrixRow& plot = parameters.matrices[2];
    plot.mRow0 = {kPlot, 0.0f, 0.0f, 0.0f};
    plot.mRow1 = {0.5f * kPlot, 0.75f * kPlot, 0.0f, 0.0f};
    plot.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    parameters.worldRect[2] = kPlot * kWidth;
    parameters.worldRect[3] = 0.75f * kPlot * kHeight;
    // Plot cube coordinates to the grid's and back, as the world view gives them; the
    // structures' lines are laid out in grid cells too.
    parameters.SetPlotMatrices();
    const TerrainBuildMaterials materials{&s_Art.set, s_Art.records, nullptr, 30};
    {
        TerrainContext context;
        for (auto _ : state)
        {
            context.SetMapInfo(kWidth, kHeight, 1);
            benchmark::DoNotOptimize(context.Build(parameters, materials, nullptr, 0));
            context.Release(0);
        }
    }
    Platform::JobManager::Shutdown();
}
BENCHMARK(BM_TerrainBuildFullPassList)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
} // namespace
