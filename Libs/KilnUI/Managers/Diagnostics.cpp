#include "KilnUI/Managers/Diagnostics.h"

#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/MemBlocks.h"
#include "KilnUI/Context.h"
#include "KilnUI/Manager/TreeWalks.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Format.h"
#include "Platform/Log.h"

namespace KilnUI
{
namespace Diagnostics
{
namespace
{
constexpr uint32_t kPalette[kPaletteSize] = {0x220000FF, 0x2200FF00, 0x22FF0000, 0x2200FFFF,
                                             0x22FFFF00, 0x22FFFFFF, 0x220080FF, 0x228000FF,
                                             0x2280FF00, 0x2200FF80, 0x22FF0080, 0x22FF8000};
constexpr double kMiB = 1048576.0;

template <typename... Args> void AppendF(std::string& out, const char* format, Args... args)
{
    char line[512];
    line[0] = 0;
    // A cut line is still terminated: keep what fits.
    Platform::snprintf(line, sizeof line, format, args...);
    out += line;
}
} // namespace

uint32_t PaletteColor(uint32_t index)
{
    return index >= 1 && index <= kPaletteSize ? kPalette[index - 1] : 0;
}

uint32_t NextAutoColor(uint32_t& counter)
{
    return PaletteColor(counter++ % kPaletteSize + 1);
}

uint32_t ReportedObjectSize(uint32_t size)
{
    return size > UINT32_MAX - 15 ? UINT32_MAX & ~15u : (size + 15) & ~15u;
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
        AppendF(out, "%5u, \t\t %5u, \t\t %5u, \t\t %9u, \t\t %s\n", cache->GetNumInUse(),
                cache->GetNumCreated(), size, cache->GetNumCreated() * size, cache->GetName());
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
    // Then the controls of the root contexts' trees, counted.
    if (const KilnUI_UIManager* manager = KilnUI_UIManager::GetGlobal())
    {
        std::vector<const ControlBase*> roots;
        for (size_t i = 0; i < manager->GetRootContextCount(); ++i)
            roots.push_back(manager->GetRootContext(i));
        StatisticsVisitor statistics;
        TreeWalks::WalkList(roots.data(), roots.size(), statistics);
        report += statistics.Report();
    }
    Platform::LogWrite(u"UserInterface.log", report.c_str());
}
} // namespace Diagnostics
} // namespace KilnUI
