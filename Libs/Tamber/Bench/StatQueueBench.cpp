// One pair in one run (run by hand, best from build/release):
//   StatQueueFold   vs StdMapFold   fold one value into a named stat of a 64-stat queue: the
//                                   lookup by name in the queue's ordered map (which splays)
//                                   and the stat's queueValue, against a find-and-add in a
//                                   std::map<std::string, double> of the same names
// The names are walked in a scrambled order, the same for both, so neither sees one name twice
// in a row.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tamber/API/PlayerStats/PlayerStats.h"

namespace {

constexpr int kStats = 64;

std::vector<std::string> statNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kStats; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "stat.%02d.count", (i * 37) % kStats);
        names.push_back(name);
    }
    return names;
}

void StatQueueFold(benchmark::State& state)
{
    const std::vector<std::string> names = statNames();
    std::vector<tamber::string> keys;
    tamber::PlayerStats::PlayerStatQueue queue;
    for (const std::string& name : names) {
        keys.emplace_back(name.c_str());
        queue.real(keys.back()) = tamber::PlayerStat<double>(keys.back(), tamber::PSAT_Sum, 0.0);
    }
    size_t at = 0;
    for (auto _ : state) {
        tamber::PlayerStat<double>* stat = queue.findReal(keys[at]);
        stat->queueValue(1.5);
        benchmark::DoNotOptimize(stat);
        at = at + 1 == keys.size() ? 0 : at + 1;
    }
}
BENCHMARK(StatQueueFold);

void StdMapFold(benchmark::State& state)
{
    const std::vector<std::string> names = statNames();
    std::map<std::string, double> stats;
    for (const std::string& name : names)
        stats[name] = 0.0;
    size_t at = 0;
    for (auto _ : state) {
        auto found = stats.find(names[at]);
        found->second += 1.5;
        benchmark::DoNotOptimize(found);
        at = at + 1 == names.size() ? 0 : at + 1;
    }
}
BENCHMARK(StdMapFold);

} // namespace
