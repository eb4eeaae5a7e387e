/*
 * Library callbacks that yield an empty table or leave Lua untouched.
 */
#include "App/Scripting/ScriptLibraryStandIns.h"

#include "LuaVM/LuaVM.h"

namespace App
{
int CreateEmptyLibrary(lua_State* state)
{
    lua_newtable(state);
    return 1;
}

void FillNothing(lua_State* state)
{
    (void)state;
}
} // namespace App
