// The mip chain of a 1024 x 1024 RGBA8 image against a hand-written loop that reads level 0
// once and writes the sum of each 2 x 2 block (limit 3x), and SimplexNoise2 over 1M points
// reported per call. Best of many rounds, same run.
#include "Texture/Texture.h"
#include "Types/Math/Noise.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace MipsNoiseBench
{
// With the minimum, one undisturbed round is enough for a usable figure, which is why many rounds
// are run within a single benchmark iteration.
template <class Work> double BestMicroseconds(Work& work, int rounds)
{
    double fastest = 1e30;
    for (int i = 0; i < rounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

void BM_GenerateMipsRgba8(benchmark::State& state)
{
    constexpr uint32_t kSide = 1024;
    // The same format, size and final 0 go to Init below; the two calls must agree so that the
    // buffer covers the levels the descriptor lays out.
    std::vector<uint8_t> image(Texture::GetSurfaceSize(28, kSide, kSide, 1, 0));
    // Fills level 0 alone. A row is 4096 bytes and i * 13 repeats every 256, so without the i >>
    // 12 term, which adds one per row, the rows would be identical.
    for (size_t i = 0; i < size_t(kSide) * kSide * 4; ++i)
        image[i] = uint8_t(i * 13 + (i >> 12));
    Texture::ImageDesc desc{};
    desc.Init(image.data(), 0, 28, kSide, kSide, 1, 0);
    // Four bytes add up to at most 4 * 255 = 1020, which needs 16 bits.
    std::vector<uint16_t> sums(size_t(kSide / 2) * (kSide / 2) * 4);
    const auto mips = [&] {
        desc.GenerateMips();
        benchmark::DoNotOptimize(image.data());
    };
    const auto baseline = [&] {
        const uint8_t* level = image.data();
        const size_t row = size_t(kSide) * 4;
        for (uint32_t j = 0; j < kSide / 2; ++j)
            for (uint32_t i = 0; i < kSide / 2; ++i)
                for (uint32_t c = 0; c < 4; ++c)
                {
                    // Points at channel c of the block's top left texel; +4 is its right neighbour
                    // and +row the one below. For i = 1, j = 1, c = 0 the four offsets are 8200,
                    // 8204, 12296 and 12300.
                    const uint8_t* p = level + 2 * j * row + 2 * i * 4 + c;
                    sums[(size_t(j) * (kSide / 2) + i) * 4 + c] = uint16_t(p[0] + p[4] + p[row] + p[row + 4]);
                }
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    };
    double ratio = 0;
    for (auto _ : state)
    {
        const double mipsUs = BestMicroseconds(mips, 20);
        const double baselineUs = BestMicroseconds(baseline, 20);
        ratio = mipsUs / baselineUs;
        state.counters["mips_us"] = mipsUs;
        state.counters["baseline_us"] = baselineUs;
    }
    state.counters["ratio"] = ratio;
    if (ratio > 3.0)
    {
        std::fprintf(stderr, "GenerateMips ratio %.2f\n", ratio);
        state.SkipWithError("GenerateMips of 1024 x 1024 RGBA8 cost more than 3 times the block-sum loop");
    }
}
BENCHMARK(BM_GenerateMipsRgba8)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_SimplexNoise2(benchmark::State& state)
{
    // Walked as a 1024 x 1024 grid: the low ten bits of k give the column and the rest the row, so
    // x runs from -50 to about 127 and y from -80 to about 144.
    constexpr uint32_t kPoints = 1u << 20;
    // Accumulates across rounds, and handing it to DoNotOptimize keeps the noise calls from being
    // discarded.
    float sum = 0;
    const auto run = [&] {
        for (uint32_t k = 0; k < kPoints; ++k)
            sum += Math::SimplexNoise2(float(k & 1023) * 0.173f - 50.0f, float(k >> 10) * 0.219f - 80.0f);
        benchmark::DoNotOptimize(sum);
    };
    for (auto _ : state)
    {
        const double us = BestMicroseconds(run, 10);
        // Microseconds to nanoseconds, then per point: 10,486 us for a round is about 10 ns per
        // call.
        state.counters["ns_per_call"] = us * 1000.0 / kPoints;
    }
}
BENCHMARK(BM_SimplexNoise2)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace MipsNoiseBench
