// Temp heap against the C library's malloc/free for the scratch pattern the engine uses:
// a handful of 16-256-byte blocks taken, touched and released together.
#include "Platform/TempHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace
{

constexpr size_t kSizeCount = 1024;

const std::vector<uint32_t>& Sizes()
{
    static const std::vector<uint32_t> sizes = []
    {
        std::vector<uint32_t> values(kSizeCount);
        std::mt19937 random(42);
        for (uint32_t& value : values)
            value = 16 + random() % 241; // 16..256
        return values;
    }();
    return sizes;
}

struct HeapScope
{
    HeapScope() { Platform::GetTempHeap().Init(16u << 20, nullptr); }
    ~HeapScope() { Platform::GetTempHeap().Shutdown(); }
};

// state.range(0): blocks held at once before they are all released.
void BM_TempHeap(benchmark::State& state)
{
    HeapScope scope;
    Platform::TempHeap& heap = Platform::GetTempHeap();
    const std::vector<uint32_t>& sizes = Sizes();
    const size_t batch = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(batch);
    size_t next = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < batch; ++i)
        {
            auto* block = static_cast<char*>(heap.Allocate(sizes[next++ % kSizeCount]));
            *block = 1;
            blocks[i] = block;
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < batch; ++i)
            heap.Free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}

void BM_Malloc(benchmark::State& state)
{
    const std::vector<uint32_t>& sizes = Sizes();
    const size_t batch = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(batch);
    size_t next = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < batch; ++i)
        {
            auto* block = static_cast<char*>(std::malloc(sizes[next++ % kSizeCount]));
            *block = 1;
            blocks[i] = block;
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < batch; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}

// Several threads sharing the heap; each allocation is released after a few others.
void BM_TempHeapThreads(benchmark::State& state)
{
    static HeapScope* scope = nullptr;
    if (state.thread_index() == 0)
        scope = new HeapScope;
    Platform::TempHeap& heap = Platform::GetTempHeap();
    const std::vector<uint32_t>& sizes = Sizes();
    void* blocks[8];
    size_t next = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = heap.Allocate(sizes[next++ % kSizeCount]);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks)
            heap.Free(block);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 8));
    if (state.thread_index() == 0)
    {
        delete scope;
        scope = nullptr;
    }
}

void BM_MallocThreads(benchmark::State& state)
{
    const std::vector<uint32_t>& sizes = Sizes();
    void* blocks[8];
    size_t next = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = std::malloc(sizes[next++ % kSizeCount]);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks)
            std::free(block);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 8));
}

} // namespace

BENCHMARK(BM_TempHeap)->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_Malloc)->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_TempHeapThreads)->Threads(4);
BENCHMARK(BM_MallocThreads)->Threads(4);
