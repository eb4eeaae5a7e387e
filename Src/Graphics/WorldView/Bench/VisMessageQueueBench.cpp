// Posting 64-byte vis messages: the queue's bump allocation against malloc and free of the same
// payload size, in the same run. A frame's worth of messages is posted, then the queue is reset
// (the chunks are kept), as the world view's update does.
#include "Graphics/VisManager/VisMessageQueue.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kMessagesPerFrame = 4096;
constexpr uint32_t kPayload = 64;

void NoApply(uint32_t, void*, void*) {}

void QueueAllocate(benchmark::State& state)
{
    Graphics::VisMessageQueue queue;
    const Graphics::VisCallbacks callbacks = Graphics::MakeVisCallbacks(&NoApply);
    int target = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kMessagesPerFrame; ++i)
        {
            void* payload = queue.Allocate(callbacks, &target, kPayload, VIS_SOURCE_LOCATION);
            std::memset(payload, i, kPayload);
            benchmark::DoNotOptimize(payload);
        }
        queue.Reset();
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerFrame);
}
BENCHMARK(QueueAllocate);

void MallocFree(benchmark::State& state)
{
    static void* blocks[kMessagesPerFrame];
    for (auto _ : state)
    {
        for (int i = 0; i < kMessagesPerFrame; ++i)
        {
            blocks[i] = std::malloc(kPayload);
            std::memset(blocks[i], i, kPayload);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (int i = 0; i < kMessagesPerFrame; ++i)
            std::free(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * kMessagesPerFrame);
}
BENCHMARK(MallocFree);
} // namespace
