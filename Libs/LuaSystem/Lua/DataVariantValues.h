#pragma once
// Typed variants to and from Lua: one value, a map as a table, a Lua value back into a
// variant.
//
// Stand-in: the least form the configuration libraries and the gameplay script system need
// (booleans, numbers, texts, arrays of scalars, nested maps). The typed-variants-in-Lua work
// replaces it with the full rules (names flag, vectors, coordinate and record kinds, the
// reserved array key).
#include <cstdint>

struct lua_State;

namespace Data
{
class TypedVariant;
class TypedVariantMap;
class TypedVariantManager;
} // namespace Data

namespace LuaSupport
{
// Pushes exactly one value: None as nil; Bool as a boolean; Int and UInt as the signed 32-bit
// value; Float; Char and Char16 text as a string (nil when there is no terminated text); an
// out-of-line Bool, Int, UInt or Float array as a 1-based sequence; a nested map as a table
// (nil past a nesting depth of 16, so a damaged save cannot run the C stack out); any other
// kind as the number 0.
void PushDataVariantValue(lua_State* state, const Data::TypedVariant& value);
// Pushes a new table of the map's entries, keyed by the key as a signed number (nil map: an
// empty table). The names flag is accepted for the full form and not used yet.
void PushDataVariantObject(lua_State* state, const Data::TypedVariantMap* map, bool names);
// Sets the variant from the Lua value at the index: a boolean gives Bool, a number that is a
// whole 32-bit integer Int, another number Float, a string an owned Char copy (made through
// `owner`, the default manager when null). Other values, and an index outside the stack,
// leave it unchanged; false then.
bool ReadDataVariantValue(lua_State* state, Data::TypedVariant& value, Data::TypedVariantManager* owner,
                          int index);
} // namespace LuaSupport
