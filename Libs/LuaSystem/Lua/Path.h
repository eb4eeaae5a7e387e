#pragma once
// Walking a path such as "a[2].b" from a table on the stack. Stack operations: they may raise
// Lua errors (metamethods run), so they belong in C functions or protected calls.
struct lua_State;

namespace Lua
{
// Pushes the value the path names below the table at `index` (nil when a step finds nil or
// the path is null). "[n]" segments are integers read raw; "." segments are fields read with
// metamethods. Segments are cut to 63 characters.
void GetByPath(lua_State* state, int index, const char* path);
// Pushes the global of that name (nil for a null name).
void GetGlobalField(lua_State* state, const char* name);
} // namespace Lua
