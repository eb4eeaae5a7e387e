// Stand-in members of the UI manager, kept with the behaviour the application relies on. What
// replaces each:
// - the host-event pre-processors (the automation hook): the record pre-processors
//   (AddInputPreProcessor with an InputDelegate, InputRouting.cpp);
// - the context allowance (a limit tests set on contexts taken): the UI memory report;
#include "KilnUI/Manager/UIManager.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Managers/ToolTipManager.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <set>
#include <vector>

namespace KilnUI
{
namespace
{
std::atomic<int32_t> g_blocksAvailable{-1};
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
