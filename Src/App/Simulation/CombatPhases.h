#pragma once
// What one side of a phased combat does during one scene step: hold or wait, move (regroup,
// advance, approach, face off), fight at close quarters, shoot volleys, celebrate. Phases move
// nothing themselves: they push commands to the side's participants, choose targets, watch the
// participants finish and push the resulting member damage to the unit simulation.
#include "App/Simulation/CombatParticipant.h"

#include <cstdint>
#include <memory>

namespace Simulation
{
class CombatSide;
class PhasedCombatScene;

enum PhaseType : int32_t
{
    kPhaseHold = 0,
    kPhaseWait = 1,
    kPhaseRegroup = 2,
    kPhaseAdvance = 3,
    kPhaseApproach = 4,
    kPhaseFaceOff = 5,
    kPhaseMelee = 6,
    kPhaseMeleeWait = 7,
    kPhaseVolley = 8,
    kPhaseInterceptVolley = 9,
    kPhaseSupportVolley = 10,
    kPhaseVictory = 11,
};

class CombatPhase
{
public:
    CombatPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type);
    virtual ~CombatPhase() = default;
    CombatPhase(const CombatPhase&) = delete;
    CombatPhase& operator=(const CombatPhase&) = delete;

    virtual void Enter();
    virtual bool Update() = 0;
    virtual void Exit() {}
    int32_t GetType() const { return m_nType; }
    virtual bool IsEngaged() const { return false; }
    // The best enemy of the participant within range (0: any distance) and, with a second
    // range, within its attack arc; the null reference when there is none.
    ParticipantRef FindTarget(const CombatParticipant* participant, float range, float secondRange) const;

    // At least the duration since Enter on the scene clock (or no scene).
    bool TimedOut() const;
    CombatSide* EnemySide() const;
    float Clock() const;

    PhasedCombatScene* m_pScene = nullptr;
    CombatSide* m_pSide = nullptr;
    int32_t m_nType = 0;
    float m_fStart = 0.0f;
    float m_fDuration = 10.0f;
};

// The phase that plays the type, or none for a type without a class.
std::unique_ptr<CombatPhase> CreatePhase(CombatSide* side, int32_t type);
// The class name of a type ("Wait", "Melee", ...); null for a type without a class.
const char* PhaseName(int32_t type);
} // namespace Simulation
