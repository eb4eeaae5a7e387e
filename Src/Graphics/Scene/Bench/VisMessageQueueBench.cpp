// Posting 64-byte vis messages: the queue's bump allocation against malloc and free of the same
// payload size, in the same run. A frame's worth of messages (the argument) is posted, then the
// queue is reset (the chunks are kept), as the world view's update does; the malloc side frees
// its blocks at the same point. Payloads are not written, so only the allocation is measured.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisManager/VisMessageQueue.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr int kMostMessages = 4096;
constexpr uint32_t kPayload = 64;

void NoApply(uint32_t, void*, void*)
{
}

// Frame sizes from a frame whose messages all stay in L1 to one that overflows L2, for all
// three posting benchmarks alike; the smallest of the repetitions is reported beside the mean.
void FrameSizes(benchmark::internal::Benchmark* bench)
{
    for (int messages : {32, 64, 128, 256, 1024, kMostMessages})
        bench->Arg(messages);
    bench->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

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
BENCHMARK(QueueAllocate)->Apply(FrameSizes);

// The floor the message layout sets: the same header stores and footer word at the same
// places in 4 KB chunks (the first message of each on the first cache line after the chunk
// header, as the queue puts it), with no queue around them (no offset check, no links).
void LayoutStoresOnly(benchmark::State& state)
{
    constexpr uint64_t kChunk = 4096;
    constexpr uint64_t kFirst = 64;
    constexpr uint64_t kStride = Graphics::VisMessageBytes(kPayload);
    const int messages = static_cast<int>(state.range(0));
    const uint64_t perChunk = (kChunk - kFirst) / kStride;
    std::vector<Graphics::VisMessage*> slots;
    std::vector<void*> chunks;
    for (int i = 0; i < messages; ++i)
    {
        if (i % perChunk == 0)
            chunks.push_back(std::aligned_alloc(64, kChunk));
        slots.push_back(reinterpret_cast<Graphics::VisMessage*>(static_cast<char*>(chunks.back()) + kFirst +
                                                                (i % perChunk) * kStride));
    }
    int target = 0;
    const Graphics::VisSourceLocation source = VIS_SOURCE_LOCATION;
    for (auto _ : state)
    {
        for (Graphics::VisMessage* message : slots)
        {
            *message =
                Graphics::VisMessage{Graphics::kVisMessageGuard, 0, &target, nullptr, nullptr, nullptr, source, 0, 0};
            std::memcpy(static_cast<char*>(message->Payload()) + kPayload, &Graphics::kVisMessageGuard, 4);
            benchmark::DoNotOptimize(message);
        }
        benchmark::ClobberMemory();
    }
    for (void* chunk : chunks)
        std::free(chunk);
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(LayoutStoresOnly)->Apply(FrameSizes);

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
BENCHMARK(MallocFree)->Apply(FrameSizes);

// The model vis update of eight full queues (4,096 scalar messages each, one vis a queue)
// on the argument's number of job-manager threads; the queues are filled untimed.
void ModelVisUpdate(benchmark::State& state)
{
    constexpr uint32_t kQueues = 8;
    constexpr uint32_t kPerQueue = 4096;
    Platform::JobManager::Init(kQueues);
    Graphics::ModelVisSystem system;
    const Graphics::ModelVisSystemDesc desc = {{8, 64, 4096, 1, 1, 0, 16384, 64}};
    system.Init(nullptr, nullptr, &desc);
    Platform::JobManager::Shutdown();
    Platform::JobManager::Init(static_cast<int32_t>(state.range(0)));
    Graphics::VisHandle* vises[kQueues];
    for (Graphics::VisHandle*& vis : vises)
        vis = system.CreateVis(0, 0, nullptr, {}, nullptr);
    for (auto _ : state)
    {
        state.PauseTiming();
        for (uint32_t queue = 0; queue < kQueues; ++queue)
            for (uint32_t i = 0; i < kPerQueue; ++i)
                system.SetInstanceScalar(queue, vises[queue], 1.0f, VIS_SOURCE_LOCATION);
        state.ResumeTiming();
        system.UpdateVises();
    }
    state.SetItemsProcessed(state.iterations() * kQueues * kPerQueue);
    system.Reset();
    Platform::JobManager::Shutdown();
}
BENCHMARK(ModelVisUpdate)->Arg(1)->Arg(8)->UseRealTime();
} // namespace
