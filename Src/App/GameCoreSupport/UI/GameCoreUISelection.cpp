// The game-core UI manager's selection operations: units, cities and districts selected by
// the player, each change a serial selection event.
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"

#include <algorithm>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/LensHexLists.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameContext.h"

namespace App
{
namespace
{
using GameCore::ComponentRef;
using GameCore::PlotCoordinates;

// Layer of the selected unit's marker, cleared with each unit deselection.
constexpr uint8_t kSelectionLayer = 41;
// Stands for a missing object's plot and is also what deselection events carry.
constexpr PlotCoordinates kNoPlot{GameCore::kNoPlotCoordinate, GameCore::kNoPlotCoordinate};

// The type is not looked at, so a unit reference and a city reference of (-1, -1) both count as
// none. Player and id must both be unset.
bool IsNone(const ComponentRef& ref)
{
    return ref.playerId == GameCore::kNoPlayer && ref.id == -1;
}

bool Same(const ComponentRef& a, const ComponentRef& b)
{
    return a.playerId == b.playerId && a.type == b.type && a.id == b.id;
}

// Returns a plot in either case, so callers that care whether the unit lives must read exists. The
// object is released on the one path that obtained it.
PlotCoordinates UnitPlot(const ComponentRef& ref, bool& exists)
{
    auto* unit = static_cast<GameCore::IUnit*>(GameCore::GetPlayerComponentA(ref));
    exists = unit != nullptr;
    if (!unit)
        return kNoPlot;
    const PlotCoordinates plot = unit->GetPlotCoordinates();
    unit->Release();
    return plot;
}

PlotCoordinates CityPlot(const ComponentRef& ref, bool& exists)
{
    auto* city = static_cast<GameCore::ICity*>(GameCore::GetPlayerCity(ref));
    exists = city != nullptr;
    if (!city)
        return kNoPlot;
    const PlotCoordinates plot = city->GetPlotCoordinates();
    city->Release();
    return plot;
}

PlotCoordinates DistrictPlot(const ComponentRef& ref, bool& exists)
{
    auto* district = static_cast<GameCore::IDistrict*>(GameCore::GetPlayerComponentB(ref));
    exists = district != nullptr;
    if (!district)
        return kNoPlot;
    int32_t scratch[2] = {kNoPlot.x, kNoPlot.y};
    const int32_t* xy = district->GetPlotXY(scratch);
    // A null result becomes kNoPlot. The pair is copied before Release, so the answer does not
    // depend on where the returned pointer leads.
    const PlotCoordinates plot = xy ? PlotCoordinates{xy[0], xy[1]} : kNoPlot;
    district->Release();
    return plot;
}

// Callers change the selection list before posting, so a reader of the event finds the list
// already updated. If no record is available the change stands without an event.
void PostUnitSelection(const ComponentRef& unit, bool selected, PlotCoordinates plot)
{
    if (auto record = Events::Queue<SerialEvent::UnitSelectionChanged>())
    {
        record->m_Unit = GameCoreObjectRef{unit.playerId, static_cast<uint16_t>(unit.type), unit.id};
        record->m_bSelected = selected ? 1 : 0;
        record->m_iX = plot.x;
        record->m_iY = plot.y;
    }
}

// Shared by cities and districts, whose records have the same field names. The component type is
// not sent, because the event type E already tells it.
template <typename E> void PostSelection(const ComponentRef& object, bool selected, PlotCoordinates plot)
{
    if (auto record = Events::Queue<E>())
    {
        record->m_iOwner = object.playerId;
        record->m_iID = object.id;
        record->m_bSelected = selected ? 1 : 0;
        record->m_iX = plot.x;
        record->m_iY = plot.y;
    }
}

// Removes the entry equal to ref; false when there is none.
bool Remove(std::vector<ComponentRef>& list, const ComponentRef& ref)
{
    auto found = std::find_if(list.begin(), list.end(), [&](const ComponentRef& entry) { return Same(entry, ref); });
    if (found == list.end())
        return false;
    // Erasing keeps the order of the rest, so when the head goes the next entry becomes the new
    // head.
    list.erase(found);
    return true;
}

bool Contains(const std::vector<ComponentRef>& list, const ComponentRef& ref)
{
    return std::any_of(list.begin(), list.end(), [&](const ComponentRef& entry) { return Same(entry, ref); });
}
} // namespace

void GameCoreUIManager::SelectUnit(ComponentRef unit, bool moveCamera)
{
    if (IsNone(unit))
    {
        DeselectAllUnits();
        return;
    }
    if (!m_SelectedCities.empty())
    {
        bool exists = false;
        CityPlot(m_SelectedCities.front(), exists);
        if (exists)
            DeselectCity(m_SelectedCities.front());
    }
    // DeselectUnit erases from m_SelectedUnits, which would invalidate a loop over the live
    // vector, so the loop runs over a copy.
    const std::vector<ComponentRef> snapshot = m_SelectedUnits;
    for (const ComponentRef& selected : snapshot)
        if (!Same(selected, unit))
            DeselectUnit(selected);
    // Selecting the unit that is already selected posts no second event, yet still moves the
    // camera when asked.
    const bool appended = !Contains(m_SelectedUnits, unit);
    if (appended)
        m_SelectedUnits.push_back(unit);
    if (m_SelectedUnits.empty())
        return;
    bool exists = false;
    const PlotCoordinates plot = UnitPlot(m_SelectedUnits.front(), exists);
    if (appended)
        PostUnitSelection(unit, true, plot);
    if (moveCamera)
        FocusCameraOnPlot(plot, false);
}

// The reference must be taken by value: SelectCity passes the front of the very vector this erases
// from, and the value is used again for the event afterwards.
bool GameCoreUIManager::DeselectUnit(ComponentRef unit)
{
    if (IsNone(unit) || !Contains(m_SelectedUnits, unit))
        return false;
    LensHexLists::PostClearAll(kSelectionLayer);
    Remove(m_SelectedUnits, unit);
    PostUnitSelection(unit, false, kNoPlot);
    return true;
}

void GameCoreUIManager::DeselectAllUnits()
{
    const std::vector<ComponentRef> snapshot = m_SelectedUnits;
    for (const ComponentRef& unit : snapshot)
        DeselectUnit(unit);
    // Sent after the single deselections, and also when nothing was selected.
    Events::Queue<SerialEvent::AllUnitsDeselected>();
}

void GameCoreUIManager::SelectCity(ComponentRef city, bool moveCamera)
{
    if (IsNone(city))
    {
        DeselectAllCities();
        return;
    }
    if (!m_SelectedUnits.empty())
    {
        bool exists = false;
        UnitPlot(m_SelectedUnits.front(), exists);
        if (exists)
            DeselectUnit(m_SelectedUnits.front());
    }
    // The other cities are dropped before the new one is looked up, so asking for a city that does
    // not exist still ends the old selection.
    const std::vector<ComponentRef> snapshot = m_SelectedCities;
    for (const ComponentRef& selected : snapshot)
        if (!Same(selected, city))
            DeselectCity(selected);
    // Only the local player's cities can be selected.
    const ComponentRef local{static_cast<int16_t>(GameCore::GetLocalPlayerID()), GameCore::kComponentCity, city.id};
    bool exists = false;
    const PlotCoordinates plot = CityPlot(local, exists);
    if (!exists)
        return;
    if (!Contains(m_SelectedCities, city))
    {
        m_SelectedCities.push_back(city);
        PostSelection<SerialEvent::CitySelectionChanged>(city, true, plot);
    }
    if (moveCamera)
        FocusCameraOnPlot(plot, false);
}

// Takes a copy for the same reason as DeselectUnit, as SelectUnit passes the front of the list.
// Remove both tests and erases, so a city that is not selected posts nothing.
bool GameCoreUIManager::DeselectCity(ComponentRef city)
{
    if (IsNone(city) || !Remove(m_SelectedCities, city))
        return false;
    PostSelection<SerialEvent::CitySelectionChanged>(city, false, kNoPlot);
    return true;
}

void GameCoreUIManager::DeselectAllCities()
{
    const std::vector<ComponentRef> snapshot = m_SelectedCities;
    for (const ComponentRef& city : snapshot)
        DeselectCity(city);
    Events::Queue<SerialEvent::AllCitiesDeselected>();
}

void GameCoreUIManager::SelectDistrict(ComponentRef district, bool moveCamera)
{
    if (IsNone(district))
    {
        DeselectAllDistricts();
        return;
    }
    const std::vector<ComponentRef> snapshot = m_SelectedDistricts;
    for (const ComponentRef& selected : snapshot)
        if (!Same(selected, district))
            DeselectDistrict(selected);
    // Unlike units and cities, a district that is already selected returns here before any camera
    // move.
    if (Contains(m_SelectedDistricts, district))
        return;
    m_SelectedDistricts.push_back(district);
    // Even the selecting event carries no plot for a district; its position is looked up only for
    // the camera.
    PostSelection<SerialEvent::DistrictSelectionChanged>(district, true, kNoPlot);
    if (moveCamera)
    {
        bool exists = false;
        const PlotCoordinates plot = DistrictPlot(m_SelectedDistricts.front(), exists);
        if (exists)
            FocusCameraOnPlot(plot, false);
    }
}

bool GameCoreUIManager::DeselectDistrict(ComponentRef district)
{
    if (IsNone(district) || !Remove(m_SelectedDistricts, district))
        return false;
    PostSelection<SerialEvent::DistrictSelectionChanged>(district, false, kNoPlot);
    return true;
}

bool GameCoreUIManager::SelectCycledUnit(ComponentRef start, bool forward, bool readyOnly)
{
    if (IsNone(start))
        start = m_SelectedUnits.empty() ? ComponentRef{-1, GameCore::kComponentUnit, -1} : m_SelectedUnits.front();
    const int32_t count = m_UnitCycle.GetCount();
    if (count == 0)
        return false;
    // Find gives null when start is not in the cycle list, and the walk then begins as if nothing
    // were selected.
    const UnitCycleList::Node* from = IsNone(start) ? nullptr : m_UnitCycle.Find(start);
    const UnitCycleList::Node* head = m_UnitCycle.GetHead();
    // Without a starting node, forward begins at the head and backward at head->previous, the last
    // entry, since the list is a ring.
    const UnitCycleList::Node* node =
        from ? (forward ? from->next : from->previous) : (forward ? head : head->previous);
    // Makes at most count steps, so the ring cannot be walked for ever. With A, B, C and start B,
    // forward tries C, A, then B itself, so a lone qualifying unit is found again. A vanished unit
    // uses up a step and the walk moves on.
    for (int32_t i = 0; i < count; ++i, node = forward ? node->next : node->previous)
    {
        auto* unit = static_cast<GameCore::IUnit*>(GameCore::GetPlayerComponentA(node->ref));
        if (!unit)
            continue;
        const bool qualifies = !readyOnly || unit->IsReadyToAct();
        unit->Release();
        if (qualifies)
        {
            // Returns straight after selecting, so no node pointer is used once SelectUnit has
            // run.
            SelectUnit(node->ref, true);
            return true;
        }
    }
    return false;
}

bool GameCoreUIManager::SelectCycledCity(ComponentRef start, bool forward)
{
    if (IsNone(start))
        start = m_SelectedCities.empty() ? ComponentRef{-1, GameCore::kComponentCity, -1} : m_SelectedCities.front();
    // The cycle list does the walking here, and a none reference coming back means it found no
    // city.
    const ComponentRef found = forward ? m_CityCycle.GetNext(start, true) : m_CityCycle.GetPrevious(start, true);
    if (IsNone(found))
        return false;
    SelectCity(found, true);
    return true;
}

// Works on a copy as the other two do, since each DeselectDistrict shortens the live list; the
// closing event follows even for an empty selection.
void GameCoreUIManager::DeselectAllDistricts()
{
    const std::vector<ComponentRef> snapshot = m_SelectedDistricts;
    for (const ComponentRef& district : snapshot)
        DeselectDistrict(district);
    Events::Queue<SerialEvent::AllDistrictsDeselected>();
}
} // namespace App
