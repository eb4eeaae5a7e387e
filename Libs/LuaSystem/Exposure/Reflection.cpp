#include "LuaSystem/Exposure/Reflection.h"

#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"

#include <string>

namespace Lua::Reflection
{
namespace
{
const char kExposedTypesKey = 0;
const char kExposedMembersKey = 0;

// "Exposed Types:" and one type name a line, in traversal order.
int TypeToString(lua_State* state)
{
    PushExposedTypes(state);
    std::string text = "Exposed Types:";
    lua_pushnil(state);
    while (lua_next(state, -2))
    {
        lua_pop(state, 1);
        if (lua_type(state, -1) == LUA_TSTRING)
        {
            text += "\n";
            text += lua_tostring(state, -1);
        }
    }
    lua_pushlstring(state, text.data(), text.size());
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
            lua_newtable(state);
            lua_createtable(state, 0, 1);
            LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<TypeToString>, "TypeToString", 0);
            lua_setfield(state, -2, "__tostring");
            lua_setmetatable(state, -2);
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
