/*
 * Hands native objects to scripts as tables and turns such tables back into checked pointers.
 * PushInstance finds or creates the type table, then reuses the object's cached table or makes a
 * new one whose metatable points at the type table. GetInstance goes the other way, identifying
 * the type through that same metatable and accepting the pointer only while LiveObjects confirms
 * it.
 */
#include "LuaSystem/Exposure/AppInstances.h"

#include "LuaSystem/Exposure/LiveObjects.h"

#include <cstring>

namespace LuaSystem::AppInstances
{
// An existing global table of this name is used as it stands, even without `__instances`; any
// other value there is replaced.
void PushTypeTable(lua_State* state, const char* typeName)
{
    lua_getglobal(state, typeName);
    if (lua_istable(state, -1))
        return;
    lua_pop(state, 1);
    lua_createtable(state, 0, 2);
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    // Weak values let the collector drop an instance table that scripts no longer hold; the next
    // push of that object then makes a new one.
    lua_pushliteral(state, "v");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_setfield(state, -2, "__instances");
    lua_pushstring(state, typeName);
    lua_setfield(state, -2, "TypeName");
    lua_pushvalue(state, -1);
    lua_setglobal(state, typeName);
}

void PushInstance(lua_State* state, const char* typeName, void* object)
{
    if (!object)
    {
        lua_pushnil(state);
        return;
    }
    PushTypeTable(state, typeName);
    const int type = lua_gettop(state);
    lua_getfield(state, type, "__instances");
    const int instances = lua_gettop(state);
    // Scripts can replace the cache; a raw read of a non-table is undefined in the VM.
    if (lua_istable(state, instances))
    {
        lua_pushlightuserdata(state, object);
        lua_rawget(state, instances);
        if (lua_istable(state, -1))
        {
            // Moves the result into the type table's slot and cuts the stack there, so exactly one
            // value is left above the caller's.
            lua_replace(state, type);
            lua_settop(state, type);
            return;
        }
        lua_pop(state, 1);
    }
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, object);
    lua_setfield(state, -2, "__instance");
    lua_createtable(state, 0, 1);
    lua_pushvalue(state, type);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    // Without a usable cache the instance still works, but each push of the same object then gives
    // a different table, which scripts see as unequal.
    if (lua_istable(state, instances))
    {
        lua_pushlightuserdata(state, object);
        lua_pushvalue(state, -2);
        lua_rawset(state, instances);
    }
    lua_replace(state, type);
    lua_settop(state, type);
}

// The lookups are raw, so no script metamethod runs while the table is being examined, and the
// stack is level again on return.
void* GetInstance(lua_State* state, int index, const char* typeName, bool raise)
{
    void* object = nullptr;
    if (lua_istable(state, index) && lua_getmetatable(state, index))
    {
        lua_pushliteral(state, "__index");
        lua_rawget(state, -2);
        bool sameType = false;
        if (lua_istable(state, -1))
        {
            lua_pushliteral(state, "TypeName");
            lua_rawget(state, -2);
            sameType = lua_type(state, -1) == LUA_TSTRING && std::strcmp(lua_tostring(state, -1), typeName) == 0;
            lua_pop(state, 1);
        }
        lua_pop(state, 2);
        if (sameType)
        {
            lua_pushliteral(state, "__instance");
            // The pushed key shifts a relative index by one: -1 becomes -2. Absolute indices and
            // pseudo-indices stay.
            lua_rawget(state, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
            if (lua_type(state, -1) == LUA_TLIGHTUSERDATA)
                object = lua_touserdata(state, -1);
            lua_pop(state, 1);
            if (!LiveObjects::IsLive(object, typeName))
                object = nullptr;
        }
    }
    if (!object && raise)
        luaL_error(state, index == 1
                              ? "Not a valid instance.  Either the instance is NULL or you used '.' instead of ':'."
                              : "Instance does not exist.");
    return object;
}
} // namespace LuaSystem::AppInstances
