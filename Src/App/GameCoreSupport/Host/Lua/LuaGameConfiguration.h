#pragma once
// The script tables GameConfiguration and MapConfiguration over the live game configuration,
// and the argument readers and value rules that every configuration library shares (the
// player, map-pin and user libraries read and write values the same way).
#include <cstdint>

struct lua_State;

namespace Data
{
class TypedVariant;
class TypedVariantMap;
} // namespace Data

namespace GameCore
{
// Each sets the library's functions on the table on top of the stack.
void FillGameConfigurationTable(lua_State* state);
void FillMapConfigurationTable(lua_State* state);
} // namespace GameCore

namespace LuaConfiguration
{
// A key argument: a number (or numeric string) by the hash rule, a non-empty string its key
// hash. False when there is no usable key (empty string, other values, 0, 0xFFFFFFFF).
bool ReadKey(lua_State* state, int index, uint32_t& key);
// A type argument: absent, empty or other values -1; numbers by the hash rule; text hashed.
uint32_t ReadType(lua_State* state, int index);
// An integer argument: a number or numeric string truncated (saturating), else 0.
int32_t ReadInteger(lua_State* state, int index);
// Lua truth, and the strict form that only takes the boolean true.
bool ReadFlag(lua_State* state, int index);
bool ReadStrictFlag(lua_State* state, int index);

// Pushes one configuration value; returns the number of values pushed (0 for none).
int PushValue(lua_State* state, const Data::TypedVariant* value);
// GetValue over a map: the key at keyIndex; pushes the value or nothing.
int GetMapValue(lua_State* state, const Data::TypedVariantMap* map, int keyIndex);
// SetValue / SetValueHash over a map: the key at keyIndex, the value after it.
void SetMapValue(lua_State* state, Data::TypedVariantMap* map, int keyIndex, bool hashText);
} // namespace LuaConfiguration
