// Allocate + Free of 256 B to 64 KiB requests in a warm buffer allocator (its blocks and
// records already made) against malloc + free of the same sizes. The allocator should cost
// at most twice the general heap.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>
#include "BestOf.h"

#include "D3D12/D3D12.h"
#include "Graphics/D3D12/BufferAllocator.h"
#include "Graphics/D3D12/GPUQueue.h"

namespace
{
using namespace Graphics::ResourceManager;

constexpr uint32_t kRequests = 256;

// The fixed seed gives the same list on each call, so the allocator and malloc are timed on
// identical sizes.
std::vector<uint32_t> RequestSizes()
{
    std::vector<uint32_t> sizes(kRequests);
    uint32_t seed = 12345;
    for (uint32_t& size : sizes)
    {
        seed = seed * 1664525u + 1013904223u;
        // The remainder is 0 to 8, and 256 << 8 is 64 KiB. The first step leaves 1337 after the
        // shift; 1337 % 9 is 5, so the first size is 8 KiB.
        size = 256u << ((seed >> 16) % 9); // 256 B .. 64 KiB
    }
    return sizes;
}

// Puts a device into the shared render context for the life of one benchmark and takes it out
// again.
struct Device
{
    Device()
    {
        IDXGIFactory4* factory = nullptr;
        IDXGIAdapter1* adapter = nullptr;
        if (CreateDXGIFactory2(0, &factory) == S_OK && factory->EnumAdapters1(0, &adapter) == S_OK)
            D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &device);
        if (adapter)
            adapter->Release();
        if (factory)
            factory->Release();
        Graphics::GetRenderContext().device = device;
    }
    ~Device()
    {
        // The allocator outlives this object, so its blocks must go while the device they came
        // from still exists. The context is cleared next, before the device pointer goes stale.
        BufferAllocator::Get(kUsageGpuOnly).ReleaseAll();
        Graphics::GetRenderContext() = Graphics::RenderContext();
        if (device)
            device->Release();
    }
    ID3D12Device* device = nullptr;
};

// Holds all 256 allocations at once before freeing the first, so a round cannot be served by
// reusing a single piece. The vectors are sized up front, which keeps their own heap use out of
// the timing.
struct AllocatorRound
{
    explicit AllocatorRound(ID3D12Device* device) : device(device), sizes(RequestSizes()), held(kRequests) {}
    void Run()
    {
        BufferAllocator& allocator = BufferAllocator::Get(kUsageGpuOnly);
        for (uint32_t i = 0; i < kRequests; ++i)
            held[i] = allocator.Allocate(device, sizes[i], kUsageGpuOnly, 256, false);
        for (uint32_t i = 0; i < kRequests; ++i)
            allocator.Free(held[i]);
        benchmark::ClobberMemory();
    }
    ID3D12Device* device;
    std::vector<uint32_t> sizes;
    std::vector<BufferAllocation*> held;
};

struct MallocRound
{
    MallocRound() : sizes(RequestSizes()), held(kRequests) {}
    void Run()
    {
        for (uint32_t i = 0; i < kRequests; ++i)
        {
            held[i] = std::malloc(sizes[i]);
            // Without this the compiler may drop a malloc and free pair whose memory is not used,
            // and the baseline would measure nothing.
            benchmark::DoNotOptimize(held[i]);
        }
        for (uint32_t i = 0; i < kRequests; ++i)
            std::free(held[i]);
        benchmark::ClobberMemory();
    }
    std::vector<uint32_t> sizes;
    std::vector<void*> held;
};

void BM_BufferAllocateAndFree(benchmark::State& state)
{
    Device device;
    // Declared after the device, so it is destroyed before it.
    AllocatorRound round(device.device);
    round.Run(); // warm: blocks and records exist
    for (auto _ : state)
        round.Run();
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_BufferAllocateAndFree)->Unit(benchmark::kMicrosecond);

// Both in one run, best of many rounds each; fails over twice malloc + free.
void BM_BufferAllocatorAgainstMalloc(benchmark::State& state)
{
    Device device;
    AllocatorRound allocator(device.device);
    MallocRound baseline;
    // One untimed round each, so neither side pays for first use in the comparison.
    allocator.Run();
    baseline.Run();
    GraphicsBench::CompareBestOf(
        state, [&] { allocator.Run(); }, "allocator_us", [&] { baseline.Run(); }, "malloc_us", 200, 2.0,
        "BufferAllocator Allocate + Free cost more than twice malloc + free");
}
// One iteration is enough, as CompareBestOf repeats each side 200 times within it.
BENCHMARK(BM_BufferAllocatorAgainstMalloc)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
