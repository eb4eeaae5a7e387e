// The descriptor getter after its first call against a plain function returning a static
// pointer (a variable it loads), all behind a call the compiler cannot fold. Goal: the getter
// at most twice the plain function's time, in the same run. The function returning a constant
// address (no load at all) is shown beside them as the floor.
#include <benchmark/benchmark.h>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"

namespace MapEntryGetterBench
{
// Outside the unnamed namespace, so the compiler cannot prove it constant and fold the load.
Reflection::TypeInfo g_info{};
const Reflection::TypeInfo* g_pInfo = &g_info;

namespace
{
__attribute__((noinline)) const Reflection::TypeInfo* WaterGetter()
{
    return Serialization::GetTypeInfo<WaterPackageEntry>();
}

__attribute__((noinline)) const Reflection::TypeInfo* PlainStaticPointer()
{
    return g_pInfo;
}

__attribute__((noinline)) const Reflection::TypeInfo* ConstantAddress()
{
    return &g_info;
}

void BM_WaterEntryGetter(benchmark::State& state)
{
    BLP::RegisterEntryDescriptors();
    for (auto _ : state)
        benchmark::DoNotOptimize(WaterGetter());
}
BENCHMARK(BM_WaterEntryGetter);

void BM_PlainStaticPointer(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainStaticPointer());
}
BENCHMARK(BM_PlainStaticPointer);

void BM_ConstantAddress(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ConstantAddress());
}
BENCHMARK(BM_ConstantAddress);
} // namespace
} // namespace MapEntryGetterBench
