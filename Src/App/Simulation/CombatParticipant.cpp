#include "App/Simulation/CombatParticipant.h"

#include "App/Simulation/CombatAnimationNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "App/Simulation/UnitCombatArt.h"

#include <algorithm>
#include <cmath>

namespace Simulation
{
namespace
{
constexpr float kDegrees = Math::kPi / 180.0f;

// Index of a set bit of the mask, 1-based, drawn evenly; 0 for an empty mask.
uint32_t PickRandomBit(CombatScene* scene, uint32_t mask)
{
    if (mask == 0 || !scene)
        return 0;
    uint32_t positions[32];
    uint32_t count = 0;
    for (uint32_t bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit))
            positions[count++] = bit + 1;
    const float draw = scene->NextRandom() * static_cast<float>(count);
    const uint32_t pick = std::min(static_cast<uint32_t>(std::clamp(draw, 0.0f, 31.0f)), count - 1);
    return positions[pick];
}
} // namespace

void ParticipantMovement::ApplyMemberCombat(const AppSimulation::MemberCombatDef& def)
{
    if (def.Speed > Math::kCombatEpsilon)
        speed = def.Speed;
    if (def.PathTurnDist > Math::kCombatEpsilon)
        pathTurnDist = def.PathTurnDist;
    if (def.Radius > Math::kCombatEpsilon)
        radius = def.Radius;
    if (def.MaxSmallMoveDistance > Math::kCombatEpsilon)
        maxSmallMoveDistance = def.MaxSmallMoveDistance;
    if (def.TurnRate != 0)
        turnRate = static_cast<float>(def.TurnRate) * kDegrees;
    vehicleTurnRadius = def.VehicleTurnRadius;
    memberTypeHash = def.NameHash;
    noDamage = def.NoDamage;
    noAttack = def.NoAttack;
    diesLast = def.DiesLast;
    isNaval = def.IsNaval;
    noFormup = def.NoFormup;
    combat = &def;
}

CombatParticipant::CombatParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit,
                                     int32_t slot, int32_t index, int32_t member, ParticipantKind kind)
    : m_pScene(scene), m_nKind(kind)
{
    m_Ref.unit = simUnit;
    m_Ref.side = slot;
    m_Ref.index = index;
    m_Ref.member = member;
}

CombatParticipant::~CombatParticipant() = default;

CombatSide* CombatParticipant::OwnSide() const
{
    return m_pScene ? m_pScene->FindSide(m_Ref.side) : nullptr;
}

void CombatParticipant::Init()
{
    if (m_Ref.index == -1)
        return;
    AppSimulation::SimMemberState state;
    if (!AppSimulation::SimUnitSystem::GetMemberState(CombatWorker(), ToUnitKey(m_Ref.unit), m_Ref.member,
                                                      state))
        return;
    const ZhqVector3 raw{state.X, state.Y, state.Z};
    AppSimulation::SimUnitSystem::WrapPositionPositive(m_Position, raw, m_pScene && m_pScene->m_bWrapped);
    m_fHeading = state.Heading;
    m_fPitch = state.Pitch;
    m_fRoll = state.Roll;
}

bool CombatParticipant::Update(float clock, float step)
{
    (void)clock;
    (void)step;
    if (!IsAlive())
    {
        // The death runs its course at once; nothing more is queued for the dead.
        m_bDying = false;
        m_Queue.clear();
        return true;
    }
    while (!m_Queue.empty())
    {
        const ParticipantCommand command = m_Queue.front();
        m_Queue.pop_front();
        StartCommand(command);
    }
    if (m_Current.engage)
        Attack();
    return true;
}

void CombatParticipant::Reset()
{
    m_Queue.clear();
    StartCommand(ParticipantCommand{});
}

void CombatParticipant::PushCommand(const ParticipantCommand& command)
{
    m_Queue.push_back(command);
}

void CombatParticipant::StartCommand(const ParticipantCommand& command)
{
    SetTarget(command.target);
    m_Current = command;
    Complete(command);
}

void CombatParticipant::Complete(const ParticipantCommand& command)
{
    if (command.type != CommandType::kGoTo && command.type != CommandType::kStepTo)
        return;
    m_Position = command.goalPoint;
    m_Goal = command.goalPoint;
    m_fHeading = command.goalHeading;
    m_fGoalHeading = command.goalHeading;
    if (m_Ref.index == -1)
        return;
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_Ref.unit);
    if (m_Movement.flightAltitude > Math::kCombatEpsilon)
        AppSimulation::SimUnitSystem::SetMemberPosition(worker, key, m_Ref.member, m_Position);
    else
        AppSimulation::SimUnitSystem::SetMemberPosition2D(worker, key, m_Ref.member, m_Position.x,
                                                          m_Position.y);
    AppSimulation::SimUnitSystem::SetMemberHeading(worker, key, m_Ref.member, m_fHeading);
}

void CombatParticipant::Attack()
{
    CombatParticipant* target = FindTarget();
    if (!target || !target->IsAlive() || !CanTakeHitOrAttack())
        return;
    AttackResolution resolution;
    if (!ResolveAttack(this, target, resolution))
        return;
    m_bHasAttacked = true;
    m_nAttackClass = resolution.attackClass;
    m_nAttackIndex = resolution.attackIndex;
    if (resolution.damage == 0)
        return;
    SetPendingDamage(static_cast<int32_t>(resolution.damage));
    ApplyHit(this, target, resolution.damage);
}

void CombatParticipant::SetTarget(const ParticipantRef& target)
{
    if (target.side == m_Target.side && target.index == m_Target.index)
    {
        m_Target = target;
        return;
    }
    ReleasePendingDamage();
    m_Target = target;
    if (m_Ref.index != -1)
        AppSimulation::SimUnitSystem::SetMemberTarget(CombatWorker(), ToUnitKey(m_Ref.unit), m_Ref.member,
                                                      ToUnitKey(target.unit), target.member);
}

CombatParticipant* CombatParticipant::FindTarget() const
{
    return m_pScene ? m_pScene->FindParticipant(m_Target) : nullptr;
}

bool CombatParticipant::HasLiveTarget() const
{
    const CombatParticipant* target = FindTarget();
    return target && target->IsAlive();
}

void CombatParticipant::SetGoal(const ZhqVector3& point, float heading)
{
    m_Goal = point;
    m_fGoalHeading = heading;
}

void CombatParticipant::SetHealth(uint32_t damage, uint32_t killTypes)
{
    const bool wasAlive = IsAlive();
    m_nHealth = std::min<uint32_t>(damage, 100);
    if (wasAlive == IsAlive())
        return;
    m_nDeathVariant = 0;
    if (IsAlive())
        return;
    if (OwnSide())
    {
        // The hit it still owes lands before it falls.
        const int32_t owed = m_nPendingDamage;
        if (owed > 0)
            ApplyHit(this, FindTarget(), static_cast<uint32_t>(owed));
        ReleasePendingDamage();
    }
    // Only the kill types with a death animation can be drawn.
    m_nDeathVariant = PickRandomBit(m_pScene, killTypes & CombatAnimationNames::kNamedKillTypes);
    m_bDying = true;
}

void CombatParticipant::SetPendingDamage(int32_t amount)
{
    ReleasePendingDamage();
    if (amount == 0)
        return;
    if (CombatParticipant* target = FindTarget())
    {
        target->m_nIncomingDamage += amount;
        m_nPendingDamage = amount;
    }
}

void CombatParticipant::ReleasePendingDamage()
{
    if (m_nPendingDamage == 0)
        return;
    if (CombatParticipant* target = FindTarget())
        target->m_nIncomingDamage -= m_nPendingDamage;
    m_nPendingDamage = 0;
}

void CombatParticipant::React(int32_t type, uint32_t damageForAttacker, bool momentum)
{
    (void)momentum;
    if (!IsAlive())
        return;
    m_nLastReaction = type;
    if (type == 4)
        m_Movement.dodgeChance *= 0.1f;
    // A counter-attack strikes back at once with what the side allotted the attacker.
    if (type == 5 && damageForAttacker > 0)
    {
        CombatParticipant* attacker = FindTarget();
        if (!attacker)
            return;
        SetPendingDamage(static_cast<int32_t>(damageForAttacker));
        ApplyHit(this, attacker, damageForAttacker);
    }
}

bool CombatParticipant::RollDodge()
{
    return m_pScene && m_pScene->NextRandom() < m_Movement.dodgeChance;
}

bool CombatParticipant::CanTakeHitOrAttack() const
{
    return m_Ref.side == 1 ? !m_Movement.noDamage : !m_Movement.noAttack;
}

const AppSimulation::CombatAttackDef* CombatParticipant::GetAttackEntry() const
{
    const AppSimulation::MemberCombatDef* def = m_Movement.combat;
    if (!def)
        return nullptr;
    const bool defending = m_Ref.side == 1 || m_Ref.side == 3 || m_Ref.side == 4;
    if (defending && def->DefensiveAttacks[0].IsDefined)
        return &def->DefensiveAttacks[0];
    return &def->CombatAttacks[0];
}

uint32_t CombatParticipant::GetKillTypes() const
{
    const AppSimulation::CombatAttackDef* entry = GetAttackEntry();
    return entry ? entry->KillTypes : 0;
}

float CombatParticipant::AttackRange() const
{
    const AppSimulation::CombatAttackDef* entry = GetAttackEntry();
    if (entry && entry->Range >= Math::kCombatEpsilon)
        return entry->Range;
    return entry && entry->ProjectileSpeed > Math::kCombatEpsilon ? 40.0f : 15.0f;
}

bool CombatParticipant::InAttackArc(const ZhqVector3& point, float targetRadius, float halfAngle) const
{
    const AppSimulation::CombatAttackDef* entry = GetAttackEntry();
    const bool broadside = entry && entry->IsBroadside;
    float half = halfAngle;
    if (!(half > Math::kCombatEpsilon) && entry)
        half = entry->AttackArcHalfAngle;
    if (!(half > Math::kCombatEpsilon))
    {
        if (broadside)
            half = 55.0f * kDegrees;
        else if ((entry && entry->IsNavalRam) || m_nKind == ParticipantKind::kAir)
            half = 45.0f * kDegrees;
        else if (m_Movement.vehicleTurnRadius > Math::kCombatEpsilon)
            half = 20.0f * kDegrees;
    }
    if (!(half > Math::kCombatEpsilon))
        return true;
    ZhqVector3 direction = Math::DirectionFromAngle(broadside ? m_fHeading + Math::kPi * 0.5f : m_fHeading);
    const ZhqVector3 toPoint{point.x - m_Position.x, point.y - m_Position.y, 0.0f};
    if (broadside && direction.x * toPoint.x + direction.y * toPoint.y < 0.0f)
        direction = {-direction.x, -direction.y, 0.0f};
    const float back = targetRadius / std::sin(half);
    const ZhqVector3 apex{m_Position.x - direction.x * back, m_Position.y - direction.y * back, 0.0f};
    ZhqVector3 fromApex{point.x - apex.x, point.y - apex.y, 0.0f};
    Math::NormalizeLength(fromApex);
    float dot = direction.x * fromApex.x + direction.y * fromApex.y;
    if (broadside)
        dot = std::fabs(dot);
    return std::cos(half) < dot + Math::kCombatEpsilon;
}
} // namespace Simulation
