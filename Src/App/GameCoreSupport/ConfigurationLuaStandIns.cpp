#include "App/GameCoreSupport/ConfigurationLuaStandIns.h"

#include "App/GameCoreSupport/GameCoreLua.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaVM/LuaVM.h"

namespace GameCore
{
void FillGameConfigurationTable(lua_State* state)
{
    (void)state;
}

void FillMapConfigurationTable(lua_State* state)
{
    (void)state;
}

void FillUserConfigurationTable(lua_State* state)
{
    (void)state;
}

void FillDirtyComponentsTable(lua_State* state)
{
    (void)state;
}

bool InstallPlayerConfigurations(lua_State* thread)
{
    if (!thread)
        return false;
    return LuaSystem::CProtectedCall(
        thread,
        [](lua_State* state)
        {
            LuaSystem::EnsureGlobalTable(state, "PlayerConfigurations");
            return 0;
        },
        nullptr);
}
} // namespace GameCore
