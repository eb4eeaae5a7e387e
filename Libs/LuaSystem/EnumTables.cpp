/*
 * Writes constant rows into named subtables of a target table, opening a subtable whenever the
 * row's table name changes and keeping it on the stack for the rows that follow.
 */
#include "LuaSystem/EnumTables.h"

#include <cstring>

namespace LuaSystem
{
void FillEnumTables(lua_State* state, int target, const EnumRow* rows, size_t count)
{
    // Pushes below would shift a relative index: with 3 values, -1 becomes 3. Pseudo-indices such
    // as the globals' stay as they are.
    if (target < 0 && target > LUA_REGISTRYINDEX)
        target = lua_gettop(state) + target + 1;
    const int top = lua_gettop(state);
    const char* current = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        const EnumRow& row = rows[i];
        if (!current || std::strcmp(current, row.table) != 0)
        {
            // Drops the previous subtable, so the stack does not grow with the number of tables.
            lua_settop(state, top);
            current = row.table;
            lua_getfield(state, target, row.table);
            if (lua_isnil(state, -1))
            {
                lua_pop(state, 1);
                lua_newtable(state);
                lua_pushvalue(state, -1);
                lua_setfield(state, target, row.table);
            }
            else if (!lua_istable(state, -1))
                luaL_error(state, "%s is not a table.", row.table);
        }
        lua_pushnumber(state, row.value);
        lua_setfield(state, -2, row.field);
    }
    lua_settop(state, top);
}
} // namespace LuaSystem
