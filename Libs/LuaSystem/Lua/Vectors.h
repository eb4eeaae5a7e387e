#pragma once
// Small readers and writers of vectors and booleans on the stack. Stack operations: reading
// fields runs metamethods, so they belong in C functions or protected calls.
#include <cstdint>

struct lua_State;

namespace Lua
{
struct Vector2
{
    float x, y;
};
struct Vector3
{
    float x, y, z;
};
struct IntPair
{
    int32_t x, y;
};

// Fields x and y (and z) of the table at the index; zeros for anything else.
Vector2 ReadVector2(lua_State* state, int index);
Vector3 ReadVector3(lua_State* state, int index);
// A new table with x and y.
void PushVector2(lua_State* state, Vector2 value);
void PushIntPair(lua_State* state, IntPair value);
// The default for none or nil, else the value's truth.
bool ToBoolean(lua_State* state, int index, bool defaultValue);
} // namespace Lua
