// Registering every intrinsic into a fresh arena (once per compile) against appending as many
// pre-built pointers to a function list in a fresh arena: the registration should cost at
// most three times the appends.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/BuiltinFunction.h"
#include "ShaderCompiler/Cisl/RegisterIntrinsics.h"
#include "ShaderCompiler/Cisl/TypeTable.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

// The floor under any registration of this record layout: the declaration record has eight
// parameter entries, so 1,553 records are about 270 KB, against 12 KB of pointers. Copying
// finished records into arena blocks (no construction at all) plus the appends shows how
// close to the pointer appends registration can come.
void BM_CislCopyFinishedRecordsResetArena(benchmark::State& state)
{
    std::vector<unsigned char> finished(CISL::kBuiltinRecordBytes * kDeclarations, 0x5a);
    CISL::Arena arena;
    for (auto _ : state)
    {
        arena.Reset();
        CISL::FunctionList functions;
        for (int i = 0; i < kDeclarations; ++i)
        {
            void* record = CISL::AllocateBuiltinFunctions(arena, 1);
            std::memcpy(record, finished.data() + i * CISL::kBuiltinRecordBytes, CISL::kBuiltinRecordBytes);
            functions.Push(record, arena);
        }
        benchmark::DoNotOptimize(functions.Count());
    }
    state.SetItemsProcessed(state.iterations() * kDeclarations);
    state.SetBytesProcessed(state.iterations() * kDeclarations * static_cast<int64_t>(CISL::kBuiltinRecordBytes));
}
BENCHMARK(BM_CislCopyFinishedRecordsResetArena)->Unit(benchmark::kMicrosecond);

} // namespace
