#pragma once
// The script table DirtyComponents: scripts make sets, subscribe them to message types and
// read which game objects the library's messages named.
struct lua_State;

namespace GameCore
{
// Sets Create and Destroy on the table on top of the stack.
void FillDirtyComponentsTable(lua_State* state);
} // namespace GameCore
