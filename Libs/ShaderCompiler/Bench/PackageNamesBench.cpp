// The package writer's collision check over 100,000 recorded names (each hashed again, sorted
// by hash, groups compared) against std::sort of their 32-bit hashes alone: the check should
// cost at most twice the sort.
#include "ShaderCompiler/Package/PackageBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kNames = 100000;

// Names like a package's: a few thousand distinct ones, most hashed several times.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        std::mt19937 random(20261219);
        for (int i = 0; i < kNames; ++i)
            all.push_back("CS_Name" + std::to_string(random() % 20000) + "_value");
        return all;
    }();
    return names;
}

void BM_CollisionCheck(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Recording is the build's own cost; only the check is timed.
        state.PauseTiming();
        VYK::PackageBuilder builder;
        for (const std::string& name : Names())
            VYK::HashAndRecord(builder, name.c_str());
        state.ResumeTiming();
        benchmark::DoNotOptimize(VYK::CheckNameHashCollisions(builder));
        state.PauseTiming();
        builder.arena.Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CollisionCheck)->Unit(benchmark::kMillisecond);

void BM_SortHashesAlone(benchmark::State& state)
{
    std::vector<uint32_t> hashes;
    for (const std::string& name : Names())
        hashes.push_back(VYK::HashPackageName(name.c_str()));
    for (auto _ : state)
    {
        std::vector<uint32_t> copy = hashes;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortHashesAlone)->Unit(benchmark::kMillisecond);

} // namespace
