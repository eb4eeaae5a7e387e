/*
 * Creates a thread's event objects on first read of a name and sets up the global tables behind
 * that. PushEventFactory builds the metatable whose __index closure carries the name cache; that
 * closure's body is IndexEventFactory, which finds the name's cache entry, builds the object over
 * it and stores it in the events table.
 */
#include "LuaSystem/EventFactory.h"

namespace LuaSystem
{
int IndexEventFactory(lua_State* state, const EventIndexer& indexer)
{
    lua_settop(state, 2);
    // NaN is the one number unequal to itself, and Lua refuses it as a key in the raw writes
    // below.
    if (lua_isnil(state, 2) ||
        (indexer.rejectNaN && lua_isnumber(state, 2) && lua_tonumber(state, 2) != lua_tonumber(state, 2)))
        return luaL_error(state, "%s", indexer.nameError);
    const int cache = lua_upvalueindex(1);
    lua_pushvalue(state, 2);
    lua_rawget(state, cache);
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        // The entry's own values are weak, while the cache holds the entry itself strongly. It
        // therefore stays shared by later readers of the name without keeping its contents alive.
        lua_newtable(state);
        lua_createtable(state, 0, 1);
        lua_pushliteral(state, "v");
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, -2);
        lua_pushvalue(state, 2);
        lua_pushvalue(state, -2);
        lua_rawset(state, cache);
    }
    LuaVM::PushNamedCClosure(state, indexer.create, indexer.createName, 1);
    lua_call(state, 0, 1);
    lua_pushvalue(state, 2);
    lua_pushvalue(state, -2);
    // Stored raw under the name, so the next read finds the object and does not reach the indexer.
    lua_rawset(state, 1);
    return 1;
}

void PushEventFactory(lua_State* state, const char* factoryGlobal, const char* eventsGlobal, lua_CFunction indexer)
{
    lua_getglobal(state, factoryGlobal);
    // Both paths leave exactly the factory on the stack for the caller.
    if (!lua_isnil(state, -1))
        return;
    lua_pop(state, 1);
    lua_createtable(state, 0, 2);
    const int factory = lua_gettop(state);
    lua_pushvalue(state, factory);
    lua_setglobal(state, factoryGlobal);
    // Shared by every thread: closed to getmetatable and setmetatable.
    lua_pushboolean(state, 0);
    lua_setfield(state, factory, "__metatable");
    lua_newtable(state);
    lua_pushvalue(state, factory);
    lua_setmetatable(state, -2);
    lua_setglobal(state, eventsGlobal);
    lua_newtable(state); // the name cache
    LuaVM::PushNamedCClosure(state, indexer, "lEventFactoryIndexer", 1);
    lua_setfield(state, factory, "__index");
}
} // namespace LuaSystem
