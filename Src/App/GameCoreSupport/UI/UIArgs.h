#pragma once
// The lenient argument readers of the UI script tables: a missing or wrongly typed argument
// reads as its default and never raises an error. Numbers go through the program's one
// number conversion (NaN 0, out of range clamped, then truncated toward zero); player
// numbers keep 16 bits, ids, hashes and coordinates 32.
#include <cstdint>

#include "GameCore/Records.h"

struct lua_State;

namespace App::UIArgs
{
// The argument count reaches the index (a negative index counts from the top of the stack).
bool IsPresent(lua_State* state, int index);
// A number, or a string that holds one; else 0 (NaN too).
double Number(lua_State* state, int index);
float Float(lua_State* state, int index);
int32_t Integer(lua_State* state, int index);
int16_t Player(lua_State* state, int index);
// Present and neither nil nor false.
bool Truthy(lua_State* state, int index);
// The boolean conversion of a boolean; any other value is false.
bool Boolean(lua_State* state, int index);
// A number (by the hash rule) or a name hashed with the game's name hash; else 0.
uint32_t Hash(lua_State* state, int index);

// The position of a gameplay plot object at the index; false when the value is not one.
bool PlotObject(lua_State* state, int index, int32_t& x, int32_t& y);
// The component id of a gameplay unit, city or district object at the index; (-1, kind, -1)
// when the value is not one. standingOrders, when given, receives the unit's check 15.
GameCore::ComponentRef Unit(lua_State* state, int index, bool* standingOrders = nullptr);
GameCore::ComponentRef City(lua_State* state, int index);
GameCore::ComponentRef District(lua_State* state, int index);
// The number of a gameplay player object at the index; -1 when the value is not one.
int32_t PlayerObject(lua_State* state, int index);
// (player, kind, id) from two number arguments at index and index + 1.
GameCore::ComponentRef ComponentFromIds(lua_State* state, int index, int16_t kind);

// The none value of a kind: owner and id -1.
constexpr GameCore::ComponentRef None(int16_t kind)
{
    return {-1, kind, -1};
}
constexpr bool IsNone(const GameCore::ComponentRef& ref)
{
    return ref.playerId == -1 && ref.id == -1;
}
} // namespace App::UIArgs
