// The terrain build of a 128 x 80 map with rolling heights, so every tile is meshed and
// exported, on one job-manager thread and on eight, in the same run: the tile jobs (at most
// four) and their sub-jobs share the workers.
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Platform/Jobs/JobManager.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/MapPass.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Times complete terrain builds whose relief comes from one added pass. The benchmark starts the
// job manager with the thread count from its argument, registers a hook that appends the pass,
// then builds and releases one context per iteration. Hook and job manager are set up before the
// first build and undone after the context is destroyed.
class RollingHillsPass final : public Synthesis::MapPass
{
public:
    RollingHillsPass() { name = "RollingHills"; }
    void SetupGlobal(const Synthesis::Input&, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override
    {
        Synthesis::Grid& grid = data.height.grid;
        for (int32_t y = 0; y < grid.size.y; ++y)
            for (int32_t x = 0; x < grid.size.x; ++x)
            {
                // Sampling by map position, not tile position, gives overlapping padding the same
                // heights in neighbouring tiles: local 5 in a tile starting at 100 samples 105.
                const float gx = static_cast<float>(tile.padded.x0 + x), gy = static_cast<float>(tile.padded.y0 + y);
                // Heights stay within -6 to 6, repeating about every 209 cells in x and 314 in y.
                const float h = 6.0f * std::sin(gx * 0.03f) * std::cos(gy * 0.02f);
                grid.Cells()[static_cast<uint64_t>(y) * grid.pitch + static_cast<uint32_t>(x)] =
                    static_cast<uint32_t>(data.height.Quantize(h));
            }
        data.ids.Fill(1);
    }
};

void AddRollingHills(TerrainBuildStepArgs& args)
{
    args.passes.passes[args.passes.count++] = new RollingHillsPass;
}

void BM_TerrainBuildThreads(benchmark::State& state)
{
    constexpr int32_t kWidth = 128, kHeight = 80;
    constexpr uint32_t kUnits = 16;
    Platform::JobManager::Init(static_cast<int32_t>(state.range(0)));
    TerrainBuildTest::SetMapPasses(&AddRollingHills);
    std::vector<Synthesis::HexMapCell> cells(size_t{kWidth} * kHeight);
    // The map points into cells and the parameters point to the map, so both must outlive the
    // builds.
    Synthesis::HexMap map = {kWidth, kHeight, 1, cells.data()};
    TerrainBuildParameters parameters;
    parameters.hexMap = &map;
    parameters.mapSize[0] = kWidth;
    parameters.mapSize[1] = kHeight;
    parameters.unitsPerHex = kUnits;
    parameters.detailLimits[1] = parameters.detailLimits[3] = 3;
    parameters.persistentArenaBytes = 64u << 20;
    parameters.temporaryArenaBytes = 4u << 20;
    ZhqMatrixRow& grid = parameters.matrices[7];
    grid.mRow0 = {1.0f / kUnits, 0.5f / kUnits, 0.0f, 0.0f};
    grid.mRow1 = {0.0f, 1.0f / kUnits, 0.0f, 0.0f};
    // Needs both rows above filled in first.
    ZhqMatrixRow::Inverse(parameters.matrices[6], grid);
    parameters.worldRect[2] = kWidth;
    // Hex rows lie 0.75 apart, so 80 rows span 60.
    parameters.worldRect[3] = 0.75f * kHeight;
    {
        // This scope destroys the context while the job manager still runs.
        TerrainContext context;
        for (auto _ : state)
        {
            context.SetMapInfo(kWidth, kHeight, 1);
            benchmark::DoNotOptimize(context.Build(parameters, TerrainBuildMaterials{}, nullptr, 0));
            context.Release(0);
        }
    }
    // Keeps the hills out of later builds in this process.
    TerrainBuildTest::SetMapPasses(nullptr);
    Platform::JobManager::Shutdown();
}
// Wall time counts, since the main thread's CPU time would miss the workers' share.
BENCHMARK(BM_TerrainBuildThreads)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace
