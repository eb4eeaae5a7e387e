/*
 * Builds one metatable per key and keeps it in the global EventFactories, so later requests for a
 * key reuse it. Registrars fill a table of creator functions, which becomes the upvalue of the
 * __index closure; reading an unknown name through that closure runs its creator once and stores
 * the result in the table being read.
 */
#include "LuaSystem/Events/EventFactories.h"

#include "LuaSystem/NativeGuard.h"

namespace LuaSystem
{
void PushEventFactoryMetatable(lua_State* state, uint32_t key, const EventRegistrar* registrars, size_t count)
{
    luaL_checkstack(state, 8, "event factories");
    lua_getglobal(state, "EventFactories");
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setglobal(state, "EventFactories");
    }
    else if (!lua_istable(state, -1))
    {
        luaL_error(state, "EventFactories is not a table.");
        return;
    }
    const int factories = lua_gettop(state);
    lua_pushnumber(state, key);
    lua_rawget(state, factories);
    // Here and at the end, the metatable is on top with the EventFactories table still below it.
    if (!lua_isnil(state, -1))
        return;
    lua_pop(state, 1);

    lua_createtable(state, 0, 2);
    const int metatable = lua_gettop(state);
    // Shared by every context of the key: no script may read or replace it.
    lua_pushliteral(state, "__metatable");
    lua_pushboolean(state, 0);
    lua_rawset(state, metatable);

    lua_createtable(state, 0, 320);
    // Each registrar finds the factory table on top and must leave it there, as the next one and
    // the closure below depend on it.
    for (size_t i = 0; i < count; ++i)
        registrars[i](state);
    lua_pushliteral(state, "__index");
    // Moves the key under the table, so the closure takes the table as its upvalue and the raw set
    // finds key and value in order.
    lua_insert(state, -2);
    LuaVM::PushNamedCClosure(state, &Guarded<lEventFactoryIndexer>, "lEventFactoryIndexer", 1);
    lua_rawset(state, metatable);

    // Registered last: if a registrar raises, no half-filled metatable stays under the key.
    lua_pushnumber(state, key);
    lua_pushvalue(state, metatable);
    lua_rawset(state, factories);
}

int lEventFactoryIndexer(lua_State* state)
{
    lua_settop(state, 2);
    if (!lua_istable(state, 1))
        return 0;
    lua_pushvalue(state, 2);
    lua_gettable(state, lua_upvalueindex(1));
    // A name without a creator returns nothing, which the reading script sees as nil.
    if (!lua_isfunction(state, -1))
        return 0;
    // Unprotected: a failure (out of memory) reaches the reading script and nothing is stored.
    lua_call(state, 0, 1);
    lua_pushvalue(state, 2);
    lua_pushvalue(state, -2);
    lua_rawset(state, 1);
    return 1;
}
} // namespace LuaSystem
