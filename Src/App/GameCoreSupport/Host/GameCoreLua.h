#pragma once
// The `GameCore` module of scripts and the tables that go with it. The gameplay library
// registers its Lua functions once, into the main-state table `GameCore` (the globals of a
// temporary thread while it registers); every thread that needs them receives copies of its
// fields, so a script's assignment stays in its own context.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
// Builds `GameCore` when the main state has none, then copies its fields into the thread's
// environment. A protected call in the main state; false when it failed (reported). Without
// a game context the build reports "Failed to register game data." and `GameCore` holds
// only `MapModData` and `Automation`.
bool InstallGameCore(lua_State* thread);
// Drops the main state's `GameCore`, so the next request builds it again with the gameplay
// library's current registrations (the game content was released).
void ReleaseGameCore();
// The "NetGameCore" library: an empty table, seen through a read-only proxy.
int CreateNetGameCore(lua_State* state);
void RegisterNetGameCore(lua_State* mainState, lua_State* thread);
// The enumeration tables (TeamTypes, GameStateTypes, InterfaceModeTypes, ...) as globals of
// the thread, extending tables it already has. A protected call in the thread.
bool InstallEnumTables(lua_State* thread);
// Pushes the global `name`, replacing nil by a new empty table stored under that name.
void EnsureGlobalTable(lua_State* state, const char* name);

// Services the gameplay library's script host reaches through the application: plain
// forwarders to the protected calls of the script system.
bool ForwardCProtectedCall(lua_State* state, lua_CFunction function, void* userData);
bool ForwardProtectedCall(lua_State* state, int argumentCount, int resultCount);
} // namespace LuaSystem
