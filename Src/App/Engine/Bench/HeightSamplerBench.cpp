// Height lookups: the tiled sampler against the same clamp-and-bilinear lookup on a plain
// row-major array of the same size, in one run. The goal: the sampler without a layer takes
// at most 1.5 times as long as the plain lookup.
#include "App/Engine/BezierCurve.h"
#include "App/Engine/TerrainHeightSampler.h"
#include "Platform/NumberConversion.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr uint32_t kSize = 1024;
constexpr float kWorld = 2048.0f;

std::vector<ZhqVector2> Positions()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-10.0f, kWorld + 10.0f);
    std::vector<ZhqVector2> positions(4096);
    for (ZhqVector2& p : positions)
        p = {coordinate(random), coordinate(random)};
    return positions;
}

float Height(uint32_t x, uint32_t y)
{
    return static_cast<float>((x * 7 + y * 13) % 101) * 0.5f;
}

// The plain lookup: the sampler's clamps, then bilinear on a row-major array. Sizes and bounds
// are read at run time as the sampler reads them, so only the layout differs.
struct PlainGrid
{
    std::vector<float> heights;
    uint32_t width = kSize, height = kSize;
    float minX = 0.0f, minY = 0.0f, clampX = kWorld - 0.1f, clampY = kWorld - 0.1f;
    float scaleX = static_cast<float>(kSize - 1) / kWorld, scaleY = scaleX;
    float lastX = static_cast<float>(kSize - 1), lastY = lastX;

    PlainGrid() : heights(size_t{kSize} * kSize) {}

    // Out of line like the sampler's lookup, so both pay one call.
    __attribute__((noinline)) float At(ZhqVector2& position) const
    {
        float x = position.x, y = position.y;
        if (!(x >= minX))
            x = minX;
        if (x >= clampX)
            x = clampX;
        if (!(y >= minY))
            y = minY;
        if (y >= clampY)
            y = clampY;
        position = {x, y};
        float u = (x - minX) * scaleX, v = (y - minY) * scaleY;
        u = u > 0.0f ? u : 0.0f;
        u = u < lastX ? u : lastX;
        v = v > 0.0f ? v : 0.0f;
        v = v < lastY ? v : lastY;
        const int32_t x0 = Platform::FloorNonNegativeToInt32(u);
        const int32_t y0 = Platform::FloorNonNegativeToInt32(v);
        const float fx = u - static_cast<float>(x0), fy = v - static_cast<float>(y0);
        const uint32_t x1 = static_cast<uint32_t>(x0) + 1 < width ? x0 + 1 : x0;
        const uint32_t y1 = static_cast<uint32_t>(y0) + 1 < height ? y0 + 1 : y0;
        const float* row0 = heights.data() + size_t(y0) * width;
        const float* row1 = heights.data() + size_t(y1) * width;
        return ((1 - fx) * row0[x0] + fx * row0[x1]) * (1 - fy) + ((1 - fx) * row1[x0] + fx * row1[x1]) * fy;
    }
};

void BM_HeightSamplerTiled(benchmark::State& state)
{
    Engine::TerrainHeightSampler sampler;
    Engine::TerrainHeightParameters p;
    p.width = p.height = kSize;
    p.maxX = p.maxY = kWorld;
    sampler.Initialize(p, nullptr);
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            sampler.GetGrid().SetSample(x, y, Height(x, y));
    const std::vector<ZhqVector2> positions = Positions();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (ZhqVector2 position : positions)
            sum += sampler.GetHeightAt(position);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_HeightSamplerTiled);

void BM_HeightSamplerPlainArray(benchmark::State& state)
{
    PlainGrid grid;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x)
            grid.heights[size_t(y) * kSize + x] = Height(x, y);
    const std::vector<ZhqVector2> positions = Positions();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (ZhqVector2 position : positions)
            sum += grid.At(position);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(positions.size()));
}
BENCHMARK(BM_HeightSamplerPlainArray);

void BM_BezierPosition(benchmark::State& state)
{
    Engine::BezierCurve curve;
    for (int i = 0; i < state.range(0); ++i)
        curve.AddPoint(static_cast<float>(i), static_cast<float>(i % 5), 0.0f);
    float t = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.GetPosition(t));
        t = t > 1.0f ? 0.0f : t + 0.01f;
    }
}
BENCHMARK(BM_BezierPosition)->Arg(4)->Arg(16)->Arg(64);
} // namespace
