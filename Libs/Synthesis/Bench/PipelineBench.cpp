// A whole synthesis of a 512 x 512 grid with two light passes: the pipeline's own cost
// (tiling, set-up, tile hand-out, release) on one job and on four.

#include "Synthesis/JobContext.h"
#include "Synthesis/LogLines.h"
#include "Synthesis/Pipeline.h"

#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Synthesis;

// Measures a whole SynthesizeTerrain call whose single pass does little work, so that the time is
// mostly the pipeline's. The pass derives each height from the cell's place in the grid and keeps
// no state, so one object can serve several jobs at once. The benchmark allocates its buffers once
// and gives every run fresh arenas over them.
class FillPass : public MapPass
{
public:
    void SetupGlobal(const Input&, JobContext&, const AllocatorRef&, const AllocatorRef&) override {}
    void Release(const AllocatorRef&, LogLines*) override {}
    void ProcessTile(JobContext&, const Tile& tile, JobData& data) override
    {
        // The XOR takes grid coordinates, not tile ones, so tiles agree where their aprons
        // overlap: cell (3, 1) of a padded area starting at (64, 0) gets 67 ^ 1 = 66.
        for (int32_t y = 0; y < tile.paddedSize.y; ++y)
            for (int32_t x = 0; x < tile.paddedSize.x; ++x)
                data.height.grid.Cells()[y * data.height.grid.pitch + x] = static_cast<uint32_t>(
                    data.height.Quantize(static_cast<float>((tile.padded.x0 + x) ^ (tile.padded.y0 + y))));
    }
};

void BM_Synthesize512(benchmark::State& state)
{
    Settings settings;
    settings.depth = 3;
    settings.minApron = {16, 16};
    settings.jobScratchBytes = 1u << 20;
    settings.gridSize = {512, 512};
    settings.tileSize = {64, 64};
    settings.blockSize = {32, 32};
    for (ZhqMatrixRow& m : settings.matrices)
        m = ZhqMatrixRow::Identity();
    settings.minHeight = 0.0f;
    settings.maxHeight = 1024.0f;
    settings.jobCount = static_cast<uint32_t>(state.range(0));
    settings.multithreaded = settings.jobCount > 1;
    // The pool is the same for both arguments, so only jobCount and multithreaded differ.
    Platform::JobManager::Init(5);
    std::vector<uint8_t> mainBuffer(64u << 20), temporaryBuffer(1u << 20);
    FillPass pass;
    MapPass* list[] = {&pass};
    for (auto _ : state)
    {
        // New arenas start empty, so runs do not add up until the buffers are full.
        LinearArena mainArena, temporaryArena;
        mainArena.Init(mainBuffer.data(), mainBuffer.size(), false);
        temporaryArena.Init(temporaryBuffer.data(), temporaryBuffer.size(), false);
        AllocatorRef main{&mainArena, 16, 61, 0}, temporary{&temporaryArena, 16, 61, 0};
        LogLines log;
        benchmark::DoNotOptimize(SynthesizeTerrain(settings, Input(), {1, list}, main, temporary, log));
        log.Release();
    }
    Platform::JobManager::Shutdown();
}
BENCHMARK(BM_Synthesize512)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
