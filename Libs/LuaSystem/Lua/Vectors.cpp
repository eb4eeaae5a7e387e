/*
 * Converts small coordinate records to and from Lua tables with named fields. Reads leave the
 * stack at its former height, since ReadField pops what it fetched, and writes add one new table.
 */
#include "LuaSystem/Lua/Vectors.h"

#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace Lua
{
namespace
{
float ReadField(lua_State* state, int index, const char* name)
{
    lua_getfield(state, index, name);
    // A missing or non-numeric field counts as 0, because lua_tonumber returns 0 for it; a numeric
    // string is converted.
    const float value = Platform::NarrowToFloat(lua_tonumber(state, -1));
    lua_pop(state, 1);
    return value;
}

int Absolute(lua_State* state, int index)
{
    return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
}
} // namespace

Vector2 ReadVector2(lua_State* state, int index)
{
    index = Absolute(state, index);
    if (!lua_istable(state, index))
        return {0.0f, 0.0f};
    return {ReadField(state, index, "x"), ReadField(state, index, "y")};
}

Vector3 ReadVector3(lua_State* state, int index)
{
    index = Absolute(state, index);
    if (!lua_istable(state, index))
        return {0.0f, 0.0f, 0.0f};
    return {ReadField(state, index, "x"), ReadField(state, index, "y"), ReadField(state, index, "z")};
}

void PushVector2(lua_State* state, Vector2 value)
{
    lua_createtable(state, 0, 2);
    lua_pushnumber(state, value.x);
    // The number is on top and the table just below it; setting the field pops the number.
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, value.y);
    lua_setfield(state, -2, "y");
}

void PushIntPair(lua_State* state, IntPair value)
{
    lua_createtable(state, 0, 2);
    lua_pushnumber(state, value.x);
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, value.y);
    lua_setfield(state, -2, "y");
}

bool ToBoolean(lua_State* state, int index, bool defaultValue)
{
    // An index past the top counts as none. Otherwise Lua's truth applies, so the number 0 and an
    // empty string are true.
    if (lua_isnoneornil(state, index))
        return defaultValue;
    return lua_toboolean(state, index) != 0;
}
} // namespace Lua
