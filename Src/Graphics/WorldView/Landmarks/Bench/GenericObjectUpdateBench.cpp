// The scripted objects' frame step: 1,000 model instances of which 10 were moved, against 10
// instances that were all moved, in the same run (goal: at most 2x). Only the update itself is
// timed; the moves before it and the vis system's apply after it are not.
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"

#include "Graphics/WorldView/Landmarks/Tests/GenericObjectTestAssets.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
void BM_GenericObjectUpdate(benchmark::State& state)
{
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    constexpr uint32_t kMoved = 10;
    ModelLibrary library("Unit");
    GenericObjectTestAssets assets;
    assets.Add("Unit", {"Scout"}, &library);
    Graphics::ModelVisSystem models;
    const Graphics::ModelVisSystemDesc desc = {{16, 64, 1 << 20, 1, 1, 0, 65536, 64}};
    if (!models.Init(nullptr, nullptr, &desc))
    {
        state.SkipWithError("no model vis system");
        return;
    }
    GenericObjectSystem objects;
    WorldGrid grid;
    WorldGrid::Init(grid, {40, 30}, false, 64);
    objects.Load(nullptr, &models, nullptr);
    objects.Create(grid, {}, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        objects.CreateInstance("Scout", float(i % 40) * 10.0f, float(i / 40) * 10.0f, 0.0f);
    objects.Update(0);
    models.UpdateVises();
    float step = 0.0f;
    for (auto _ : state)
    {
        step += 0.25f;
        for (uint32_t i = 0; i < kMoved; ++i)
            objects.SetInstancePosition(i * (count / kMoved), step, float(i), 0.0f);
        const auto start = std::chrono::steady_clock::now();
        GenericObjectSystem_Update(0); // the world view's own system: empty here
        objects.Update(0);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        models.UpdateVises();
    }
    state.counters["instances"] = count;
    objects.Shutdown(0);
    models.UpdateVises();
    models.Destruct();
}
BENCHMARK(BM_GenericObjectUpdate)->Arg(10)->Arg(1000)->UseManualTime();
} // namespace
