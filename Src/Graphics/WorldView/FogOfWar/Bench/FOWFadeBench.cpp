// The fog's update on a 128 x 80 map with 2,000 fades running, against a plain pass over the
// same records that evaluates the same linear fade: the difference is the update's own cost
// (the steady values of the idle plots, the table of start and end values, the view test).
#include "Graphics/WorldView/FogOfWar/FOWFade.h"
#include "Graphics/Scene/WorldGrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
constexpr int32_t kWidth = 128, kHeight = 80, kFades = 2000;

struct BenchMap
{
    BenchMap()
    {
        WorldGrid::Init(grid, {kWidth, kHeight}, false, 64);
        map.Init(grid);
        map.SetAll(2);
        Restart();
    }
    // Every 5th plot runs a reveal that never ends during the run.
    void Restart()
    {
        for (int32_t i = 0; i < kFades; ++i)
        {
            PlotFadeRecord& r = map.GetFade(0, (i * 5) % kWidth, (i * 5) / kWidth);
            r = PlotFadeRecord{};
            r.active = 1;
            r.delay = 0.0f;
            r.duration = 1.0e9f;
        }
    }
    WorldGrid grid;
    PlotVisibilityMap map;
};

void FOWContextUpdate(benchmark::State& run)
{
    BenchMap m;
    const FOWPlotRect all{0, 0, kWidth, kHeight};
    for (auto _ : run)
    {
        FOWFade_Update(m.map, all, 1.0e-3f);
        benchmark::ClobberMemory();
    }
}

void PlainFadePass(benchmark::State& run)
{
    BenchMap m;
    for (auto _ : run)
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                PlotFadeRecord& r = m.map.GetFade(0, x, y);
                if (!r.active)
                    continue;
                r.elapsed += 1.0e-3f;
                const float p = (r.elapsed - r.delay) / r.duration;
                r.fogWeight = r.fullFogWeight = std::max(1.0f - p, 0.0f);
            }
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(FOWContextUpdate);
BENCHMARK(PlainFadePass);
