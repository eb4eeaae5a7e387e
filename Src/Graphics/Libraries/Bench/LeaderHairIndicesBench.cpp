// The hair index buffer of one wig pass of 64 hairs x 16 segments at detail level 2 (five quad
// pairs a segment: 30,720 sixteen-bit indices), against writing the same number of 16-bit
// indices with a plain loop into the same stack-sized buffer, same run, one thread. Goal: at
// most 2 times the plain loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "Graphics/Libraries/LeaderHeadLibrary.h"

namespace
{
constexpr uint32_t kHairs = 64;
constexpr uint32_t kSegments = 16;
constexpr uint32_t kRepeats = 4; // level 2
constexpr uint32_t kCount = kHairs * kSegments * (kRepeats + 1) * 6;

void BM_BuildHairIndices(benchmark::State& state)
{
    std::vector<uint16_t> buffer(LeaderHead::kMaxHairIndices);
    for (auto _ : state)
    {
        const uint32_t count =
            LeaderHead::BuildHairIndices(buffer.data(), LeaderHead::kMaxHairIndices, kHairs, kSegments, kRepeats);
        benchmark::DoNotOptimize(count);
        benchmark::ClobberMemory();
    }
    if (LeaderHead::BuildHairIndices(buffer.data(), LeaderHead::kMaxHairIndices, kHairs, kSegments, kRepeats) != kCount)
        state.SkipWithError("another index count");
}
BENCHMARK(BM_BuildHairIndices);

void BM_PlainIndexLoop(benchmark::State& state)
{
    std::vector<uint16_t> buffer(LeaderHead::kMaxHairIndices);
    for (auto _ : state)
    {
        uint16_t* out = buffer.data();
        for (uint32_t i = 0; i < kCount; ++i)
            out[i] = uint16_t(i);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainIndexLoop);
} // namespace
