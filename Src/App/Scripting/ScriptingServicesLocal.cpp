/*
 * Publishes one file-local object as the installed ScriptingServices. The class adds no data
 * members: context calls look up the current script system each time, and event and game-data
 * calls go straight to static functions. Install has to run before ScriptingServices::Get can hand
 * this object out.
 */
#include "App/Scripting/ScriptingServicesLocal.h"

#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Scripting/ContextInstallation.h"
#include "App/Scripting/GameEvents.h"
#include "App/Scripting/GameInfo.h"

namespace App
{
namespace
{
constexpr int32_t kGameplayContextKind = 1;

ScriptingServicesLocal g_local;
} // namespace

void ScriptingServicesLocal::Install()
{
    ScriptingServices::Install(&g_local);
}

void ScriptingServicesLocal::Remove()
{
    // Clears the slot only while it still holds this object, so services installed later by other
    // code stay in place.
    if (ScriptingServices::Get() == &g_local)
        ScriptingServices::Install(nullptr);
}

lua_State* ScriptingServicesLocal::GetMainState()
{
    AppLuaScriptSystem* system = AppLuaScriptSystem::Get();
    // Null while no script system exists, so callers must be ready for a null state.
    return system ? system->GetMainState() : nullptr;
}

LuaSystem::LuaThread* ScriptingServicesLocal::CreateGameplayContext()
{
    AppLuaScriptSystem* system = AppLuaScriptSystem::Get();
    return system ? system->CreateContext(kGameplayContextKind) : nullptr;
}

void ScriptingServicesLocal::InstallGameplayContext(LuaSystem::LuaThread* context)
{
    size_t count = 0;
    // Fills count by reference, so it must run before the installation below, which walks that
    // many steps.
    const InstallStep* steps = GameplayContextInstallationSteps(count);
    RunContextInstallation(GetMainState(), context, steps, count);
}

bool ScriptingServicesLocal::CallGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result)
{
    // The returned bool is passed back as GameEvents gives it, separately from the value delivered
    // through result.
    return GameEvents::Call(name, arguments, result);
}

bool ScriptingServicesLocal::AccumulateGameEvent(const char* name, TypedDataVariantParameters* arguments, float* result)
{
    return GameEvents::CallAccumulate(name, arguments, result);
}

bool ScriptingServicesLocal::AccumulateGameEventInt(const char* name, TypedDataVariantParameters* arguments,
                                                    int32_t* result)
{
    return GameEvents::CallAccumulateINT(name, arguments, result);
}

bool ScriptingServicesLocal::TestAllGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result)
{
    return GameEvents::CallTestAll(name, arguments, result);
}

bool ScriptingServicesLocal::TestAnyGameEvent(const char* name, TypedDataVariantParameters* arguments, bool* result)
{
    return GameEvents::CallTestAny(name, arguments, result);
}

void ScriptingServicesLocal::RebuildGameInfo()
{
    GameInfo::Rebuild();
}

void ScriptingServicesLocal::ReleaseGameData()
{
    GameInfo::ReleaseGameData();
}
} // namespace App
