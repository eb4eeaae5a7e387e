#pragma once
// Reading script arguments the one way the whole program reads them. Numbers never go
// through lua_tointeger (its cast is undefined for NaN, infinities and large values).
#include <cstdint>

struct lua_State;

namespace Lua
{
// Hashes are 32-bit patterns that scripts may write signed or unsigned: a whole number from
// 2^31 to 2^32 - 1 keeps its bit pattern (3915931367 reads as -379035929); anything else
// truncates toward zero and saturates at the int32 limits (NaN gives 0).
int32_t HashFromNumber(double value);
// Integers: truncation toward zero, NaN 0, saturating at the int32 limits.
int32_t IntegerFromNumber(double value);

// The text of the value at the index (numbers converted in place), or null for a value
// without a text form or an index outside the stack. Pseudo-indices (registry, environment,
// globals, upvalues) are accepted.
const char* ToStringAt(lua_State* state, int index);
// A number, or a string that reads as a finite number ("7"), goes by the hash rule; other
// strings are names.
// -1 above the top; a number by the hash rule; a non-empty string its name hash; else -1.
int32_t ToTypeHashAt(lua_State* state, int index);
// A number by the hash rule, a string its name hash (the empty text 0xFFFFFFFF), else 0.
int32_t ToHashAt(lua_State* state, int index);
// Pushes a new table {x = x, y = y}.
void PushPlotXY(lua_State* state, int32_t x, int32_t y);
} // namespace Lua
