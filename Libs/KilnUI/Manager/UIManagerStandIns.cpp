// Stand-in members of the UI manager, kept with the behaviour the application relies on. What
// replaces each:
// - the glyph-cache lock and re-raster mark: the font system's own lock and its faces made at
//   the pixel scale (Font/FontSystem.h);
// - the host-event pre-processors (the automation hook): the record pre-processors
//   (AddInputPreProcessor with an InputDelegate, InputRouting.cpp);
// - the context allowance (a limit tests set on contexts taken): the UI memory report;
#include "KilnUI/Manager/UIManager.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <vector>

namespace KilnUI
{
namespace
{
std::mutex g_glyphLock;
std::atomic<uint32_t> g_reraster{0};
std::atomic<int32_t> g_blocksAvailable{-1};
void StandInTrace(const std::string& what)
{
    Platform::StandInTrace::Record("UIManager", what.c_str());
}
} // namespace

namespace
{
std::vector<KilnUI_UIManager::InputPreProcessor>& PreProcessors()
{
    static std::vector<KilnUI_UIManager::InputPreProcessor> functions;
    return functions;
}
} // namespace

void KilnUI_UIManager::AddInputPreProcessor(InputPreProcessor function)
{
    if (function)
        PreProcessors().push_back(function);
}

void KilnUI_UIManager::RemoveInputPreProcessor(InputPreProcessor function)
{
    std::vector<InputPreProcessor>& functions = PreProcessors();
    functions.erase(std::remove(functions.begin(), functions.end(), function), functions.end());
}

bool KilnUI_UIManager::OfferToInputPreProcessors(const AppHost::HostEvent& event)
{
    // A copy: a pre-processor may remove itself while it runs.
    const std::vector<InputPreProcessor> functions = PreProcessors();
    for (InputPreProcessor function : functions)
        if (function(event))
            return true;
    return false;
}

void KilnUI_UIManager::LockGlyphCache()
{
    g_glyphLock.lock();
}

void KilnUI_UIManager::UnlockGlyphCache()
{
    g_glyphLock.unlock();
}

void KilnUI_UIManager::MarkGlyphsForReraster()
{
    StandInTrace("MarkGlyphsForReraster");
    g_reraster.fetch_add(1);
}

uint32_t KilnUI_UIManager::GetRerasterCount()
{
    return g_reraster.load();
}

bool KilnUI_UIManager::TakeContextAllowance()
{
    int32_t available = g_blocksAvailable.load();
    do
    {
        if (available == 0)
            return false;
    } while (available > 0 && !g_blocksAvailable.compare_exchange_weak(available, available - 1));
    return true;
}

void KilnUI_UIManager::ReturnContextAllowance()
{
    int32_t available = g_blocksAvailable.load();
    while (available >= 0 && !g_blocksAvailable.compare_exchange_weak(available, available + 1))
    {
    }
}

void KilnUI_UIManager::SetContextBlockCapacity(int32_t blocks)
{
    g_blocksAvailable = blocks < 0 ? -1 : blocks;
}

int32_t KilnUI_UIManager::GetContextBlocksAvailable()
{
    return g_blocksAvailable.load();
}
} // namespace KilnUI
