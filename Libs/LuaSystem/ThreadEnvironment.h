#pragma once
// Script threads and their global tables. The main state keeps `Threads` (thread ->
// environment, strong) and `WeakThreads` (thread -> true, weak keys); `_CreateThread` makes
// a thread with a new empty table as its globals, `_DestroyThread` forgets it.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
// Creates `Threads`, `WeakThreads`, `_CreateThread` and `_DestroyThread` in the main state.
void InstallThreadTables(lua_State* mainState);
// Pushes the thread and its environment (nil when the thread has none in `Threads`);
// true when it has one. Runs in the main state.
bool PushThreadEnvironment(lua_State* state, lua_State* thread);
// Sets every key of the table at the index to nil (raw); nothing for other values.
void ClearTable(lua_State* state, int index);
// The same as a C function on its first argument ("pClearLuaEnv").
int LuaClearTable(lua_State* state);
// True for a thread made by `_CreateThread` and not yet destroyed (called under the lock).
bool IsLiveThread(lua_State* thread);
// Forgets every live thread (the VM is closing).
void ForgetLiveThreads();
} // namespace LuaSystem
