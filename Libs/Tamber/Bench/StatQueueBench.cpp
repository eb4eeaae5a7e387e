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
#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/Container.h"
#include "ReadyApi.h"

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

// A second pair (same run):
//   QueueStatsTenValues vs BuildTenValues   one QueueStats of 10 values into one group, run
//                                           on the calling thread, against building that
//                                           values Container with the stat-values builders
namespace {

constexpr int kValues = 10;

using TamberTest::ReadyApi;

tamber::Container* tenValues()
{
    tamber::Container* values = tamber::Container::create();
    tamber::PlayerStats::addStatGroup(values, "match");
    for (int i = 0; i < kValues; ++i) {
        const std::string name = "stat." + std::to_string(i);
        if (i % 2 == 0)
            tamber::PlayerStats::addStatValue(values, "match", name.c_str(), int64_t{i});
        else
            tamber::PlayerStats::addStatValue(values, "match", name.c_str(), 0.5 * i);
    }
    return values;
}

void QueueStatsTenValues(benchmark::State& state)
{
    static ReadyApi core(tamber::TAMBER_API_COMMON);
    static ReadyApi rest(tamber::TAMBER_API_RestRequest);
    static ReadyApi signOn(tamber::TAMBER_API_SSO_API);
    tamber::APIManager& manager = tamber::APIManager::GetInstance();
    manager.clearEntriesForTests();
    tamber::APIManager::Registration record;
    for (ReadyApi* ready : {&core, &rest, &signOn}) {
        record.apiId = ready->getApiId();
        manager.addApi(ready, record);
    }
    tamber::PlayerStats* stats = tamber::HeapSingleton<tamber::PlayerStats>::getInstance();
    // Usable without its queues: the call runs on this thread.
    stats->initialised = true;
    record.apiId = tamber::PlayerStats::kApiId;
    record.dependencies = tamber::PlayerStats::kRow.dependencies;
    manager.addApi(stats, record);
    tamber::PlayerStats::Group group;
    group.m_id = "0123456789abcdef01234567";
    group.m_name = "match";
    for (int i = 0; i < kValues; ++i) {
        const tamber::string name(("stat." + std::to_string(i)).c_str());
        if (i % 2 == 0)
            group.m_queue.integer(name) = tamber::PlayerStat<int64_t>(name, tamber::PSAT_Sum, 0);
        else
            group.m_queue.real(name) = tamber::PlayerStat<double>(name, tamber::PSAT_Max, 0.0);
    }
    stats->groupList().addGroup(group);
    tamber::Container arguments;
    arguments.insert(tamber::staticstring::literal("values"), tenValues());
    for (auto _ : state)
        benchmark::DoNotOptimize(stats->QueueStats(0, 1001, nullptr, &arguments, nullptr));
    manager.clearEntriesForTests();
    tamber::HeapSingleton<tamber::PlayerStats>::destroyInstance();
}
BENCHMARK(QueueStatsTenValues);

void BuildTenValues(benchmark::State& state)
{
    for (auto _ : state) {
        tamber::Container* values = tenValues();
        const uint64_t groups = values->size();
        benchmark::DoNotOptimize(groups);
        tamber::Container::destroy(values);
    }
}
BENCHMARK(BuildTenValues);

} // namespace
