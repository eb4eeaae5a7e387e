#pragma once
// Tables of named numbers for scripts, filled from rows of constants.
#include "LuaVM/LuaVM.h"

#include <cstddef>

namespace LuaSystem
{
struct EnumRow
{
    const char* table; // rows of one table are adjacent
    const char* field;
    double value;
};

// For each table in row order: reads the field of that name of the table at `target`,
// creating and storing a new table when it is nil (an existing one is extended), then sets
// its fields in row order. Plain gets and sets; leaves the stack as it found it. Raises when
// a field holds something other than a table.
void FillEnumTables(lua_State* state, int target, const EnumRow* rows, size_t count);
} // namespace LuaSystem
