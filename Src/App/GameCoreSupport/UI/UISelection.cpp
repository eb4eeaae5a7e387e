// The UI table's selection functions: units, cities and districts selected, deselected and
// cycled through the game-core UI manager, which announces each change as a serial event.
#include <algorithm>
#include <vector>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/GameCoreSupport/UI/UIArgs.h"
#include "App/GameCoreSupport/UI/UIFunctions.h"
#include "App/GameCoreSupport/UI/UIShared.h"
#include "GameCore/GameContext.h"
#include "LuaVM/LuaVM.h"
#include "Platform/TextHash.h"

namespace App::UIFunctions
{
namespace
{
using GameCore::ComponentRef;

// Membership compares owner and id; the kind plays no part.
bool IsInList(const std::vector<ComponentRef>& list, const ComponentRef& ref)
{
    // A ref that stands for no object never counts as selected, whatever the list holds.
    if (UIArgs::IsNone(ref))
        return false;
    return std::any_of(list.begin(), list.end(),
                       [&](const ComponentRef& entry) { return entry.playerId == ref.playerId && entry.id == ref.id; });
}

// The list getter comes as a member-function pointer, so one body serves units, cities and
// districts, and it is called only once the manager is known to exist. Without a manager the
// answer is false.
int PushSelected(lua_State* state, std::vector<ComponentRef>& (GameCoreUIManager::*list)(), const ComponentRef& ref)
{
    GameCoreUIManager* manager = UIShared::Manager();
    lua_pushboolean(state, manager && IsInList((manager->*list)(), ref));
    return 1;
}

// The start of a cycle: the object of argument 1 when it resolves, else none (the manager
// then starts from the head of its selection).
ComponentRef CycleStart(lua_State* state, bool city)
{
    return city ? UIArgs::City(state, 1) : UIArgs::Unit(state, 1);
}

// Body of the four unit cycling functions. returnsResult changes only what the script receives:
// the selection is made either way, and when a result is wanted it is false if no unit was
// selected or there is no manager.
int CycleUnits(lua_State* state, bool forward, bool readyOnly, bool returnsResult)
{
    const ComponentRef start = CycleStart(state, false);
    GameCoreUIManager* manager = UIShared::Manager();
    const bool selected = manager && manager->SelectCycledUnit(start, forward, readyOnly);
    if (!returnsResult)
        return 0;
    lua_pushboolean(state, selected);
    return 1;
}

// Cities have no ready-only filter, and the script is never told whether a city was selected.
int CycleCities(lua_State* state, bool forward)
{
    const ComponentRef start = CycleStart(state, true);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectCycledCity(start, forward);
    return 0;
}

// Pushes the first object of a selection. With no manager, an empty list or a lookup that finds
// nothing, a null object is passed to PushGameObject instead, so the function still reports one
// result.
template <typename Object>
int PushHead(lua_State* state, std::vector<ComponentRef>& (GameCoreUIManager::*list)(),
             GameCore::IObject* (*lookup)(ComponentRef))
{
    GameCoreUIManager* manager = UIShared::Manager();
    Object* object = nullptr;
    // The cast is unchecked, so each caller must pair Object with the lookup that returns that
    // type, as ICity goes with GetPlayerCity.
    if (manager && !(manager->*list)().empty())
        object = static_cast<Object*>(lookup((manager->*list)().front()));
    GameCore::PushGameObject(state, object);
    // The reference obtained from the lookup is dropped only after the push, so the object is
    // still held while it is being pushed.
    if (object)
        object->Release();
    return 1;
}
} // namespace

int IsUnitSelected(lua_State* state)
{
    return PushSelected(state, &GameCoreUIManager::GetSelectedUnits, UIArgs::Unit(state, 1));
}

int IsUnitIDSelected(lua_State* state)
{
    return PushSelected(state, &GameCoreUIManager::GetSelectedUnits,
                        UIArgs::ComponentFromIds(state, 1, GameCore::kComponentUnit));
}

// An argument that resolves to no unit is not filtered out: the empty ref goes on to the manager,
// unlike in DeselectUnit, which stops there.
int SelectUnit(lua_State* state)
{
    bool standingOrders = false;
    ComponentRef unit = UIArgs::Unit(state, 1, &standingOrders);
    // The library's check 15 turns the unit into no object: all units are deselected.
    if (standingOrders)
        unit = UIArgs::None(GameCore::kComponentUnit);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectUnit(unit, false);
    return 0;
}

// The id form has no standing-orders check, so it passes the ref on exactly as built from the ids.
int SelectUnitID(lua_State* state)
{
    const ComponentRef unit = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentUnit);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectUnit(unit, false);
    return 0;
}

// Reduces the argument to a hash for the manager. Anything but a string or number, nil included,
// leaves the current art as it is. A number counts as its text, so 12 is hashed as the string
// "12".
int SetSelectedUnitUIArt(lua_State* state)
{
    const int type = lua_type(state, 1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return 0;
    // A copy, so a number argument is not turned into a string in place.
    lua_pushvalue(state, 1);
    const char* text = lua_tostring(state, -1);
    // Hashed before the pop: for a number argument, the converted copy on the stack is what keeps
    // the text alive.
    const uint32_t hash = text ? Platform::HashString(text) : 0;
    lua_pop(state, 1);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SetSelectedUnitUIArt(hash);
    return 0;
}

int GetHeadSelectedUnit(lua_State* state)
{
    // Units are looked up through GetPlayerComponentA, districts through GetPlayerComponentB;
    // swapping them would make the cast in PushHead wrong.
    return PushHead<GameCore::IUnit>(state, &GameCoreUIManager::GetSelectedUnits, &GameCore::GetPlayerComponentA);
}

int DeselectUnit(lua_State* state)
{
    const ComponentRef unit = UIArgs::Unit(state, 1);
    GameCoreUIManager* manager = UIShared::Manager();
    // An argument that resolves to no unit changes nothing. DeselectUnitID makes no such test and
    // leaves the handling of its ref to the manager.
    if (manager && !UIArgs::IsNone(unit))
        manager->DeselectUnit(unit);
    return 0;
}

int DeselectUnitID(lua_State* state)
{
    const ComponentRef unit = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentUnit);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->DeselectUnit(unit);
    return 0;
}

int DeselectAllUnits(lua_State*)
{
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->DeselectAllUnits();
    return 0;
}

int SelectNextUnit(lua_State* state)
{
    // The flags are forward, readyOnly and returnsResult, in that order.
    return CycleUnits(state, true, false, false);
}

// Of the four unit cycling functions, this one alone returns a value: whether a unit was selected.
// SelectPrevReadyUnit applies the same filter but returns nothing.
int SelectNextReadyUnit(lua_State* state)
{
    return CycleUnits(state, true, true, true);
}

int SelectPrevUnit(lua_State* state)
{
    return CycleUnits(state, false, false, false);
}

int SelectPrevReadyUnit(lua_State* state)
{
    return CycleUnits(state, false, true, false);
}

int IsCitySelected(lua_State* state)
{
    return PushSelected(state, &GameCoreUIManager::GetSelectedCities, UIArgs::City(state, 1));
}

int IsCityIDSelected(lua_State* state)
{
    return PushSelected(state, &GameCoreUIManager::GetSelectedCities,
                        UIArgs::ComponentFromIds(state, 1, GameCore::kComponentCity));
}

// The camera moves unless it is told not to: (city) and (city, true) move it, (city, false) does
// not. With three arguments the second is ignored and the camera moves.
int SelectCity(lua_State* state)
{
    const ComponentRef city = UIArgs::City(state, 1);
    // Two arguments whose second is not truthy: no camera move.
    const bool move = !(lua_gettop(state) == 2 && !UIArgs::Truthy(state, 2));
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectCity(city, move);
    return 0;
}

// Never asks for a camera move, whatever further arguments are passed; a script that wants one has
// to use SelectCity.
int SelectCityID(lua_State* state)
{
    const ComponentRef city = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentCity);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectCity(city, false);
    return 0;
}

int GetHeadSelectedCity(lua_State* state)
{
    return PushHead<GameCore::ICity>(state, &GameCoreUIManager::GetSelectedCities, &GameCore::GetPlayerCity);
}

int DeselectCity(lua_State* state)
{
    const ComponentRef city = UIArgs::City(state, 1);
    GameCoreUIManager* manager = UIShared::Manager();
    // The same guard as for units: an argument that resolves to no city leaves the selection
    // alone.
    if (manager && !UIArgs::IsNone(city))
        manager->DeselectCity(city);
    return 0;
}

int DeselectCityID(lua_State* state)
{
    const ComponentRef city = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentCity);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->DeselectCity(city);
    return 0;
}

int DeselectAllCities(lua_State*)
{
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->DeselectAllCities();
    return 0;
}

int SelectNextCity(lua_State* state)
{
    return CycleCities(state, true);
}

int SelectPrevCity(lua_State* state)
{
    return CycleCities(state, false);
}

int IsDistrictSelected(lua_State* state)
{
    return PushSelected(state, &GameCoreUIManager::GetSelectedDistricts, UIArgs::District(state, 1));
}

int IsDistrictIDSelected(lua_State* state)
{
    return PushSelected(state, &GameCoreUIManager::GetSelectedDistricts,
                        UIArgs::ComponentFromIds(state, 1, GameCore::kComponentDistrict));
}

// Neither district form lets the script choose the second flag; both pass false, where SelectCity
// derives it from its arguments.
int SelectDistrict(lua_State* state)
{
    const ComponentRef district = UIArgs::District(state, 1);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectDistrict(district, false);
    return 0;
}

int SelectDistrictID(lua_State* state)
{
    const ComponentRef district = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentDistrict);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->SelectDistrict(district, false);
    return 0;
}

int GetHeadSelectedDistrict(lua_State* state)
{
    return PushHead<GameCore::IDistrict>(state, &GameCoreUIManager::GetSelectedDistricts,
                                         &GameCore::GetPlayerComponentB);
}

int DeselectDistrict(lua_State* state)
{
    const ComponentRef district = UIArgs::District(state, 1);
    GameCoreUIManager* manager = UIShared::Manager();
    // Only a resolved district reaches the manager; the id form below passes its ref on untested.
    if (manager && !UIArgs::IsNone(district))
        manager->DeselectDistrict(district);
    return 0;
}

int DeselectDistrictID(lua_State* state)
{
    const ComponentRef district = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentDistrict);
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->DeselectDistrict(district);
    return 0;
}

int DeselectAllDistricts(lua_State*)
{
    if (GameCoreUIManager* manager = UIShared::Manager())
        manager->DeselectAllDistricts();
    return 0;
}

// Clears the first non-empty kind in the order units, cities, districts. With two units and a city
// selected, the first call drops both units and the city stays until a second call.
int DeselectAll(lua_State*)
{
    GameCoreUIManager* manager = UIShared::Manager();
    if (!manager)
        return 0;
    // One kind per call.
    if (!manager->GetSelectedUnits().empty())
        manager->DeselectAllUnits();
    else if (!manager->GetSelectedCities().empty())
        manager->DeselectAllCities();
    else if (!manager->GetSelectedDistricts().empty())
        manager->DeselectAllDistricts();
    return 0;
}

// The argument count decides the reading: none rebuilds without a start unit, one is a unit or
// else a player, two are the ids of the start unit. More than two, or no manager, leaves the cycle
// list untouched.
int RebuildSelectionList(lua_State* state)
{
    GameCoreUIManager* manager = UIShared::Manager();
    const int count = lua_gettop(state);
    if (!manager || count > 2)
        return 0;
    UnitCycleList& cycle = manager->GetUnitCycleList();
    ComponentRef start = UIArgs::None(GameCore::kComponentUnit);
    if (count == 1)
    {
        // The argument is tried as a unit first, and only when that fails is it read as a player.
        // In that case start stays empty and the new owner is set before the rebuild below.
        const ComponentRef unit = UIArgs::Unit(state, 1);
        if (!UIArgs::IsNone(unit))
            start = unit;
        else
            cycle.SetOwner(UIArgs::Player(state, 1));
    }
    else if (count == 2)
    {
        // As with a single unit argument, the list's owner is not set here; only the start of the
        // rebuild changes.
        start = UIArgs::ComponentFromIds(state, 1, GameCore::kComponentUnit);
    }
    cycle.Rebuild(start);
    return 0;
}
} // namespace App::UIFunctions
