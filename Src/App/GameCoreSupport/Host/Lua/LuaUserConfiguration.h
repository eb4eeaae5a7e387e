#pragma once
// The script table UserConfiguration over the user configuration of this computer's players.
struct lua_State;

namespace GameCore
{
// Sets the library's functions on the table on top of the stack.
void FillUserConfigurationTable(lua_State* state);
} // namespace GameCore
