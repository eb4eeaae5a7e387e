#pragma once
// Shared libraries and the table utilities the sandbox set-up uses. All of these run in the
// main state under the Lua lock; stack indices may be relative.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
// Copies every key/value pair of the source table into the table on top of the stack
// (plain sets, traversal order).
void CopyTable(lua_State* state, int sourceIndex);
// For each name of the null-terminated list, sets the top table's field to the source's field
// of that name (plain get and set; a missing field copies nil).
void CopyNamedFields(lua_State* state, int sourceIndex, const char* const* names);
// Replaces the table on top of the stack with a read-only proxy of it: an empty table whose
// metatable reads through to the table, hides itself (__metatable false) and raises
// "Attempt to modify read-only table" on assignment.
void PushReadOnlyProxy(lua_State* state);
// Gives the thread a read-only proxy of the main-state library `name`, creating the library
// (once per VM, through `create`, stored as the main-state global) when it does not exist yet.
// A protected call: false when it failed (reported).
bool RegisterLibrary(lua_State* mainState, lua_State* thread, const char* name, lua_CFunction create);
} // namespace LuaSystem
