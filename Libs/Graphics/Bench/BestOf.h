#pragma once
// Paired measurements of the renderer benchmarks: the code under test and its plain baseline
// run in the same process, best of many rounds each, so a loaded machine skews both alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace GraphicsBench
{
template <class Work> double BestOfMicroseconds(Work& work, int rounds)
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

// Records both figures and their ratio in the counters; a ratio over the limit fails the run.
template <class Work, class Baseline>
void CompareBestOf(benchmark::State& state, Work work, const char* workName, Baseline baseline,
                   const char* baselineName, int rounds, double limit, const char* failure)
{
    double ratio = 0;
    for (auto _ : state)
    {
        const double workUs = BestOfMicroseconds(work, rounds);
        const double baselineUs = BestOfMicroseconds(baseline, rounds);
        ratio = workUs / baselineUs;
        state.counters[workName] = workUs;
        state.counters[baselineName] = baselineUs;
    }
    state.counters["ratio"] = ratio;
    if (ratio > limit)
        state.SkipWithError(failure);
}
} // namespace GraphicsBench
