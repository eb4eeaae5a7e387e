// Interning scalar constants through the IR factory against a reserved std::unordered_set
// of the same 64-bit values: the factory also makes a node and appends it to its pool.
#include "ShaderCompiler/Cisl/IRFactory.h"

#include <benchmark/benchmark.h>

#include <unordered_set>

namespace
{

constexpr int kConstants = 1000000;

// Distinct literals: every request makes a node.
uint32_t Literal(int i)
{
    return static_cast<uint32_t>(i) * 2654435761u;
}

void BM_CislInternConstants(benchmark::State& state)
{
    for (auto _ : state)
    {
        CISL::IRModule module(CISL::Stage::Pixel);
        for (int i = 0; i < kConstants; ++i)
            benchmark::DoNotOptimize(module.GetConstant(CISL::ConstantValue::UInt(Literal(i))));
    }
    state.SetItemsProcessed(state.iterations() * kConstants);
}
BENCHMARK(BM_CislInternConstants)->Unit(benchmark::kMillisecond);

void BM_UnorderedSetInsertReserved(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unordered_set<uint64_t> values;
        values.reserve(kConstants);
        for (int i = 0; i < kConstants; ++i)
            benchmark::DoNotOptimize(values.insert(Literal(i)));
    }
    state.SetItemsProcessed(state.iterations() * kConstants);
}
BENCHMARK(BM_UnorderedSetInsertReserved)->Unit(benchmark::kMillisecond);

} // namespace
