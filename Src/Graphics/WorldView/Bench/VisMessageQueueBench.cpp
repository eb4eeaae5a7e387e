// Posting 64-byte vis messages: the queue's bump allocation against malloc and free of the same
// payload size, in the same run. A frame's worth of messages (the argument) is posted, then the
// queue is reset (the chunks are kept), as the world view's update does; the malloc side frees
// its blocks at the same point. Payloads are not written, so only the allocation is measured.
#include "Graphics/VisManager/VisMessageQueue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
constexpr int kMostMessages = 4096;
constexpr uint32_t kPayload = 64;

void NoApply(uint32_t, void*, void*) {}

void QueueAllocate(benchmark::State& state)
{
    Graphics::VisMessageQueue queue;
    const Graphics::VisCallbacks callbacks = Graphics::MakeVisCallbacks(&NoApply);
    int target = 0;
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < messages; ++i)
        {
            void* payload = queue.Allocate(callbacks, &target, kPayload, VIS_SOURCE_LOCATION);
            benchmark::DoNotOptimize(payload);
        }
        queue.Reset();
    }
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(QueueAllocate)->Arg(256)->Arg(kMostMessages);

void MallocFree(benchmark::State& state)
{
    static void* blocks[kMostMessages];
    const int messages = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < messages; ++i)
        {
            blocks[i] = std::malloc(kPayload);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < messages; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(MallocFree)->Arg(256)->Arg(kMostMessages);
} // namespace
