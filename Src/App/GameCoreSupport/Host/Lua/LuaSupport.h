#pragma once
// Typed variants to and from Lua: a variant as one Lua value, a map or a vector as a new
// table, a Lua value back into a variant, and keys from Lua values.
#include <cstdint>

struct lua_State;

namespace Data
{
class TypedVariant;
class TypedVariantMap;
class TypedVariantManager;
class TypedVariantVector;
} // namespace Data

namespace LuaSupport
{
// Application record kinds: one or several {int16 player, int16 type, int32 id}.
constexpr uint16_t kComponentRecordKind = 1024;
constexpr uint16_t kComponentRecordListKind = 1025;
// Containers nested deeper than this push nil (a damaged save cannot run the C stack out).
constexpr int kMaxPushDepth = 16;

// The key of a map's array part, a typed variant vector.
uint32_t UnnamedArrayKey();

// Pushes exactly one value. Inline: Bool a boolean; Int and UInt the signed 32-bit value;
// Float; a map or vector as a new table (nil without its object); any other kind 0.
// Out of line: Bool, Int, UInt and Float arrays as sequences; Char as a string; Char16 as
// UTF-8 of at most 1023 bytes, cut between characters; Coord2DInt32 as {x, y} (a sequence of
// them for more than one); a component record as {player, type, id} (a sequence for kind
// 1025 or more than one); nil for text or records without their buffer; any other kind 0.
void PushDataVariantValue(lua_State* state, const Data::TypedVariant& value);
// Pushes a new table of the map's entries in ascending key order, keyed by the registered
// key name when `names` is set and the map's manager knows one, else by the key as a signed
// number. The array part (UnnamedArrayKey) becomes the table's 1..n and never a field. A null
// map pushes an empty table. Returns the map's manager (null for a null map).
Data::TypedVariantManager* PushDataVariantObject(lua_State* state, const Data::TypedVariantMap* map, bool names);
// Pushes a new sequence of the elements' values; nothing for a null vector.
void PushDataVariantVector(lua_State* state, const Data::TypedVariantVector* vector);

// Sets the variant from the Lua value at the index, releasing what it held through `owner`
// (the default manager when null): a boolean gives Bool; a number, or a string reading as a
// finite number, gives Int when it is a whole 32-bit value, else Float; any other string an
// owned Char copy (an empty text an empty Char). Other values, and an index outside the
// stack, leave it unchanged; false then.
bool ReadDataVariantValue(lua_State* state, Data::TypedVariant& value, Data::TypedVariantManager* owner, int index);
// A key from the Lua value at the index: a number gives its truncation to 32 bits; a
// non-empty string its name hash. False for anything else and for the key 0.
bool ReadKey(lua_State* state, int index, uint32_t& key);
// The same, registering a string name with the manager (the default when null) so the key
// can be reported by name.
bool ReadKeyAndRegisterName(lua_State* state, int index, uint32_t& key, Data::TypedVariantManager* manager);
} // namespace LuaSupport
