/*
 * Registers script globals and the UI classes' Lua types in one pass, run from a function-local
 * static so that repeated or concurrent first calls still register a single time.
 */
#include "App/Scripting/ScriptExposures.h"

#include "Events/Lua/GameCoreEventLua.h"
#include "KilnUI/Contexts/LuaContext.h"
#include "LuaSystem/Exposure/GlobalRegistry.h"
#include "LuaSystem/Exposure/TypeInfo.h"
#include "LuaSystem/NativeGuard.h"

namespace App
{
namespace
{
bool RegisterAll()
{
    bool all = TypeExposures::AddGlobalFunction("IsNull", &LuaSystem::Guarded<LuaSystem::LuaIsNull>,
                                                &LuaSystem::DescribeIsNull);
    // The call stands left of &&, so it runs even after an earlier registration returned false.
    all = TypeExposures::AddGlobalFunction("TypeInfo", &LuaSystem::Guarded<LuaSystem::LuaTypeInfo>,
                                           &LuaSystem::DescribeTypeInfo) &&
          all;
    all = Events::RegisterGameCoreLuaFunctions() && all;
    // The UI classes' Lua types.
    KilnUI::RegisterContextLuaTypes();
    return all;
}
} // namespace

void RegisterScriptExposures()
{
    static const bool s_registered = RegisterAll();
    (void)s_registered;
}
} // namespace App
