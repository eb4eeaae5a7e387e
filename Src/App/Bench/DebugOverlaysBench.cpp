// The debug panel's per-frame update. Run by hand in a Release build:
// App_Bench --benchmark_filter=DebugOverlays
//   with every section shown it should cost at most 3x formatting the same texts with snprintf
//   alone, and with every section collapsed at most a third of the shown case (each pair, still
//   and moving, compared within itself).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <string>

#include "App/Tests/UI/AssetFolderUIManager.h"
#include "App/UI/DebugContext.h"
#include "App/UI/DebugContextState.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Graphics/FrameStatistics.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Manager/UIManager.h"

namespace
{
namespace DebugUI = App::DebugUI;

using BenchLayoutManager = AppTest::AssetFolderUIManager;

// The source tree's Data/Assets, where the shipped layouts are.
std::string SourceAssets()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/Src/App/Bench/")) + "/Data/Assets";
}

struct LoadedPanel
{
    BenchLayoutManager* manager;
    explicit LoadedPanel(bool collapsed)
    {
        KilnUI::UIEventSystem::ResetForTests();
        manager = new BenchLayoutManager(SourceAssets());
        KilnUI::KilnUI_UIManager::SetGlobal(manager);
        DebugUI::Load();
        KilnUI::UIEventSystem::Publish();
        Events::Raise<UIEvent::ToggleDebugUI>();
        Graphics::FrameStatistics stats;
        stats.draws = 1200;
        stats.gpuWaitMs = 1.5f;
        Graphics::SetFrameStatistics(stats);
        if (collapsed)
            for (const DebugUI::SectionRow& row : DebugUI::kSectionRows)
                if (auto* check = static_cast<KilnUI::CheckBoxControl*>(DebugUI::Handle(row.check)))
                    check->DoCallback(KilnUI::BUTTON_eLClick);
    }
    ~LoadedPanel()
    {
        DebugUI::Unload();
        delete manager;
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
    }
};

void DebugOverlays_Shown(benchmark::State& state)
{
    LoadedPanel panel(false);
    for (auto _ : state)
        DebugUI::UpdateOverlays(1.0f / 60.0f);
}
BENCHMARK(DebugOverlays_Shown);

void DebugOverlays_Collapsed(benchmark::State& state)
{
    LoadedPanel panel(true);
    for (auto _ : state)
        DebugUI::UpdateOverlays(1.0f / 60.0f);
}
BENCHMARK(DebugOverlays_Collapsed);

// Frames whose figures move, as in a running game: the frame time, the GPU wait, the draw and
// primitive counts and the dynamic upload size change every frame; the rest hold still. The
// pair above has every input still, which leaves the frame section's labels unformatted.
void MovingFrames(benchmark::State& state, bool collapsed)
{
    LoadedPanel panel(collapsed);
    Graphics::FrameStatistics stats;
    uint32_t frame = 0;
    for (auto _ : state)
    {
        ++frame;
        stats.draws = 1200 + static_cast<int32_t>(frame % 97);
        stats.primitives = 400000 + 3 * static_cast<int32_t>(frame % 1013);
        stats.gpuWaitMs = 1.5f + 0.01f * static_cast<float>(frame % 13);
        stats.dynamicBytes = (3u << 20) + (frame % 31) * 4096u;
        Graphics::SetFrameStatistics(stats);
        DebugUI::UpdateOverlays((frame & 1) ? 1.0f / 60.0f : 1.0f / 58.0f);
    }
}

void DebugOverlays_ShownMoving(benchmark::State& state)
{
    MovingFrames(state, false);
}
BENCHMARK(DebugOverlays_ShownMoving);

void DebugOverlays_CollapsedMoving(benchmark::State& state)
{
    MovingFrames(state, true);
}
BENCHMARK(DebugOverlays_CollapsedMoving);

// The same texts with snprintf alone: one label's worth of formatting per text.
void DebugOverlays_SnprintfOnly(benchmark::State& state)
{
    char text[1024];
    double value = 1.0;
    for (auto _ : state)
    {
        std::snprintf(text, sizeof text, "%4.2f FPS[NEWLINE]   %4.2f ms/frame[NEWLINE]   max: %4.2f ms[NEWLINE] ",
                      value, value, value);
        std::snprintf(text, sizeof text,
                      "Current Usage(Local):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Current "
                      "Usage(NonLocal):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Residency Split: %u  Evict: "
                      "%u  MR: %u",
                      value, value, value, value, 1u, 2u, 3u);
        for (int i = 0; i < 12; ++i)
            std::snprintf(text, sizeof text, "Draws: %i", i);
        for (int i = 0; i < 17; ++i)
            std::snprintf(text, sizeof text, "Effects Simulated: %d", i);
        for (int i = 0; i < 6; ++i)
            std::snprintf(text, sizeof text, "Particle Process: %4.2f ms", value);
        std::snprintf(text, sizeof text,
                      "AddressSpace  : %0.3f/%0.3f (GB)[NEWLINE]Process Commit: %0.3f/%0.3f (GB)[NEWLINE]Global "
                      "Commit : %0.3f/%0.3f (GB)[NEWLINE]Process WS    : %0.3f/%0.3f (GB)[NEWLINE]Global WS     : "
                      "%0.3f/%0.3f (GB)[NEWLINE]",
                      value, value, value, value, value, value, value, value, value, value);
        benchmark::DoNotOptimize(text);
        value += 0.001;
    }
}
BENCHMARK(DebugOverlays_SnprintfOnly);
} // namespace
