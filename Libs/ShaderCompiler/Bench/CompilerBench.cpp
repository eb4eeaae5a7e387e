// Costs of the compiler's containers and of an empty compile (the fixed cost of every run).
#include "ShaderCompiler/Containers/ChunkedAllocator.h"
#include "ShaderCompiler/Containers/ResizableArray.h"
#include "ShaderCompiler/Model/DefinitionSet.h"
#include "ShaderCompiler/ShaderCompiler.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{

// Appending pointers from empty, as the model's lists grow during extraction.
void BM_ResizableArrayAppend(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
    {
        VYK::resizable_array<void*> list;
        for (uint32_t i = 0; i < count; ++i)
            list.Append(&list);
        benchmark::DoNotOptimize(list.Data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ResizableArrayAppend)->Arg(8)->Arg(1024)->Arg(65536);

// Parse-node sized requests from a fresh arena, released whole.
void BM_ChunkedAllocatorNodes(benchmark::State& state)
{
    const auto count = static_cast<uint32_t>(state.range(0));
    struct Node
    {
        void* children[4];
        const char* text;
        uint32_t kind;
    };
    for (auto _ : state)
    {
        VYK::chunked_allocator arena;
        arena.Init();
        for (uint32_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(arena.New<Node>());
        arena.Release();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChunkedAllocatorNodes)->Arg(1024)->Arg(65536);

void BM_DefinitionSetInitRelease(benchmark::State& state)
{
    for (auto _ : state)
    {
        VYK::DefinitionSet set;
        set.Init();
        benchmark::DoNotOptimize(set.pipelines.Data());
        set.Release();
    }
}
BENCHMARK(BM_DefinitionSetInitRelease);

// An empty compile for a target that prints nothing: guard, working state, directory.
void BM_EmptyCompile(benchmark::State& state)
{
    VYK::CompileParameters params;
    params.target = VYK::TARGET_GLES2;
    for (auto _ : state)
        benchmark::DoNotOptimize(VYK::RunShaderCompiler(params));
}
BENCHMARK(BM_EmptyCompile);

} // namespace
