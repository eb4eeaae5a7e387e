/*
 * Leaves one new empty table on the Lua stack.
 */
#include "App/AppUILibraries.h"

#include "LuaVM/LuaVM.h"

namespace App
{
int CreateUILibrary(lua_State* state)
{
    lua_newtable(state);
    return 1;
}
} // namespace App
