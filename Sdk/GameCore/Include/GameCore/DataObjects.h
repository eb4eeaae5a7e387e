#pragma once
// Unit and plot objects handed to scripts: the gameplay library marks each table it hands out
// with its kind and 64-bit id (unit component id or plot key) so that the program's own Lua
// tables can resolve it. The program provides MarkDataObject; the library calls it by name.
#include <cstdint>

struct lua_State;

namespace GameCore
{
enum class DataObjectKind : int32_t
{
    Unit = 1,
    Plot = 2,
};

// Marks the table at the stack index as a data object of that kind and id; other values are
// left alone.
void MarkDataObject(lua_State* state, int index, DataObjectKind kind, uint64_t id);
} // namespace GameCore
