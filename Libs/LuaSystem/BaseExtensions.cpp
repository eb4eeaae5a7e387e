/*
 * Adds functions to Lua's globals and to its math and table libraries, replacing print and ipairs.
 * InstallBaseExtensions walks one table of entries and stores a named closure for each. The
 * functions take their arguments from the Lua stack and return the number of results they leave on
 * top. Counts, indexes and levels are clamped as 64-bit values before they are narrowed to int.
 */
#include "LuaSystem/BaseExtensions.h"

#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/MemoryFigures.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

#include <climits>

namespace LuaSystem
{
namespace
{
int GetMemoryUsage(lua_State* state)
{
    PushMemoryUsageTable(state);
    return 1;
}

int CollectMemoryUsage(lua_State*)
{
    CollectLuaMemoryUsage();
    return 0;
}

int MathClamp(lua_State* state)
{
    const lua_Number x = LuaVM::CheckNumber(state, 1);
    const lua_Number lo = LuaVM::CheckNumber(state, 2);
    const lua_Number hi = LuaVM::CheckNumber(state, 3);
    // The lower bound is applied first and the upper bound last, so the upper one wins when they
    // cross: clamp(5, 8, 3) gives 8, then 3. A NaN x fails the comparison and becomes lo.
    const lua_Number a = x > lo ? x : lo;
    lua_pushnumber(state, hi <= a ? hi : a);
    return 1;
}

int TableCount(lua_State* state)
{
    LuaVM::CheckTable(state, 1);
    lua_Number count = 0;
    lua_pushnil(state);
    while (lua_next(state, 1))
    {
        // Drops the value but leaves the key, which the next lua_next needs. Keys of every kind
        // are counted, not only the array part.
        lua_pop(state, 1);
        ++count;
    }
    lua_pushnumber(state, count);
    return 1;
}

// A fill count: clamped, so NaN and huge values end as an empty fill or a memory error.
int64_t FillCount(lua_State* state, int index)
{
    return Platform::ClampToInt64(LuaVM::CheckNumber(state, index));
}

int TableFill(lua_State* state)
{
    const int arguments = lua_gettop(state);
    int table;
    int value;
    int64_t count;
    if (arguments == 2)
    {
        count = FillCount(state, 2);
        // lua_createtable takes an int, so the size hint is cut to 0..INT_MAX; the loop below
        // still uses the full count.
        const int hint = count > INT_MAX ? INT_MAX : count < 0 ? 0 : int(count);
        lua_createtable(state, hint, 0);
        // The new table lies above the two arguments: fill("x", 3) has "x" at 1, 3 at 2 and the
        // table at 3. With three arguments the caller's own table at 1 is filled and returned.
        table = 3;
        value = 1;
    }
    else if (arguments == 3)
    {
        LuaVM::CheckTable(state, 1);
        count = FillCount(state, 3);
        table = 1;
        value = 2;
    }
    else
    {
        return luaL_error(state, "Invalid arguments.");
    }
    // Keys past 2^31 are numbers as well; the memory ceiling ends an impossible fill.
    for (int64_t i = 1; i <= count; ++i)
    {
        lua_pushnumber(state, lua_Number(i));
        lua_pushvalue(state, value);
        // Pops the key and value, so the stack does not grow with the count, and bypasses
        // metamethods. A count of 0 or less leaves the table as it is.
        lua_rawset(state, table);
    }
    lua_pushvalue(state, table);
    return 1;
}

int Print(lua_State* state)
{
    const int arguments = lua_gettop(state);
    luaL_Buffer buffer;
    // Fetched before the buffer starts, because the buffer may keep pieces on the stack above it.
    // So tostring stays at arguments + 1 for the whole loop.
    lua_getglobal(state, "tostring");
    luaL_buffinit(state, &buffer);
    lua_getglobal(state, "StateName");
    if (lua_type(state, -1) == LUA_TSTRING || lua_type(state, -1) == LUA_TNUMBER)
    {
        luaL_addvalue(&buffer);
        luaL_addstring(&buffer, ": ");
    }
    else
    {
        lua_pop(state, 1);
    }
    for (int i = 1; i <= arguments; ++i)
    {
        if (i > 1)
            luaL_addchar(&buffer, '\t');
        lua_pushvalue(state, arguments + 1); // tostring
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        if (!lua_isstring(state, -1))
            return luaL_error(state, "'tostring' must return a string to 'print'");
        luaL_addvalue(&buffer);
    }
    luaL_pushresult(&buffer);
    if (LuaScriptSystem* system = LuaScriptSystem::Get())
    {
        // The string stays on the stack until the return, which keeps this pointer valid for both
        // calls. "%s" keeps percent signs in the text from being read as formats.
        const char* text = lua_tostring(state, -1);
        system->Log("%s", text);
        system->NotifyPrint(text);
    }
    return 0;
}

int IpairsNext(lua_State* state)
{
    LuaVM::CheckTable(state, 1);
    const int64_t control = Platform::ClampToInt64(LuaVM::CheckNumber(state, 2));
    // INT_MAX itself is refused because adding 1 would overflow. Returning no values gives the
    // loop a nil index, which ends it.
    if (control < INT_MIN || control >= INT_MAX)
        return 0;
    const int next = int(control) + 1;
    lua_rawgeti(state, 1, next);
    if (lua_isnil(state, -1))
        return 0;
    lua_pushnumber(state, next);
    lua_insert(state, -2);
    return 2;
}

int Ipairs(lua_State* state)
{
    LuaVM::CheckTable(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    lua_rawgeti(state, 1, 0);
    const bool hasZero = !lua_isnil(state, -1);
    lua_pop(state, 1);
    // The iterator adds 1 before it reads, so -1 starts at index 0. A table with "a" at 0 and "b"
    // at 1 yields both; without an entry at 0 the loop starts at 1.
    lua_pushnumber(state, hasZero ? -1 : 0);
    return 3;
}

int Where(lua_State* state)
{
    const int64_t level = Platform::ClampToInt64(luaL_optnumber(state, 1, 0));
    luaL_where(state, level < 0 ? 0 : level > INT_MAX ? INT_MAX : int(level));
    return 1;
}

struct Extension
{
    const char* library; // null: a global
    const char* field;
    const char* closureName;
    lua_CFunction function;
};

constexpr Extension kExtensions[] = {
    {nullptr, "GetLuaMemoryUsage", "lGetMemoryUsage", &Guarded<GetMemoryUsage>},
    {nullptr, "CollectLuaMemoryUsage", "lCollectMemoryUsage", &Guarded<CollectMemoryUsage>},
    {"math", "clamp", "pMath_Clamp", &Guarded<MathClamp>},
    {"table", "count", "pTable_Count", &Guarded<TableCount>},
    {"table", "fill", "pTable_Fill", &Guarded<TableFill>},
    {nullptr, "print", "pGlobal_Print", &Guarded<Print>},
    {nullptr, "ipairs", "pGlobal_ipairs", nullptr}, // takes its iterator as upvalue
    {nullptr, "where", "pGlobal_where", &Guarded<Where>},
};
} // namespace

void InstallBaseExtensions(lua_State* mainState)
{
    for (const Extension& extension : kExtensions)
    {
        // The library tables must exist before this runs, since the field is set on whatever the
        // global holds. For a null library the globals table takes that place, so both cases share
        // the code below.
        if (extension.library)
            lua_getglobal(mainState, extension.library);
        else
            lua_pushvalue(mainState, LUA_GLOBALSINDEX);
        if (extension.function)
        {
            LuaVM::PushNamedCClosure(mainState, extension.function, extension.closureName, 0);
        }
        else
        {
            LuaVM::PushNamedCClosure(mainState, &Guarded<IpairsNext>, "pGlobal_ipairsaux", 0);
            // Takes the iterator pushed just before as its one upvalue and pops it, so only the
            // ipairs closure is left for lua_setfield.
            LuaVM::PushNamedCClosure(mainState, &Guarded<Ipairs>, extension.closureName, 1);
        }
        lua_setfield(mainState, -2, extension.field);
        lua_pop(mainState, 1);
    }
}
} // namespace LuaSystem
