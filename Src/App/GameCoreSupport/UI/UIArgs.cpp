/*
 * Turns Lua stack values into plain numbers, flags and component ids for the UI functions, giving
 * a default where a value does not fit. The scalar readers test for presence first and build on
 * Number, which settles missing values and NaN for the integer, float and player forms. The object
 * readers share ReadComponent, which fetches the game object, copies its id and gives the
 * reference back, so callers hold no game object afterwards.
 */
#include "App/GameCoreSupport/UI/UIArgs.h"

#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Host/GameCore_DataQuery.h"
#include "GameCore/GameContext.h"
#include "LuaSystem/Lua/Read.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace App::UIArgs
{
namespace
{
// The component id that a script-bridge object of a kind gives (cities, districts and
// players come back as script components, units as units).
bool ReadComponent(GameCore::LuaObjectKind kind, lua_State* state, int index, GameCore::ComponentRef& ref,
                   bool* standingOrders)
{
    // On each false return ref is left as the caller set it, so callers prepare a none value
    // beforehand.
    if (!IsPresent(state, index) || !GameCore::IsGameContextActive())
        return false;
    // Game objects reach scripts as tables or userdata; numbers and strings are ids.
    const int type = lua_type(state, index);
    if (type != LUA_TTABLE && type != LUA_TUSERDATA && type != LUA_TLIGHTUSERDATA)
        return false;
    // A non-null object comes with a reference that must be given back below, after the last read
    // from it. Units do this through ReleaseReferences, the other kinds through Release.
    GameCore::IObject* object = GameCore::GetGameObjectFromLua(kind, state, index);
    if (!object)
        return false;
    if (kind == GameCore::kLuaObject2)
    {
        auto* unit = static_cast<GameCore::IUnit*>(object);
        ref = unit->GetComponentRef();
        if (standingOrders)
            *standingOrders = unit->HasStandingOrders();
        unit->ReleaseReferences(1);
    }
    else
    {
        auto* component = static_cast<GameCore::IScriptComponent*>(object);
        ref = component->GetComponentRef();
        component->Release();
    }
    return true;
}

// A failed read gives none with the requested type, while a successful one carries the type that
// the object itself reports.
GameCore::ComponentRef ObjectOfKind(GameCore::LuaObjectKind kind, lua_State* state, int index, int16_t type)
{
    GameCore::ComponentRef ref = None(type);
    if (!ReadComponent(kind, state, index, ref, nullptr))
        return None(type);
    return ref;
}
} // namespace

bool IsPresent(lua_State* state, int index)
{
    // Negative indices count from the top, as when reading the elements of a table argument.
    const int top = lua_gettop(state);
    // With three arguments, 3 and -3 are present while 4, -4 and 0 are not. Indices at or below
    // LUA_REGISTRYINDEX are pseudo-indices rather than stack slots and count as absent.
    return index >= 1 ? top >= index : index < 0 && index > LUA_REGISTRYINDEX && top >= -index;
}

double Number(lua_State* state, int index)
{
    const double value = IsPresent(state, index) ? lua_tonumber(state, index) : 0.0;
    // NaN is the one value that differs from itself, so this comparison turns it into 0.
    return value == value ? value : 0.0;
}

float Float(lua_State* state, int index)
{
    return Platform::NarrowToFloat(Number(state, index));
}

int32_t Integer(lua_State* state, int index)
{
    return Platform::ClampToInt32(Number(state, index));
}

int16_t Player(lua_State* state, int index)
{
    // Keeps the low 16 bits of the clamped integer: 65535 becomes -1 and 65539 becomes 3. A number
    // such as 3000000000 is first clamped to 2147483647 and so also becomes -1.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(Integer(state, index)) & 0xFFFFu));
}

bool Truthy(lua_State* state, int index)
{
    // By Lua's rules the number 0 and the empty string are true here, whereas Boolean turns both
    // into false.
    return IsPresent(state, index) && lua_toboolean(state, index) != 0;
}

bool Boolean(lua_State* state, int index)
{
    return IsPresent(state, index) && lua_type(state, index) == LUA_TBOOLEAN && lua_toboolean(state, index) != 0;
}

uint32_t Hash(lua_State* state, int index)
{
    return IsPresent(state, index) ? static_cast<uint32_t>(Lua::ToHashAt(state, index)) : 0u;
}

bool PlotObject(lua_State* state, int index, int32_t& x, int32_t& y)
{
    // On this early return x and y are not written.
    if (!IsPresent(state, index) || lua_isnil(state, index))
        return false;
    return GameCore::GetPlotPositionFromLua(state, index, x, y);
}

GameCore::ComponentRef Unit(lua_State* state, int index, bool* standingOrders)
{
    GameCore::ComponentRef ref = None(GameCore::kComponentUnit);
    // Cleared first, so the caller gets a defined value even when no unit is found.
    if (standingOrders)
        *standingOrders = false;
    if (!ReadComponent(GameCore::kLuaObject2, state, index, ref, standingOrders))
        return None(GameCore::kComponentUnit);
    return ref;
}

GameCore::ComponentRef City(lua_State* state, int index)
{
    return ObjectOfKind(GameCore::kLuaObject3, state, index, GameCore::kComponentCity);
}

GameCore::ComponentRef District(lua_State* state, int index)
{
    return ObjectOfKind(GameCore::kLuaObject4, state, index, GameCore::kComponentDistrict);
}

int32_t PlayerObject(lua_State* state, int index)
{
    // The type given here does not matter, since only the player number is used.
    GameCore::ComponentRef ref = None(0);
    if (!ReadComponent(GameCore::kLuaObject0, state, index, ref, nullptr))
        return -1;
    return ref.playerId;
}

GameCore::ComponentRef ComponentFromIds(lua_State* state, int index, int16_t kind)
{
    // Missing arguments read as 0, which gives owner 0 and id 0 and not the none value. A script
    // gets none by passing -1 twice.
    return {Player(state, index), kind, Integer(state, index + 1)};
}
} // namespace App::UIArgs
