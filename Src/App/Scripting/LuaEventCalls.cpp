// Native code raising a Lua-only event by name: LuaEvents[name].Call with a parameter list.
#include "App/GameCoreSupport/Host/GameCore_ScriptSystem.h"
#include "App/Scripting/AppLuaScriptSystem.h"

namespace App
{
void AppLuaScriptSystem::CallLuaEvent(const char* name, TypedDataVariantParameters* parameters)
{
    lua_State* state = GetMainState();
    if (!state || !name)
        return;
    LuaEvents::CallInState(state, name, parameters);
}
} // namespace App
