// Filling and sorting 50,000 draw items through the draw-state sort against one std::sort of
// the same keys, in the same run. The sort side pays for the fill (constant data and the item
// stores) as well as the per-list sorts; the lists are emptied after each round, as the
// renderer's frame end does. The 4-slot case fills from four threads and sorts in four jobs.
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/SurfaceSetAllocator.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
constexpr uint32_t kItems = 50000;

struct Key
{
    uint16_t first, second;
    uint32_t draw;
};

const std::vector<Key>& Keys()
{
    static const std::vector<Key> keys = [] {
        std::mt19937 random(11);
        std::vector<Key> out(kItems);
        for (Key& key : out)
            key = {uint16_t(1 + random() % 64), uint16_t(1 + random() % 256), 1 + uint32_t(random() % 4096)};
        return out;
    }();
    return keys;
}

void Fill(Graphics::StateSort& sort, uint32_t slot, const Key* keys, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Graphics::DrawList* list = sort.ListWithRoom(slot, 1, 16);
        if (!list)
            continue;
        list->AllocateConstantData(16);
        list->AddDraw(keys[i].draw, keys[i].second, keys[i].first, 1, 1, 0);
    }
}

void EmptyLists(Graphics::StateSort& sort)
{
    sort.MergeThreadLists();
    for (Graphics::DrawList* list = sort.GetFreeList(); list; list = list->m_next)
        list->Reset();
    for (uint32_t slot = 0; slot < sort.GetSlotCount(); ++slot)
        sort.GetThreadList(slot).head->Reset();
}

void StdSortOfTheKeys(benchmark::State& state)
{
    std::vector<Key> keys(kItems);
    for (auto _ : state)
    {
        keys = Keys();
        std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
            return std::tie(a.first, a.second, a.draw) < std::tie(b.first, b.second, b.draw);
        });
        benchmark::DoNotOptimize(keys.data());
    }
}

void FillAndSort(benchmark::State& state)
{
    const auto slots = static_cast<uint32_t>(state.range(0));
    Platform::JobManager::Init(static_cast<int32_t>(slots));
    Graphics::StateSort* sort = Graphics::SurfaceSetAllocator::CreateStateSort({0, 4096, 1048576, slots, 1, 0}, 0);
    if (!sort)
    {
        state.SkipWithError("no state sort");
        return;
    }
    const uint32_t share = kItems / slots;
    for (auto _ : state)
    {
        if (slots == 1)
            Fill(*sort, 0, Keys().data(), kItems);
        else
        {
            std::vector<std::thread> producers;
            for (uint32_t slot = 0; slot < slots; ++slot)
                producers.emplace_back([&, slot] { Fill(*sort, slot, Keys().data() + slot * share, share); });
            for (std::thread& producer : producers)
                producer.join();
        }
        sort->SpawnSortJobs();
        sort->WaitAndRecord({});
        state.PauseTiming();
        EmptyLists(*sort);
        state.ResumeTiming();
    }
    sort->Destroy();
    Platform::JobManager::Shutdown();
}
} // namespace

BENCHMARK(StdSortOfTheKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(FillAndSort)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->UseRealTime();
