#pragma once
// The scripts' "Modding" library over the application's modding framework: installed and active
// mods as info tables, validation before enabling or disabling, properties and mod texts, the
// user-interface files mods add, and mod lists read from configuration strings. Every call
// holds the framework's lock, since content runs may use it from a worker.
#include "LuaVM/LuaVM.h"

#include <cstdint>

namespace LuaModdingLibrary
{
// Gives the script thread a read-only view of "Modding" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
// Pushes the mod's info table; pushes nothing and returns false when there is no such mod.
bool PushModInfo(lua_State* state, uint32_t modRowId);
// Pushes the name of a validation status code ("UnknownStatus" for codes it does not know).
void PushModStatus(lua_State* state, int32_t status);
} // namespace LuaModdingLibrary
