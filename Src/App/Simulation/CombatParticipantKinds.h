#pragma once
// The participants that do not walk: ships sail along turning curves and take station beside
// (or ram) their target; aircraft circle over their side in slots, make attack runs, bank and
// pitch, and spiral down when shot; vehicles drive along turning curves and back up when that is
// the shorter way. Each kind starts only the actions its models have.
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/CombatPath.h"

#include <memory>

namespace Simulation
{
// The participant of the kind the side chose for the member.
std::unique_ptr<CombatParticipant> MakeParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit,
                                                   int32_t slot, int32_t index, int32_t member, ParticipantKind kind);

class NavalParticipant final : public CombatParticipant
{
public:
    NavalParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot, int32_t index,
                     int32_t member);
    // Attacks, ranged reactions, counter-attacks, deaths and named animations; no plain
    // reaction or dodge.
    bool CanStartAction(ActionType type) const override;
    bool MoveStep(float clock, float step) override;
    void SelectAnimation() override;

    // Where to take station against the target (attacking sides with an attack command), else
    // the command's goal; the heading in `heading`.
    ZhqVector3 NavalGoal(float& heading);

    AppSimulation::CombatPath m_Path;
    float m_fSailSpeed = 0.0f;

private:
    bool SailStep(const ZhqVector3& goal, float goalHeading, float step);
    ZhqVector3 m_PlannedGoal{0.0f, 0.0f, 0.0f};
    float m_fPlannedHeading = 0.0f;
    bool m_bPlanned = false;
    float m_fRollTarget = 0.0f;
};

class VehicleParticipant final : public CombatParticipant
{
public:
    VehicleParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot, int32_t index,
                       int32_t member);
    bool MoveStep(float clock, float step) override;
    // Backing up along the path (the base's small-move flag: the foot names play "BACKWARD").
    bool IsReversing() const { return m_bSmallMove; }

    AppSimulation::CombatPath m_Path;

private:
    float TurnRadius() const;
};

class AirParticipant final : public CombatParticipant
{
public:
    AirParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot, int32_t index,
                   int32_t member);
    // Attacks, deaths and named animations only.
    bool CanStartAction(ActionType type) const override;
    bool IsNotAttacking() const override { return true; }
    bool MoveStep(float clock, float step) override;
    void SelectAnimation() override;

    // The circle of the participant's slot: radius max(16, 64 - 8k), height altitude + 8k.
    float LoiterRadius() const;
    float LoiterHeight() const;
    // One step of circling around the centre.
    void Loiter(const ZhqVector3& centre, float step);
    // Rolls toward the bank of a heading change made over the step at the speed.
    void Bank(float headingChange, float step, float speed);
    // Flies along the direction, turning toward it at the rate.
    void FlyToward(const ZhqVector3& direction, float speed, float turnRate, float step);

    AppSimulation::CombatPath m_Path;
    bool m_bLoitering = false;
    bool m_bLanded = false;
    float m_fTakeOffTime = 0.0f;
    float m_fTakeOffHeight = 0.0f;

private:
    float GroundUnder() const;
    void Crash(float step);
};
} // namespace Simulation
