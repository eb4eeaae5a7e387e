/*
 * Pushes nothing and leaves the table it is given untouched.
 */
#include "App/GameCoreSupport/ConfigurationLuaStandIns.h"

#include "LuaVM/LuaVM.h"

namespace GameCore
{
void FillDirtyComponentsTable(lua_State* state)
{
    (void)state;
}
} // namespace GameCore
