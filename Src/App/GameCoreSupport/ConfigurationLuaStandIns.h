#pragma once
// Script tables of the game configuration and of dirty components. Stand-ins, replaced by
// the configuration libraries and the gameplay script system: every filler leaves the
// thread's table empty.
struct lua_State;

namespace GameCore
{
// Each fills the table on top of the stack.
void FillGameConfigurationTable(lua_State* state);
void FillMapConfigurationTable(lua_State* state);
void FillUserConfigurationTable(lua_State* state);
void FillDirtyComponentsTable(lua_State* state);
// Gives the thread an empty `PlayerConfigurations` table (a protected call in the thread);
// false when it failed (reported).
bool InstallPlayerConfigurations(lua_State* thread);
} // namespace GameCore
