/*
 * Keeps the single script system of the process and adapts the Lua host to the application. Create
 * registers the exposures, then builds the VM; each context then gets its globals from the step
 * table in InitializeContext. File lookups ask the catalogs first. At the end of a frame, EndFrame
 * may run one collector step through StepAtFrameEnd and CollectStep, which needs the Lua lock.
 */
#include "App/Scripting/AppLuaScriptSystem.h"

#include "App/GameCoreSupport/Context/ApplicationServices.h"
#include "App/GameCoreSupport/Host/GameCoreController.h"
#include "App/Scripting/AppLuaScriptContext.h"
#include "App/Scripting/ContextInstallation.h"
#include "App/Scripting/ScriptExposures.h"
#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ProtectedCall.h"
#include "Platform/FileOps.h"
#include "Platform/StandInTrace.h"
#include "Platform/WideString.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace App
{
namespace
{
AppLuaScriptSystem* g_scriptSystem = nullptr;
constinit std::atomic<uint64_t> g_frameEndSteps{0};

// As a Lua pause, 110 starts a new cycle when memory reaches 110% of what the last one left: 10 MB
// in use means the next starts near 11 MB.
constexpr int kCollectorPause = 110;
// Far below Lua's default of 200, so automatic collection does little work per allocation.
constexpr int kCollectorStepMultiplier = 5;
// Paths of at most 259 characters and the terminator.
constexpr uint32_t kPathChars = 260;
constexpr int kFrameEndStepSize = 500;
} // namespace

AppLuaScriptSystem::AppLuaScriptSystem()
    : LuaSystem::LuaScriptSystem(&LuaSystem::LuaAllocator, kCollectorPause, kCollectorStepMultiplier)
{
}

AppLuaScriptSystem* AppLuaScriptSystem::Create()
{
    Platform::StandInTrace::Record("AppLuaScriptSystem", "Create");
    if (!g_scriptSystem)
    {
        RegisterScriptExposures(); // before the VM installs them

        g_scriptSystem = new (std::nothrow) AppLuaScriptSystem();
        // A system without a main state is discarded, so callers get null and a later Create tries
        // again.
        if (g_scriptSystem && !g_scriptSystem->GetMainState())
        {
            delete g_scriptSystem;
            g_scriptSystem = nullptr;
        }
    }
    return g_scriptSystem;
}

AppLuaScriptSystem* AppLuaScriptSystem::Get()
{
    return g_scriptSystem;
}

void AppLuaScriptSystem::Delete()
{
    Platform::StandInTrace::Record("AppLuaScriptSystem", "Delete");
    // The global is cleared after the destructor, so Get still returns the object while it is
    // being destroyed.
    delete g_scriptSystem;
    g_scriptSystem = nullptr;
}

LuaSystem::LuaThread* AppLuaScriptSystem::CreateContext(int32_t kind)
{
    return new AppLuaScriptContext(kind);
}

void AppLuaScriptSystem::InitializeContext(LuaSystem::LuaThread* thread)
{
    size_t count = 0;
    const InstallStep* steps = ContextInstallationSteps(count);
    RunContextInstallation(GetMainState(), thread, steps, count);
}

bool AppLuaScriptSystem::ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity)
{
    if (!path || !out || capacity == 0)
        return false;
    char16_t found[kPathChars] = {};
    char16_t full[kPathChars] = {};
    if (FileSystem::CatalogManager::FindFile(path, found, kPathChars) == 1 &&
        Platform::GetFullPath(found, full, kPathChars))
    {
        const size_t length = Platform::wcslen(full);
        // Strictly less, to leave room for the terminator: 259 characters need a capacity of 260.
        // A longer path falls through to the base lookup.
        if (length < capacity)
        {
            std::copy(full, full + length + 1, out);
            return true;
        }
    }
    // No catalog holds it: the redirected path.
    return LuaScriptSystem::ResolvePath(path, out, capacity);
}

bool AppLuaScriptSystem::GetScriptFile(int32_t index, std::vector<std::u16string>& paths)
{
    // Index 1 succeeds without adding paths, so a caller counting up from 0 stops at 2.
    if (index == 1)
        return true;
    if (index != 0)
        return false;
    std::vector<FileSystem::CatalogEntry*> entries;
    FileSystem::CatalogManager::Enumerate(entries, u"*.lua");
    char16_t full[kPathChars];
    for (const FileSystem::CatalogEntry* entry : entries)
        if (entry && entry->GetFullPath(full, kPathChars)) // longer paths are left out
            paths.emplace_back(full);
    return true;
}

void AppLuaScriptSystem::EndFrame()
{
    const ApplicationServices* app = ApplicationServices::Get();
    StepAtFrameEnd(app && app->IsLoadGameViewCurrent());
}

bool AppLuaScriptSystem::StepAtFrameEnd(bool loadGameViewCurrent)
{
    if (!loadGameViewCurrent || !GetMainState())
        return false;
    // While the Game Core is busy the step is skipped, not postponed.
    if (const GameCoreController* controller = GameCoreController::Get(); controller && controller->IsGameCoreBusy())
        return false;
    if (!LuaSystem::TryLock())
        return false;
    // From here to Unlock the lock is held; CollectStep catches Lua errors, so they do not skip
    // the Unlock.
    CollectStep(kFrameEndStepSize);
    LuaSystem::Unlock();
    // Relaxed order is enough, as the counter guards no other data.
    g_frameEndSteps.fetch_add(1, std::memory_order_relaxed);
    return true;
}

uint64_t AppLuaScriptSystem::FrameEndStepCount()
{
    return g_frameEndSteps.load(std::memory_order_relaxed);
}

void AppLuaScriptSystem::CollectStep(int stepSize)
{
    lua_State* state = GetMainState();
    if (!state)
        return;
    // Protected: a collection step may run finalizers, which may raise.
    LuaSystem::CallNative(
        state,
        [](lua_State* inner, void* context) {
            lua_gc(inner, LUA_GCSTEP, *static_cast<int*>(context));
            return 0;
        },
        &stepSize, 0, 0);
}
} // namespace App
