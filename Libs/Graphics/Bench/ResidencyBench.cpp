// One execution of four command lists whose residency sets touch 10,000 tracked objects, all
// within budget, against a loop that pushes the same 10,000 pointers into a vector and sorts
// them. The execution (working set, paging pass, queue fence and sync point) should cost at
// most three times the loop.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include "BestOf.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "Graphics/D3D12/Residency.h"

namespace
{
using namespace Graphics;

// Builds a device, a queue, tracked buffers and closed residency sets once, then times only the
// hand-over of the lists and their sets to the residency manager. The same lists and sets are
// submitted again in every run. The baseline copies its pointers out of the sets of a finished
// Execution, so both sides handle the same objects. One benchmark reports the execution alone, the
// other compares the two.
constexpr uint32_t kObjects = 10000;
constexpr uint32_t kLists = 4;

struct Execution
{
    Execution()
    {
        // A 4 GiB budget against 10,000 * 65,536 bytes = 625 MiB of tracked objects, so nothing
        // has to be evicted. The ull suffix is needed because 4 << 30 does not fit an int.
        D3D12Test::SetVideoMemory(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, 4ull << 30, 0);
        CreateDXGIFactory2(0, &factory);
        IDXGIAdapter1* adapter1 = nullptr;
        factory->EnumAdapters1(0, &adapter1);
        void* queried = nullptr;
        adapter1->QueryInterface(IID_IDXGIAdapter3, &queried);
        // QueryInterface took a reference of its own, so the first interface can go now; the other
        // one is released in the destructor.
        adapter1->Release();
        adapter = static_cast<IDXGIAdapter3*>(queried);
        D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &device);
        D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
        device->CreateCommandQueue(&queueDesc, &queue);
        device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator);
        manager.Initialize(device, 0, adapter, 90);
        // Sized before any address is taken: the manager and the sets are given pointers to the
        // elements, so this vector must not grow afterwards.
        objects.resize(kObjects);
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
        D3D12_RESOURCE_DESC desc{D3D12_RESOURCE_DIMENSION_BUFFER, 0, 256, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                                 D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  0};
        for (ResidentObject& object : objects)
        {
            ID3D12Resource* resource = nullptr;
            device->CreateCommittedResource(&heap, 0, &desc, D3D12_RESOURCE_STATE_COMMON, nullptr, &resource);
            object.pageable = resource;
            // The 64 KiB that a committed buffer takes up, not the 256 bytes asked for.
            object.size = 65536;
            manager.BeginTrackingObject(&object);
        }
        for (uint32_t i = 0; i < kLists; ++i)
        {
            sets.push_back(std::make_unique<ResidencySet>(&manager.GetSetSlots()));
            sets[i]->Open();
            // Every fourth object, starting at i: set 1 gets 1, 5, 9 and so on up to 9,997. Each
            // set holds 2,500 objects and no object is in two sets.
            for (uint32_t j = i; j < kObjects; j += kLists)
                sets[i]->Insert(&objects[j]);
            sets[i]->Close();
            setPointers.push_back(sets[i].get());
            ID3D12GraphicsCommandList* list = nullptr;
            device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, allocator, nullptr, &list);
            // A list is created open. It has to be closed before it can be executed, and also
            // before the next list is created on the same allocator, which serves one recording
            // list at a time.
            list->Close();
            lists.push_back(list);
        }
    }
    ~Execution()
    {
        for (ID3D12CommandList* list : lists)
            list->Release();
        for (ResidentObject& object : objects)
        {
            // Tracking ends before the resource is released, so the manager does not keep an
            // object whose pageable is gone.
            manager.EndTrackingObject(&object);
            object.pageable->Release();
        }
        // The manager was set up with the device and the adapter, so it shuts down while both are
        // still alive.
        manager.Shutdown();
        allocator->Release();
        queue->Release();
        device->Release();
        adapter->Release();
        factory->Release();
        D3D12Test::ResetVideoMemory();
    }

    void Run()
    {
        ExecutionResult result;
        // The two arrays run in parallel: the set at index i belongs to the list at index i.
        manager.ExecuteCommandLists(queue, lists.data(), setPointers.data(), kLists, &result);
        benchmark::DoNotOptimize(result);
    }

    IDXGIFactory4* factory = nullptr;
    IDXGIAdapter3* adapter = nullptr;
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ResidencyManager manager;
    std::vector<ResidentObject> objects;
    std::vector<std::unique_ptr<ResidencySet>> sets;
    std::vector<ResidencySet*> setPointers;
    std::vector<ID3D12CommandList*> lists;
};

struct PushAndSort
{
    explicit PushAndSort(const Execution& execution)
    {
        // Taken set by set, so the pointers are not in address order (object 9,996 comes before
        // object 1) and the sort has work to do.
        for (const auto& set : execution.sets)
            source.insert(source.end(), set->items, set->items + set->count);
    }
    void Run()
    {
        // A new vector without reserve in each run, so its growth is part of the baseline's cost.
        std::vector<ResidentObject*> pointers;
        for (ResidentObject* object : source)
            pointers.push_back(object);
        std::sort(pointers.begin(), pointers.end());
        benchmark::DoNotOptimize(pointers.data());
    }
    std::vector<ResidentObject*> source;
};

void BM_ExecuteWithinBudget(benchmark::State& state)
{
    Execution execution;
    for (auto _ : state)
        execution.Run();
    // Counts objects, not executions, so the reported rate is tracked objects per second.
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_ExecuteWithinBudget)->Unit(benchmark::kMicrosecond);

// Both in one run, best of many rounds each; fails over three times the loop.
void BM_ExecuteAgainstPushAndSort(benchmark::State& state)
{
    Execution execution;
    PushAndSort baseline(execution);
    GraphicsBench::CompareBestOf(
        state, [&] { execution.Run(); }, "execute_us", [&] { baseline.Run(); }, "push_sort_us", 50, 3.0,
        "an execution costs more than three times pushing and sorting the pointers");
}
BENCHMARK(BM_ExecuteAgainstPushAndSort)->Iterations(1)->Unit(benchmark::kMicrosecond);
} // namespace
