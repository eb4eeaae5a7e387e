#pragma once
// The "AssetPreview" table: scripts create, move and destroy stand-alone preview objects,
// named by asset, at a map plot or a world position, and read them back. No function raises
// an error of its own; missing numbers count as 0.
struct lua_State;

namespace AssetPreview
{
// Fills the table on top of the stack.
void RegisterLuaFunctions(lua_State* state);
} // namespace AssetPreview
