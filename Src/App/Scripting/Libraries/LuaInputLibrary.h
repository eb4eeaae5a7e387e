#pragma once
// The scripts' "Input" library: the key-binding screen's view of the application's input
// bindings (actions and their texts, recorded gestures bound into slots, the context stack).
// 64-bit masks cross as two signed 32-bit halves, low first. Every function returns no value
// while the application object does not exist.
#include "LuaVM/LuaVM.h"

namespace LuaInputLibrary
{
// Gives the script thread a read-only view of "Input" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
} // namespace LuaInputLibrary
