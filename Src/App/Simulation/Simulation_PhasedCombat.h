#pragma once
// The staged combat: reads the combat result the gameplay library left in the dirty-component
// store, builds up to five sides from the unit simulation's members (or proxies spawned in
// their place), gives each a plan of phases, runs the plans in lock step and announces the show
// with the begin and end events. Every number it shows comes from the result.
#include "App/Simulation/CombatIds.h"
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/Simulation_CombatSystem.h"
#include "App/Simulation/UnitCombatArt.h"
#include "Events/Queues/GameCoreEventKey.h"
#include "Graphics/WorldView/Units/UnitSimTriggerData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Data
{
class TypedVariantMap;
}

namespace Graphics
{
class VisualEffectSystem;
}

namespace Simulation
{
class CombatSide;

// The keys of the combat result and the combat types the scene knows (gameplay hashes).
namespace CombatResultKeys
{
inline constexpr uint32_t kAttackerSide = 0x55592f25u;
inline constexpr uint32_t kDefenderSide = 0x9eb82c8bu;
inline constexpr uint32_t kThirdSide = 0x2eea931fu;
inline constexpr uint32_t kFourthSide = 0x1d6a8599u;
inline constexpr uint32_t kDefenderPlot = 0x95f2cf6eu;
inline constexpr uint32_t kAttackerPlot = 0xfb690aabu;
inline constexpr uint32_t kCombatType = 0x82a7e998u;
inline constexpr uint32_t kAttackerAdvances = 0x3399a202u;
inline constexpr uint32_t kCloseCombat = 0x23adddf8u;
inline constexpr uint32_t kResultFlag = 0x38e3f060u;
inline constexpr uint32_t kTargetHit = 0xef680bedu;
inline constexpr uint32_t kWMDType = 0xa7c79e07u;
inline constexpr uint32_t kVisualize = 0x19cc5583u;
inline constexpr uint32_t kResultValue = 0xf142173du;
} // namespace CombatResultKeys

namespace CombatTypes
{
inline constexpr uint32_t kMelee = 0x2ca3edd1u;
inline constexpr uint32_t kCloseSpecial = 0x5e2f7468u;
inline constexpr uint32_t kAir = 0x46a0d8c5u;
inline constexpr uint32_t kStrike = 0x61c414a2u;
inline constexpr uint32_t kRanged = 0x2ec4ce4du;
inline constexpr uint32_t kBombard = 0x4fc9163du;
} // namespace CombatTypes

// Unit-simulation states the scene switches between.
inline constexpr uint32_t kEmbarkedState = 0xfbb4f61u;
inline constexpr uint32_t kLandState = 0x23c8f020u;

inline constexpr int32_t kSideSlots = 5;

class PhasedCombatScene : public CombatScene
{
public:
    PhasedCombatScene();
    ~PhasedCombatScene() override;

    bool Accept(const GameCoreEvent::CombatPayload& record) override;
    void Begin() override;
    bool Tick(const CombatFrameClock& clock) override;
    void End() override;
    void OnActionTrigger(const void* record) override;
    void OnTransferTrigger(const void* record) override;
    bool IsFast() const override { return m_bFast; }
    CombatParticipant* FindParticipant(const ParticipantRef& ref) override;

    CombatSide* FindSide(int32_t slot) const;
    CombatSide* FindSideOf(const ParticipantRef& ref) const;
    // The side that fights the slot's side: the defender for the attacking slots 0 and 2.
    CombatSide* OpposingSide(int32_t slot) const;
    static int32_t OpposingSlot(int32_t slot) { return (slot == 0 || slot == 2) ? 1 : 0; }
    // The side already in the slot, or a new one; none for a slot above 4 or an absent unit.
    CombatSide* CreateSide(const GameCore::ComponentRef& combatant, const GameCore::ComponentRef& simUnit,
                           int32_t slot);

    void RegisterTrigger(CombatParticipant* participant, uint32_t triggerHash);
    void UnregisterTrigger(CombatParticipant* participant, uint32_t triggerHash);

    struct TriggerRegistration
    {
        CombatParticipant* participant = nullptr;
        int32_t simUnitId = -1;
        int32_t member = 0;
        uint32_t triggerHash = 0;
    };

    uint32_t m_nEventSeq = 0;
    uint32_t m_nStep = 0;
    uint32_t m_nStepCount = 0;
    std::vector<std::unique_ptr<CombatSide>> m_Sides;
    GameCore::ComponentRef m_Attacker = kNoComponent;
    GameCore::ComponentRef m_Defender = kNoComponent;
    CombatPlot m_DefenderPlot;
    CombatPlot m_AttackerPlot;
    uint32_t m_nCombatType = 0;
    int32_t m_nResultValue = 0;
    bool m_bAttackerAdvances = false;
    bool m_bCloseCombat = false;
    bool m_bResultFlag = false;
    bool m_bTargetHit = false;
    int32_t m_nWMDType = -1;
    bool m_bVisualize = false;
    bool m_bFast = false;
    bool m_bAttackerPlotFaded = false;
    bool m_bDefenderPlotFaded = false;
    bool m_bRestoreEmbarked = false;
    std::vector<TriggerRegistration> m_Triggers;
    bool m_bWrapped = false;
    bool m_bImprovementChanged = false;
    AppSimulation::CombatArtGlobals m_Globals;

private:
    void ReadResult(const Data::TypedVariantMap& result);
    bool IsSeen(const GameCoreEvent::CombatPayload& record) const;
    void BuildSides(const Data::TypedVariantMap& result);
    void BuildPlans(bool strike, bool ac, bool cityCounter);
    CombatSide* SpawnSide(const GameCore::ComponentRef& combatant, int32_t slot,
                          const Data::TypedVariantMap* sideResult, const CombatPlot& plot, uint32_t unitType);
    bool InitSide(CombatSide* side, const Data::TypedVariantMap* sideResult, const CombatPlot& plot, bool dead);
    void FillRecord(SerialEvent::CombatVisData& record, bool begin) const;
    // "Combat.log": each side's participants, how many attacked and fell, the damage taken.
    void LogPlayed() const;
    uint32_t RevealFlags(bool end) const;

    bool m_bRanged = false;
    std::array<bool, kSideSlots> m_bInitialised{};
};
} // namespace Simulation
