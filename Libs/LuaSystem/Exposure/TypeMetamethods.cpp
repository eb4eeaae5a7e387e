/*
 * Supplies the shared lookup, text and equality metamethods for tables that stand for native
 * objects through their CData field. Each body runs inside a guard, applied by the public function
 * that Lua calls. The push functions cache one closure of each per VM in the registry. Fields are
 * read raw, so these reads do not start another metamethod.
 */
#include "LuaSystem/Exposure/TypeMetamethods.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Exposure/Reflection.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Format.h"

namespace TypeExposures
{
namespace
{
// The first three addresses are keys into the registry and the last is a key into a metatable.
// They must stay separate variables although all hold 0.
const char kIndexKey = 0;
const char kToStringKey = 0;
const char kEqualsKey = 0;
const char kMethodTableKey = 0;

// A base chain longer than this is a cycle someone built by hand.
constexpr int kMaxBaseDepth = 64;

// Expects the instance in slot 1 and the key in slot 2, so the metatable lands in slot 3 and its
// method table in slot 4. A hit there skips the base walk.
int IndexBody(lua_State* state)
{
    if (!lua_getmetatable(state, 1))
    {
        lua_pushnil(state);
        return 1;
    }
    // The usual case: the instance's own type has the method.
    lua_pushlightuserdata(state, const_cast<char*>(&kMethodTableKey));
    lua_rawget(state, 3);
    if (lua_istable(state, 4))
    {
        lua_pushvalue(state, 2);
        lua_rawget(state, 4);
        if (!lua_isnil(state, -1))
            return 1;
    }
    // Without a hit the walk starts again at the instance's own type, because the method table may
    // be absent, then follows BaseType. Slot 3 holds the type being tried; a missing base puts nil
    // there and ends the loop.
    lua_settop(state, 3);
    const int metatable = 3;
    Lua::Reflection::PushExposedMembersTable(state);
    const int members = lua_gettop(state);
    for (int depth = 0; depth < kMaxBaseDepth && lua_istable(state, metatable); ++depth)
    {
        lua_pushvalue(state, metatable);
        lua_rawget(state, members);
        if (lua_istable(state, -1))
        {
            lua_pushvalue(state, 2);
            lua_rawget(state, -2);
            if (!lua_isnil(state, -1))
                return 1;
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        lua_pushliteral(state, "BaseType");
        lua_rawget(state, metatable);
        lua_replace(state, metatable);
    }
    lua_pushnil(state);
    return 1;
}

int ToStringBody(lua_State* state)
{
    if (!lua_istable(state, 1) || !lua_getmetatable(state, 1))
    {
        LuaSystem::ReportError("Missing metatable for table representing a C Object.");
        lua_pushliteral(state, "Malformed C Reflection");
        return 1;
    }
    lua_pushliteral(state, "CTypeName");
    lua_rawget(state, -2);
    const char* name = lua_tostring(state, -1);
    lua_pushliteral(state, "CData");
    lua_rawget(state, 1);
    char pointer[32];
    Platform::snprintf(pointer, sizeof pointer, ": %p", CDataPointer(state, -1));
    // CTypeName stays on the stack beneath CData, so name remains valid after this pop.
    lua_pop(state, 1);
    lua_pushstring(state, name ? name : "");
    lua_pushstring(state, pointer);
    lua_concat(state, 2);
    return 1;
}

int EqualsBody(lua_State* state)
{
    bool equal = false;
    if (lua_istable(state, 1) && lua_istable(state, 2))
    {
        lua_pushliteral(state, "CData");
        lua_rawget(state, 1);
        lua_pushliteral(state, "CData");
        lua_rawget(state, 2);
        // Missing CData is kept apart from CData that is no userdata: when just one side has none
        // the result stays false, and two tables without it are equal only if they are the same
        // table.
        const bool firstHas = !lua_isnil(state, -2);
        const bool secondHas = !lua_isnil(state, -1);
        if (firstHas && secondHas)
            equal = CDataPointer(state, -2) == CDataPointer(state, -1);
        else if (!firstHas && !secondHas)
            equal = lua_rawequal(state, 1, 2) != 0;
        lua_pop(state, 2);
    }
    lua_pushboolean(state, equal);
    return 1;
}

void PushShared(lua_State* state, const char* key, lua_CFunction function, const char* name)
{
    lua_pushlightuserdata(state, const_cast<char*>(key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_isfunction(state, -1))
        return;
    lua_pop(state, 1);
    LuaVM::PushNamedCClosure(state, function, name, 0);
    // lua_rawset takes the key and a copy, leaving the closure itself on top for the caller.
    lua_pushlightuserdata(state, const_cast<char*>(key));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}
} // namespace

void* MethodTableKey()
{
    return const_cast<char*>(&kMethodTableKey);
}

void* CDataPointer(lua_State* state, int index)
{
    switch (lua_type(state, index))
    {
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
        return lua_touserdata(state, index);
    default:
        return nullptr;
    }
}

int IndexFunction(lua_State* state)
{
    return LuaSystem::Guarded<IndexBody>(state);
}

int DefaultToString(lua_State* state)
{
    return LuaSystem::Guarded<ToStringBody>(state);
}

int Equals(lua_State* state)
{
    return LuaSystem::Guarded<EqualsBody>(state);
}

void PushIndexFunction(lua_State* state)
{
    PushShared(state, &kIndexKey, &IndexFunction, "TypeExposures::IndexFunction");
}

void PushDefaultToString(lua_State* state)
{
    PushShared(state, &kToStringKey, &DefaultToString, "&TypeExposures::DefaultToString");
}

void PushEquals(lua_State* state)
{
    PushShared(state, &kEqualsKey, &Equals, "&TypeExposures::Equals");
}
} // namespace TypeExposures
