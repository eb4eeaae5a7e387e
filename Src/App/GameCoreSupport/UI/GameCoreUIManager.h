#pragma once
// The game-side UI state of a running game: selections, the unit and city cycle lists, the
// map cursor, the interface mode, the cycle-advance timer, the map lenses, the game
// parameters saved with the game, and the game-core event records scripts hold. One instance,
// made at content bootstrap and replaced at the next; started and stopped by the game view.
// Main thread.
#include <atomic>
#include <cstdint>
#include <vector>

#include "App/GameCoreSupport/Host/GameCoreUIRecord.h"
#include "App/GameCoreSupport/UI/CityCycleList.h"
#include "App/GameCoreSupport/UI/LensManager.h"
#include "App/GameCoreSupport/UI/UnitCycleList.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "GameCore/Records.h"
#include "Types/Math/ZhqVector.h"

namespace App
{
class GameCoreUIManager
{
public:
    // Flag bits.
    static constexpr uint8_t kEndTurnDirty = 0x01;
    static constexpr uint8_t kUnitCycleDirty = 0x02;
    static constexpr uint8_t kCityCycleDirty = 0x04;
    static constexpr uint8_t kSelectedUnitLost = 0x08;
    static constexpr uint8_t kWonderReveal = 0x10;
    static constexpr uint8_t kRestoreZoomArmed = 0x20;
    // Bits 6 and 7 are the host's (set on the Game Core thread through its record); kept by
    // BeginGameView. Bit 7 answers the end-turn query of the UI layer.
    static constexpr uint8_t kSkipNextAutoEndTurn = GameCore::GameCoreUIRecord::kSkipNextAutoEndTurn;
    static constexpr uint8_t kCanEndTurn = GameCore::GameCoreUIRecord::kCanEndTurn;
    static constexpr uint8_t kGameViewResetFlags = 0x3F;

    static constexpr float kDefaultCycleAdvanceDelay = 0.7f;
    // "SELECTION" of the scripts' interface modes.
    static constexpr uint32_t kSelectionInterfaceMode = 0x9FBD0AABu;

    struct ZoomPoint
    {
        float x, y;
    };

    GameCoreUIManager();
    ~GameCoreUIManager();
    GameCoreUIManager(const GameCoreUIManager&) = delete;
    GameCoreUIManager& operator=(const GameCoreUIManager&) = delete;

    // Destroys the current instance, if any, then keeps this one (null for none).
    static void SetInstance(GameCoreUIManager* manager);
    static GameCoreUIManager* GetInstance();
    // Destroys the instance held so far and installs a new one, once the gameplay library is
    // in place.
    static void Instantiate();
    // The plot under a world point through the game view's grid; (-9999, -9999) while the game
    // view is not the current view state.
    static TZhqInt2 WorldToPlot(float x, float y);

    // The 18 listeners that keep the cursor, selection, cycles and timer in step with the
    // game. Unsubscribe is harmless when not subscribed.
    void Subscribe();
    void Unsubscribe();
    bool IsSubscribed() const { return m_bSubscribed; }
    // The head selected unit finished its orders: deselect it and arm the cycle timer.
    void OnHeadUnitOperationEnded(GameCore::ComponentRef unit);
    void SetCursorPlot(int32_t x, int32_t y, int32_t plotId)
    {
        m_iCursorX = x;
        m_iCursorY = y;
        m_iCursorPlotId = plotId;
    }

    void BeginGameView();
    void EndGameView();
    void EnableLenses();
    void Update(float seconds);

    // Selections. Each change posts its selection event; a unit and a city are never
    // selected together. Selecting (-1, -1) deselects all of the kind.
    void SelectUnit(GameCore::ComponentRef unit, bool moveCamera);
    bool DeselectUnit(GameCore::ComponentRef unit);
    void DeselectAllUnits();
    void SelectCity(GameCore::ComponentRef city, bool moveCamera);
    bool DeselectCity(GameCore::ComponentRef city);
    void DeselectAllCities();
    void SelectDistrict(GameCore::ComponentRef district, bool moveCamera);
    bool DeselectDistrict(GameCore::ComponentRef district);
    void DeselectAllDistricts();
    // The cycling walk: from start (the head of the selection when start is none) to the next
    // or previous entry of the cycle list whose object still exists (and, with readyOnly, can
    // still act), wrapping; that entry is selected with a camera move. False when none is.
    bool SelectCycledUnit(GameCore::ComponentRef start, bool forward, bool readyOnly);
    bool SelectCycledCity(GameCore::ComponentRef start, bool forward);

    // Rebuilds both cycle lists for the local player and brings the camera to the player's
    // unit or first city; true when the camera was moved.
    bool ResetCyclesAndFocus(bool instant);
    void LookAtFirstCity(bool instant);
    void FocusCameraOnPlot(GameCore::PlotCoordinates plot, bool instant);

    // Game-core event records scripts hold back by sequence id: a held record stays on the
    // queue's read side and keeps later records of its key waiting until released.
    void ReferenceEvent(uint32_t sequence);
    void ReleaseEvent(uint32_t sequence);
    void ReleaseAllEvents();
    void SetPauseEvent(uint32_t sequence);
    void ReleasePauseEvent();
    uint32_t GetPauseEvent() const { return m_uPauseEventId; }
    const std::vector<uint32_t>& GetReferencedEvents() const { return m_ReferencedEvents; }

    // The flags byte; the Game Core thread's message bridge writes bits 6 and 7 too.
    uint8_t GetFlags() const { return m_Flags.load(std::memory_order_acquire); }
    void SetFlags(uint8_t bits) { m_Flags.fetch_or(bits, std::memory_order_acq_rel); }
    void ClearFlags(uint8_t bits) { m_Flags.fetch_and(static_cast<uint8_t>(~bits), std::memory_order_acq_rel); }
    // The same on the current instance, through the host's record; dropped while no manager
    // exists (before the first bootstrap). The instance is only replaced at bootstrap, while
    // no game runs.
    static void SetInstanceFlags(uint8_t bits);
    static void ClearInstanceFlags(uint8_t bits);

    LensManager& GetLensManager() { return m_Lenses; }
    UnitCycleList& GetUnitCycleList() { return m_UnitCycle; }
    CityCycleList& GetCityCycleList() { return m_CityCycle; }
    std::vector<GameCore::ComponentRef>& GetSelectedUnits() { return m_SelectedUnits; }
    std::vector<GameCore::ComponentRef>& GetSelectedCities() { return m_SelectedCities; }
    std::vector<GameCore::ComponentRef>& GetSelectedDistricts() { return m_SelectedDistricts; }
    // The parameters scripts read and write; saved games carry them.
    Data::VariantParameters& GetGameParameters() { return m_GameParameters; }
    Data::TypedVariantMap& GetInterfaceModeParameters() { return m_InterfaceModeParameters; }

    float GetCycleAdvanceTimer() const { return m_fCycleAdvanceTimer; }
    void SetCycleAdvanceTimer(float seconds) { m_fCycleAdvanceTimer = seconds; }
    float GetDefaultCycleAdvanceDelay() const { return m_fDefaultCycleAdvanceDelay; }
    uint32_t GetInterfaceMode() const { return m_uInterfaceMode; }
    void SetInterfaceMode(uint32_t mode) { m_uInterfaceMode = mode; }
    bool IsMovementPathOn() const { return m_bMovementPathOn; }
    void SetMovementPathOn(bool on) { m_bMovementPathOn = on; }
    uint32_t GetSelectedUnitUIArt() const { return m_uSelectedUnitUIArt; }
    void SetSelectedUnitUIArt(uint32_t hash) { m_uSelectedUnitUIArt = hash; }
    int32_t GetFixedTiltMode() const { return m_iFixedTiltMode; }
    void SetFixedTiltMode(int32_t mode) { m_iFixedTiltMode = mode; }
    float GetRestoreZoom() const { return m_fRestoreZoom; }
    void SetRestoreZoom(float zoom) { m_fRestoreZoom = zoom; }
    std::vector<ZoomPoint>& GetMapZoomCurve() { return m_MapZoomCurve; }
    void GetCursorPlot(int32_t& x, int32_t& y, int32_t& plotId) const
    {
        x = m_iCursorX;
        y = m_iCursorY;
        plotId = m_iCursorPlotId;
    }

private:
    void UpdateSelectionAndCycles(float seconds);

    std::atomic<uint8_t> m_Flags{0};
    int32_t m_iCursorX = 0;
    int32_t m_iCursorY = 0;
    int32_t m_iCursorPlotId = 0;
    bool m_bMovementPathOn = false;
    uint32_t m_uSelectedUnitUIArt = 0;
    int32_t m_iFixedTiltMode = 0;
    std::vector<GameCore::ComponentRef> m_SelectedUnits;
    std::vector<GameCore::ComponentRef> m_SelectedCities;
    std::vector<GameCore::ComponentRef> m_SelectedDistricts;
    UnitCycleList m_UnitCycle;
    CityCycleList m_CityCycle{0};
    float m_fCycleAdvanceTimer = 0.0f;
    float m_fDefaultCycleAdvanceDelay = 0.0f;
    float m_fRestoreZoom = 0.0f;
    uint32_t m_uInterfaceMode = 0;
    Data::TypedVariantMap m_InterfaceModeParameters;
    std::vector<ZoomPoint> m_MapZoomCurve;
    LensManager m_Lenses;
    Data::VariantParameters m_GameParameters;
    std::vector<uint32_t> m_ReferencedEvents;
    uint32_t m_uPauseEventId = 0;
    bool m_bSubscribed = false;
};
} // namespace App
