#pragma once
// Stand-in: typed values to and from Lua tables for the harness's parameter sets (booleans,
// numbers, strings and nested maps; map keys are their hashes). The script system's own
// conversions (LuaSupport::PushDataVariantObject, Lua::TableToVariantMap) replace it.
#include <cstdint>

struct lua_State;

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

namespace Automation
{
// Pushes one value (nested maps as tables); false and nothing pushed for other types.
bool PushTypedVariant(lua_State* state, const Data::TypedVariant& value);
// Adds the table's entries with string or number keys and typed values (nested tables as
// maps) to the map; other entries are skipped.
void ReadTableIntoMap(lua_State* state, int index, Data::TypedVariantMap& map);
} // namespace Automation
