#include "App/Modding/AppModdingFramework.h"

#include "App/GameCoreSupport/GameCoreController.h"
#include "App/GameCoreSupport/GameCoreHostServices.h"
#include "App/GameCoreSupport/GameCore_Library.h"
#include "GameCore/GameContext.h"
#include "Modding/Framework.h"
#include "Platform/StandInTrace.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <atomic>
#include <string>

namespace
{
AppModdingFramework* g_pInstance = nullptr;
Modding::Framework* g_pTestFramework = nullptr;
bool g_bConfigurationDirty = true;
constinit std::atomic<int32_t> s_iPendingRounds{0};
constinit std::atomic<bool> s_bFailConfigure{false};
constinit std::atomic<bool> s_bFailUpdate{false};
constinit std::atomic<int32_t> s_iConfigureCount{0};

// The sample library sits beside the executable; the working folder does not matter.
std::u16string LibraryPath()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "GameCore_Base_FinalRelease.dll";
    return Platform::Utf8ToUtf16(path);
}

bool LoadLibraryOnce()
{
    GameCoreController* controller = GameCoreController::Get();
    char16_t loaded[260] = {};
    GameCore::GetLoadedGameplayDllPath(loaded, 260);
    if (loaded[0])
    {
        // Loaded for an earlier game: the same library serves this one.
        GameCore::GameContext* context = GameCore::GetGameContext();
        if (!context)
            return false;
        if (controller->GetHeldContext() != context)
            controller->SetGameContext(context);
        context->Release();
        return true;
    }
    const std::u16string path = LibraryPath();
    if (path.empty() || !GameCore::LoadGameplayDll(path.c_str()))
        return false;
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    context->SetHostServices(GameCoreHostServices::Get());
    controller->SetGameContext(context);
    context->Release();
    return true;
}
} // namespace

bool AppModdingFramework::CreateInstance()
{
    if (!g_pInstance)
        g_pInstance = new AppModdingFramework();
    return true;
}

void AppModdingFramework::DestroyInstance()
{
    Platform::StandInTrace::Record("Modding", "Delete");
    delete g_pInstance;
    g_pInstance = nullptr;
}

AppModdingFramework* AppModdingFramework::GetInstance()
{
    return g_pInstance;
}

uint32_t AppModdingFramework::ConfigureGameContent(GameCoreConfiguration* configuration)
{
    (void)configuration;
    s_iConfigureCount.fetch_add(1);
    Platform::StandInTrace::Record("AppModdingFramework", "ConfigureGameContent");
    if (s_bFailConfigure.load())
        return 0;
    if (s_iPendingRounds.load() > 0)
    {
        s_iPendingRounds.fetch_sub(1);
        return kSucceeded | kDownloadsPending;
    }
    return kSucceeded;
}

uint32_t AppModdingFramework::UpdateGameContent()
{
    Platform::StandInTrace::Record("AppModdingFramework", "UpdateGameContent");
    if (s_bFailUpdate.load())
        return 0;
    return LoadLibraryOnce() ? kSucceeded : 0;
}

void AppModdingFramework::ScriptForTests(const Script& script)
{
    s_iPendingRounds.store(script.pendingRounds);
    s_bFailConfigure.store(script.failConfigure);
    s_bFailUpdate.store(script.failUpdate);
    s_iConfigureCount.store(0);
}

int32_t AppModdingFramework::GetConfigureCountForTests()
{
    return s_iConfigureCount.load();
}

Modding::Framework* AppModdingFramework::GetFramework()
{
    if (g_pTestFramework)
        return g_pTestFramework;
    return g_pInstance ? g_pInstance->m_framework.get() : nullptr;
}

void AppModdingFramework::SetFrameworkForTests(Modding::Framework* framework)
{
    g_pTestFramework = framework;
}

void AppModdingFramework::SetConfigurationDirty()
{
    g_bConfigurationDirty = true;
}

bool AppModdingFramework::IsConfigurationDirty()
{
    return g_bConfigurationDirty;
}

void AppModdingFramework::ClearConfigurationDirty()
{
    g_bConfigurationDirty = false;
}
