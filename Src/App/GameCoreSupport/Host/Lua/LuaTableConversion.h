#pragma once
// Script tables into typed variant maps, for the application functions that take a table of
// settings. Keys that are strings are registered with the map's manager; other keys are
// read as integers.
struct lua_State;

namespace Data
{
class TypedVariantMap;
}

namespace Lua
{
// Nested tables become nested maps. Unsupported values (functions, userdata, threads) are
// skipped; so is a table already being converted (a cycle) or one nested deeper than
// kMaxTableDepth, each with a "Lua.log" line. Nothing happens when the value is no table.
void TableToVariantMap(lua_State* state, int index, Data::TypedVariantMap& map);
// As TableToVariantMap, but a value that is a list 1..n of booleans, numbers or strings
// becomes a typed array: integers, floats, booleans or a list of strings.
void TableToVariantMapWithArrays(lua_State* state, int index, Data::TypedVariantMap& map);

constexpr int kMaxTableDepth = 64;
} // namespace Lua
