#pragma once
// Stand-in for the gameplay library's plot data-query objects in Lua: until the library's
// Lua objects exist, no Lua value is a plot object unless a test installs a reader.
#include <cstdint>

struct lua_State;

namespace GameCore
{
// The plot position of the plot object at the stack index; false when the value is not one.
bool GetPlotPositionFromLua(lua_State* state, int index, int32_t& x, int32_t& y);

// Tests: the reader that decides what a plot object is (null: none is).
using PlotObjectReader = bool (*)(lua_State* state, int index, int32_t& x, int32_t& y);
void SetPlotObjectReaderForTests(PlotObjectReader reader);
} // namespace GameCore
