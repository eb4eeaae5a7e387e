#pragma once
// A plot given to a Lua function either as x, y or as one value (a plot object or a plot
// index), followed by trailingCount further arguments.
#include <cstdint>

struct lua_State;

namespace Lua
{
// Counts the values from firstIndex to the top, less trailingCount. Two values: (x, y) and
// nextIndex = firstIndex + 2. One value: a plot object's position, else a plot index split by
// the map width; nextIndex = firstIndex + 1. Any other count: false, nextIndex = firstIndex.
bool ReadPlotArgument(lua_State* state, int firstIndex, int trailingCount, int32_t& x, int32_t& y, int& nextIndex);
} // namespace Lua
