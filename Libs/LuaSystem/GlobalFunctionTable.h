#pragma once
// The static table of global Lua functions: native functions that every Lua state of the
// program gets as globals. Filled by explicit registration calls at start-up (no static
// initialisers); InstallGlobalFunctions puts every entry into a state.
#include <cstdint>

struct lua_State;

namespace LuaSystem
{

using LuaFunction = int (*)(lua_State*);

struct GlobalFunctionEntry
{
    const char* m_pName;
    int64_t m_iWord;            // -1 for every entry
    LuaFunction m_pfnThunk;     // the native function
    LuaFunction m_pfnSignature; // pushes the function's printed signature
};

struct GlobalFunctionTable
{
    static constexpr uint32_t kCapacity = 1024;
    GlobalFunctionEntry m_aEntries[kCapacity];
    uint64_t m_uCount;
};

// The one table (function-local static, zeroed before first use).
GlobalFunctionTable& GetGlobalFunctionTable();

// Appends an entry; false (and nothing changes) when the table is full or an argument is null.
bool AddGlobalFunction(const char* name, LuaFunction thunk, LuaFunction signature);

// Sets every entry as a global C function of the state under its name.
void InstallGlobalFunctions(lua_State* state);

} // namespace LuaSystem
