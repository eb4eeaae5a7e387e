#pragma once
// The main state's additions to the base library: GetLuaMemoryUsage, CollectLuaMemoryUsage,
// math.clamp, table.count, table.fill, print (with the thread's StateName), ipairs from index
// 0, where.
struct lua_State;

namespace LuaSystem
{
// Installs them all into the main state's globals and libraries (standard libraries open).
void InstallBaseExtensions(lua_State* mainState);
} // namespace LuaSystem
