#pragma once
// Player slots and their map pins as script objects: `PlayerConfigurations[i]` is the object
// of slot i; a player's GetMapPin, GetMapPinID and GetMapPins hand out pin objects.
struct lua_State;

class MapPinConfiguration;
class PlayerConfiguration;

namespace GameCore
{
// Fills the thread's `PlayerConfigurations` with the 64 slot objects (a protected call in the
// thread); false when it failed (reported).
bool InstallPlayerConfigurations(lua_State* thread);
} // namespace GameCore

namespace LuaConfiguration
{
void PushPlayerConfiguration(lua_State* state, PlayerConfiguration* player);
// Pin objects name (player, pin id), never an address: the player's pin list is rebuilt
// whenever a pin is added or removed.
void PushMapPinConfiguration(lua_State* state, const MapPinConfiguration* pin);
// The object behind the instance at the index; null, or with `raise` a Lua error, when the
// value is not a live object of the class.
PlayerConfiguration* GetPlayerConfigurationArg(lua_State* state, int index, bool raise);
MapPinConfiguration* GetMapPinConfigurationArg(lua_State* state, int index, bool raise);
} // namespace LuaConfiguration
