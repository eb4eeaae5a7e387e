/*
 * Gives functions a readable tostring result. A registry record holds a weak table from function
 * to describer; PushFunctionDescribers creates it on first use together with the metatable shared
 * by all functions, and RegisterFunctionDescriber adds entries. FunctionToString consults that
 * table and falls back to the function's address.
 */
#include "LuaSystem/Exposure/FunctionDescribers.h"

#include "LuaSystem/Libraries.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/Format.h"

namespace TypeExposures
{
namespace
{
// Only the address matters: as a light userdata it is a registry key that no string key can
// collide with.
const char kDescribersKey = 0;

// Pushes the record (index 1: the describer table) from the registry, or nil.
void PushRecord(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kDescribersKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

int FunctionToString(lua_State* state)
{
    // Fixes the function at slot 1 whatever else was passed, so the fallback below can still reach
    // it.
    lua_settop(state, 1);
    PushFunctionDescribers(state);
    lua_pushvalue(state, 1);
    lua_rawget(state, -2);
    if (lua_isfunction(state, -1))
    {
        lua_pushvalue(state, 1);
        // A describer that raises, or returns neither a string nor a number, does not make
        // tostring fail; the address text is used instead.
        if (lua_pcall(state, 1, 1, 0) == 0 &&
            (lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER))
            return 1;
    }
    else if (lua_type(state, -1) == LUA_TSTRING)
    {
        // A string stored in place of a describer is itself the text.
        return 1;
    }
    char text[64];
    Platform::snprintf(text, sizeof text, "function: %p", lua_topointer(state, 1));
    lua_pushstring(state, text);
    return 1;
}
} // namespace

void PushFunctionDescribers(lua_State* state)
{
    PushRecord(state);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_createtable(state, 1, 0); // the record
        lua_newtable(state);          // function -> describer
        lua_createtable(state, 0, 1);
        // Weak keys, so having a describer does not keep a function alive. Describers registered
        // below have no upvalues and so cannot hold their function either.
        lua_pushliteral(state, "k");
        lua_setfield(state, -2, "__mode");
        lua_setmetatable(state, -2);
        lua_rawseti(state, -2, 1);
        lua_pushlightuserdata(state, const_cast<char*>(&kDescribersKey));
        lua_pushvalue(state, -2);
        lua_rawset(state, LUA_REGISTRYINDEX);

        // The function metatable is one per VM.
        lua_pushcfunction(state, &LuaSystem::Guarded<FunctionToString>);
        lua_createtable(state, 0, 2);
        LuaVM::PushNamedCClosure(state, &LuaSystem::Guarded<FunctionToString>, "&FunctionToString", 0);
        lua_setfield(state, -2, "__tostring");
        lua_pushboolean(state, 0);
        lua_setfield(state, -2, "__metatable");
        // Set through one function value, this applies to every function in the VM; the false
        // `__metatable` is what getmetatable then returns to scripts.
        lua_setmetatable(state, -2);
        lua_pop(state, 1);
    }
    // Checked on each call, not just the first, so the global is made again whenever it reads as
    // nil.
    lua_getglobal(state, "Scriptpal");
    const bool missing = lua_isnil(state, -1);
    lua_pop(state, 1);
    if (missing)
    {
        // A read-only record whose index 1 is a read-only view of the describers.
        lua_createtable(state, 1, 0);
        lua_rawgeti(state, -2, 1);
        LuaSystem::PushReadOnlyProxy(state);
        lua_rawseti(state, -2, 1);
        LuaSystem::PushReadOnlyProxy(state);
        lua_setglobal(state, "Scriptpal");
    }
    lua_rawgeti(state, -1, 1);
    lua_remove(state, -2);
}

// Expects the function on top of the stack and leaves it there. Registering the same function
// again replaces its describer.
void RegisterFunctionDescriber(lua_State* state, lua_CFunction describe)
{
    PushFunctionDescribers(state);
    lua_pushvalue(state, -2);
    LuaVM::PushNamedCClosure(state, describe, "pfnToString", 0);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}
} // namespace TypeExposures
