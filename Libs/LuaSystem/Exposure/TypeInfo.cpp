/*
 * Answers two diagnostic questions for scripts: what a value is, and whether its native pointer is
 * null. The type text starts with the Lua type name and, when the metatable names a native type,
 * goes on with its member functions and then its base types, one recursion per base. Both
 * functions want exactly one argument; otherwise they report an error and return nothing.
 */
#include "LuaSystem/Exposure/TypeInfo.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "Platform/Format.h"

namespace LuaSystem
{
namespace
{
// A base-type chain deeper than this is a cycle or garbage; the description stops there.
constexpr int kMaxBaseDepth = 32;

int PushDescription(lua_State* state, const char* name)
{
    char text[256];
    Platform::snprintf(text, sizeof text, "CFunction: %s", name);
    lua_pushstring(state, text);
    return 1;
}

// Needs an absolute metatable index, because the pushes below would shift a relative one. Every
// return leaves the stack as it was on entry, which the recursion relies on.
bool Describe(lua_State* state, int metatable, std::string& text, int depth)
{
    if (depth > kMaxBaseDepth)
        return false;
    lua_getfield(state, metatable, "CTypeName");
    if (lua_type(state, -1) != LUA_TSTRING && lua_type(state, -1) != LUA_TNUMBER)
    {
        lua_pop(state, 1);
        return false;
    }
    text += lua_tostring(state, -1);
    lua_pop(state, 1);

    Lua::Reflection::PushExposedMembers(state);
    lua_pushvalue(state, metatable);
    lua_rawget(state, -2);
    if (lua_istable(state, -1))
    {
        text += "\nMember Functions:\n";
        const int members = lua_gettop(state);
        lua_pushnil(state);
        while (lua_next(state, members))
        {
            if (luaL_callmeta(state, -1, "__tostring") && lua_isstring(state, -1))
                text += lua_tostring(state, -1);
            else
                text += luaL_typename(state, -1);
            // Drops the value and any __tostring result but keeps the key at members + 1, which
            // lua_next needs for the next step.
            lua_settop(state, members + 1);
            text += "\n";
        }
    }
    lua_pop(state, 2);

    lua_getfield(state, metatable, "BaseType");
    if (lua_istable(state, -1))
    {
        std::string base;
        if (Describe(state, lua_gettop(state), base, depth + 1))
            text += "\nParent Type: " + base;
    }
    lua_pop(state, 1);
    return true;
}
} // namespace

bool DescribeNativeType(lua_State* state, int metatableIndex, std::string& text)
{
    // Turns a relative index into an absolute one: with 3 values on the stack, -1 becomes 3 + -1 +
    // 1 = 3. Pseudo-indices pass unchanged.
    if (metatableIndex < 0 && metatableIndex > LUA_REGISTRYINDEX)
        metatableIndex = lua_gettop(state) + metatableIndex + 1;
    return Describe(state, metatableIndex, text, 0);
}

int LuaTypeInfo(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count != 1)
    {
        ReportError("TypeInfo could not be called: requires 1 argument but received %i.", count);
        return 0;
    }
    std::string text = luaL_typename(state, 1);
    if (lua_getmetatable(state, 1))
    {
        std::string description;
        if (lua_istable(state, -1) && DescribeNativeType(state, -1, description))
            text += " representing C++ Object: " + description;
    }
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int LuaIsNull(lua_State* state)
{
    const int count = lua_gettop(state);
    if (count != 1)
    {
        ReportError("IsNull could not be called: requires 1 argument but received %i.", count);
        return 0;
    }
    // A value that is not a table does not count as null, so IsNull(nil) gives false; a table
    // without a userdata CData gives true.
    if (!lua_istable(state, 1))
    {
        lua_pushboolean(state, 0);
        return 1;
    }
    lua_pushliteral(state, "CData");
    lua_rawget(state, 1);
    const void* pointer = nullptr;
    if (lua_type(state, -1) == LUA_TLIGHTUSERDATA || lua_type(state, -1) == LUA_TUSERDATA)
        pointer = lua_touserdata(state, -1);
    lua_pushboolean(state, pointer == nullptr);
    return 1;
}

int DescribeTypeInfo(lua_State* state)
{
    return PushDescription(state, "TypeInfo");
}

int DescribeIsNull(lua_State* state)
{
    return PushDescription(state, "IsNull");
}
} // namespace LuaSystem
