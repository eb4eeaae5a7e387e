#pragma once
// Stand-in for the gameplay library's plot data-query objects in Lua: until the library's
// Lua objects exist, no Lua value is a plot object.
#include <cstdint>

struct lua_State;

namespace GameCore
{
// The plot position of the plot object at the stack index; false when the value is not one.
bool GetPlotPositionFromLua(lua_State* state, int index, int32_t& x, int32_t& y);
} // namespace GameCore
