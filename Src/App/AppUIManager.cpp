#include "App/AppUIManager.h"

#include "DataVariant/Data_VariantParameters.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "KilnUI/Context.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/StandInTrace.h"

#include <atomic>
#include <new>
#include <string>

namespace App
{
LuaSystem::LuaThread* AppUIManager::CreateContextThread()
{
    AppLuaScriptSystem* system = AppLuaScriptSystem::Get();
    return system ? system->CreateContext(2) : nullptr;
}

KilnUI::ContextBase* AppUIManager::CreateContext()
{
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    if (!manager)
        return nullptr;
    manager->GetLock();
    KilnUI::ContextBase* context = KilnUI::LuaContext::Create();
    manager->ReleaseLock();
    return context;
}

void AppUIManager::SetUICursor(uint32_t cursorHash)
{
    // No named cursors are registered yet: every hash selects the default.
    Platform::StandInTrace::Record("AppUIManager", ("SetUICursor " + std::to_string(cursorHash)).c_str());
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->SelectCursor(0);
}

void AppUIManager::ApplyAppOptions(int32_t enableSubtitles)
{
    if (KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal())
        manager->SetSubtitlesOption(enableSubtitles);
}
namespace
{
constinit std::atomic<uint32_t> s_uFlags{0};
}

namespace
{
constinit std::atomic<float> s_fCursorX{0.5f};
constinit std::atomic<float> s_fCursorY{0.5f};
} // namespace

AppUIManager::CursorPosition AppUIManager::GetCursorPosition()
{
    return {s_fCursorX.load(std::memory_order_relaxed), s_fCursorY.load(std::memory_order_relaxed)};
}

void AppUIManager::SetCursorPosition(float x, float y)
{
    s_fCursorX.store(x, std::memory_order_relaxed);
    s_fCursorY.store(y, std::memory_order_relaxed);
}

Data::VariantParameters& AppUIManager::GetNamedMaps()
{
    static Data::VariantParameters maps;
    return maps;
}

uint32_t AppUIManager::GetFlags()
{
    return s_uFlags.load(std::memory_order_relaxed);
}

void AppUIManager::SetFlags(uint32_t flags)
{
    s_uFlags.fetch_or(flags, std::memory_order_relaxed);
}

void AppUIManager::ClearFlags(uint32_t flags)
{
    s_uFlags.fetch_and(~flags, std::memory_order_relaxed);
}

namespace
{
constinit GameCore::ComponentRef s_SelectedCity{-1, 0, -1};
}

GameCore::ComponentRef AppUIManager::GetSelectedCity()
{
    return s_SelectedCity;
}

void AppUIManager::SetSelectedCity(GameCore::ComponentRef city)
{
    s_SelectedCity = city;
}

namespace
{
constinit std::atomic<uint32_t> s_uGameCoreUIManagers{0};
}

void AppUIManager::InstantiateGameCoreUIManager()
{
    s_uGameCoreUIManagers.fetch_add(1, std::memory_order_relaxed);
    Platform::StandInTrace::Record("AppUIManager", "InstantiateGameCoreUIManager");
}

uint32_t AppUIManager::GetGameCoreUIManagerCount()
{
    return s_uGameCoreUIManagers.load(std::memory_order_relaxed);
}

namespace
{
constinit std::atomic<double> s_dTotalAITime{0.0};
}

void AppUIManager::ResetTotalAITime()
{
    s_dTotalAITime.store(0.0);
    Platform::StandInTrace::Record("AppUIManager", "ResetTotalAITime");
}

void AppUIManager::AddTotalAITime(double seconds)
{
    double total = s_dTotalAITime.load();
    while (!s_dTotalAITime.compare_exchange_weak(total, total + seconds))
    {
    }
}

double AppUIManager::GetTotalAITime()
{
    return s_dTotalAITime.load();
}
} // namespace App
