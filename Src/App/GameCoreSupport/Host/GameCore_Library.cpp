#include "App/GameCoreSupport/Host/GameCore_Library.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/GameCoreSupport/Host/GameCoreLua.h"
#include "GameCore/GameContext.h"
#include "Platform/FileOps.h"
#include "Platform/Module.h"

#include <cstring>

namespace GameCore
{
namespace
{
constexpr uint32_t kPathCapacity = 260;

struct LibrarySlot
{
    Platform::ModuleHandle module = nullptr;
    DestroyGameContextFn destroy = nullptr;
    char16_t path[kPathCapacity] = {};
    uint32_t pathLength = 0;
};

LibrarySlot g_Slot;
} // namespace

bool LoadGameplayDll(const char16_t* path)
{
    if (g_Slot.module || !path)
        return false;
    char16_t full[kPathCapacity];
    if (!Platform::GetFullPath(path, full, kPathCapacity))
        return false;
    Platform::ModuleHandle module = Platform::LoadLibraryW(full);
    if (!module)
        return false;
    g_Slot.module = module;
    const auto create = reinterpret_cast<CreateGameContextFn>(Platform::GetProcAddress(module, kCreateGameContextName));
    g_Slot.destroy = reinterpret_cast<DestroyGameContextFn>(Platform::GetProcAddress(module, kDestroyGameContextName));
    SetGameContextFactory(create);
    if (!create || !g_Slot.destroy)
    {
        UnloadGameplayDll();
        return false;
    }
    uint32_t length = 0;
    while (full[length])
        ++length;
    std::memcpy(g_Slot.path, full, (length + 1) * sizeof(char16_t));
    g_Slot.pathLength = length;
    return true;
}

bool UnloadGameplayDll()
{
    GameCoreController* controller = GameCoreController::Get();
    // An update still running would execute code about to be unmapped.
    controller->WaitForGameCoreIdle();
    if (!g_Slot.module)
        return true;
    if (App::ApplicationServices* app = App::ApplicationServices::Get())
        app->UnloadAutomationScripts();
    // Scripts' GameCore holds the library's functions: the next request builds it again.
    LuaSystem::ReleaseGameCore();
    if (GameContext* context = GetCreatedGameContext())
    {
        // Nothing may keep pointing into the library once it is freed.
        if (controller->GetHeldContext() == context)
            controller->ClearGameContext();
        if (AreGameInterfacesSet())
            ClearGameInterfaces();
        if (g_Slot.destroy)
            g_Slot.destroy(context);
    }
    Platform::FreeLibrary(g_Slot.module);
    g_Slot = LibrarySlot{};
    ClearGameContextSlot();
    // Host services belong to the library they were handed to: they go with it, and with
    // them the script system (the library's script contexts and dirty-component state), so
    // nothing the old library registered survives into the next one.
    GameCoreHostServices::Destroy();
    return true;
}

bool IsGameplayDllLoaded()
{
    return g_Slot.module != nullptr;
}

void GetLoadedGameplayDllPath(char16_t* buffer, uint32_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    const uint32_t n = g_Slot.pathLength < capacity - 1 ? g_Slot.pathLength : capacity - 1;
    std::memcpy(buffer, g_Slot.path, n * sizeof(char16_t));
    buffer[n] = u'\0';
}
} // namespace GameCore
