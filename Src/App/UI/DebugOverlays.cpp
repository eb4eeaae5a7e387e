// The debug panel's texts: frame statistics every frame, the collapsible sections only while
// shown, and the event-driven texts (time of day, camera, turn timings).
#include "App/AppUIManager.h"
#include "App/UI/DebugContext.h"
#include "App/UI/DebugContextState.h"
#include "App/UI/ProcessMemory.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace App::DebugUI
{
namespace
{
constexpr size_t kTextBytes = 1024;
constexpr double kBytesToMB = 1.0 / (1024.0 * 1024.0);
constexpr double kBytesToGB = 1.0 / (1024.0 * 1024.0 * 1024.0);
constexpr float kAverageWindow = 2.0f;
constexpr float kMaximumWindow = 5.0f;

constexpr const char* kFreeCameraHelp =
    "FREE CAM[NEWLINE]   left-right mouse:  accel forward/backward[NEWLINE]"
    "   mouse wheel: change accel rate[NEWLINE]"
    "   arrow keys: thrust sideways or up/down[NEWLINE]"
    "   ctrl+shift+space:  Lock camera[NEWLINE]   escape to exit";

bool SectionShown(size_t index)
{
    const Section& section = State().sections[index];
    return section.grid && !section.grid->IsHidden();
}

void UpdateFrameStats(float dt)
{
    DebugState& state = State();
    state.frames.Push(dt);

    float seen = 0.0f;
    float windowSum = 0.0f;
    uint32_t windowCount = 0;
    float maximum = 0.0f;
    for (uint32_t i = 0; i < state.frames.count; ++i)
    {
        const float sample = state.frames.Newest(i);
        if (seen < kAverageWindow)
        {
            ++windowCount;
            windowSum += sample;
        }
        if (seen < kMaximumWindow)
            maximum = std::fmax(maximum, sample);
        else
            break;
        seen += sample;
    }

    if (!state.context || state.context->IsHidden())
    {
        state.gpuWaits.Empty();
        return;
    }
    const float average = windowCount ? windowSum / static_cast<float>(windowCount) : 0.0f;

    if (auto* graph = static_cast<KilnUI::GraphControl*>(Handle(Slot::FrameGraph)))
        if (KilnUI::DataSet* frames = graph->FindDataSet("FrameTime"))
        {
            frames->Clear();
            for (uint32_t i = 0; i < state.frames.count; ++i)
                frames->AddVertex(
                    ZhqVector2{static_cast<float>(kRingSamples - i), state.frames.Newest(i) * 1000.0f});
        }

    SetDebugText(Handle(Slot::FPSText),
                 "%4.2f FPS[NEWLINE]   %4.2f ms/frame[NEWLINE]   max: %4.2f ms[NEWLINE] ",
                 average > 0.0f ? 1.0 / static_cast<double>(average) : 0.0,
                 static_cast<double>(average) * 1000.0, static_cast<double>(maximum) * 1000.0);
}

void UpdateMemoryStats()
{
    if (!SectionShown(kSectionMemory) || !Handle(Slot::MemoryText))
        return;
    const ProcessMemory m = ReadProcessMemory();
    auto gb = [](uint64_t bytes) { return static_cast<double>(bytes) * kBytesToGB; };
    const uint64_t usedPhysical =
        m.totalPhysical > m.availablePhysical ? m.totalPhysical - m.availablePhysical : 0;
    SetDebugText(Handle(Slot::MemoryText),
                 "AddressSpace  : %0.3f/%0.3f (GB)[NEWLINE]Process Commit: %0.3f/%0.3f (GB)[NEWLINE]"
                 "Global Commit : %0.3f/%0.3f (GB)[NEWLINE]Process WS    : %0.3f/%0.3f (GB)[NEWLINE]"
                 "Global WS     : %0.3f/%0.3f (GB)[NEWLINE]",
                 gb(m.usedVirtual), gb(m.totalVirtual), gb(m.privateBytes), gb(m.commitLimit),
                 gb(m.committed), gb(m.commitLimit), gb(m.workingSet), gb(m.totalPhysical), gb(usedPhysical),
                 gb(m.totalPhysical));
}
} // namespace

void ResetRings()
{
    DebugState& state = State();
    std::fill(std::begin(state.frames.samples), std::end(state.frames.samples), 0.0f);
    std::fill(std::begin(state.gpuWaits.samples), std::end(state.gpuWaits.samples), 0.0f);
}

void SetDebugText(KilnUI::ControlBase* label, const char* format, ...)
{
    if (!label)
        return;
    char text[kTextBytes];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text)
        text[0] = '\0';
    static_cast<KilnUI::TextControl*>(label)->SetText(text);
}

void UpdateOverlays(float dt)
{
    if (!IsPanelReady())
        return;
    UpdateFrameStats(dt);
    UpdateMemoryStats();
}

void OnTimeOfDay(float value)
{
    if (!IsPanelReady())
        return;
    const double hours = static_cast<double>(value) * 24.0;
    const int h = static_cast<int>(std::floor(std::fmin(std::fmax(hours, 0.0), 24.0)));
    const int minutes = static_cast<int>((hours - h) * 60.0);
    SetDebugText(Handle(Slot::TODText), "Time: %d:%02d %s", h <= 12 ? h : h - 12, minutes,
                 h >= 12 ? "pm" : "am");
}

void OnCamera(float x, float y, float zoom, float tilt, float height, bool freeCamera)
{
    if (!IsPanelReady())
        return;
    SetDebugText(Handle(Slot::CameraText),
                 "Game-cam focus location: %.2f , %.2f[NEWLINE]Game-gam zoom level: %.2f%%[NEWLINE]"
                 "Tilt   : %.2f degrees [NEWLINE]Height : %.2f world units [NEWLINE]%s",
                 static_cast<double>(x), static_cast<double>(y), static_cast<double>(zoom) * 100.0,
                 static_cast<double>(tilt), static_cast<double>(height), freeCamera ? kFreeCameraHelp : "");
}

void OnTurnTimings(int32_t endTurnMs, int32_t aiMs)
{
    DebugState& state = State();
    state.aiTotalMs += static_cast<uint64_t>(static_cast<int64_t>(aiMs));
    if (!IsPanelReady())
        return;
    SetDebugText(Handle(Slot::TurnTimings),
                 "End-turn time: %.2fs[NEWLINE]AI processing time: %.2fs[NEWLINE]Total AI: %.2fs",
                 endTurnMs * 0.001, aiMs * 0.001, static_cast<double>(state.aiTotalMs) * 0.001);
}
} // namespace App::DebugUI
