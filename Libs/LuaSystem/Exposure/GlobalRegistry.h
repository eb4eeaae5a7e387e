#pragma once
// The process-wide list of native functions every Lua state gets as globals, and the list of
// callbacks run after them. Filled by the explicit start-up registration list before the VM
// starts (never by static initialisers), then read only.
#include <cstdint>

struct lua_State;

namespace TypeExposures
{
using LuaFunction = int (*)(lua_State*);
using StateCallback = void (*)(lua_State*);

struct GlobalEntry
{
    const char* m_pName;       // the Lua global name
    int32_t m_iIndex;          // always -1
    LuaFunction m_pfnThunk;    // the native function
    LuaFunction m_pfnDescribe; // pushes the function's description text
};

struct GlobalRegistry
{
    static constexpr uint32_t kCapacity = 1024;
    GlobalEntry m_aEntries[kCapacity];
    uint64_t m_uEntryCount;
    StateCallback m_aCallbacks[kCapacity];
    uint64_t m_uCallbackCount;
};

// The one registry (function-local static, zeroed before first use).
GlobalRegistry& GetGlobalRegistry();
// Appends an entry; false (nothing changes) when the list is full or the name or thunk is null.
bool AddGlobalFunction(const char* name, LuaFunction thunk, LuaFunction describe);
bool AddCallback(StateCallback callback);
// Sets every entry as a global of the state (a C closure named "kEntry.m_pfnThunk" with its
// describer), then runs every callback with the state.
void InstallGlobalFunctions(lua_State* state);
} // namespace TypeExposures
