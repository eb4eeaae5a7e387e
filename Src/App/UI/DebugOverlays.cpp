// The debug panel's texts: frame statistics every frame, the collapsible sections only while
// shown, and the event-driven texts (time of day, camera, turn timings).
#include "App/AppUIManager.h"
#include "App/UI/DebugContext.h"
#include "App/UI/DebugContextState.h"
#include "App/UI/DebugTextFormat.h"
#include "App/UI/ProcessMemory.h"
#include "App/Vlq6App.h"
#include "AppHost/AppHost.h"
#include "Graphics/FrameStatistics.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Context.h"
#include "KilnUI/Controls/Graph/GraphControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "LuaSystem/LuaAllocator.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace App::DebugUI
{
namespace
{
constexpr size_t kTextBytes = 1024;
constexpr double kBytesToMB = 1.0 / (1024.0 * 1024.0);
constexpr double kBytesToGB = 1.0 / (1024.0 * 1024.0 * 1024.0);
constexpr float kAverageWindow = 2.0f;
constexpr float kMaximumWindow = 5.0f;
constexpr float kMemoryRefreshSeconds = 0.25f;

constexpr const char* kFreeCameraHelp = "FREE CAM[NEWLINE]   left-right mouse:  accel forward/backward[NEWLINE]"
                                        "   mouse wheel: change accel rate[NEWLINE]"
                                        "   arrow keys: thrust sideways or up/down[NEWLINE]"
                                        "   ctrl+shift+space:  Lock camera[NEWLINE]   escape to exit";

bool SectionShown(size_t index)
{
    const Section& section = State().sections[index];
    return section.grid && !section.grid->IsHidden();
}

// The frame section is written every frame, collapsed or not, and most of its figures hold
// still: each of its labels remembers the format, the exact bits of the inputs and the text of
// its last write. A label whose inputs are the same and that still shows that text (nothing
// else wrote it since) is not formatted again.
constexpr size_t kMemoKeyBytes = 128;
struct LabelMemo
{
    const char* format = nullptr; // null: nothing remembered
    uint32_t keyLength = 0;
    unsigned char key[kMemoKeyBytes] = {};
    std::string text;
};

LabelMemo* Memos()
{
    static LabelMemo memos[static_cast<size_t>(Slot::Count)];
    return memos;
}

// The inputs as bytes: each one's kind and bits (so -0.0 is not 0.0) or a text's bytes.
// False when they do not fit the key.
bool MakeKey(const TextArg* args, size_t count, unsigned char* key, uint32_t& length)
{
    length = 0;
    auto put = [&](const void* bytes, size_t n) {
        if (length + n > kMemoKeyBytes)
            return false;
        std::memcpy(key + length, bytes, n);
        length += static_cast<uint32_t>(n);
        return true;
    };
    for (size_t i = 0; i < count; ++i)
    {
        const TextArg& arg = args[i];
        if (!put(&arg.kind, 1))
            return false;
        const bool fits =
            arg.kind == TextArg::Kind::Text && arg.s ? put(arg.s, std::strlen(arg.s) + 1) : put(&arg.u, sizeof arg.u);
        if (!fits)
            return false;
    }
    return true;
}

void WriteLiveText(Slot slot, const char* format, const TextArg* args, size_t count)
{
    auto* label = static_cast<KilnUI::TextControl*>(Handle(slot));
    if (!label)
        return;
    LabelMemo& memo = Memos()[static_cast<size_t>(slot)];
    unsigned char key[kMemoKeyBytes];
    uint32_t keyLength = 0;
    const bool keyed = MakeKey(args, count, key, keyLength);
    if (keyed && memo.format == format && memo.keyLength == keyLength && std::memcmp(memo.key, key, keyLength) == 0 &&
        label->GetTextView() == memo.text)
        return;

    char text[kTextBytes];
    const int length = FormatDebugText(text, sizeof text, format, args, count);
    assert(length >= 0 && "a frame label's format takes only the hand formatter's conversions");
    if (length < 0 || static_cast<size_t>(length) >= sizeof text)
        text[0] = '\0';
    if (label->GetTextView() != std::string_view(text))
        label->SetText(text);
    memo.format = keyed ? format : nullptr;
    memo.keyLength = keyLength;
    std::memcpy(memo.key, key, keyLength);
    memo.text.assign(label->GetTextView());
}

// A frame-section label: formatted by hand, and only when its inputs or its text changed.
template <typename... Args> void SetLiveText(Slot slot, const char* format, Args... args)
{
    const TextArg list[] = {TextArg(args)...};
    WriteLiveText(slot, format, list, sizeof...(Args));
}

// One value a label shows: printed as %d, %u or a double by its kind.
enum class ValueKind : uint8_t
{
    Int,
    Unsigned,
    Double,
};

template <typename Record> struct LabelRow
{
    Slot label;
    const char* format;
    ValueKind kind;
    double (*value)(const Record& record);
};

template <typename Record> TextArg RowValue(const LabelRow<Record>& row, const Record& record)
{
    const double value = row.value(record);
    switch (row.kind)
    {
    case ValueKind::Int:
        return TextArg(static_cast<int>(value));
    case ValueKind::Unsigned:
        return TextArg(static_cast<unsigned>(value));
    case ValueKind::Double:
        break;
    }
    return TextArg(value);
}

// The frame section's rows go through the memo; the collapsible sections' rows are written
// only while shown, and formatted each time.
template <typename Record> void WriteLabels(const LabelRow<Record>* rows, size_t count, const Record& record, bool live)
{
    for (size_t i = 0; i < count; ++i)
    {
        const LabelRow<Record>& row = rows[i];
        if (live)
        {
            const TextArg value = RowValue(row, record);
            WriteLiveText(row.label, row.format, &value, 1);
            continue;
        }
        KilnUI::ControlBase* label = Handle(row.label);
        if (!label)
            continue;
        const double value = row.value(record);
        switch (row.kind)
        {
        case ValueKind::Int:
            SetDebugText(label, row.format, static_cast<int>(value));
            break;
        case ValueKind::Unsigned:
            SetDebugText(label, row.format, static_cast<unsigned>(value));
            break;
        case ValueKind::Double:
            SetDebugText(label, row.format, value);
            break;
        }
    }
}

using Stats = Graphics::FrameStatistics;
#define STAT(field) [](const Stats& s) { return static_cast<double>(s.field); }
constexpr LabelRow<Stats> kFrameLabels[] = {
    {Slot::RenderTargetSets, "Set Render Target: %u", ValueKind::Unsigned, STAT(renderTargetSets)},
    {Slot::DescriptorTableSets, "Descriptor Tables: %u", ValueKind::Unsigned, STAT(descriptorTableSets)},
    {Slot::RootSigSets, "Set Root Sig: %u", ValueKind::Unsigned, STAT(rootSignatureSets)},
    {Slot::PrimCount, "Prims: %i", ValueKind::Int, STAT(primitives)},
    {Slot::DrawCount, "Draws: %i", ValueKind::Int, STAT(draws)},
    {Slot::ListCount, "Lists: %i", ValueKind::Int, STAT(commandLists)},
    {Slot::PSOCount, "PSO ChangeS: %i", ValueKind::Int, STAT(pipelineStateChanges)},
    {Slot::DynamicSize, "Dynamics: %.2f MB", ValueKind::Double,
     [](const Stats& s) { return static_cast<double>(s.dynamicBytes) * kBytesToMB; }},
};
#undef STAT

using VFX = Graphics::VisualEffectStats;
#define VFX_INT(field) ValueKind::Int, [](const VFX& v) { return static_cast<double>(v.field); }
#define VFX_MS(field) ValueKind::Double, [](const VFX& v) { return static_cast<double>(v.field); }
constexpr LabelRow<VFX> kVFXLabels[] = {
    {Slot::VFX_ParticleSimuationPreProcess, "Particle Pre-Process: %4.2f ms", VFX_MS(preProcessMs)},
    {Slot::VFX_ParticleSimuationProcess, "Particle Process: %4.2f ms", VFX_MS(processMs)},
    {Slot::VFX_ParticleSimuationPostProcess, "Particle Post-Process: %4.2f ms", VFX_MS(postProcessMs)},
    {Slot::VFX_ParticleSimuationTotalProcess, "Particle Total Process: %4.2f ms", ValueKind::Double,
     [](const VFX& v) { return static_cast<double>(v.preProcessMs + v.processMs + v.postProcessMs); }},
    {Slot::VFX_AllocatedVFXs, "Allocated VFXs: %d", VFX_INT(allocatedVFXs)},
    {Slot::VFX_AllocatedVFXModels, "Allocated VFX Models: %d", VFX_INT(allocatedVFXModels)},
    {Slot::VFX_EvaluatedLights, "Evaluated Lights: %d", VFX_INT(evaluatedLights)},
    {Slot::VFX_SubmittedLights, "Submitted Lights: %d", VFX_INT(submittedLights)},
    {Slot::VFX_SimulatedEffects, "Effects Simulated: %d", VFX_INT(simulatedEffects)},
    {Slot::VFX_SimulatedEmitters, "Emitter Simulated: %d", VFX_INT(simulatedEmitters)},
    {Slot::VFX_SimulatedParticles, "Particles Simulated: %d", VFX_INT(simulatedParticles)},
    {Slot::VFX_SubmittedSprites, "Sprites Submitted: %d", VFX_INT(submittedSprites)},
    {Slot::VFX_SubmittedTriangles, "Triangles Submitted: %d", VFX_INT(submittedTriangles)},
    {Slot::VFX_RenderedSurfaces, "Surfaces Rendered: %d", VFX_INT(renderedSurfaces)},
    {Slot::VFX_RenderedTriangles, "Triangles Rendered: %d", VFX_INT(renderedTriangles)},
    {Slot::VFX_MaxPSBs, "Max PSBs: %d", VFX_INT(maxPSBs)},
    {Slot::VFX_MaxEffects, "Max Effects: %d", VFX_INT(maxEffects)},
    {Slot::VFX_MaxEmitters, "Max Emitters: %d", VFX_INT(maxEmitters)},
    {Slot::VFX_MaxParticles, "Max Particles: %d", VFX_INT(maxParticles)},
    {Slot::VFX_HeapSize, "Heap Size: %4.2f MB", ValueKind::Double,
     [](const VFX& v) { return static_cast<double>(v.heapBytes) * kBytesToMB; }},
    {Slot::VFX_MaxSimulationThreads, "Max Simulation Threads: %d", VFX_INT(maxSimulationThreads)},
};
#undef VFX_INT
#undef VFX_MS

// The display settings in effect: the application's render size and adapter, the graphics
// settings' refresh rate and MSAA, the options' and the main loop's tick intervals.
void UpdateDisplayTexts()
{
    const Vlq6App* app = Vlq6App::Get();
    if (!app)
        return;
    const GraphicsOptions* settings = app->GetRenderSettings();
    SetLiveText(Slot::ResolutionText, "Resolution: %ix%i@%.1f", app->m_settings.renderWidth,
                app->m_settings.renderHeight, settings ? static_cast<double>(settings->refreshRateInHz) : 0.0);
    const SelectedAdapter& adapter = app->GetSelectedAdapter();
    SetLiveText(Slot::DeviceText, "Device %d: %s", static_cast<int>(adapter.index), adapter.description.c_str());
    SetLiveText(Slot::TickInterval, "Tick Interval: %d ms User %d ms Current", app->m_settings.tickInterval,
                AppHost::GetTickInterval());
    SetLiveText(Slot::MSAASamples, "MSAA Samples: %d", settings ? settings->msaaSamples : 0);
    SetLiveText(Slot::MSAAQuality, "MSAA Quality: %d", settings ? settings->msaaQuality : 0);
}

// The graph shows the ring newest first at x = 512 down to the oldest, as one line written in
// place into the data set. The ring's two runs are written without an index wrap per sample,
// four vertices at a time (which the compiler turns into vector code).
struct PlotXs
{
    float x[kRingSamples] = {};
    constexpr PlotXs()
    {
        for (uint32_t i = 0; i < kRingSamples; ++i)
            x[i] = static_cast<float>(kRingSamples - i);
    }
};
constexpr PlotXs kPlotXs;

// count vertices from xs and the samples from `newest` down.
void PlotRun(ZhqVector2* points, const float* xs, const float* newest, size_t count, float scale)
{
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // Every load before the stores: the compiler need not prove that they do not overlap.
        const float* y = newest - i;
        const float* x = xs + i;
        const float y0 = y[0] * scale, y1 = y[-1] * scale, y2 = y[-2] * scale, y3 = y[-3] * scale;
        const float x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
        ZhqVector2* p = points + i;
        p[0] = ZhqVector2{x0, y0};
        p[1] = ZhqVector2{x1, y1};
        p[2] = ZhqVector2{x2, y2};
        p[3] = ZhqVector2{x3, y3};
    }
    for (; i < count; ++i)
        points[i] = ZhqVector2{xs[i], *(newest - i) * scale};
}

void PlotRing(KilnUI::DataSet& set, const Ring& ring, float scale)
{
    ZhqVector2* points = set.ReplaceVertices(ring.count);
    // Newest first: slots write - 1 down to 0, then 511 down.
    const uint32_t first = std::min(ring.count, ring.write);
    if (first)
        PlotRun(points, kPlotXs.x, ring.samples + ring.write - 1, first, scale);
    if (ring.count > first)
        PlotRun(points + first, kPlotXs.x + first, ring.samples + kRingSamples - 1, ring.count - first, scale);
}

// The ring's samples summed in double, in eight partial sums over its two runs (an eighth of
// the add chain). The samples are floats: for waits from 0.001 ms to 1 s every partial sum is exact,
// so the order does not change the sum; outside that range it moves far below what is shown.
constexpr uint32_t kSumLanes = 8;
double SumRing(const Ring& ring)
{
    auto sum = [](const float* values, uint32_t count) {
        double partial[kSumLanes] = {};
        uint32_t k = 0;
        for (; k + kSumLanes <= count; k += kSumLanes)
            for (uint32_t lane = 0; lane < kSumLanes; ++lane)
                partial[lane] += static_cast<double>(values[k + lane]);
        for (; k < count; ++k)
            partial[0] += static_cast<double>(values[k]);
        double total = 0.0;
        for (const double lane : partial)
            total += lane;
        return total;
    };
    const uint32_t first = std::min(ring.count, ring.write);
    const uint32_t second = ring.count - first;
    return sum(ring.samples + ring.write - first, first) + sum(ring.samples + kRingSamples - second, second);
}

void UpdateFrameStats(float dt)
{
    DebugState& state = State();
    state.frames.Push(dt);

    // Newest to oldest until 5 s of frames are seen; the first 2 s make the average.
    float seen = 0.0f;
    float windowSum = 0.0f;
    uint32_t windowCount = 0;
    float maximum = 0.0f;
    const Ring& frames = state.frames;
    uint32_t slot = frames.write;
    for (uint32_t i = 0; i < frames.count && seen < kMaximumWindow; ++i)
    {
        slot = (slot + kRingSamples - 1) % kRingSamples;
        const float sample = frames.samples[slot];
        if (seen < kAverageWindow)
        {
            ++windowCount;
            windowSum += sample;
        }
        maximum = sample > maximum ? sample : maximum;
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
            PlotRing(*frames, state.frames, 1000.0f);

    const Stats stats = Graphics::GetFrameStatistics();
    state.gpuWaits.Push(stats.gpuWaitMs);
    const double waitSum = SumRing(state.gpuWaits);
    if (auto* graph = static_cast<KilnUI::GraphControl*>(Handle(Slot::FrameGraph)))
        if (KilnUI::DataSet* waits = graph->FindDataSet("GPUWaitTime"))
            PlotRing(*waits, state.gpuWaits, 1.0f);

    SetLiveText(Slot::FPSText, "%4.2f FPS[NEWLINE]   %4.2f ms/frame[NEWLINE]   max: %4.2f ms[NEWLINE] ",
                average > 0.0f ? 1.0 / static_cast<double>(average) : 0.0, static_cast<double>(average) * 1000.0,
                static_cast<double>(maximum) * 1000.0);
    SetLiveText(Slot::GPUMemoryUsage,
                "Current Usage(Local):[NEWLINE] %.2f MB Budget: %.2f MB[NEWLINE]Current Usage(NonLocal):[NEWLINE] "
                "%.2f MB Budget: %.2f MB[NEWLINE]Residency Split: %u  Evict: %u  MR: %u",
                static_cast<double>(stats.localUsage) * kBytesToMB, static_cast<double>(stats.localBudget) * kBytesToMB,
                static_cast<double>(stats.nonLocalUsage) * kBytesToMB,
                static_cast<double>(stats.nonLocalBudget) * kBytesToMB, stats.residencySplit, stats.evictCount,
                stats.makeResidentCount);
    SetLiveText(Slot::DescriptorsCopied, "Descriptors Copied: %u Allocated: %u", stats.descriptorsCopied,
                stats.descriptorsAllocated);
    SetLiveText(Slot::GPUWaitText, "GPU Wait Time: %.3f ms",
                state.gpuWaits.count ? waitSum / state.gpuWaits.count : 0.0);
    uint32_t bakes = 0;
    uint32_t copies = 0;
    WorldView_GetTerrainBakeCopyCounts(&bakes, &copies);
    SetLiveText(Slot::TerrainText, "Terrain Bake/Copy:   %u/%u", bakes, copies);
    SetLiveText(Slot::VSync, "VSync: %s", Graphics::Renderer::GetVSync() ? "Enabled" : "Disabled");
    WriteLabels(kFrameLabels, std::size(kFrameLabels), stats, true);
    UpdateDisplayTexts();
    SetLiveText(Slot::RenderedTOD, "Rendered TOD: %.2f", static_cast<double>(WorldView_GetRenderedTimeOfDay()));
}

void UpdateVFXStats()
{
    if (SectionShown(kSectionVFX))
    {
        Graphics::VisualEffectStats stats;
        WorldView_GetVFXStats(stats);
        WriteLabels(kVFXLabels, std::size(kVFXLabels), stats, false);
    }
}

void UpdateLuaMemoryStats()
{
    if (!SectionShown(kSectionLua))
        return;
    // The figures change under the Lua lock, which the garbage collection job may hold now.
    const LuaSystem::UserMemoryFigures figures = LuaSystem::LoadUserMemoryFigures();
    SetDebugText(Handle(Slot::LuaAllocated), "Alloc: %dk", static_cast<int>(figures.CurrentUserAllocatedBytes >> 10));
    SetDebugText(Handle(Slot::LuaMaxAllocated), "Max Alloc: %dk",
                 static_cast<int>(figures.MaxUserAllocatedBytes >> 10));
}

void UpdateMemoryStats(float dt)
{
    DebugState& state = State();
    if (!SectionShown(kSectionMemory) || !Handle(Slot::MemoryText))
    {
        state.memoryAge = -1.0f; // the next shown frame reads fresh figures
        return;
    }
    // The kernel takes several microseconds to produce /proc/meminfo, a large share of the
    // panel's frame: the figures are read again at most every quarter second and the last
    // read ones shown in between. A frame time that is not a finite non-negative number reads.
    const bool steady = state.memoryAge >= 0.0f && dt >= 0.0f && dt <= kMemoryRefreshSeconds;
    if (steady)
        state.memoryAge += dt;
    if (!steady || state.memoryAge >= kMemoryRefreshSeconds)
    {
        state.memory = ReadProcessMemory();
        state.memoryAge = 0.0f;
    }
    const ProcessMemory& m = state.memory;
    auto gb = [](uint64_t bytes) { return static_cast<double>(bytes) * kBytesToGB; };
    const uint64_t usedPhysical = m.totalPhysical > m.availablePhysical ? m.totalPhysical - m.availablePhysical : 0;
    SetDebugText(Handle(Slot::MemoryText),
                 "AddressSpace  : %0.3f/%0.3f (GB)[NEWLINE]Process Commit: %0.3f/%0.3f (GB)[NEWLINE]"
                 "Global Commit : %0.3f/%0.3f (GB)[NEWLINE]Process WS    : %0.3f/%0.3f (GB)[NEWLINE]"
                 "Global WS     : %0.3f/%0.3f (GB)[NEWLINE]",
                 gb(m.usedVirtual), gb(m.totalVirtual), gb(m.privateBytes), gb(m.commitLimit), gb(m.committed),
                 gb(m.commitLimit), gb(m.workingSet), gb(m.totalPhysical), gb(usedPhysical), gb(m.totalPhysical));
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
    // Most counters hold still between frames: an unchanged text is not laid out again.
    auto* textControl = static_cast<KilnUI::TextControl*>(label);
    if (textControl->GetTextView() == std::string_view(text))
        return;
    textControl->SetText(text);
}

void UpdateOverlays(float dt)
{
    if (!IsPanelReady())
        return;
    UpdateFrameStats(dt);
    UpdateVFXStats();
    UpdateLuaMemoryStats();
    UpdateMemoryStats(dt);
}

void OnTimeOfDay(float value)
{
    if (!IsPanelReady())
        return;
    const double hours = static_cast<double>(value) * 24.0;
    const int h = static_cast<int>(std::floor(std::fmin(std::fmax(hours, 0.0), 24.0)));
    const int minutes = static_cast<int>((hours - h) * 60.0);
    WorldView_SetAmbientTimeOfDay(static_cast<float>(hours));
    SetDebugText(Handle(Slot::TODText), "Time: %d:%02d %s", h <= 12 ? h : h - 12, minutes, h >= 12 ? "pm" : "am");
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
                 "End-turn time: %.2fs[NEWLINE]AI processing time: %.2fs[NEWLINE]Total AI: %.2fs", endTurnMs * 0.001,
                 aiMs * 0.001, static_cast<double>(state.aiTotalMs) * 0.001);
}
} // namespace App::DebugUI

namespace App::DebugUI
{
void ResetForTests()
{
    DebugState& state = State();
    state.frames = Ring{};
    state.gpuWaits = Ring{};
    state.aiTotalMs = 0;
    state.memoryAge = -1.0f;
    for (size_t i = 0; i < static_cast<size_t>(Slot::Count); ++i)
        Memos()[i].format = nullptr;
    ResetConsole();
    ClearLog();
}
} // namespace App::DebugUI
