#include "LuaVM/LuaVM.h"

#include <cstring>

namespace LuaVM
{
namespace
{
// Registry key of the closure-name table (its address is the key).
const char kClosureNamesKey = 0;

// Pushes the weak-keyed name table, creating it when asked.
bool PushClosureNames(lua_State* state, bool create)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kClosureNamesKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1))
        return true;
    lua_pop(state, 1);
    if (!create)
        return false;
    lua_newtable(state);
    lua_createtable(state, 0, 1);
    lua_pushliteral(state, "k");
    lua_setfield(state, -2, "__mode");
    lua_setmetatable(state, -2);
    lua_pushlightuserdata(state, const_cast<char*>(&kClosureNamesKey));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    return true;
}
} // namespace

int MapResult(int luaCode)
{
    switch (luaCode)
    {
    case 0:
        return kOk;
    case LUA_ERRRUN:
        return kErrorRuntime;
    case LUA_ERRSYNTAX:
        return kErrorSyntax;
    case LUA_ERRMEM:
        return kErrorMemory;
    case LUA_ERRERR:
        return kErrorErrorHandler;
    case LUA_ERRFILE:
        return kErrorFile;
    default:
        return luaCode;
    }
}

int LoadText(lua_State* state, const char* text, size_t size, const char* chunkName)
{
    if (size > 0 && text[0] == LUA_SIGNATURE[0])
    {
        lua_pushliteral(state, "binary chunks are not accepted");
        return kErrorSyntax;
    }
    return MapResult(luaL_loadbuffer(state, text ? text : "", text ? size : 0, chunkName));
}

void PushNamedCClosure(lua_State* state, lua_CFunction function, const char* name, int upvalues)
{
    lua_pushcclosure(state, function, upvalues);
    if (!name)
        return;
    PushClosureNames(state, true);
    lua_pushvalue(state, -2);
    lua_pushstring(state, name);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

const char* GetClosureName(lua_State* state, int index)
{
    if (!lua_iscfunction(state, index))
        return nullptr;
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    if (!PushClosureNames(state, false))
        return nullptr;
    lua_pushvalue(state, index);
    lua_rawget(state, -2);
    // The name stays alive: the table holds it while the closure lives.
    const char* name = lua_tostring(state, -1);
    lua_pop(state, 2);
    return name;
}

int ArgError(lua_State* state, int argument, const char* message)
{
    lua_Debug info;
    if (!lua_getstack(state, 0, &info))
        return luaL_error(state, "bad argument #%d (%s)", argument, message);
    lua_getinfo(state, "nf", &info);
    const char* name = info.name;
    if (info.namewhat && std::strcmp(info.namewhat, "method") == 0)
    {
        --argument;
        if (argument == 0)
            return luaL_error(state, "calling '%s' on bad self (%s)", name, message);
    }
    // The call site names nothing ("?" for a computed key): use the closure's own name.
    if (!name || std::strcmp(name, "?") == 0)
    {
        if (const char* closureName = GetClosureName(state, -1))
            name = closureName;
    }
    lua_pop(state, 1);
    return luaL_error(state, "bad argument #%d to '%s' (%s)", argument, name ? name : "?", message);
}

int TypeError(lua_State* state, int argument, const char* expected)
{
    const char* message =
        lua_pushfstring(state, "%s expected, got %s", expected, lua_typename(state, lua_type(state, argument)));
    return ArgError(state, argument, message);
}

lua_Number CheckNumber(lua_State* state, int argument)
{
    if (lua_type(state, argument) != LUA_TNUMBER && !lua_isnumber(state, argument))
        TypeError(state, argument, "number");
    return lua_tonumber(state, argument);
}

void CheckTable(lua_State* state, int argument)
{
    if (lua_type(state, argument) != LUA_TTABLE)
        TypeError(state, argument, "table");
}

const char* ErrorText(lua_State* state, int index)
{
    const int type = lua_type(state, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return lua_tostring(state, index);
    switch (type)
    {
    case LUA_TNONE:
        return "(no error value)";
    case LUA_TNIL:
        return "(error object is a nil value)";
    case LUA_TBOOLEAN:
        return "(error object is a boolean value)";
    case LUA_TTABLE:
        return "(error object is a table value)";
    case LUA_TFUNCTION:
        return "(error object is a function value)";
    case LUA_TTHREAD:
        return "(error object is a thread value)";
    default:
        return "(error object is a userdata value)";
    }
}
} // namespace LuaVM
