// The game-core UI manager's listeners: one table of {event, handler}; Subscribe and
// Unsubscribe walk it. Handlers read the records at the offsets the events carry.
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"

#include <cstring>
#include <type_traits>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/UI/LensHexLists.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Sequence.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameContext.h"

namespace App
{
namespace
{
using GameCore::ComponentRef;
using Handler = void (*)(void* manager, const void* record);

// DeselectUnit clears layer 41 through a constant of its own. The two values must stay equal, or a
// marker posted here would remain after its unit is deselected.
constexpr uint8_t kSelectionLayer = 41;
// Rule A: the activity and operation of a unit that has just been told to wait.
constexpr uint32_t kWaitActivity = 0x490CC8E1u;
constexpr uint32_t kWaitOperation = 0x1D60E778u;
constexpr float kOperationEndedDelay = 0.7f;
constexpr float kWaitingUnitDelay = 1.5f;

// The untyped pointer is the one AddListener put into the delegate, so it must have started as a
// GameCoreUIManager pointer for this cast to hold.
GameCoreUIManager& Manager(void* manager)
{
    return *static_cast<GameCoreUIManager*>(manager);
}

// Copies the bytes out, so the offset need not be aligned for T and no record type is needed.
// Nothing checks the range: offset plus the size of T must lie inside the record, and T must be
// trivially copyable.
template <typename T> T Read(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// A reference takes eight bytes: player at offset, type at offset + 2, id at offset + 4. Read at 8
// it covers bytes 8 to 15, which is why the activity handler finds its next field at 16.
ComponentRef ReadRef(const void* record, size_t offset)
{
    return ComponentRef{Read<int16_t>(record, offset), Read<int16_t>(record, offset + 2),
                        Read<int32_t>(record, offset + 4)};
}

bool SameUnit(const ComponentRef& a, const ComponentRef& b)
{
    return a.playerId == b.playerId && a.type == b.type && a.id == b.id;
}

// The head selected unit when it resolves (ready answered through ready), else false.
bool HeadUnit(GameCoreUIManager& manager, ComponentRef& head, bool& ready)
{
    // On a false return ready is not written, and head may already hold a reference whose unit no
    // longer resolves, so callers use neither.
    if (manager.GetSelectedUnits().empty())
        return false;
    head = manager.GetSelectedUnits().front();
    auto* unit = static_cast<GameCore::IUnit*>(GameCore::GetPlayerComponentA(head));
    if (!unit)
        return false;
    // Readiness is asked before Release, because the unit must not be touched once this hold on it
    // is given back.
    ready = unit->IsReadyToAct();
    unit->Release();
    return true;
}

// Moves raw bits, not converted numbers. With kind 0 the callers pass plot integers, so a plot x
// of 12 lands in m_fX as the bits of integer 12, not as 12.0f; with kind 1 they pass the bits of
// world floats.
void PostSelectedPosition(uint32_t art, uint8_t kind, const int32_t (&values)[3])
{
    // When the queue hands out no record, the update is dropped.
    if (auto record = Events::Queue<SerialEvent::LensUpdateSelectedPosition>())
    {
        record->m_uLayer = kSelectionLayer;
        record->m_iValueA = static_cast<int32_t>(art);
        record->m_bValueB = kind;
        std::memcpy(&record->m_fX, &values[0], 4);
        std::memcpy(&record->m_fY, &values[1], 4);
        record->m_iValueC = values[2];
    }
}

void OnLoadGameViewStateDone(void* manager, const void*)
{
    Manager(manager).ResetCyclesAndFocus(true);
}

void OnPlayerTurnActivated(void* manager, const void* record)
{
    // Both tests must pass: the byte at 8 is non-zero and the player at 4 is the local one. Other
    // players' turns leave the cycles and the camera alone.
    if (Read<uint8_t>(record, 8) != 0 && Read<int32_t>(record, 4) == GameCore::GetLocalPlayerID())
        Manager(manager).ResetCyclesAndFocus(true);
}

void OnPlayerTurnDeactivated(void* manager, const void* record)
{
    if (Read<int32_t>(record, 4) == GameCore::GetLocalPlayerID())
        Manager(manager).SetFlags(GameCoreUIManager::kEndTurnDirty);
}

void OnLocalPlayerChanged(void* manager, const void* record)
{
    GameCoreUIManager& ui = Manager(manager);
    const int32_t local = Read<int32_t>(record, 4);
    // Takes the list by value and returns a new one, so the loops below can deselect while
    // DeselectUnit and DeselectCity erase from the live selection.
    const auto others = [local](std::vector<ComponentRef> list) {
        std::vector<ComponentRef> out;
        for (const ComponentRef& entry : list)
            if (entry.playerId != local)
                out.push_back(entry);
        return out;
    };
    const std::vector<ComponentRef> units = others(ui.GetSelectedUnits());
    for (const ComponentRef& unit : units)
        ui.DeselectUnit(unit);
    // Posted only when this change emptied the selection. With units of players 0 and 1 selected
    // and 1 becoming local, player 0's unit goes, one stays, and no such event is sent.
    if (!units.empty() && ui.GetSelectedUnits().empty())
        Events::Queue<SerialEvent::AllUnitsDeselected>();
    const std::vector<ComponentRef> cities = others(ui.GetSelectedCities());
    for (const ComponentRef& city : cities)
        ui.DeselectCity(city);
    if (!cities.empty() && ui.GetSelectedCities().empty())
        Events::Queue<SerialEvent::AllCitiesDeselected>();
    // ResetCyclesAndFocus answers false when it did not move the camera, and then the first city
    // is the fallback. A local player of -1 skips both.
    if (GameCore::GetLocalPlayerID() != -1 && !ui.ResetCyclesAndFocus(true))
        ui.LookAtFirstCity(true);
}

void OnEndTurnBlockingChanged(void* manager, const void*)
{
    Manager(manager).SetFlags(GameCoreUIManager::kEndTurnDirty);
}

void OnCityMapChange(void* manager, const void*)
{
    Manager(manager).SetFlags(GameCoreUIManager::kCityCycleDirty);
}

void OnUnitAddedToMap(void* manager, const void*)
{
    Manager(manager).SetFlags(GameCoreUIManager::kUnitCycleDirty);
}

void OnUnitRemovedFromMap(void* manager, const void* record)
{
    GameCoreUIManager& ui = Manager(manager);
    ui.SetFlags(GameCoreUIManager::kUnitCycleDirty);
    // DeselectUnit returns true only for a unit that was selected, so losing an unselected unit
    // marks just the cycle list.
    if (ui.DeselectUnit(ReadRef(record, 8)))
        ui.SetFlags(GameCoreUIManager::kSelectedUnitLost);
}

void OnUnitOperationEnded(void* manager, const void* record)
{
    // Serves two rows of the table. Only records with 0 at offset 20 go on, and
    // OnHeadUnitOperationEnded then ignores units other than the head.
    if (Read<int32_t>(record, 20) == 0)
        Manager(manager).OnHeadUnitOperationEnded(ReadRef(record, 8));
}

void OnNothing(void*, const void*)
{
}

// Rule A.
void OnUnitActivityChanged(void* manager, const void* record)
{
    GameCoreUIManager& ui = Manager(manager);
    ComponentRef head{};
    bool ready = false;
    if (!GameCore::HasGameView() || !HeadUnit(ui, head, ready))
        return;
    if (!SameUnit(ReadRef(record, 8), head))
    {
        // A change on another unit than the head cancels a pending advance, since 0 is the timer's
        // idle value.
        ui.SetCycleAdvanceTimer(0.0f);
        return;
    }
    // Lengthens a running timer but never starts or shortens one: 0.4 becomes 1.5, while 0 and 2.0
    // stay as they are.
    const float timer = ui.GetCycleAdvanceTimer();
    if (!ready && Read<uint32_t>(record, 16) == kWaitActivity && Read<uint32_t>(record, 20) == kWaitOperation &&
        timer > 0.0f && timer < kWaitingUnitDelay)
        ui.SetCycleAdvanceTimer(kWaitingUnitDelay);
}

void OnCursorHexPositionChanged(void* manager, const void* record)
{
    const auto* cursor = static_cast<const LocalMachineEvent::CursorHexPositionData*>(record);
    // Off the map all three values are replaced, so readers of the cursor do not keep seeing the
    // last plot it was over.
    if (cursor->m_bOnMap)
        Manager(manager).SetCursorPlot(cursor->m_iX, cursor->m_iY, cursor->m_iPlot);
    else
        Manager(manager).SetCursorPlot(GameCore::kNoPlotCoordinate, GameCore::kNoPlotCoordinate, -1);
}

// Rule B.
void OnUnitSelectionChanged(void* manager, const void* record)
{
    const auto* selection = static_cast<const SerialEvent::UnitSelectionData*>(record);
    const uint32_t art = Manager(manager).GetSelectedUnitUIArt();
    // Deselection records are passed over: DeselectUnit has already cleared the layer, and its
    // record carries no plot to mark.
    if (art != 0 && selection->m_bSelected)
        PostSelectedPosition(art, 0, {selection->m_iX, selection->m_iY, 0});
}

// Rule C.
void OnUnitSimPositionChanged(void* manager, const void* record)
{
    GameCoreUIManager& ui = Manager(manager);
    if (!GameCore::HasGameView())
        return;
    const auto* position = static_cast<const SerialEvent::UnitSimPositionData*>(record);
    ComponentRef head{};
    bool ready = false;
    if (!HeadUnit(ui, head, ready))
    {
        // With no living head unit there is nothing to mark or to wait for, so the marker and the
        // timer both go.
        LensHexLists::PostClearAll(kSelectionLayer);
        ui.SetCycleAdvanceTimer(0.0f);
        return;
    }
    // The record keeps the type as an unsigned 16-bit class. Casting it back undoes the cast made
    // when references are written to records, so SameUnit compares like with like.
    const ComponentRef unit{position->m_Unit.m_sKey, static_cast<int16_t>(position->m_Unit.m_usClass),
                            position->m_Unit.m_iID};
    if (!SameUnit(unit, head))
    {
        ui.SetCycleAdvanceTimer(0.0f);
        return;
    }
    const float timer = ui.GetCycleAdvanceTimer();
    // While the head still cannot act, each position change lifts a running timer back to the
    // default delay: with 0.7 as the default, 0.3 becomes 0.7. An idle timer stays idle.
    if (!ready && timer > 0.0f && timer < ui.GetDefaultCycleAdvanceDelay())
        ui.SetCycleAdvanceTimer(ui.GetDefaultCycleAdvanceDelay());
    if (const uint32_t art = ui.GetSelectedUnitUIArt(); art != 0)
    {
        // The floats travel as bit patterns in integers. An ordinary conversion would turn 3.5
        // into 3, and PostSelectedPosition would then store the wrong bits.
        int32_t world[3];
        std::memcpy(&world[0], &position->m_fX, 4);
        std::memcpy(&world[1], &position->m_fY, 4);
        std::memcpy(&world[2], &position->m_fZ, 4);
        PostSelectedPosition(art, 1, world);
    }
}

void OnVisualStateRestored(void* manager, const void*)
{
    Manager(manager).ResetCyclesAndFocus(false);
}

void OnBeginWonderReveal(void* manager, const void*)
{
    Manager(manager).SetFlags(GameCoreUIManager::kWonderReveal);
}

template <typename E> void AddListener(GameCoreUIManager* manager, Handler handler)
{
    Events::Subscribe<E>(Events::ListenerDelegate(manager, handler));
}

// Builds a delegate equal to the one AddListener made, from the same manager and handler, so that
// removal can find it. Game-core events are removed by number from the global system, the others
// by event type.
template <typename E> void RemoveListener(GameCoreUIManager* manager, Handler handler)
{
    const Events::ListenerDelegate listener(manager, handler);
    if constexpr (std::is_same_v<typename E::SystemType, Events::GameCoreSystem>)
        EventSystem_GameCore::RemoveListener(E::kNumber, listener, &g_EventSystemGameCore);
    else
        Events::Unsubscribe<E>(listener);
}

// The event type is baked into the two function pointers, which lets rows for unrelated events
// share one array and one loop.
struct ListenerRow
{
    void (*add)(GameCoreUIManager* manager, Handler handler);
    void (*remove)(GameCoreUIManager* manager, Handler handler);
    Handler handler;
};

// Names the event once for both functions, so a row cannot subscribe to one event and unsubscribe
// from another.
#define UI_LISTENER(event, handler)                                                                                    \
    {                                                                                                                  \
        &AddListener<event>, &RemoveListener<event>, &handler                                                          \
    }
constexpr ListenerRow kListeners[] = {
    UI_LISTENER(SequenceEvent::LoadGameViewStateDone, OnLoadGameViewStateDone),
    UI_LISTENER(GameCoreEvent::PlayerTurnActivated, OnPlayerTurnActivated),
    UI_LISTENER(GameCoreEvent::PlayerTurnDeactivated, OnPlayerTurnDeactivated),
    UI_LISTENER(GameCoreEvent::LocalPlayerChanged, OnLocalPlayerChanged),
    UI_LISTENER(GameCoreEvent::EndTurnBlockingChanged, OnEndTurnBlockingChanged),
    UI_LISTENER(GameCoreEvent::CityAddedToMap, OnCityMapChange),
    UI_LISTENER(GameCoreEvent::CityRemovedFromMap, OnCityMapChange),
    UI_LISTENER(GameCoreEvent::UnitAddedToMap, OnUnitAddedToMap),
    UI_LISTENER(GameCoreEvent::UnitRemovedFromMap, OnUnitRemovedFromMap),
    UI_LISTENER(GameCoreEvent::UnitOperationDeactivated, OnUnitOperationEnded),
    UI_LISTENER(GameCoreEvent::UnitOperationSegmentComplete, OnUnitOperationEnded),
    UI_LISTENER(GameCoreEvent::UnitMovementPointsCleared, OnNothing),
    UI_LISTENER(GameCoreEvent::UnitActivityChanged, OnUnitActivityChanged),
    UI_LISTENER(LocalMachineEvent::CursorHexPositionChanged, OnCursorHexPositionChanged),
    UI_LISTENER(SerialEvent::UnitSelectionChanged, OnUnitSelectionChanged),
    UI_LISTENER(SerialEvent::UnitSimPositionChanged, OnUnitSimPositionChanged),
    UI_LISTENER(SerialEvent::VisualStateRestored, OnVisualStateRestored),
    UI_LISTENER(LocalMachineEvent::BeginWonderReveal, OnBeginWonderReveal),
};
#undef UI_LISTENER
// Adding or dropping a row breaks the build until this count is changed too.
static_assert(std::size(kListeners) == 18);
} // namespace

void GameCoreUIManager::Subscribe()
{
    // BeginGameView calls this on every start. Without the test a second call would register each
    // row again, and Unsubscribe walks the table just once.
    if (m_bSubscribed)
        return;
    for (const ListenerRow& row : kListeners)
        row.add(this, row.handler);
    m_bSubscribed = true;
}

void GameCoreUIManager::Unsubscribe()
{
    if (!m_bSubscribed)
        return;
    // The delegates hold a bare pointer to this manager, so they must be gone before it is
    // destroyed. The destructor calls here as well, and returns at the test above if EndGameView
    // has already done the work.
    for (const ListenerRow& row : kListeners)
        row.remove(this, row.handler);
    m_bSubscribed = false;
}

void GameCoreUIManager::OnHeadUnitOperationEnded(ComponentRef unit)
{
    ComponentRef head{};
    bool ready = false;
    if (!HeadUnit(*this, head, ready) || head.playerId != unit.playerId || head.id != unit.id)
        return;
    // head is a local copy, so it stays valid while the entry it came from is erased.
    DeselectUnit(head);
    // An advance that is already counting keeps its time: 0.4 stays 0.4, and only an idle 0
    // becomes 0.7.
    if (m_fCycleAdvanceTimer == 0.0f)
        m_fCycleAdvanceTimer = kOperationEndedDelay;
}
} // namespace App
