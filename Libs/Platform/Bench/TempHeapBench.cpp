// Temp heap against the C library's malloc/free for the scratch pattern the engine uses:
// a handful of 16-256-byte blocks taken, touched and released together, and against the
// floor of its protocol: the same atomic steps on words laid out as the heap's, with none
// of the heap's checks around them. The heap cannot be faster than that floor, since the
// gameplay library relies on those steps.
#include "Platform/TempHeap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace
{

constexpr size_t kSizeCount = 1024;

// The fixed seed gives every benchmark and every run the same sequence of sizes. The table is
// built once, and the static initialisation is thread-safe for the multi-threaded benchmarks.
const std::vector<uint32_t>& Sizes()
{
    static const std::vector<uint32_t> sizes = [] {
        std::vector<uint32_t> values(kSizeCount);
        std::mt19937 random(42);
        for (uint32_t& value : values)
            value = 16 + random() % 241; // 16..256
        return values;
    }();
    return sizes;
}

// Gives the heap 16 MiB for the length of one benchmark. Every block must be freed before this
// goes out of scope.
struct HeapScope
{
    HeapScope() { Platform::GetTempHeap().Init(16u << 20, nullptr); }
    ~HeapScope() { Platform::GetTempHeap().Shutdown(); }
};

// The protocol alone: registration and offset bump by compare-and-swap, release by one
// decrement, the last release rewinding through a swap to exclusive and a store.
struct alignas(64) FloorWords
{
    // Number of registered holders. INT32_MIN marks the exclusive phase of a rewind, during which
    // new allocations wait. It sits on its own cache line, so contention on the count does not
    // also slow reads of the buffer pointer.
    alignas(64) std::atomic<int32_t> state{0};
    alignas(64) uint8_t* buffer = nullptr;
    std::atomic<uint32_t> offset{0};
    uint64_t size = 0;
};

FloorWords g_floor;

struct FloorScope
{
    FloorScope()
    {
        g_floor.size = 16u << 20;
        // aligned_alloc wants a size that is a multiple of the alignment, and 16 MiB is a multiple
        // of 4096.
        g_floor.buffer = static_cast<uint8_t*>(std::aligned_alloc(4096, g_floor.size));
    }
    ~FloorScope()
    {
        std::free(g_floor.buffer);
        g_floor.buffer = nullptr;
    }
};

// Drops one registration. The caller that takes the count from 1 to 0 also tries to rewind the
// buffer.
inline void FloorRelease()
{
    // fetch_sub returns the value before the decrement, so 1 means this was the last holder.
    if (g_floor.state.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    int32_t idle = 0;
    // Fails when another thread has registered since the decrement. Rewinding then would hand out
    // memory that thread is using, so the job is left to whoever releases last.
    if (g_floor.state.compare_exchange_strong(idle, INT32_MIN, std::memory_order_acquire))
    {
        // The relaxed store is enough because the release store to state publishes it: an
        // allocator that then registers with acquire sees the offset at 0.
        g_floor.offset.store(0, std::memory_order_relaxed);
        g_floor.state.store(0, std::memory_order_release);
    }
}

// Registers first and moves the offset second. The registration keeps a rewind from starting while
// the offset is being claimed and for as long as the block is held.
inline void* FloorAllocate(uint32_t size)
{
    int32_t state = g_floor.state.load(std::memory_order_relaxed);
    // Spins while a rewind holds the state negative, and retries when another thread changed the
    // count first.
    while (state < 0 ||
           !g_floor.state.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed))
        state = g_floor.state.load(std::memory_order_relaxed);
    // Rounds up to 16 bytes so each block starts 16-byte aligned: 16 stays 16, 17 becomes 32.
    const uint32_t rounded = (size + 15) & ~15u;
    uint32_t offset = g_floor.offset.load(std::memory_order_relaxed);
    // A failed exchange reloads offset, so the limit is checked again against the current value
    // before the next try.
    while (offset + rounded <= g_floor.size)
    {
        if (g_floor.offset.compare_exchange_weak(offset, offset + rounded, std::memory_order_relaxed))
            return g_floor.buffer + offset;
    }
    FloorRelease(); // a full heap rewinds once nothing is live
    return nullptr;
}

// The address serves only as a null test, since memory comes back through the rewind and not block
// by block. A null block holds no registration, because the failed allocation already gave it up,
// so releasing it would upset the count.
inline void FloorFree(void* block)
{
    if (block)
        FloorRelease();
}

// state.range(0): blocks held at once before they are all released.
void BM_TempHeap(benchmark::State& state)
{
    HeapScope scope;
    Platform::TempHeap& heap = Platform::GetTempHeap();
    const std::vector<uint32_t>& sizes = Sizes();
    const size_t batch = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(batch);
    // Runs on across iterations, so even a batch of 1 goes through the whole size table instead of
    // repeating one size.
    size_t next = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < batch; ++i)
        {
            auto* block = static_cast<char*>(heap.Allocate(sizes[next++ % kSizeCount]));
            *block = 1;
            blocks[i] = block;
        }
        // Makes the compiler treat the written bytes as observed, so it cannot drop the stores.
        benchmark::ClobberMemory();
        for (size_t i = 0; i < batch; ++i)
            heap.Free(blocks[i]);
    }
    // Counts blocks, not batches, which keeps the rates for different batch sizes comparable.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
}

void BM_ProtocolFloor(benchmark::State& state)
{
    FloorScope scope;
    const std::vector<uint32_t>& sizes = Sizes();
    const size_t batch = static_cast<size_t>(state.range(0));
    std::vector<void*> blocks(batch);
    size_t next = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < batch; ++i)
        {
            // Cannot be null here: the largest batch needs at most 4096 * 256 bytes, or 1 MiB of
            // the 16 MiB, and the offset returns to 0 after each batch.
            auto* block = static_cast<char*>(FloorAllocate(sizes[next++ % kSizeCount]));
            *block = 1;
            blocks[i] = block;
        }
        benchmark::ClobberMemory();
        for (size_t i = 0; i < batch; ++i)
            FloorFree(blocks[i]);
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
    // Static because every benchmark thread runs this function and they all share one heap. Thread
    // 0 sets it up before the loop and removes it afterwards; the library starts and ends the
    // timed loop with all threads together, so no thread allocates outside that span.
    static HeapScope* scope = nullptr;
    if (state.thread_index() == 0)
        scope = new HeapScope;
    Platform::TempHeap& heap = Platform::GetTempHeap();
    const std::vector<uint32_t>& sizes = Sizes();
    void* blocks[8];
    // Threads start at entries 0, 97, 194 and 291, so they do not request the same sizes in step.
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

void BM_ProtocolFloorThreads(benchmark::State& state)
{
    static FloorScope* scope = nullptr;
    if (state.thread_index() == 0)
        scope = new FloorScope;
    const std::vector<uint32_t>& sizes = Sizes();
    void* blocks[8];
    size_t next = static_cast<size_t>(state.thread_index()) * 97;
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            // Can be null here. The offset rewinds only when no thread holds a block, so
            // overlapping batches may fill the buffer; FloorFree then skips the null.
            block = FloorAllocate(sizes[next++ % kSizeCount]);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks)
            FloorFree(block);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 8));
    if (state.thread_index() == 0)
    {
        delete scope;
        scope = nullptr;
    }
}

// Needs no setup by thread 0, as malloc is ready for all threads from the start.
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

// The three single-threaded benchmarks take the same batch sizes, so their rows can be compared
// one to one.
BENCHMARK(BM_TempHeap)->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_ProtocolFloor)->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_Malloc)->Arg(1)->Arg(8)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_TempHeapThreads)->Threads(4);
BENCHMARK(BM_ProtocolFloorThreads)->Threads(4);
BENCHMARK(BM_MallocThreads)->Threads(4);
