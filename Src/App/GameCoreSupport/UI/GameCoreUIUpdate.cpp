// The game-core UI manager's frame: cycle lists rebuilt when units or cities come and go, a
// lost selection replaced, the cycle-advance timer, and the end-turn refresh; and the
// reset of cycles and camera focus when the local player's turn begins.
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"

#include "App/GameCoreSupport/Configuration/UserConfiguration.h"
#include "App/GameCoreSupport/Context/GameCore_Context.h"
#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "GameCore/GameContext.h"

namespace App
{
namespace
{
using GameCore::ComponentRef;
using GameCore::PlotCoordinates;

// Passed to the city cycle's Rebuild as the start when no selected city resolves.
constexpr ComponentRef kNoCity{-1, GameCore::kComponentCity, -1};

bool IsAutoUnitCycle()
{
    // Without a user configuration, auto-cycling counts as off.
    const UserConfiguration* user = UserConfiguration::Get();
    return user && user->IsAutoUnitCycle();
}

// Looks at the reference's fields alone. A unit that has since gone still passes, so ResolveUnit
// is needed before the unit itself is used.
bool IsUnit(const ComponentRef& ref)
{
    return ref.playerId != GameCore::kNoPlayer && ref.id != -1;
}

// The unit the reference names (one reference), or null.
GameCore::IUnit* ResolveUnit(const ComponentRef& ref)
{
    return static_cast<GameCore::IUnit*>(GameCore::GetPlayerComponentA(ref));
}

bool IsLocalPlayerActive()
{
    GameCore::IPlayer* player = GameCore::GetPlayer(GameCore::GetLocalPlayerID());
    if (!player)
        return false;
    // The answer is read before Release, because the player may not be touched once the reference
    // is given back.
    const bool active = player->IsActive();
    player->Release();
    return active;
}

bool CanLocalPlayerAct()
{
    GameCore::GameContext* context = GameCore::GetGameContext();
    if (!context)
        return false;
    bool can = false;
    if (GameCore::IGameObject* game = context->GetGameObject())
    {
        can = game->CanPlayerActNow(GameCore::GetLocalPlayerID());
        game->Release();
    }
    context->Release();
    return can;
}

void PostEndTurnDirty()
{
    // The descriptor's hook, if one is set, runs on this payload before the event is queued.
    GameCoreEvent::EndTurnDirty::Data payload{};
    Events::EventDescriptor& descriptor = Events::DescriptorOf<GameCoreEvent::EndTurnDirty>();
    if (Events::EventCallback* hook = descriptor.m_pPrePost; hook && hook->m_pfnFunction)
        hook->m_pfnFunction(hook->m_pUserData, &payload);
    GameCoreEventQueue::Posted<GameCoreEvent::EndTurnDirty> posted(g_EventSystemGameCore.CurrentQueue(), payload);
}
} // namespace

void GameCoreUIManager::Update(float seconds)
{
    // Runs first, so that a lens catalogue loaded on another thread is in place before the rest of
    // the frame.
    m_Lenses.ApplyPendingConfigure();
    UpdateSelectionAndCycles(seconds);
    if (GetFlags() & kEndTurnDirty)
    {
        // Cleared before posting: several requests in one frame give one event, and a request
        // raised during the post is kept for the next frame.
        ClearFlags(kEndTurnDirty);
        PostEndTurnDirty();
    }
}

void GameCoreUIManager::UpdateSelectionAndCycles(float seconds)
{
    const bool autoCycle = IsAutoUnitCycle();
    if (!IsLocalPlayerActive())
    {
        // Outside the local player's turn the countdown is dropped, so no leftover advance fires
        // later. The dirty flags stay set and are handled once the player is active again.
        m_fCycleAdvanceTimer = 0.0f;
        return;
    }
    ComponentRef head = UnitCycleList::kNoUnit;
    // Starts true so that an empty selection, or a front unit that no longer resolves, does not
    // force a rebuild every frame. Those cases rely on kSelectedUnitLost.
    bool headIsCandidate = true;
    if (!m_SelectedUnits.empty())
    {
        if (GameCore::IUnit* unit = ResolveUnit(m_SelectedUnits.front()))
        {
            head = m_SelectedUnits.front();
            headIsCandidate = UnitCycleList::IsCandidate(unit);
            unit->Release();
        }
    }
    if ((GetFlags() & kSelectedUnitLost) || !headIsCandidate)
    {
        ComponentRef start = head;
        m_UnitCycle.Rebuild(start);
        // With auto-cycling off the list is still rebuilt, but the player's selection is left
        // alone. IsUnit rejects a head node that carries the no-unit reference.
        if (const UnitCycleList::Node* first = m_UnitCycle.GetHead(); first && IsUnit(first->ref) && autoCycle)
            SelectUnit(first->ref, false);
        // The list is fresh, so the dirty test below must not rebuild it a second time.
        ClearFlags(kUnitCycleDirty);
    }
    ClearFlags(kSelectedUnitLost);
    if (GetFlags() & kUnitCycleDirty)
    {
        ComponentRef start = head;
        m_UnitCycle.Rebuild(start);
        ClearFlags(kUnitCycleDirty);
    }
    // Zero means that no countdown runs. With 0.5 on the timer and frames of 0.2 seconds it goes
    // to 0.3, then 0.1, then below zero, and the third frame requests the next unit.
    if (m_fCycleAdvanceTimer != 0.0f)
    {
        m_fCycleAdvanceTimer -= seconds;
        // Written as a negation so that a NaN also ends the countdown instead of keeping it alive.
        if (!(m_fCycleAdvanceTimer > 0.0f))
        {
            if (autoCycle)
                Events::Queue<SerialEvent::CycleUnitSelectionRequest>();
            m_fCycleAdvanceTimer = 0.0f;
        }
    }
    if (GetFlags() & kCityCycleDirty)
    {
        ComponentRef start = kNoCity;
        if (!m_SelectedCities.empty())
        {
            // The selected city serves as the start only while it still resolves; otherwise the
            // rebuild starts from kNoCity.
            if (GameCore::IObject* city = GameCore::GetPlayerCity(m_SelectedCities.front()))
            {
                start = m_SelectedCities.front();
                city->Release();
            }
        }
        m_CityCycle.Rebuild(start);
        ClearFlags(kCityCycleDirty);
    }
}

// Rebuilds both cycles for the local player, then may select a unit and move the camera. The
// result is false when the camera was left alone; true after LookAtFirstCity does not prove that a
// city was found.
bool GameCoreUIManager::ResetCyclesAndFocus(bool instant)
{
    SetFlags(kEndTurnDirty);
    const int32_t local = GameCore::GetLocalPlayerID();
    // Rebuild takes no player, so the owner has to be set before it.
    m_UnitCycle.SetOwner(local);
    ComponentRef unitStart = UnitCycleList::kNoUnit;
    m_UnitCycle.Rebuild(unitStart);
    m_CityCycle.SetOwner(local);
    m_CityCycle.Clear();
    ComponentRef cityStart = kNoCity;
    m_CityCycle.Rebuild(cityStart);
    // Both lists were just rebuilt, so older marks would only make the next Update repeat the
    // work.
    ClearFlags(kUnitCycleDirty | kCityCycleDirty);

    // Read before it is cleared: a wonder reveal holds back the focus for one call.
    const bool suppressed = (GetFlags() & kWonderReveal) != 0;
    ClearFlags(kWonderReveal);
    if (!IsAutoUnitCycle())
        return false;
    if (!CanLocalPlayerAct())
    {
        // An instant reset goes to the city even during a wonder reveal; a gradual one does not.
        if (suppressed && !instant)
            return false;
        LookAtFirstCity(instant);
        return true;
    }
    bool selected = false;
    bool headResolves = false;
    if (!m_SelectedUnits.empty())
    {
        if (GameCore::IUnit* unit = ResolveUnit(m_SelectedUnits.front()))
        {
            headResolves = true;
            unit->Release();
        }
    }
    // A front unit that still resolves is kept, whether or not it is a cycle candidate.
    if (!headResolves)
    {
        if (const UnitCycleList::Node* first = m_UnitCycle.GetHead(); first && IsUnit(first->ref))
        {
            SelectUnit(first->ref, false);
            selected = true;
        }
    }
    // A gradual reset moves the camera only for a unit selected just now. After a wonder reveal
    // even an instant one stops here, but a selection made above remains.
    if ((!instant && !selected) || suppressed)
        return false;
    if (!m_SelectedUnits.empty())
    {
        // Resolved again because SelectUnit may have changed the front of the selection.
        if (GameCore::IUnit* unit = ResolveUnit(m_SelectedUnits.front()))
        {
            const PlotCoordinates plot = unit->GetPlotCoordinates();
            unit->Release();
            FocusCameraOnPlot(plot, instant);
            return true;
        }
    }
    // Falling back to a city is reserved for instant resets.
    if (!instant)
        return false;
    LookAtFirstCity(instant);
    return true;
}

void GameCoreUIManager::LookAtFirstCity(bool instant)
{
    GameCore::IPlayer* player = GameCore::GetPlayer(GameCore::GetLocalPlayerID());
    if (!player)
        return;
    PlotCoordinates plot{GameCore::kNoPlotCoordinate, GameCore::kNoPlotCoordinate};
    bool found = false;
    if (GameCore::ICollection* cities = player->GetCities())
    {
        if (cities->GetCount() > 0 && cities->Begin() != cities->End())
        {
            if (GameCore::IObject* object = cities->GetAt(cities->Begin()))
            {
                plot = static_cast<GameCore::ICity*>(object)->GetPlotCoordinates();
                found = true;
                object->Release();
            }
        }
        cities->Release();
    }
    player->Release();
    if (found)
        FocusCameraOnPlot(plot, instant);
}

void GameCoreUIManager::FocusCameraOnPlot(PlotCoordinates plot, bool instant)
{
    // One missing coordinate is enough to drop the request.
    if (plot.x == GameCore::kNoPlotCoordinate || plot.y == GameCore::kNoPlotCoordinate)
        return;
    // An empty reservation drops the move. The fields must be filled inside this block, as the
    // record is complete when the reservation ends.
    if (auto record = Events::Queue<LocalMachineEvent::Camera_SetPosition>())
    {
        record->m_uFlags = LocalMachineEvent::CameraSetPositionData::POSITION |
                           (instant ? LocalMachineEvent::CameraSetPositionData::JUMP : 0u);
        record->m_iHexX = plot.x;
        record->m_iHexY = plot.y;
    }
}
} // namespace App
