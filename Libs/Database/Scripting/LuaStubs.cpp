#include "Database/Scripting/LuaStubs.h"

#include "LuaVM/LuaVM.h"

namespace Database::Scripting::Lua
{
namespace
{
// The message exactly as written: no position prefix (lua_error, not luaL_error).
int Raise(lua_State* state, const char* message)
{
    lua_pushstring(state, message);
    return lua_error(state);
}
} // namespace

int lGetMemoryUsage(lua_State* state)
{
    return Raise(state, "GetMemoryUsage has not been migrated over, yet.");
}

int lCollectMemoryUsage(lua_State* state)
{
    return Raise(state, "CollectMemoryUsage has not been migrated over, yet.");
}
} // namespace Database::Scripting::Lua
