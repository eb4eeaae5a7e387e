// The water surface's per-frame work against plain loops doing the same amount of data work.
//
// Fades: 500 plots of a 128 x 80 map leave sight and fade for 0.5 s at 60 frames a second (30
// updates, the last one moving the six triangles around each plot). The plain loop starts 500
// linear fades, advances them the same 30 times and, when they end, writes the six triangle
// records around each plot.
//
// Instance lists: the lists of a 40 x 25-plot view rebuilt from the triangle grid, against a
// plain loop copying the same triangle records into a bucket and the all-water list.
#include "Graphics/WorldView/Terrain/Water/WaterSurface.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using WorldView::WaterInstance;
using WorldView::WaterMapInfo;
using WorldView::WaterSurface;

constexpr int32_t kMapWidth = 128, kMapHeight = 80;
constexpr int kFadingPlots = 500;
constexpr int kFadeFrames = 30;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int32_t kViewWidth = 40, kViewHeight = 25;

WaterMapInfo BenchMap()
{
    WaterMapInfo info;
    info.width = kMapWidth;
    info.height = kMapHeight;
    info.wrapX = true;
    info.hexSpacing = 1.0f;
    info.hexToWorld[0][0] = 1.0f;
    info.hexToWorld[1][0] = 0.5f;
    info.hexToWorld[1][1] = 1.0f;
    info.hexToWorld[3][3] = 1.0f;
    info.worldToHex[0][0] = 1.0f;
    info.worldToHex[0][2] = -1.0f;
    info.worldToHex[1][0] = -0.5f;
    info.worldToHex[1][1] = 1.0f;
    info.worldToHex[1][2] = -0.5f;
    info.worldToHex[3][3] = 1.0f;
    return info;
}

// Water everywhere in three materials, every plot seen.
void FillSurface(WaterSurface& surface)
{
    surface.Create(BenchMap());
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            surface.GetCells().At(x, y).SetMaterialIndex((x / 7 + y / 5) % 3);
    surface.BuildBuckets(3, 0);
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            surface.SetPlotVisible(x, y, true, 0.0f, 0.0f);
}

// Plots spread over the map, a few columns apart.
void FadingPlot(int i, int32_t& x, int32_t& y)
{
    const int index = i * (kMapWidth * kMapHeight / kFadingPlots);
    x = index % kMapWidth;
    y = index / kMapWidth;
}

void WaterUpdateFades(benchmark::State& state)
{
    WaterSurface surface;
    FillSurface(surface);
    for (auto _ : state)
    {
        for (int i = 0; i < kFadingPlots; ++i)
        {
            int32_t x, y;
            FadingPlot(i, x, y);
            surface.SetPlotVisible(x, y, false, 0.5f, 0.0f);
        }
        for (int frame = 0; frame < kFadeFrames; ++frame)
            surface.UpdateFades(kFrame);
    }
    if (surface.GetRunningFadeCount() != 0)
        state.SkipWithError("fades still running");
    state.SetItemsProcessed(state.iterations() * kFadingPlots);
}
BENCHMARK(WaterUpdateFades);

struct PlainFade
{
    float delay, duration, elapsed, from, to, value;
    int32_t triangles[6];
};

void PlainFadeLoop(benchmark::State& state)
{
    std::vector<PlainFade> fades(kFadingPlots);
    std::vector<int16_t> triangles(2 * kMapWidth * kMapHeight, 1);
    auto touch = [&](PlainFade& fade, int16_t value) {
        for (int32_t t : fade.triangles)
            triangles[static_cast<size_t>(t)] = value;
    };
    for (int i = 0; i < kFadingPlots; ++i)
    {
        int32_t x, y;
        FadingPlot(i, x, y);
        const int32_t here = 2 * (y * kMapWidth + x), left = here - 2 >= 0 ? here - 2 : here;
        const int32_t above = here - 2 * kMapWidth >= 0 ? here - 2 * kMapWidth : here;
        const int32_t below = here + 2 * kMapWidth < 2 * kMapWidth * kMapHeight ? here + 2 * kMapWidth : here;
        const int32_t corners[6] = {here, here + 1, left, left + 1, above, below + 1};
        std::copy(corners, corners + 6, fades[static_cast<size_t>(i)].triangles);
    }
    for (auto _ : state)
    {
        for (PlainFade& fade : fades)
        {
            fade.delay = 0.0f;
            fade.duration = 0.5f;
            fade.elapsed = 0.0f;
            fade.from = fade.value = 1.0f;
            fade.to = 0.0f;
        }
        for (int frame = 0; frame < kFadeFrames; ++frame)
            for (PlainFade& fade : fades)
            {
                fade.elapsed += kFrame;
                const float into = fade.elapsed - fade.delay;
                if (into < fade.duration)
                {
                    fade.value = fade.from + (fade.to - fade.from) * (into / fade.duration);
                    continue;
                }
                fade.value = fade.to;
                touch(fade, 0);
            }
        benchmark::DoNotOptimize(triangles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kFadingPlots);
}
BENCHMARK(PlainFadeLoop);

void WaterRebuildInstances(benchmark::State& state)
{
    WaterSurface surface;
    FillSurface(surface);
    // A view straddling the seam: x from -12 to 28, rows 30 to 55.
    const float region[4] = {-12.0f, 30.0f, -12.0f + kViewWidth, 30.0f + kViewHeight};
    size_t records = 0;
    for (auto _ : state)
    {
        surface.InvalidateVisibleRange();
        surface.UpdateVisibleInstances(region);
        records = surface.GetAllWater().instances.size();
        benchmark::DoNotOptimize(surface.GetAllWater().instances.data());
    }
    state.counters["records"] = static_cast<double>(records);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records));
}
BENCHMARK(WaterRebuildInstances);

void PlainInstanceCopy(benchmark::State& state)
{
    WaterSurface surface;
    FillSurface(surface);
    const float region[4] = {-12.0f, 30.0f, -12.0f + kViewWidth, 30.0f + kViewHeight};
    surface.UpdateVisibleInstances(region);
    const std::vector<WaterInstance> source = surface.GetAllWater().instances;
    std::vector<WaterInstance> bucket, all;
    bucket.reserve(source.size());
    all.reserve(source.size());
    for (auto _ : state)
    {
        bucket.clear();
        all.clear();
        for (const WaterInstance& instance : source)
        {
            bucket.push_back(instance);
            all.push_back(instance);
        }
        benchmark::DoNotOptimize(bucket.data());
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["records"] = static_cast<double>(source.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(PlainInstanceCopy);
} // namespace
