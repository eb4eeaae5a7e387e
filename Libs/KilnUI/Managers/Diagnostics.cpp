/*
 * Draws tinted boxes and outlines over controls, and builds text reports on memory blocks, object
 * caches, control trees and textures for "UserInterface.log". DrawDebugFrame decides from the
 * control's flags and the manager's bounds switch whether to call the manager's RenderDebug;
 * DrawDebugBoxes picks the colours and draws. Automatic colours come from one shared counter, so
 * they depend on the drawing order since the last ResetAutoColors. The report functions only
 * return strings; the Print and Write functions log them. ShowDebugLabel makes one text label per
 * identifier and hands it to the console, which owns it.
 */
#include "KilnUI/Managers/Diagnostics.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Context.h"
#include "KilnUI/Manager/TreeWalks.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "Platform/Format.h"
#include "Platform/Log.h"
#include "Platform/Utf.h"

namespace KilnUI
{
namespace Diagnostics
{
namespace
{
constexpr uint32_t kPalette[kPaletteSize] = {0x220000FF, 0x2200FF00, 0x22FF0000, 0x2200FFFF, 0x22FFFF00, 0x22FFFFFF,
                                             0x220080FF, 0x228000FF, 0x2280FF00, 0x2200FF80, 0x22FF0080, 0x22FF8000};
constexpr double kMiB = 1048576.0;
// The next automatic colour of the frame; drawing runs under the UI lock.
constinit uint32_t g_uNextAutoColor = 0;

// Formats one piece of a report and appends it to out. The buffer holds 511 bytes plus the
// terminator; anything beyond, a final newline included, is dropped. Text of unbounded length is
// better appended directly, as TextureReport does with paths.
template <typename... Args> void AppendF(std::string& out, const char* format, Args... args)
{
    char line[512];
    // Leaves an empty string to append should the formatter write nothing.
    line[0] = 0;
    // A cut line is still terminated: keep what fits.
    Platform::snprintf(line, sizeof line, format, args...);
    out += line;
}

std::string Narrow(const char16_t* text)
{
    if (!text)
        return std::string();
    size_t length = 0;
    while (text[length])
        ++length;
    return Platform::Utf16ToUtf8(std::u16string_view(text, length));
}

// Code points of UTF-8 text (continuation bytes do not count).
size_t CharacterCount(const std::string& text)
{
    size_t count = 0;
    // For example "é" is the bytes C3 A9: A9 & C0 gives 80, so only C3 is counted.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}
} // namespace

uint32_t PaletteColor(uint32_t index)
{
    // The index is one-based and the table zero-based: 1 reads entry 0 and 12 reads entry 11.
    // Testing the lower bound first keeps index 0 from wrapping in the subtraction.
    return index >= 1 && index <= kPaletteSize ? kPalette[index - 1] : 0;
}

uint32_t NextAutoColor(uint32_t& counter)
{
    // The modulo comes before the + 1, which keeps the index in 1 to 12: counter 11 gives index
    // 12, counter 12 gives index 1 again.
    return PaletteColor(counter++ % kPaletteSize + 1);
}

uint32_t ReportedObjectSize(uint32_t size)
{
    // Adding 15 and clearing the low four bits rounds up: 20 becomes 32, while 32 stays 32. Above
    // UINT32_MAX - 15 that sum would wrap to a tiny number, so such sizes get the largest multiple
    // of 16 that fits.
    return size > UINT32_MAX - 15 ? UINT32_MAX & ~15u : (size + 15) & ~15u;
}

void ResetAutoColors()
{
    g_uNextAutoColor = 0;
}

// Bit 5 of a control's debug flags: no debug drawing for it.
constexpr uint32_t kDebugSuppressBit = 0x20;

void DrawDebugFrame(const ControlBase& control, const ZhqVector2& origin)
{
    KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal();
    if (manager == nullptr)
        return;
    const uint32_t debug = control.GetDebugFlags();
    const bool bounds = (manager->flags & KilnUI_UIManager::kFlagDrawControlBounds) != 0;
    // Any non-zero debug flag passes, not just the colour bits, so a control with only the
    // identifier bit 0x40 still reaches RenderDebug. The suppress bit wins over everything, the
    // bounds switch included.
    if ((debug == 0 && !bounds) || (debug & kDebugSuppressBit) != 0)
        return;
    manager->RenderDebug(manager->GetNamedLayerStream(KilnUI_UIManager::kDebugLayer),
                         origin + control.GetAnchoredOffset(), control.GetSize(), control);
}

void DrawDebugBoxes(Graphics::CommandStream* stream, const ZhqVector2& position, const ZhqVector2& size,
                    const ControlBase& control, bool drawBounds)
{
    // Only the low three bits choose the colour mode. A control with just higher bits set has mode
    // 0 and draws here only when drawBounds is on.
    const uint32_t mode = control.GetDebugFlags() & 7u;
    if (!stream || (mode == 0 && !drawBounds))
        return;
    // One box, reused for every rectangle of this control.
    ColorBoxControl box;
    // The rectangle is laid out at 0,0 and placed by the DrawBox position. Colour and rectangle
    // are set on every call because the box still carries those of the previous one.
    auto fill = [&](float x, float y, float width, float height, uint32_t color) {
        box.SetColor(color);
        box.SetBoxRect(0.0f, 0.0f, width, height);
        box.DrawBox(stream, ZhqVector2(x, y), 1.0f, 1.0f, 0.0f, nullptr);
    };
    // A colour mode replaces the bounds drawing. Only mode 7 moves the shared counter on, so
    // controls with a fixed colour do not shift the automatic sequence.
    if (mode != 0)
    {
        fill(position.x, position.y, size.x, size.y, mode == 7 ? NextAutoColor(g_uNextAutoColor) : PaletteColor(mode));
        return;
    }
    const uint32_t mouse = control.GetMouseFlags();
    if (mouse == 0)
    {
        // Four strips, one unit thick, that stay inside the control: at 10,5 with size 100 by 20
        // the bottom strip starts at y 24 and the right one at x 109.
        fill(position.x, position.y, size.x, 1.0f, kOutlineColor);
        fill(position.x, position.y, 1.0f, size.y, kOutlineColor);
        fill(position.x, position.y + size.y - 1.0f, size.x, 1.0f, kOutlineColor);
        fill(position.x + size.x - 1.0f, position.y, 1.0f, size.y, kOutlineColor);
        return;
    }
    constexpr uint32_t kConsumesInput =
        ControlBase::MOUSE_CONSUME_BUTTON | ControlBase::MOUSE_CONSUME_MOVE | ControlBase::MOUSE_CONSUME_WHEEL;
    // Mouse-over is tested first, so a control that is under the mouse and also consumes input
    // gets the mouse-over fill. Mouse flags that match neither test draw nothing.
    if (mouse & ControlBase::MOUSE_HAS_MOUSE_OVER)
        fill(position.x, position.y, size.x, size.y, kMouseOverFill);
    else if (mouse & kConsumesInput)
        fill(position.x, position.y, size.x, size.y, kMouseInputFill);
}

std::string AllocationReport()
{
    const MemBlockArray& blocks = GetMemBlocks();
    uint64_t allocated = 0;
    uint64_t used = 0;
    for (uint32_t i = 0; i < blocks.m_uCount; ++i)
    {
        const MemBlock& block = blocks.m_pData[i];
        allocated += block.size;
        // Used is what has been carved from the block, so the free figure below equals the sum of
        // the remaining bytes. Two 1 MiB blocks with 0.5 and 0.25 MiB remaining give 2.00
        // allocated, 1.25 used and 0.75 free.
        used += block.size - block.remaining;
    }
    std::string out;
    AppendF(out, "\nNumBlocks:   %i \n", static_cast<int>(blocks.m_uCount));
    AppendF(out, "Allocated: %.2f mb, Used: %.2f mb, Free: %.2f mb \n", static_cast<double>(allocated) / kMiB,
            static_cast<double>(used) / kMiB, static_cast<double>(allocated - used) / kMiB);
    AppendF(out, "\nNumControls: %d \n", static_cast<int>(KilnUI_UIManager::NumControls()));
    AppendF(out, "\nControlBase Size: %d \n\n", static_cast<int>(sizeof(ControlBase)));
    return out;
}

std::string CacheReport()
{
    std::string out = "Active, \t\tTotal, \t\tObject Size,\t\t Total Size\t\t Name\n";
    for (uint32_t i = 0; i < kNumClassCaches; ++i)
    {
        const UIObjectCache* cache = GetClassCacheAt(i);
        if (!cache)
            continue;
        const uint32_t size = ReportedObjectSize(cache->GetObjectSize());
        AppendF(out, "%5u, \t\t %5u, \t\t %5u, \t\t %9u, \t\t %s\n", cache->GetNumInUse(), cache->GetNumCreated(), size,
                cache->GetNumCreated() * size, cache->GetName());
    }
    return out;
}

std::string ControlTreeReport(const std::vector<const ControlBase*>& roots)
{
    StatisticsVisitor statistics;
    // One visitor walks all the roots, so the figures are totals over every tree together.
    TreeWalks::WalkList(roots.data(), roots.size(), statistics);
    return statistics.Report();
}

std::vector<const ControlBase*> ManagerTrees(const KilnUI_UIManager& manager)
{
    std::vector<const ControlBase*> roots;
    // The three sources are joined without removing duplicates: a context that is both a root and
    // on the modal stack is listed twice.
    for (size_t i = 0; i < manager.GetRootContextCount(); ++i)
        roots.push_back(manager.GetRootContext(i));
    for (size_t i = 0; i < manager.GetModalStackSize(); ++i)
        roots.push_back(manager.GetModalAt(i));
    if (const ToolTipManager* tooltips = manager.GetToolTipManager(); tooltips && tooltips->GetContext())
        roots.push_back(tooltips->GetContext());
    return roots;
}

std::string TextureReport(const KilnUI_UIManager& manager)
{
    std::string out = "***Used Textures***\n";
    for (size_t i = 0; i < manager.GetTextureCount(); ++i)
    {
        const UITextureInfo* texture = manager.GetTextureAt(i);
        if (!texture)
            continue;
        // Padded by characters, not bytes, as a wide-character field would be.
        const std::string path = Narrow(texture->path);
        const size_t characters = CharacterCount(path);
        // A path of 12 characters gets 18 spaces in front; one of 30 or more gets none and is not
        // cut. The comparison keeps the unsigned subtraction from wrapping on long paths.
        out += std::string(characters < 30 ? 30 - characters : 0, ' ') + path;
        out += texture->compressed ? " C \n" : " U \n";
    }
    return out;
}

void PrintAllocationInfo()
{
    Platform::LogWrite(u"UserInterface.log", AllocationReport().c_str());
}

void PrintControlInfo()
{
    std::string report = CacheReport();
    // The cache report needs no manager, so it is logged even when there is no global one.
    if (const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        report += ControlTreeReport(ManagerTrees(*manager));
    Platform::LogWrite(u"UserInterface.log", report.c_str());
}

void PrintTextureInfo()
{
    if (const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
        Platform::LogWrite(u"UserInterface.log", TextureReport(*manager).c_str());
}
} // namespace Diagnostics

// The UI manager's reports (Manager/UIManager.h) are the diagnostics' reports of this manager.
void KilnUI_UIManager::WriteAllocationReport()
{
    Platform::LogWrite(u"UserInterface.log", Diagnostics::AllocationReport().c_str());
}

void KilnUI_UIManager::WriteControlReport()
{
    // Walks the trees of this object, whereas PrintControlInfo takes those of the global manager.
    const std::string report =
        Diagnostics::CacheReport() + Diagnostics::ControlTreeReport(Diagnostics::ManagerTrees(*this));
    Platform::LogWrite(u"UserInterface.log", report.c_str());
}

TextControl* KilnUI_UIManager::FindDebugLabel(uint32_t idHash) const
{
    for (const DebugLabelEntry& entry : m_DebugLabels)
        if (entry.idHash == idHash)
            return entry.label;
    return nullptr;
}

void KilnUI_UIManager::ShowDebugLabel(const ZhqVector2& position, const ZhqVector2& size, const ControlBase& control)
{
    constexpr uint32_t kShowIdentifier = 0x40;
    constexpr uint32_t kSuppressDebugDrawing = 0x20;
    const char* id = control.GetID();
    if ((control.GetDebugFlags() & kShowIdentifier) == 0 || !id || !*id)
        return;
    // One label per identifier.
    const uint32_t idHash = HashName(id);
    // The comparison is by identifier hash alone, so controls with the same identifier share a
    // label even across contexts. The first one sets its text, place and size; later calls leave
    // it untouched.
    if (FindDebugLabel(idHash))
        return;
    // The path: the named controls from the root down, each behind a "/".
    std::vector<const char*> names;
    // Collected from the control up to the root, then appended in reverse. A control "OK" in an
    // unnamed stack inside "Main" gives "/Main/OK".
    for (const ControlBase* at = &control; at; at = at->GetParent())
        if (at->GetID() && *at->GetID())
            names.push_back(at->GetID());
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path.append("/").append(*it);

    TextControl* label = TextControl::Create();
    if (!label)
        return;
    label->SetFontSize(9);
    label->SetColor(0xFF000000u, 0);
    label->SetColor(0x99FFFFFFu, 1);
    label->SetFontStyle(uint8_t(3));
    label->Initialize();
    // The label is a control too: without this bit DrawDebugFrame would draw a frame for it
    // whenever bounds drawing is on.
    label->SetDebugFlags(label->GetDebugFlags() | kSuppressDebugDrawing);
    label->SetText(id);
    label->SetToolTipString(Localize(path.c_str()).GetText());

    const uint32_t contextKey = DebugContext::LabelKey(control.GetContext());
    // This entry only refers to the label; the console becomes its owner below and destroys it by
    // the same context key. The entry must not outlive the label, because FindDebugLabel hands the
    // pointer out.
    m_DebugLabels.push_back({idHash, contextKey, label});
    label->SetHide(false);
    label->SetOffsetVal(position.x, position.y);
    label->SetSizeVal(size.x, size.y);
    m_pDebugContext->AddDebugLabel(contextKey, label);
}
} // namespace KilnUI
