/*
 * Gives the phases their shared queries on units and sides, and implements the phases that only
 * wait. A waiting phase updates its participants every step and ends when all are done or its time
 * is up. The victory phase adds one thing on entry: it queues a celebration command for each
 * participant, which the same waiting loop then plays out.
 */
#include "App/Simulation/CombatPhaseSupport.h"

#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Simulation::PhaseSupport
{
float Rnd(PhasedCombatScene* scene)
{
    return scene ? scene->NextRandom() : 0.0f;
}

// The sim unit's wrapped position and heading; false when it is missing.
bool UnitPose(const PhasedCombatScene* scene, const GameCore::ComponentRef& id, ZhqVector3& position, float& heading,
              bool needVisible)
{
    const AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(ToUnitKey(id));
    if (!unit || (needVisible && !unit->Visible))
        return false;
    AppSimulation::SimUnitSystem::WrapPositionPositive(position, {unit->X, unit->Y, unit->Z},
                                                       scene && scene->m_bWrapped);
    heading = unit->Heading;
    return true;
}

// Reaching the required damage exactly counts as done, and a missing side never holds a phase up.
bool AllTaken(const CombatSide* side)
{
    return !side || side->TotalDamage() >= side->m_nDamageToTake;
}

// A damage state of 100 or more counts as dead. The 0 returned then cannot be told from a real
// index 0.
uint32_t FormationIndexOf(const CombatParticipant& participant)
{
    AppSimulation::SimMemberState state;
    if (!AppSimulation::SimUnitSystem::GetMemberState(CombatWorker(), ToUnitKey(participant.m_Ref.unit),
                                                      participant.m_Ref.member, state) ||
        state.DamageState >= 100)
        return 0;
    return state.Reserved;
}

namespace
{
// Hold, Wait, MeleeWait and Victory: wait until every participant is done or the phase times out.
class WaitPhase : public CombatPhase
{
public:
    WaitPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type, bool engaged)
        : CombatPhase(scene, side, type), m_bEngaged(engaged)
    {
    }
    bool Update() override
    {
        // With nobody to wait for the phase ends at once instead of running into its timeout.
        if (!m_pScene || !m_pSide || m_pSide->m_Participants.empty())
            return true;
        bool done = true;
        for (const auto& participant : m_pSide->m_Participants)
            done = participant->Update(Clock(), m_pScene->m_fStep) && done;
        return done || TimedOut();
    }
    bool IsEngaged() const override { return m_bEngaged; }

private:
    bool m_bEngaged;
};

class VictoryPhase final : public WaitPhase
{
public:
    VictoryPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type) : WaitPhase(scene, side, type, false) {}
    void Enter() override
    {
        // Records the start time that TimedOut measures from.
        CombatPhase::Enter();
        if (!m_pSide)
            return;
        for (const auto& participant : m_pSide->m_Participants)
        {
            ParticipantCommand command;
            // Staggers the animations. Each participant takes one draw from the scene's generator,
            // so the list order decides who gets which delay.
            command.delay = Rnd(m_pScene) * 0.5f;
            command.commandAnimation = CombatNames::StateName(CombatNames::State::kVictory);
            participant->PushCommand(command);
        }
    }
};

} // namespace

std::unique_ptr<CombatPhase> MakeWaitPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type, bool engaged)
{
    return std::make_unique<WaitPhase>(scene, side, type, engaged);
}

std::unique_ptr<CombatPhase> MakeVictoryPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return std::make_unique<VictoryPhase>(scene, side, type);
}
} // namespace Simulation::PhaseSupport
