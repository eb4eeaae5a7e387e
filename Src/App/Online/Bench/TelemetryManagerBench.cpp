// The manager's work for one published record (ShouldSend, GetSendTargets, RecordSent) for
// an event of the default ruleset, against a plain map lookup-and-insert of the same key.
#include <cstdint>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

#include "App/Online/Telemetry/BuiltInConfiguration.h"
#include "App/Online/Telemetry/Manager.h"

namespace
{
namespace OT = App::OmbrelLive::Telemetry;

void ManagerJudgesOneRecord(benchmark::State& state)
{
    OT::Manager* manager = OT::Manager::Create(OT::BuiltInConfiguration(), OT::BuiltInConfigurationLength());
    std::vector<const OT::Config::SendableObject*> targets;
    targets.reserve(4);
    for (auto _ : state)
    {
        if (manager->ShouldSend("Timings", 2))
        {
            targets.clear();
            manager->GetSendTargets("Timings", targets);
            manager->RecordSent("Timings", 2);
        }
        benchmark::DoNotOptimize(targets.data());
    }
    OT::Manager::Destroy();
}
BENCHMARK(ManagerJudgesOneRecord);

void MapLookupAndInsert(benchmark::State& state)
{
    std::map<uint64_t, int> records;
    uint64_t key = OT::Config::KeyOf("Timings");
    for (auto _ : state)
    {
        // Opaque each time, so the lookup is not hoisted out of the loop.
        benchmark::DoNotOptimize(key);
        auto found = records.find(key);
        if (found == records.end())
            found = records.emplace(key, 0).first;
        ++found->second;
        benchmark::DoNotOptimize(found->second);
    }
}
BENCHMARK(MapLookupAndInsert);
} // namespace
