/*
 * Builds the two exposure tables on first request and hands the same ones out afterwards, keeping
 * them in the Lua registry. The full push functions also give the state a read-only global when
 * that name is nil; the table-only ones skip this check once the table exists and fall back to the
 * full path when it does not. Each push leaves one value, the real table, on the stack.
 */
#include "LuaSystem/Exposure/Reflection.h"

#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"

namespace Lua::Reflection
{
namespace
{
// Only the addresses serve as registry keys, so the two must stay separate objects; the value 0 is
// not read.
const char kExposedTypesKey = 0;
const char kExposedMembersKey = 0;

// The __tostring of every type metatable (ExposedTypes[1] is their metatable):
// "Metatable for type: " and the metatable's CTypeName.
int TypeToString(lua_State* state)
{
    const char* name = "Unknown";
    if (lua_type(state, 1) == LUA_TTABLE)
    {
        lua_getfield(state, 1, "CTypeName");
        const int type = lua_type(state, -1);
        // Other types keep "Unknown", as lua_tostring would give null for them.
        if (type == LUA_TSTRING || type == LUA_TNUMBER)
            name = lua_tostring(state, -1);
    }
    lua_pushfstring(state, "Metatable for type: %s", name);
    return 1;
}

void PushShared(lua_State* state, const char* key, const char* global, bool withDescription)
{
    lua_pushlightuserdata(state, const_cast<char*>(key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        if (withDescription)
        {
            lua_createtable(state, 0, 1);
            LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<TypeToString>, "TypeToString", 0);
            lua_setfield(state, -2, "__tostring");
            lua_rawseti(state, -2, 1);
        }
        lua_pushlightuserdata(state, const_cast<char*>(key));
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);
    }
    lua_getglobal(state, global);
    const bool missing = lua_isnil(state, -1);
    lua_pop(state, 1);
    if (missing)
    {
        // The proxy is made from a copy and lua_setglobal takes it, so the real table stays on top
        // for the caller.
        lua_pushvalue(state, -1);
        LuaSystem::PushReadOnlyProxy(state);
        lua_setglobal(state, global);
    }
}
} // namespace

void PushExposedTypes(lua_State* state)
{
    PushShared(state, &kExposedTypesKey, "ExposedTypes", true);
}

void PushExposedMembers(lua_State* state)
{
    PushShared(state, &kExposedMembersKey, "ExposedMembers", false);
}

namespace
{
void PushTable(lua_State* state, const char* key, void (*create)(lua_State*))
{
    lua_pushlightuserdata(state, const_cast<char*>(key));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    create(state);
}
} // namespace

void PushExposedTypesTable(lua_State* state)
{
    PushTable(state, &kExposedTypesKey, &PushExposedTypes);
}

void PushExposedMembersTable(lua_State* state)
{
    PushTable(state, &kExposedMembersKey, &PushExposedMembers);
}
} // namespace Lua::Reflection
