#pragma once
// The script table of dirty components. Stand-in, replaced by its script library: the filler
// leaves the thread's table empty.
struct lua_State;

namespace GameCore
{
// Each fills the table on top of the stack.
void FillDirtyComponentsTable(lua_State* state);
} // namespace GameCore
