// Finding units in the unit simulation's table of 2,000 units, against a std::unordered_map
// find of the same 64-bit keys, in the same run and in the same key order.
#include "App/Simulation/SimUnitSystem.h"
#include "Types/Math/TinyMT.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace
{
constexpr uint32_t kUnits = 2000;

// Unit keys as the game core packs them: owner, unit type 1, id.
std::vector<uint64_t> Keys()
{
    std::vector<uint64_t> keys;
    for (uint32_t i = 0; i < kUnits; ++i)
        keys.push_back(uint64_t(i % 16) | (uint64_t{1} << 16) | (uint64_t(i * 7 + 3) << 32));
    return keys;
}

// The order the look-ups come in: shuffled, so neither side gains from the insertion order.
std::vector<uint64_t> LookupOrder()
{
    std::vector<uint64_t> order = Keys();
    Math::TinyMT random(1234);
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[random.NextUInt() % i]);
    return order;
}

void BM_SimUnitFindUnit(benchmark::State& state)
{
    AppSimulation::SimUnitSystem::Shutdown();
    for (uint64_t key : Keys())
        AppSimulation::SimUnitSystem::AddUnit(0, key, 0, 0);
    const std::vector<uint64_t> order = LookupOrder();
    for (auto _ : state)
        for (uint64_t key : order)
            benchmark::DoNotOptimize(AppSimulation::SimUnitSystem::FindUnit(key));
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits);
    AppSimulation::SimUnitSystem::Shutdown();
}
BENCHMARK(BM_SimUnitFindUnit);

void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<uint64_t, AppSimulation::SimUnit> units;
    for (uint64_t key : Keys())
        units[key].UnitKey = key;
    const std::vector<uint64_t> order = LookupOrder();
    for (auto _ : state)
        for (uint64_t key : order)
        {
            auto found = units.find(key);
            benchmark::DoNotOptimize(found != units.end() ? &found->second : nullptr);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUnits);
}
BENCHMARK(BM_UnorderedMapFind);
} // namespace
