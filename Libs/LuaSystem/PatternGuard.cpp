/*
 * Puts a counting check in front of four string functions. InstallPatternGuard takes the current
 * function, stores it as an upvalue of a new closure and writes that closure back under the same
 * field, so a second install would wrap the first. On a call, GuardedPatternCall counts and then
 * forwards the unchanged arguments to the stored function.
 */
#include "LuaSystem/PatternGuard.h"

#include "LuaSystem/NativeGuard.h"

namespace LuaSystem
{
namespace
{
// Upvalues: the original function, and whether argument 4 can ask for a plain search.
int GuardedPatternCall(lua_State* state)
{
    const bool plain = lua_toboolean(state, lua_upvalueindex(2)) && lua_toboolean(state, 4);
    if (!plain && lua_type(state, 2) == LUA_TSTRING)
    {
        size_t length = 0;
        const char* pattern = lua_tolstring(state, 2, &length);
        int quantifiers = 0;
        for (size_t i = 0; i < length; ++i)
        {
            const char c = pattern[i];
            // Escaped and bracketed characters count too: "%-" adds one although it is no
            // quantifier.
            quantifiers += c == '?' || c == '*' || c == '+' || c == '-';
        }
        if (quantifiers > kMaxPatternQuantifiers)
            return luaL_error(state, "pattern too complex");
    }
    const int arguments = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    // lua_call needs the function below its arguments; afterwards the stack holds just the
    // results, so its height is the return count.
    lua_insert(state, 1);
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state);
}

constexpr struct
{
    const char* field;
    const char* closureName;
    bool hasPlain;
} kGuarded[] = {
    {"find", "pString_find", true},
    {"match", "pString_match", false},
    {"gmatch", "pString_gmatch", false},
    {"gsub", "pString_gsub", false},
};
} // namespace

void InstallPatternGuard(lua_State* mainState)
{
    lua_getglobal(mainState, "string");
    if (!lua_istable(mainState, -1))
    {
        lua_pop(mainState, 1);
        return;
    }
    for (const auto& entry : kGuarded)
    {
        lua_getfield(mainState, -1, entry.field);
        lua_pushboolean(mainState, entry.hasPlain);
        LuaVM::PushNamedCClosure(mainState, &Guarded<GuardedPatternCall>, entry.closureName, 2);
        lua_setfield(mainState, -2, entry.field);
    }
    lua_pop(mainState, 1);
}
} // namespace LuaSystem
