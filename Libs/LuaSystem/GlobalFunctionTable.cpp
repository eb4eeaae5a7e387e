/*
 * Keeps one process-wide list of native functions and sets them as globals in a state on request,
 * in the order added, so a later entry with the same name replaces an earlier one.
 */
#include "LuaSystem/GlobalFunctionTable.h"

#include "LuaVM/LuaVM.h"

namespace LuaSystem
{

GlobalFunctionTable& GetGlobalFunctionTable()
{
    static GlobalFunctionTable s_Table{};
    return s_Table;
}

bool AddGlobalFunction(const char* name, LuaFunction thunk, LuaFunction signature)
{
    GlobalFunctionTable& table = GetGlobalFunctionTable();
    // A null signature is accepted; only name and thunk must be set.
    if (!name || !thunk || table.m_uCount >= GlobalFunctionTable::kCapacity)
        return false;
    table.m_aEntries[table.m_uCount] = {name, -1, thunk, signature};
    ++table.m_uCount;
    return true;
}

void InstallGlobalFunctions(lua_State* state)
{
    const GlobalFunctionTable& table = GetGlobalFunctionTable();
    for (uint64_t i = 0; i < table.m_uCount; ++i)
    {
        lua_pushcfunction(state, table.m_aEntries[i].m_pfnThunk);
        lua_setglobal(state, table.m_aEntries[i].m_pName);
    }
}

} // namespace LuaSystem
