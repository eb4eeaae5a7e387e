#include "App/Scripting/AppLuaScriptSystem.h"

#include "App/Scripting/ScriptExposures.h"
#include "LuaSystem/Exposure/DIra.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "Platform/StandInTrace.h"

#include <new>

namespace App
{
namespace
{
AppLuaScriptSystem* g_scriptSystem = nullptr;

constexpr int kCollectorPause = 110;
constexpr int kCollectorStepMultiplier = 5;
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
    delete g_scriptSystem;
    g_scriptSystem = nullptr;
}

void AppLuaScriptSystem::InitializeContext(LuaSystem::LuaThread* thread)
{
    LuaScriptSystem::InitializeContext(thread);
    if (thread)
        LuaSystem::InstallDIra(thread->GetThread());
}

bool AppLuaScriptSystem::ResolvePath(const char16_t* path, char16_t* out, uint32_t capacity)
{
    return LuaScriptSystem::ResolvePath(path, out, capacity);
}

bool AppLuaScriptSystem::GetScriptFile(int32_t index, std::vector<std::u16string>& paths)
{
    return LuaScriptSystem::GetScriptFile(index, paths);
}

void AppLuaScriptSystem::EndFrame()
{
}

void AppLuaScriptSystem::CollectStep(int stepSize)
{
    lua_State* state = GetMainState();
    if (!state)
        return;
    // Protected: a collection step may run finalizers, which may raise.
    LuaSystem::CallNative(
        state,
        [](lua_State* inner, void* context)
        {
            lua_gc(inner, LUA_GCSTEP, *static_cast<int*>(context));
            return 0;
        },
        &stepSize, 0, 0);
}
} // namespace App
