#pragma once
// The scripts' "Path" library: splits and normalizes file paths given as UTF-8 text. Paths
// cross into the file-system path functions as UTF-16 of at most 259 characters (longer
// ones are cut on a character boundary); results come back as UTF-8 of at most 259 bytes,
// the empty string where a function finds nothing.
#include "LuaVM/LuaVM.h"

namespace LuaPathLibrary
{
// Gives the script thread a read-only view of "Path" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
} // namespace LuaPathLibrary
