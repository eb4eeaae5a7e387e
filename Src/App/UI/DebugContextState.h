#pragma once
// The debug UI's process-wide state, shared by its units (context, console, overlays).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "App/Benchmark/UIContextLock.h"
#include "App/UI/DebugContext.h"
#include "App/UI/ProcessMemory.h"

namespace KilnUI
{
class TextControl;
struct InputStruct;
} // namespace KilnUI

namespace Platform
{
class SpinLock;
}

namespace App::DebugUI
{
enum class Kind : uint8_t
{
    Any,
    Button,
    Stack,
    ScrollPanel,
    EditBox,
    CheckBox,
    Graph,
    Slider,
    Label,
};

enum class Slot : uint16_t
{
#define DEBUG_CONTROL(name, kind) name,
#include "App/UI/DebugControls.def"
#undef DEBUG_CONTROL
    Count
};

// A collapsible section: the check box's target, the Grid shown and hidden and the
// ScrollPanel between it and the section's Stack (both null when the chain is broken).
struct Section
{
    KilnUI::ControlBase* grid = nullptr;
    KilnUI::ControlBase* scroll = nullptr;
};

struct SectionRow
{
    Slot stack;
    Slot check;
};
inline constexpr SectionRow kSectionRows[] = {
    {Slot::TODStack, Slot::ShowTOD},
    {Slot::VFX_StatsStack, Slot::ShowVFXStats},
    {Slot::FrameStatsStack, Slot::ShowFrameStats},
    {Slot::CameraStack, Slot::ShowCamera},
    {Slot::MemoryStack, Slot::ShowMemory},
    {Slot::LuaStack, Slot::ShowLuaStats},
};
inline constexpr size_t kSectionCount = std::size(kSectionRows);
enum SectionIndex : size_t
{
    kSectionTOD,
    kSectionVFX,
    kSectionFrame,
    kSectionCamera,
    kSectionMemory,
    kSectionLua,
};

struct Ring
{
    float samples[kRingSamples] = {};
    uint32_t head = 0;
    uint32_t write = 0;
    uint32_t count = 0;

    void Push(float value)
    {
        if (count == kRingSamples)
        {
            head = (head + 1) % kRingSamples;
            --count;
        }
        samples[write] = value;
        write = (write + 1) % kRingSamples;
        ++count;
    }
    // i = 0 is the newest sample.
    float Newest(uint32_t i) const { return samples[(write + kRingSamples - 1 - i) % kRingSamples]; }
    void Empty()
    {
        head = (head + count) % kRingSamples;
        count = 0;
    }
};

struct DebugState
{
    KilnUI::ContextBase* context = nullptr;
    std::atomic<bool> panelReady{false};
    KilnUI::ControlBase* handles[static_cast<size_t>(Slot::Count)] = {};
    Section sections[kSectionCount];

    KilnUI::TextControl* logLabels[kMaxLogLines] = {};
    uint32_t logHead = 0;
    uint32_t logCount = 0;
    uint32_t logReused = 0;

    char line[kLineBytes] = {};
    char history[kHistoryBytes] = {};
    // -1: the line buffer; otherwise the offset of an entry's first byte.
    int32_t cursor = -1;
    uint32_t used = 0;

    Ring frames;
    Ring gpuWaits;
    uint64_t aiTotalMs = 0;
    // The memory section's last read figures and the seconds since (below 0: read at the next
    // shown frame).
    ProcessMemory memory;
    float memoryAge = -1.0f;
};

DebugState& State();
KilnUI::ControlBase* Handle(Slot slot);
bool DebugInputHandler(const KilnUI::InputStruct& input);
void ResetConsole();
// Return in "ConsoleEdit" commits the line; Up and Down browse the history.
void WireConsoleEdit(KilnUI::ControlBase* edit);
void ResetRings();
void ClearLog();
uint32_t GetLogReusedCount();
void OnCamera(float x, float y, float zoom, float tilt, float height, bool freeCamera);
} // namespace App::DebugUI
