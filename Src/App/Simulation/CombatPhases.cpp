#include "App/Simulation/CombatPhases.h"

#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Simulation
{
namespace
{
constexpr float kDegrees = Math::kPi / 180.0f;
constexpr float kFightDuration = 15.0f;
constexpr float kFastFightDuration = 5.0f;
constexpr float kMeleeGrace = 0.5f;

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

bool AllTaken(const CombatSide* side)
{
    return !side || side->TotalDamage() >= side->m_nDamageToTake;
}

uint32_t FormationIndexOf(const CombatParticipant& participant)
{
    AppSimulation::SimMemberState state;
    if (!AppSimulation::SimUnitSystem::GetMemberState(CombatWorker(), ToUnitKey(participant.m_Ref.unit),
                                                      participant.m_Ref.member, state) ||
        state.DamageState >= 100)
        return 0;
    return state.Reserved;
}

// Classes A, D and G: wait until every participant is done or the phase times out.
class WaitPhase : public CombatPhase
{
public:
    WaitPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type, bool engaged)
        : CombatPhase(scene, side, type), m_bEngaged(engaged)
    {
    }
    bool Update() override
    {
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
        CombatPhase::Enter();
        if (!m_pSide)
            return;
        for (const auto& participant : m_pSide->m_Participants)
        {
            ParticipantCommand command;
            command.delay = Rnd(m_pScene) * 0.5f;
            command.commandAnimation = CombatNames::StateName(CombatNames::State::kVictory);
            participant->PushCommand(command);
        }
    }
};

// Class B: regroup, advance, approach and face off.
class MovePhase final : public CombatPhase
{
public:
    using CombatPhase::CombatPhase;

    void Enter() override
    {
        CombatPhase::Enter();
        namespace Sim = AppSimulation::SimUnitSystem;
        if (!m_pScene || !m_pSide)
            return;
        const int32_t t = m_nType;
        ZhqVector3 own;
        float unitHeading = 0.0f;
        if (!UnitPose(m_pScene, m_pSide->m_SimUnit, own, unitHeading, true))
            return;
        const float cohesion = std::clamp(static_cast<float>(m_pSide->m_nCohesion) * 0.01f, 0.0f, 1.0f);
        const bool attacking = m_pSide->IsAttacking();
        float heading = Math::WrapAngle(unitHeading);
        ZhqVector3 destination = own;
        ZhqVector3 enemyPosition = own;
        bool enemyExists = false;
        if (CombatSide* enemy = EnemySide())
        {
            float enemyHeading = 0.0f;
            if (UnitPose(m_pScene, enemy->m_SimUnit, enemyPosition, enemyHeading, false))
            {
                enemyExists = true;
                heading = Math::HeadingOf({enemyPosition.x - own.x, enemyPosition.y - own.y, enemyPosition.z - own.z});
            }
        }
        if ((t == kPhaseRegroup || t == kPhaseAdvance) && m_pSide->TotalDamage() > 99)
            m_pSide->LayoutSlots(0, 0);
        float push = 0.0f;
        if (enemyExists)
        {
            if ((t == kPhaseApproach || t == kPhaseFaceOff) &&
                std::fabs(Math::AngleDifference(heading, unitHeading)) > Math::kPi * 0.5f)
                m_pSide->LayoutSlots(1, 1);
            if (t == kPhaseApproach && !m_pSide->m_bAtRange)
                push = ForwardPush(own, enemyPosition, unitHeading);
            if (t == kPhaseAdvance)
                destination = enemyPosition;
        }
        const bool keepPlace =
            m_pSide->m_bAtRange && (t == kPhaseFaceOff || (!attacking && !m_pScene->FindSide(2)));
        const AppSimulation::CombatFormationDef& formation = m_pSide->FormationForRole();
        const bool hasFormation = formation.IsDefined && !formation.Offsets.empty();
        bool navalDefenderMet = false;
        for (const auto& owned : m_pSide->m_Participants)
        {
            CombatParticipant& p = *owned;
            p.Reset();
            if (!p.IsAlive())
                continue;
            const bool fixedWing = p.m_Movement.flightAltitude > Math::kCombatEpsilon && !p.m_Movement.useClimbProfile;
            bool landedFlyer = false;
            if (fixedWing)
            {
                if (PlaceFlyer(p, attacking, destination, enemyPosition))
                    continue;
                landedFlyer = true;
            }
            ParticipantCommand command;
            command.goalHeading = heading;
            command.type = (t == kPhaseRegroup || t == kPhaseApproach) ? CommandType::kStepTo : CommandType::kGoTo;
            command.delay = landedFlyer ? 0.0f : Rnd(m_pScene) * ((1.0f - cohesion) * 0.75f + cohesion * 0.25f);
            const size_t k = FormationIndexOf(p);
            CombatSide::Slot slot =
                (t == kPhaseRegroup || t == kPhaseAdvance) ? m_pSide->GetDefaultSlot(k) : m_pSide->GetSlot(k);
            slot.forward += push;
            if (t == kPhaseApproach || t == kPhaseFaceOff)
            {
                slot.height = p.m_Movement.flightAltitude;
                if (m_pScene->FindSide(2) && m_pSide->m_nSlot != 2)
                    command.delay += 1.5f;
            }
            else if (p.m_Movement.flightAltitude > Math::kCombatEpsilon)
                slot.height = -3.0f;
            command.goalPoint = Math::LocalToWorld(destination, heading, slot.forward, slot.left, slot.height);
            if (t == kPhaseApproach)
                command.headingTolerance = ((1.0f - cohesion) * 90.0f + cohesion * 5.0f) * kDegrees;
            else if (t == kPhaseAdvance)
                command.holdTime = 0.5f;
            else if (t == kPhaseRegroup)
                command.holdTime = 0.2f;
            const bool naval = t == kPhaseApproach && p.GetKind() == ParticipantKind::kNaval;
            const bool navalDefender = !attacking && p.GetKind() == ParticipantKind::kNaval;
            navalDefenderMet = navalDefenderMet || navalDefender;
            const bool noFormup = p.m_Movement.noFormup && (m_pSide->m_bAtRange || !attacking);
            if (naval && m_pSide->m_bAtRange && !noFormup)
                NavalManoeuvre(p, heading, command);
            else if (navalDefender || (naval && !hasFormation) || noFormup)
            {
                command.goalPoint = p.m_Position;
                command.goalHeading = p.m_fHeading;
            }
            else if (keepPlace)
                command.goalPoint = p.m_Position;
            p.PushCommand(command);
            if (t == kPhaseRegroup || t == kPhaseAdvance)
            {
                ParticipantCommand idle;
                idle.idleAnimation = CombatNames::StateName(CombatNames::State::kIdle);
                idle.holdTime = t == kPhaseAdvance ? 0.5f : 0.2f;
                p.PushCommand(idle);
            }
        }
        const uint32_t worker = CombatWorker();
        const uint64_t key = ToUnitKey(m_pSide->m_SimUnit);
        if (t == kPhaseAdvance || (t == kPhaseRegroup && !navalDefenderMet))
        {
            if (!keepPlace)
                Sim::SetUnitHeading(worker, key, heading);
            if (t == kPhaseAdvance)
                Sim::SetUnitPosition(worker, key, destination);
            if (m_pSide->ShowsProxy())
                m_pSide->PushMemberDamage();
        }
        if (m_pScene->IsFast() && (t == kPhaseRegroup || t == kPhaseAdvance))
            if (AppSimulation::SimUnit* unit = Sim::FindUnit(key))
                unit->CombatState = 1;
    }

    bool Update() override
    {
        if (!m_pScene || !m_pSide)
            return true;
        int64_t alive = 0;
        int64_t arrived = 0;
        bool all = true;
        for (const auto& participant : m_pSide->m_Participants)
        {
            const bool done = participant->Update(Clock(), m_pScene->m_fStep);
            all = all && done;
            if (participant->IsAlive())
            {
                ++alive;
                arrived += done ? 1 : 0;
            }
        }
        int64_t required = 100;
        if (m_nType == kPhaseApproach)
            required = m_pSide->m_nCohesion;
        else if (m_nType == kPhaseFaceOff)
            required = 0;
        const bool regroup = m_nType == kPhaseRegroup || m_nType == kPhaseAdvance;
        return arrived >= required * alive / 100 || TimedOut() || all || (regroup && m_pSide->ShowsProxy());
    }

    void Exit() override
    {
        if (!m_pScene || !m_pSide || !m_pScene->IsFast() || (m_nType != kPhaseApproach && m_nType != kPhaseFaceOff))
            return;
        AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(ToUnitKey(m_pSide->m_SimUnit));
        if (unit && unit->Visible)
            unit->CombatState = 3;
    }

private:
    // How far the front slot must move up so that the formation's front meets the enemy.
    float ForwardPush(const ZhqVector3& own, const ZhqVector3& enemy, float unitHeading) const
    {
        ZhqVector3 toward{enemy.x - own.x, enemy.y - own.y, 0.0f};
        Math::NormalizeLength(toward);
        float best = -1e30f;
        float bestForward = 0.0f;
        for (size_t i = 0; i < m_pSide->m_Slots.size(); ++i)
        {
            const CombatSide::Slot slot = m_pSide->GetSlot(i);
            const ZhqVector3 rotated = Math::LocalToWorld({0.0f, 0.0f, 0.0f}, unitHeading, slot.forward, slot.left, 0.0f);
            const float projection = rotated.x * toward.x + rotated.y * toward.y;
            if (projection > best)
            {
                best = projection;
                bestForward = slot.forward;
            }
        }
        return m_pSide->m_Slots.empty() ? 0.0f : std::max(best - bestForward, 0.0f);
    }

    void NavalManoeuvre(const CombatParticipant& n, float heading, ParticipantCommand& command) const
    {
        const float radius = 1.1f * n.m_Movement.speed / std::max(n.m_Movement.turnRate, 1.0f);
        const ZhqVector3 forward = Math::DirectionFromAngle(heading);
        const ZhqVector3 facing = Math::DirectionFromAngle(n.m_fHeading);
        const AppSimulation::CombatAttackDef* entry = n.GetAttackEntry();
        if (entry && entry->IsBroadside)
        {
            const float side = facing.x * forward.y - facing.y * forward.x >= 0.0f ? 1.0f : -1.0f;
            command.goalPoint = {n.m_Position.x + side * radius * -facing.y + forward.x * radius,
                                 n.m_Position.y + side * radius * facing.x + forward.y * radius, n.m_Position.z};
            const ZhqVector3 across = Math::DirectionFromAngle(heading + Math::kPi * 0.5f);
            command.goalHeading = Math::HeadingOf({side * across.x, side * across.y, 0.0f});
            return;
        }
        if (facing.x * forward.x + facing.y * forward.y > 0.707f)
        {
            command.goalPoint = n.m_Position;
            command.goalHeading = n.m_fHeading;
            return;
        }
        command.goalPoint = {n.m_Position.x + forward.x * radius * 0.5f, n.m_Position.y + forward.y * radius * 0.5f,
                             n.m_Position.z};
        command.goalHeading = heading;
    }

    // A fixed-wing flyer's own course; true when it needs no ordinary command.
    bool PlaceFlyer(CombatParticipant& f, bool attacking, const ZhqVector3& destination, const ZhqVector3& enemy)
    {
        ParticipantCommand command;
        command.goalHeading = f.m_fHeading;
        command.type = CommandType::kGoTo;
        const float r = f.m_Movement.speed / std::max(f.m_Movement.turnRate, Math::kCombatEpsilon);
        if (m_nType == kPhaseApproach || m_nType == kPhaseFaceOff)
        {
            if (f.m_bAirborne)
                return true;
            command.goalHeading = Math::WrapAngle(f.m_fHeading + Math::kPi);
            const ZhqVector3 left = Math::DirectionFromAngle(f.m_fHeading + Math::kPi * 0.5f);
            const float toEnemy = left.x * (enemy.x - f.m_Position.x) + left.y * (enemy.y - f.m_Position.y);
            const float away = toEnemy > 0.0f ? -2.5f : 2.5f;
            command.goalPoint = {f.m_Position.x + left.x * away * r, f.m_Position.y + left.y * away * r,
                                 f.m_Movement.flightAltitude};
            if (!attacking)
                command.delay = Rnd(m_pScene) * 0.5f + 0.25f;
            f.PushCommand(command);
            return true;
        }
        command.goalHeading = Math::HeadingOf({destination.x - f.m_Position.x, destination.y - f.m_Position.y, 0.0f});
        const ZhqVector3 left = Math::DirectionFromAngle(command.goalHeading + Math::kPi * 0.5f);
        const float across = -(static_cast<float>(f.m_Ref.index % 4) * 8.0f + r * 2.5f);
        command.goalPoint = {destination.x + left.x * across, destination.y + left.y * across,
                             f.m_Movement.flightAltitude};
        f.PushCommand(command);
        return f.m_bAirborne;
    }
};

// Class C: close combat.
class MeleePhase final : public CombatPhase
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
        ZhqVector3 own;
        ZhqVector3 other;
        float heading = 0.0f;
        if (!UnitPose(m_pScene, m_pSide->m_SimUnit, own, heading, false) ||
            !UnitPose(m_pScene, enemy->m_SimUnit, other, heading, false))
            return;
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
            if (!(p->m_Movement.flightAltitude > Math::kCombatEpsilon))
                command.holdTime = 0.5f;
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
        const bool over = allTaken || ((m_pScene->FindSide(3) || m_pScene->FindSide(4)) && AllTaken(enemy));
        if (over && !(m_fGraceEnd > 0.0f))
            m_fGraceEnd = Clock() + kMeleeGrace;
        const bool finished = TimedOut() || (over && Clock() > m_fGraceEnd);
        for (const auto& p : m_pSide->m_Participants)
        {
            if (!p->IsAlive())
                continue;
            if (finished || over)
            {
                p->Reset();
                continue;
            }
            if (p->CanTakeHitOrAttack())
                ChooseTarget(*p);
        }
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
            if (!p->CanTakeHitOrAttack() || p->HasLiveTarget() || !p->IsActionIdle())
                continue;
            const ParticipantRef target = FindTarget(p.get(), 0.0f, 0.0f);
            if (!target.NamesComponent())
                continue;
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

    float m_fGraceEnd = 0.0f;
};

// Classes E and F: volleys; only the plain volley pushes the enemy's damage when it ends.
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
            const size_t index = (static_cast<size_t>(p->m_Ref.index) ^ (mirror ? 1u : 0u)) % enemies;
            const CombatParticipant* target = enemy->GetParticipant(index);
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

struct PhaseRow
{
    int32_t type;
    const char* name;
    std::unique_ptr<CombatPhase> (*create)(PhasedCombatScene* scene, CombatSide* side, int32_t type);
};

template <class Phase> std::unique_ptr<CombatPhase> Make(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return std::make_unique<Phase>(scene, side, type);
}

std::unique_ptr<CombatPhase> MakeWait(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return std::make_unique<WaitPhase>(scene, side, type, type == kPhaseMeleeWait);
}

// The phase types and the class that plays each.
constexpr PhaseRow kPhases[] = {
    {kPhaseHold, "Hold", &MakeWait},
    {kPhaseWait, "Wait", &MakeWait},
    {kPhaseRegroup, "Regroup", &Make<MovePhase>},
    {kPhaseAdvance, "Advance", &Make<MovePhase>},
    {kPhaseApproach, "Approach", &Make<MovePhase>},
    {kPhaseFaceOff, "FaceOff", &Make<MovePhase>},
    {kPhaseMelee, "Melee", &Make<MeleePhase>},
    {kPhaseMeleeWait, "MeleeWait", &MakeWait},
    {kPhaseVolley, "Volley", &Make<VolleyPhase>},
    {kPhaseInterceptVolley, "InterceptVolley", &Make<VolleyPhase>},
    {kPhaseSupportVolley, "SupportVolley", &Make<VolleyPhase>},
    {kPhaseVictory, "Victory", &Make<VictoryPhase>},
};

const PhaseRow* FindRow(int32_t type)
{
    for (const PhaseRow& row : kPhases)
        if (row.type == type)
            return &row;
    return nullptr;
}
} // namespace

CombatPhase::CombatPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type)
    : m_pScene(scene), m_pSide(side), m_nType(type)
{
}

void CombatPhase::Enter()
{
    m_fStart = Clock();
}

float CombatPhase::Clock() const
{
    return m_pScene ? m_pScene->m_fElapsed : 0.0f;
}

bool CombatPhase::TimedOut() const
{
    return !m_pScene || m_pScene->m_fElapsed >= m_fStart + m_fDuration;
}

CombatSide* CombatPhase::EnemySide() const
{
    return m_pScene && m_pSide ? m_pScene->OpposingSide(m_pSide->m_nSlot) : nullptr;
}

ParticipantRef CombatPhase::FindTarget(const CombatParticipant* u, float range, float secondRange) const
{
    if (!u || !m_pScene || !u->CanTakeHitOrAttack())
        return ParticipantRef{};
    const CombatSide* own = m_pScene->FindSide(u->m_Ref.side);
    const CombatSide* enemy = m_pScene->OpposingSide(u->m_Ref.side);
    if (!enemy)
        return ParticipantRef{};
    uint32_t taken = 0;
    if (own)
        for (const auto& p : own->m_Participants)
            if (p->IsAlive() && p->CanTakeHitOrAttack() && p->GetTarget().index >= 0)
                taken |= 1u << (static_cast<uint32_t>(p->GetTarget().index) % 32u);
    struct Candidate
    {
        const CombatParticipant* participant;
        float distanceSquared;
        bool targetsMe, busy, taken, last;
    };
    std::vector<Candidate> candidates;
    for (const auto& c : enemy->m_Participants)
    {
        if (!c->IsAlive() || c->m_Movement.noDamage)
            continue;
        const float dx = c->m_Position.x - u->m_Position.x;
        const float dy = c->m_Position.y - u->m_Position.y;
        const float dz = c->m_Position.z - u->m_Position.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float d = std::sqrt(d2);
        if (range >= Math::kCombatEpsilon && range <= d)
            continue;
        if (d >= Math::kCombatEpsilon && secondRange >= Math::kCombatEpsilon &&
            !u->InAttackArc(c->m_Position, c->m_Movement.radius, secondRange))
            continue;
        const ParticipantRef& its = c->GetTarget();
        const bool targetsMe = its.side == u->m_Ref.side && its.index == u->m_Ref.index;
        const bool hasTarget = m_pScene->FindParticipant(its) != nullptr;
        candidates.push_back({c.get(), d2, targetsMe, hasTarget && !targetsMe,
                              (taken & (1u << (static_cast<uint32_t>(c->m_Ref.index) % 32u))) != 0,
                              c->m_Movement.diesLast});
    }
    if (candidates.empty())
        return ParticipantRef{};
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.last != b.last)
            return !a.last;
        if (a.busy != b.busy)
            return !a.busy;
        if (a.taken != b.taken)
            return !a.taken;
        if (a.targetsMe != b.targetsMe)
            return a.targetsMe;
        return a.distanceSquared < b.distanceSquared;
    });
    return candidates.front().participant->m_Ref;
}

std::unique_ptr<CombatPhase> CreatePhase(CombatSide* side, int32_t type)
{
    const PhaseRow* row = FindRow(type);
    if (!row || !side)
        return nullptr;
    return row->create(side->m_pScene, side, type);
}

const char* PhaseName(int32_t type)
{
    const PhaseRow* row = FindRow(type);
    return row ? row->name : nullptr;
}
} // namespace Simulation
