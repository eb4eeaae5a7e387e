// A 106 x 66 map revealed: 6,996 PlotVisibilityChanged records posted into the game-core
// queue and published to the world view's listener, against a hand-written loop making the
// same system calls from the same records. The difference is the cost of the queue, the
// dispatch and the handler's own reading of the record.
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewEventHandlers.h"
#include "Graphics/WorldView/WorldViewEventRules.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/WorldViewNaturalWonders.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kWidth = 106;
constexpr int32_t kHeight = 66;

using Reveal = GameCoreEvent::PlotVisibilityChanged;

// Builds one record per plot, row by row, by writing the fields at raw byte offsets. RevealByHand
// reads the same offsets, so a change to the record's layout has to be made in both places.
std::vector<Reveal::Data> RevealRecords()
{
    std::vector<Reveal::Data> records(static_cast<size_t>(kWidth * kHeight));
    size_t at = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x, ++at)
        {
            uint8_t* bytes = reinterpret_cast<uint8_t*>(&records[at]);
            // In order: plot x and y, the visibility that cycles through 0, 1 and 2, the map's
            // middle plot (53, 33), and a last value that is the same in every record.
            const int32_t fields[6] = {x, y, (x + y) % 3, kWidth / 2, kHeight / 2, 3};
            // x and y fill bytes 8 to 15 and the other four fields bytes 16 to 31, so a record
            // must be at least 32 bytes long. Bytes 0 to 7 are not written here.
            std::memcpy(bytes + 8, &fields[0], 8);
            std::memcpy(bytes + 16, &fields[2], 16);
        }
    return records;
}

// Runs before the timed loop of each benchmark here and is paired with DestroyWorld. The library
// may call a benchmark function several times while it settles on an iteration count, so the pair
// has to be repeatable within one process.
void CreateWorld()
{
    Platform::JobManager::Init(1);
    GameCoreEventSystem::RegisterEvents();
    // Static because the world view is given its address and goes on running after this function
    // returns.
    static GameCamera camera;
    WorldViewSystems systems;
    systems.camera = &camera;
    systems.plotVisibility = &PlotVisibilityMap::Get();
    // The visibility map has the same size as the world, so every plot of the records has a place
    // in it.
    PlotVisibilityMap::Get().Create(kWidth, kHeight);
    GraphicsOptions settings = GraphicsOptions::LowProfile();
    WorldView_Load(0, &settings, systems);
    WorldViewCreateInfo info;
    WorldGrid::Init(info.grid, {kWidth, kHeight}, false, 64);
    info.mapWidth = kWidth;
    info.mapHeight = kHeight;
    WorldView_Create(info);
}

void DestroyWorld()
{
    // The world view goes first, while the visibility map it was given and the job manager still
    // exist.
    WorldView_Unload();
    PlotVisibilityMap::Get().Release();
    Events::DestroySystems();
    Platform::JobManager::Shutdown();
}

void RevealThroughTheQueue(benchmark::State& run)
{
    CreateWorld();
    const std::vector<Reveal::Data> records = RevealRecords();
    // PlotVisibilityChanged is listener 43 of the list.
    const uint64_t before = WorldViewEvents::GetListenerCalls(43);
    for (auto _ : run)
    {
        // The whole map is posted before the single Publish, so the queue has to take 6,996
        // records in each pass.
        for (const Reveal::Data& record : records)
        {
            GameCoreEventQueue::Posted<Reveal> posted(g_EventSystemGameCore.m_Queue, record);
            benchmark::DoNotOptimize(static_cast<bool>(posted));
        }
        EventSystem_GameCore::Publish();
    }
    // A difference, so calls counted before the loop are left out. With one call per record this
    // reads 6,996; a lower figure means that some records did not reach the listener.
    run.counters["handled per pass"] =
        static_cast<double>(WorldViewEvents::GetListenerCalls(43) - before) / static_cast<double>(run.iterations());
    run.SetItemsProcessed(run.iterations() * static_cast<int64_t>(records.size()));
    DestroyWorld();
}

// The breakdown: the listener dispatched at once (no queue), and the queue's posts and
// publish with no world view listening.
void RevealByRaise(benchmark::State& run)
{
    CreateWorld();
    std::vector<Reveal::Data> records = RevealRecords();
    for (auto _ : run)
        for (Reveal::Data& record : records)
            Events::Raise<Reveal>(record);
    DestroyWorld();
}

void RevealPostOnly(benchmark::State& run)
{
    CreateWorld();
    // Takes the world view's listener away before anything is posted. DestroyWorld still runs at
    // the end, so WorldView_Unload is called here on a world that is already shut down.
    WorldView_Shutdown();
    const std::vector<Reveal::Data> records = RevealRecords();
    for (auto _ : run)
    {
        for (const Reveal::Data& record : records)
        {
            GameCoreEventQueue::Posted<Reveal> posted(g_EventSystemGameCore.m_Queue, record);
            benchmark::DoNotOptimize(static_cast<bool>(posted));
        }
        EventSystem_GameCore::Publish();
    }
    DestroyWorld();
}

// The handler's calls written out by hand over the same records.
void RevealByHand(benchmark::State& run)
{
    CreateWorld();
    using namespace WorldViewInternal;
    using namespace WorldViewEvents;
    WorldViewState& state = GetWorldViewState();
    const std::vector<Reveal::Data> records = RevealRecords();
    for (auto _ : run)
        for (const Reveal::Data& record : records)
        {
            int32_t f[6];
            // The same two pieces as in RevealRecords: f[0] and f[1] are the plot, f[2] the
            // visibility, f[3] and f[4] the middle plot.
            std::memcpy(f, reinterpret_cast<const uint8_t*>(&record) + 8, 8);
            std::memcpy(f + 2, reinterpret_cast<const uint8_t*>(&record) + 16, 16);
            const uint64_t key = MakePlotKey(f[0], f[1]);
            const uint32_t code = VisibilityCode(f[2]);
            const RevealTiming t = ComputeRevealTiming(f[0], f[1], f[3], f[4], code, f[5]);
            // These calls and their constants have to stay in step with the handler's. Once they
            // differ, the gap between the two timings no longer shows the cost of queue and
            // dispatch.
            state.clutter.OnPlotVisibilityChanged(f[0], f[1], static_cast<uint8_t>(code), t.fade, t.delay);
            state.naturalWonders.OnPlotVisibilityChanged(key, code, t.fade, t.delay);
            state.renderFlags |= 4;
            state.shared.plotVisibility->SetVisibility(static_cast<uint8_t>(code), key);
            // Only code 2 counts as visible for the water, and it takes fixed times instead of the
            // computed fade and delay.
            state.water.SetPlotVisible(f[0], f[1], code == 2, 0.5f, 0.0f);
            state.wonderMovies.system.SetVisibility(key, code, t.fade, t.delay);
            state.lensModels.SetPlotVisibility(LensModels::PlotOfKey(key), code, 4);
        }
    run.SetItemsProcessed(run.iterations() * static_cast<int64_t>(records.size()));
    DestroyWorld();
}
} // namespace

// Each benchmark makes and destroys its own world outside the timed loop, so they can be run
// singly or in any order.
BENCHMARK(RevealThroughTheQueue)->Unit(benchmark::kMicrosecond);
BENCHMARK(RevealByHand)->Unit(benchmark::kMicrosecond);
BENCHMARK(RevealByRaise)->Unit(benchmark::kMicrosecond);
BENCHMARK(RevealPostOnly)->Unit(benchmark::kMicrosecond);
