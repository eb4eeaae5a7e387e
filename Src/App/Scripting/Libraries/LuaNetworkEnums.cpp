/*
 * Expands a .def list into rows and writes them as one Lua table per enumeration, adding to tables
 * that already exist.
 */
#include "App/Scripting/Libraries/LuaNetworkEnums.h"

#include <cstdint>

namespace
{
struct NetworkEnumRow
{
    const char* table;
    const char* name;
    int32_t value;
};

constexpr NetworkEnumRow kNetworkEnums[] = {
#define NETWORK_ENUM(table, name, value) {#table, #name, value},
#include "App/Scripting/Libraries/LuaNetworkEnums.def"
#undef NETWORK_ENUM
};
} // namespace

namespace LuaNetworkEnums
{
void Fill(lua_State* state)
{
    // An absolute index, since -1 would mean another value once the loop pushes.
    const int library = lua_gettop(state);
    for (const NetworkEnumRow& row : kNetworkEnums)
    {
        lua_getfield(state, library, row.table);
        if (!lua_istable(state, -1))
        {
            lua_pop(state, 1);
            lua_newtable(state);
            // lua_setfield pops this copy, leaving the new table for the value below.
            lua_pushvalue(state, -1);
            lua_setfield(state, library, row.table);
        }
        lua_pushnumber(state, row.value);
        lua_setfield(state, -2, row.name);
        lua_pop(state, 1);
    }
}
} // namespace LuaNetworkEnums
