// DynLightContext::Update of 2,500 lights over the grid of a 106 x 66 map (plots 64 wide, cells
// of 32), every light visible: the counting sort by cell against std::sort of the same
// entries. Each iteration adds the frame's lights again, then updates.
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr int kLights = 2500;

struct BenchLight
{
    ZhqVector3 position;
    float radius;
};

std::vector<BenchLight> MakeLights()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, 106 * 64.0f), y(0.0f, 66 * 55.4f), r(20.0f, 120.0f);
    std::vector<BenchLight> lights(kLights);
    for (BenchLight& light : lights)
        light = {ZhqVector3(x(random), y(random), 10.0f), r(random)};
    return lights;
}

void Update(benchmark::State& run, DynLightContext::SortMethod method)
{
    DynLightDesc desc;
    desc.maxX = 106 * 64.0f;
    desc.maxY = 66 * 55.4f;
    desc.cellSize = 32.0f;
    DynLightContext context;
    context.SetSortMethod(method);
    context.Init({}, desc, true);
    RenderView view;
    ZhqMatrixRow::OrthoOffCenter(view.viewProjection, -1.0e5f, 1.0e5f, -1.0e5f, 1.0e5f, 1.0e5f, -1.0e5f);
    const std::vector<BenchLight> lights = MakeLights();
    const float colour[3] = {1.0f, 0.8f, 0.6f};
    size_t entries = 0;
    for (auto _ : run)
    {
        for (const BenchLight& light : lights)
            context.AddLight(light.radius, 0.0f, colour, light.position);
        entries = context.GetEntries().size();
        context.Update(0, view);
        benchmark::DoNotOptimize(context.GetFlattenedLights().data());
    }
    run.counters["entries"] = static_cast<double>(entries);
}

void CountingSort(benchmark::State& run)
{
    Update(run, DynLightContext::SortMethod::Counting);
}
void ComparisonSort(benchmark::State& run)
{
    Update(run, DynLightContext::SortMethod::Comparison);
}
} // namespace

BENCHMARK(CountingSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(ComparisonSort)->Unit(benchmark::kMicrosecond);
