// Registering every intrinsic into a fresh arena (once per compile) against appending as many
// pre-built pointers to a function list in a fresh arena: the registration should cost at
// most three times the appends.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/RegisterIntrinsics.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

constexpr int kDeclarations = static_cast<int>(CISL::kIntrinsicDeclarationCount);

void BM_CislRegisterIntrinsics(benchmark::State& state)
{
    CISL::TypeTable types;
    for (auto _ : state)
    {
        CISL::Arena arena;
        CISL::FunctionList functions;
        CISL::RegisterIntrinsics(functions, arena, types);
        benchmark::DoNotOptimize(functions.Count());
    }
    state.SetItemsProcessed(state.iterations() * kDeclarations);
}
BENCHMARK(BM_CislRegisterIntrinsics)->Unit(benchmark::kMicrosecond);

void BM_CislAppendPrebuiltPointers(benchmark::State& state)
{
    std::vector<int> records(kDeclarations);
    for (auto _ : state)
    {
        CISL::Arena arena;
        CISL::FunctionList functions;
        for (int& record : records)
            functions.Push(&record, arena);
        benchmark::DoNotOptimize(functions.Count());
    }
    state.SetItemsProcessed(state.iterations() * kDeclarations);
}
BENCHMARK(BM_CislAppendPrebuiltPointers)->Unit(benchmark::kMicrosecond);

// The same two with one arena reset between rounds, as a compiler reuses its arena: no page
// faults of fresh chunks in either.
void BM_CislRegisterIntrinsicsResetArena(benchmark::State& state)
{
    CISL::TypeTable types;
    CISL::Arena arena;
    for (auto _ : state)
    {
        arena.Reset();
        CISL::FunctionList functions;
        CISL::RegisterIntrinsics(functions, arena, types);
        benchmark::DoNotOptimize(functions.Count());
    }
    state.SetItemsProcessed(state.iterations() * kDeclarations);
}
BENCHMARK(BM_CislRegisterIntrinsicsResetArena)->Unit(benchmark::kMicrosecond);

void BM_CislAppendPrebuiltPointersResetArena(benchmark::State& state)
{
    std::vector<int> records(kDeclarations);
    CISL::Arena arena;
    for (auto _ : state)
    {
        arena.Reset();
        CISL::FunctionList functions;
        for (int& record : records)
            functions.Push(&record, arena);
        benchmark::DoNotOptimize(functions.Count());
    }
    state.SetItemsProcessed(state.iterations() * kDeclarations);
}
BENCHMARK(BM_CislAppendPrebuiltPointersResetArena)->Unit(benchmark::kMicrosecond);

} // namespace
