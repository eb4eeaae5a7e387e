/*
 * Runs the two fighting phases of a phased combat, close combat and volleys. Entering a phase sets
 * its time limit and pushes the opening commands: close combat commands both sides, a volley only
 * its own. Each update first decides whether the fight is over, then gives new targets to idle
 * fighters or winds them down, and last steps the phase's own participants, whose results decide
 * when the phase may end. Neither phase steps the enemy's participants. Leaving stops the fighters
 * and passes on member damage.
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
namespace
{
// Close combat.
class MeleePhase final : public CombatPhase
{
public:
    using CombatPhase::CombatPhase;

    // The duration is set before the early returns, so the phase can still time out when there is
    // no enemy or a unit has no pose. In those cases no opening command is pushed to either side.
    void Enter() override
    {
        CombatPhase::Enter();
        m_fDuration = m_pScene && m_pScene->IsFast() ? kFastFightDuration : kFightDuration;
        CombatSide* enemy = EnemySide();
        if (!m_pSide || !enemy || enemy->m_Participants.empty())
            return;
        ZhqVector3 own;
        ZhqVector3 other;
        float heading = 0.0f;
        if (!UnitPose(m_pScene, m_pSide->m_SimUnit, own, heading, false) ||
            !UnitPose(m_pScene, enemy->m_SimUnit, other, heading, false))
            return;
        // One offset, 60 percent of the way between the two units, is shared by all of the side's
        // participants, so they close in without changing their places relative to each other.
        // With the enemy 10 units away along x, each goal lies 6 units further along x.
        const ZhqVector3 gap{(other.x - own.x) * 0.6f, (other.y - own.y) * 0.6f, (other.z - own.z) * 0.6f};
        for (const auto& p : m_pSide->m_Participants)
        {
            ParticipantCommand command;
            command.engage = p->CanTakeHitOrAttack();
            command.attackRange = p->AttackRange();
            command.goalPoint = {p->m_Position.x + gap.x, p->m_Position.y + gap.y, p->m_Position.z + gap.z};
            p->PushCommand(command);
        }
        for (const auto& p : enemy->m_Participants)
        {
            ParticipantCommand command;
            command.engage = p->CanTakeHitOrAttack();
            // Enemies on the ground wait half a second; those with a flight altitude get no such
            // hold.
            if (!(p->m_Movement.flightAltitude > Math::kCombatEpsilon))
                command.holdTime = 0.5f;
            // The draw is centred on zero to vary the enemies' reach: 0.75 adds 1 to the range,
            // 0.25 takes 1 away.
            command.attackRange = p->AttackRange() + (Rnd(m_pScene) - 0.5f) * 4.0f;
            p->PushCommand(command);
        }
    }

    bool Update() override
    {
        CombatSide* enemy = EnemySide();
        if (!m_pScene || !m_pSide || !enemy)
            return true;
        const bool allTaken = AllTaken(m_pSide) && AllTaken(enemy);
        // Normally both sides must be taken. When side 3 or 4 is in the fight, it is enough that
        // the enemy's participants are taken, because the attackers may still be needed by others.
        const bool over = allTaken || ((m_pScene->FindSide(3) || m_pScene->FindSide(4)) && AllTaken(enemy));
        // The grace time starts once, on the first update that finds the fight over; later updates
        // must not push it back, or the phase would only end by its time limit.
        if (over && !(m_fGraceEnd > 0.0f))
            m_fGraceEnd = Clock() + kMeleeGrace;
        const bool finished = TimedOut() || (over && Clock() > m_fGraceEnd);
        for (const auto& p : m_pSide->m_Participants)
        {
            if (!p->IsAlive())
                continue;
            // From the moment the fight is over, living fighters are reset on every update and get
            // no new target, even while the grace time still runs.
            if (finished || over)
            {
                p->Reset();
                continue;
            }
            if (p->CanTakeHitOrAttack())
                ChooseTarget(*p);
        }
        // The targets are chosen before this loop, so a new command takes part in the same step.
        // Update stands left of the && so that it runs for each participant, even after one has
        // reported that it is not done.
        bool done = true;
        for (const auto& p : m_pSide->m_Participants)
            done = p->Update(Clock(), m_pScene->m_fStep) && done;
        for (const auto& p : enemy->m_Participants)
        {
            if (!p->IsAlive())
                continue;
            if (finished || over)
            {
                p->Reset();
                continue;
            }
            // Enemies only get a target when they have no live one and no action is playing, so an
            // enemy already fighting is not pulled away.
            if (!p->CanTakeHitOrAttack() || p->HasLiveTarget() || !p->IsActionIdle())
                continue;
            const ParticipantRef target = FindTarget(p.get(), 0.0f, 0.0f);
            if (!target.NamesComponent())
                continue;
            // An engaging enemy restarts a copy of its current command, which keeps the other
            // settings and drops the random part of its range. One that is not engaging only has
            // its target replaced.
            if (p->IsEngaging())
            {
                ParticipantCommand command = p->CurrentCommand();
                command.target = target;
                command.attackRange = p->AttackRange();
                p->StartCommand(command);
            }
            else
                p->SetTarget(target);
        }
        return TimedOut() || (finished && done);
    }

    void Exit() override
    {
        if (!m_pSide)
            return;
        m_pSide->StopAll();
        m_pSide->PushMemberDamage();
        if (CombatSide* enemy = EnemySide())
        {
            enemy->StopAll();
            enemy->PushMemberDamage();
        }
    }

    bool IsEngaged() const override { return true; }

private:
    // Two participants are a pair when each one's target names the other by side and index. A null
    // partner is never a pair.
    bool IsMutual(const CombatParticipant& a, const CombatParticipant* b) const
    {
        return b && a.GetTarget().side == b->m_Ref.side && a.GetTarget().index == b->m_Ref.index &&
               b->GetTarget().side == a.m_Ref.side && b->GetTarget().index == a.m_Ref.index;
    }

    void ChooseTarget(CombatParticipant& p) const
    {
        CombatParticipant* current = p.FindTarget();
        const bool live = current && current->IsAlive();
        const bool mutual = live && IsMutual(p, current);
        // A fighter in a live pair stays in it, and a playing action is left to finish before the
        // target may change.
        if ((live && mutual) || !p.IsActionIdle())
            return;
        const ParticipantRef answer = FindTarget(&p, 0.0f, 0.0f);
        CombatParticipant* q = m_pScene->FindParticipant(answer);
        if (!q || q == current || !answer.NamesComponent())
            return;
        if (live && !IsMutual(p, q))
            return;
        if (p.IsEngaging())
        {
            ParticipantCommand command = p.CurrentCommand();
            command.type = CommandType::kAttackTarget;
            command.target = answer;
            p.StartCommand(command);
        }
        else
            p.SetTarget(answer);
    }

    // Clock time at which the grace period ends; 0 means it has not started.
    float m_fGraceEnd = 0.0f;
};

// Volleys; only the plain volley pushes the enemy's damage when it ends.
class VolleyPhase final : public CombatPhase
{
public:
    using CombatPhase::CombatPhase;

    void Enter() override
    {
        CombatPhase::Enter();
        m_fDuration = m_pScene && m_pScene->IsFast() ? kFastFightDuration : kFightDuration;
        CombatSide* enemy = EnemySide();
        if (!m_pSide || !enemy || enemy->m_Participants.empty())
            return;
        // Participants that die last are passed over as opening targets, unless the enemy has no
        // others.
        const bool allLast = std::all_of(enemy->m_Participants.begin(), enemy->m_Participants.end(),
                                         [](const auto& p) { return p->m_Movement.diesLast; });
        bool mirror = false;
        ZhqVector3 own;
        ZhqVector3 other;
        float ownHeading = 0.0f;
        float enemyHeading = 0.0f;
        if (UnitPose(m_pScene, m_pSide->m_SimUnit, own, ownHeading, false) &&
            UnitPose(m_pScene, enemy->m_SimUnit, other, enemyHeading, false))
        {
            // The vector runs from the enemy to this side, so a negative product with the own
            // facing means this side looks at the enemy. The result is true when both units look
            // at each other or both look away, which is when their left and right are swapped. If
            // this side looks at an enemy that has its back turned, nothing is mirrored. Without
            // both poses it stays false.
            const ZhqVector3 d{own.x - other.x, own.y - other.y, 0.0f};
            const ZhqVector3 enemyFacing = Math::DirectionFromAngle(enemyHeading);
            const ZhqVector3 ownFacing = Math::DirectionFromAngle(ownHeading);
            const float enemyDot = d.x * enemyFacing.x + d.y * enemyFacing.y;
            mirror = enemyDot <= 0.0f;
            if (d.x * ownFacing.x + d.y * ownFacing.y < 0.0f)
                mirror = enemyDot > 0.0f;
        }
        const size_t enemies = enemy->m_Participants.size();
        for (const auto& p : m_pSide->m_Participants)
        {
            if (!p->IsAlive())
                continue;
            ParticipantCommand command;
            command.engage = true;
            command.attackRange = 64000.0f;
            command.delay = m_nType == kPhaseInterceptVolley ? 0.0f : Rnd(m_pScene) * 0.5f;
            // Fighters are matched by index, and mirroring swaps neighbours: 0 with 1, 2 with 3.
            // The remainder keeps the index inside the enemy's list: against 3 enemies, mirrored
            // index 2 becomes 3 and then 0. The early return above guarantees that the divisor is
            // not zero.
            const size_t index = (static_cast<size_t>(p->m_Ref.index) ^ (mirror ? 1u : 0u)) % enemies;
            const CombatParticipant* target = enemy->GetParticipant(index);
            // A fighter whose match is ruled out still gets its command, only without a target;
            // Update looks for one later.
            if (p->CanTakeHitOrAttack() && target && !target->m_Movement.noDamage &&
                (!target->m_Movement.diesLast || allLast))
                command.target = target->m_Ref;
            p->PushCommand(command);
        }
    }

    bool Update() override
    {
        CombatSide* enemy = EnemySide();
        if (!m_pScene || !m_pSide)
            return true;
        bool over = AllTaken(enemy);
        // Slots 3 and 4 must also wait until side 1 is taken.
        if (m_pSide->m_nSlot == 3 || m_pSide->m_nSlot == 4)
            over = over && AllTaken(m_pScene->FindSide(1));
        over = over || TimedOut();
        bool done = true;
        for (const auto& p : m_pSide->m_Participants)
        {
            if (p->IsAlive())
            {
                if (over)
                {
                    // Ending keeps the current command but clears its engage flag, so the
                    // participant can finish instead of being cut off.
                    ParticipantCommand command = p->CurrentCommand();
                    command.engage = false;
                    p->StartCommand(command);
                }
                else if (p->CanTakeHitOrAttack() && !p->HasLiveTarget() && p->IsActionIdle())
                {
                    const ParticipantRef target = FindTarget(p.get(), 400.0f, 0.0f);
                    if (target.NamesComponent())
                        p->SetTarget(target);
                }
            }
            done = p->Update(Clock(), m_pScene->m_fStep) && done;
        }
        // The time limit ends the phase even if participants are still busy; otherwise all of the
        // side's participants must report done.
        return TimedOut() || (over && done);
    }

    void Exit() override
    {
        if (!m_pSide)
            return;
        m_pSide->StopAll();
        if (m_nType == kPhaseVolley)
            if (CombatSide* enemy = EnemySide())
                enemy->PushMemberDamage();
    }

    bool IsEngaged() const override { return true; }
};

} // namespace

std::unique_ptr<CombatPhase> MakeMeleePhase(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return std::make_unique<MeleePhase>(scene, side, type);
}

std::unique_ptr<CombatPhase> MakeVolleyPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return std::make_unique<VolleyPhase>(scene, side, type);
}
} // namespace Simulation::PhaseSupport
