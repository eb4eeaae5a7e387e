/*
 * Carries one combat member through its queued commands and keeps its damage bookkeeping with its
 * target. Each Update reads the pose back from the unit simulation, runs the fight and the
 * movement, takes the next command once both are done, and hands on pose and animation. Damage is
 * registered on the target before it lands, so the target's incoming total and this member's
 * pending amount must change together; SetTarget, SetPendingDamage and SetHealth keep that
 * balance. Attack class and index are shared state: GetAttackEntry chooses them, and range, arc,
 * kill types, blast and spread then read that choice.
 */
#include "App/Simulation/CombatParticipant.h"

#include "App/Simulation/CombatAnimationNames.h"
#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "App/Simulation/UnitCombatArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Simulation
{
namespace
{
// Radians in one degree: 90 * kDegrees is half of pi.
constexpr float kDegrees = Math::kPi / 180.0f;

// The slots for which GetAttackEntry tries a defensive attack; slots 0 and 2 can get the hero
// attack instead.
bool IsDefendingSlot(int32_t slot)
{
    return slot == 1 || slot == 3 || slot == 4;
}

// Null only without a definition, so callers that have checked the definition dereference the
// result directly. An index past the slots falls back to entry 0, and a class other than 1 or 2 to
// the plain combat attacks.
const AppSimulation::CombatAttackDef* EntryOf(const AppSimulation::MemberCombatDef* def, uint32_t attackClass,
                                              uint32_t index)
{
    if (!def)
        return nullptr;
    const uint32_t at = index < AppSimulation::MemberCombatDef::kAttackSlots ? index : 0;
    switch (attackClass)
    {
    case 1:
        return &def->HeroAttacks[at];
    case 2:
        return &def->DefensiveAttacks[at];
    default:
        return &def->CombatAttacks[at];
    }
}

// Ignores height and leaves out the root, so a limit compared with it must be squared as well.
float SquaredDistance2D(const ZhqVector3& a, const ZhqVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

// The guarded fields keep their earlier value when the art gives none; those from
// vehicleTurnRadius on are overwritten even by zero or false.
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
    // The art's degrees become radians: 180 turns into pi per second.
    if (def.TurnRate != 0)
        turnRate = static_cast<float>(def.TurnRate) * kDegrees;
    vehicleTurnRadius = def.VehicleTurnRadius;
    runStopTime = def.CombatRunStopTime;
    runStartTime = def.CombatRunStartTime;
    memberTypeHash = def.NameHash;
    noDamage = def.NoDamage;
    noAttack = def.NoAttack;
    diesLast = def.DiesLast;
    usesTurnAnims = def.UsesTurnAnims;
    isNaval = def.IsNaval;
    noFormup = def.NoFormup;
    // Only the address is kept, so the definition must outlive this participant's use of it.
    combat = &def;
}

CombatParticipant::CombatParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot,
                                     int32_t index, int32_t member, ParticipantKind kind)
    : m_pScene(scene), m_nKind(kind)
{
    m_Ref.unit = simUnit;
    m_Ref.side = slot;
    m_Ref.index = index;
    m_Ref.member = member;
}

CombatParticipant::~CombatParticipant() = default;

// Looked up again on each call, so no side pointer is held between steps.
CombatSide* CombatParticipant::OwnSide() const
{
    return m_pScene ? m_pScene->FindSide(m_Ref.side) : nullptr;
}

// A whole-unit participant (index -1) has no member to read, and a failed read leaves the pose as
// it was. Otherwise the pose is marked dirty so that the next SelectAnimation pushes it.
void CombatParticipant::Init()
{
    if (m_Ref.index == -1)
        return;
    AppSimulation::SimMemberState state;
    if (!AppSimulation::SimUnitSystem::GetMemberState(CombatWorker(), ToUnitKey(m_Ref.unit), m_Ref.member, state))
        return;
    const ZhqVector3 raw{state.X, state.Y, state.Z};
    AppSimulation::SimUnitSystem::WrapPositionPositive(m_Position, raw, m_pScene && m_pScene->m_bWrapped);
    m_fHeading = state.Heading;
    m_fPitch = state.Pitch;
    m_fRoll = state.Roll;
    m_bDirty = true;
}

bool CombatParticipant::Update(float clock, float step)
{
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_Ref.unit);
    AppSimulation::SimMemberState state;
    // The cast turns a negative member index into a huge number, so this one comparison rejects
    // both ends of the range.
    if (m_Ref.index != -1 &&
        static_cast<uint32_t>(m_Ref.member) < AppSimulation::SimUnitSystem::GetMemberCount(worker, key) &&
        AppSimulation::SimUnitSystem::GetMemberState(worker, key, m_Ref.member, state))
    {
        ZhqVector3 position;
        AppSimulation::SimUnitSystem::WrapPositionPositive(position, {state.X, state.Y, state.Z},
                                                           m_pScene && m_pScene->m_bWrapped);
        // Compares a squared 3D distance: with the tolerance of 0.005, a move of about 0.07 units
        // or more marks the pose dirty.
        if (SquaredDistance2D(position, m_Position) + (position.z - m_Position.z) * (position.z - m_Position.z) >
            Math::kCombatEpsilon)
            m_bDirty = true;
        m_Position = position;
        m_fHeading = state.Heading;
        m_fPitch = state.Pitch;
        m_fRoll = state.Roll;
        // The member's animation has played out (or none plays): the started action ends next step.
        const float a = state.Duration, b = state.Elapsed;
        // Only an armed action whose start was reached can end here. With a Duration of 1.2 it
        // ends at Elapsed 1.2 but not at 1.1. A Duration of 0 means nothing plays, which ends
        // every type but a ranged reaction. The end of an armed action is an absolute scene time,
        // so 0.01 is one that has normally passed.
        if (m_Action.type != ActionType::kNone && m_Action.armed && m_Action.start < Math::kCombatEpsilon &&
            ((a == 0.0f && m_Action.type != ActionType::kRangedReaction) || (a != 0.0f && !(a > b))))
            m_Action.end = 0.01f;
    }
    bool done = false;
    // Fight and movement wait out the command's delay: started at 10 with a delay of 2, it first
    // acts at about 12.005. Until then the step reports unfinished work.
    if (clock - (m_fCommandStart + m_Current.delay) >= Math::kCombatEpsilon)
    {
        done = CombatStep(clock);
        // MoveStep stands left of the && so that it runs even while the fight is still busy;
        // swapping the operands would freeze movement during an attack.
        done = MoveStep(clock, step) && done;
        // Cleared before NextCommand, which sets it again for a new command; the flag therefore
        // lasts through that command's first active step.
        m_bCommandStarted = false;
        if (done)
            done = NextCommand(clock);
    }
    // Runs during the delay too, so pose and animation stay current while a command waits.
    SelectAnimation();
    return done;
}

// The default command targets index -1, so a target with a real index is dropped and the damage
// registered on it released.
void CombatParticipant::Reset()
{
    m_Queue.clear();
    StartCommand(ParticipantCommand{});
}

void CombatParticipant::PushCommand(const ParticipantCommand& command)
{
    m_Queue.push_back(command);
}

bool CombatParticipant::CanStartAction(ActionType type) const
{
    (void)type;
    return true;
}

bool CombatParticipant::IsNotAttacking() const
{
    return m_Action.type != ActionType::kAttack && m_Action.type != ActionType::kCounterAttack;
}

bool CombatParticipant::NextCommand(float clock)
{
    if (m_Queue.empty())
        return true;
    // Copied before the pop, since a reference to the front element would dangle afterwards.
    const ParticipantCommand command = m_Queue.front();
    m_Queue.pop_front();
    StartCommand(command);
    m_fCommandStart = clock;
    m_bCommandStarted = true;
    // A queued command has its own arrival; a restart in place (Reset) keeps the one it has.
    m_fArrivedTime = 0.0f;
    return false;
}

// The target is set even for a command without an animation. A command that names one also
// replaces the running action.
void CombatParticipant::StartCommand(const ParticipantCommand& command)
{
    SetTarget(command.target);
    m_Current = command;
    if (command.commandAnimation.IsEmpty())
        return;
    ParticipantAction action;
    action.type = ActionType::kAnimation;
    // The action is not armed yet, so start and end are delays here, not scene times.
    action.start = command.delay;
    action.end = m_pScene ? m_pScene->m_Globals.TimeoutAnim : 5.0f;
    action.name = command.commandAnimation;
    StartAction(action);
}

// Identity is side and index only. The same participant under a changed unit or member just
// refreshes the reference, keeping the registered damage and sending nothing to the unit
// simulation.
void CombatParticipant::SetTarget(const ParticipantRef& target)
{
    if (target.side == m_Target.side && target.index == m_Target.index)
    {
        m_Target = target;
        return;
    }
    // Must come before the assignment: the release finds its target through m_Target and would
    // otherwise subtract from the new one.
    ReleasePendingDamage();
    m_Target = target;
    if (m_Ref.index != -1)
        AppSimulation::SimUnitSystem::SetMemberTarget(CombatWorker(), ToUnitKey(m_Ref.unit), m_Ref.member,
                                                      ToUnitKey(target.unit), target.member);
}

// Resolved from the reference each time, so callers must handle null when the participant cannot
// be found.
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

// The damage is the new total, not an increment, and 130 is stored as 100. Only crossing the line
// between alive and dead does more than store it.
void CombatParticipant::SetHealth(uint32_t damage, uint32_t killTypes)
{
    const bool wasAlive = IsAlive();
    m_nHealth = std::min<uint32_t>(damage, 100);
    if (wasAlive == IsAlive())
        return;
    // Cleared on a crossing in either direction, so a revived member keeps no old death variant.
    m_nDeathVariant = 0;
    if (IsAlive())
        return;
    if (OwnSide())
    {
        // The hit it still owes lands before it falls.
        ApplyHit(this, FindTarget(), static_cast<uint32_t>(std::max(m_nPendingDamage, 0)));
        ReleasePendingDamage();
    }
    // Only the kill types with a death animation can be drawn.
    m_nDeathVariant = PickRandomBit(killTypes & CombatAnimationNames::kNamedKillTypes);
    ParticipantAction death;
    death.type = ActionType::kDeath;
    death.end = m_pScene ? m_pScene->m_Globals.TimeoutAttack : 5.0f;
    StartAction(death);
}

// The old amount is withdrawn first, so going from 30 to 50 raises the target's incoming damage by
// 20, not 50. Without a target nothing is registered and the pending amount stays 0.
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

// The own amount is cleared even when the target is gone, so it can't be subtracted later from
// another one.
void CombatParticipant::ReleasePendingDamage()
{
    if (m_nPendingDamage == 0)
        return;
    if (CombatParticipant* target = FindTarget())
        target->m_nIncomingDamage -= m_nPendingDamage;
    m_nPendingDamage = 0;
}

// The dead do not react, and types outside 2 to 5 are ignored. Each action here starts through
// StartAction, which may refuse it.
void CombatParticipant::React(int32_t type, uint32_t damageForAttacker, bool momentum)
{
    if (!IsAlive())
        return;
    const AppSimulation::CombatArtGlobals* globals = m_pScene ? &m_pScene->m_Globals : nullptr;
    ParticipantAction action;
    action.cooldown = 0.25f;
    switch (type)
    {
    case 4:
        action.type = ActionType::kDodge;
        action.end = globals ? globals->TimeoutDodge : 5.0f;
        // A kind that cannot dodge keeps its chance.
        if (StartAction(action))
            m_Movement.dodgeChance *= 0.1f;
        return;
    case 2:
    case 3:
        action.type = type == 2 ? ActionType::kReaction : ActionType::kRangedReaction;
        action.start = 0.125f;
        action.end = globals ? globals->TimeoutBlock : 5.0f;
        StartAction(action);
        return;
    case 5:
    {
        // Called before the action starts, because during a counter-attack GetAttackEntry returns
        // the stored choice instead of picking one for this target.
        const AppSimulation::CombatAttackDef* entry = GetAttackEntry();
        action.type = ActionType::kCounterAttack;
        // The wait of 0.75 applies only when momentum is asked for and this member's own attack
        // has none.
        action.start = momentum && !(entry && entry->HasMomentum) ? 0.75f : 0.0f;
        action.end = globals ? globals->TimeoutAttack : 5.0f;
        action.hit = globals ? globals->TimeoutApply : 5.0f;
        action.triggerA = CombatNames::kTriggerHit;
        action.triggerB = CombatNames::kTriggerFire;
        // Registered after the start, since starting an action withdraws what was registered
        // before; a refused start registers nothing.
        if (StartAction(action))
            SetPendingDamage(static_cast<int32_t>(std::min<uint32_t>(damageForAttacker, 100)));
        return;
    }
    default:
        return;
    }
}

// Each call with a scene uses up one draw, so an added call shifts the random choices that follow.
bool CombatParticipant::RollDodge()
{
    return m_pScene && m_pScene->NextRandom() < m_Movement.dodgeChance;
}

// Side slot 1 is judged by whether it can be damaged, every other slot by whether it can attack.
bool CombatParticipant::CanTakeHitOrAttack() const
{
    return m_Ref.side == 1 ? !m_Movement.noDamage : !m_Movement.noAttack;
}

bool CombatParticipant::IsActionIdle() const
{
    return !m_Action.armed || m_Action.type == ActionType::kNone || m_Action.start >= Math::kCombatEpsilon;
}

// Positions are 1-based so that 0 can mean no choice. Mask 10110 in binary gives positions 2, 3
// and 5; a draw of 0.5 scales to 1.5, takes index 1 and returns 3. An empty mask uses no draw.
uint32_t CombatParticipant::PickRandomBit(uint32_t mask)
{
    if (mask == 0 || !m_pScene)
        return 0;
    uint32_t positions[32];
    uint32_t count = 0;
    for (uint32_t bit = 0; bit < 32; ++bit)
        if (mask & (1u << bit))
            positions[count++] = bit + 1;
    const float draw = std::clamp(m_pScene->NextRandom() * static_cast<float>(count), 0.0f, 31.0f);
    // Keeps a draw of exactly 1 inside the list: with three positions it scales to 3 and is cut to
    // index 2.
    const uint32_t pick = std::min(static_cast<uint32_t>(draw), count - 1);
    return positions[pick];
}

// Entry 0 is not searched, as it is the fallback when no entry names the target's type. If entries
// 2 and 4 do, bits 1 and 3 are set and the 1-based pick returns 2 or 4, already an entry index.
uint32_t CombatParticipant::PickAttackVariant(const CombatParticipant* target, uint32_t attackClass)
{
    const AppSimulation::MemberCombatDef* def = m_Movement.combat;
    if (!def || !target)
        return 0;
    uint32_t mask = 0;
    for (uint32_t k = 1; k < AppSimulation::MemberCombatDef::kAttackSlots; ++k)
    {
        const std::vector<uint32_t>& names = EntryOf(def, attackClass, k)->SpecificTargets;
        if (std::find(names.begin(), names.end(), target->m_Movement.memberTypeHash) != names.end())
            mask |= 1u << (k - 1);
    }
    return PickRandomBit(mask);
}

const AppSimulation::CombatAttackDef* CombatParticipant::AttackEntryInUse() const
{
    return EntryOf(m_Movement.combat, m_nAttackClass, m_nAttackIndex);
}

// Not a plain getter: outside an attack it may use a random draw and it overwrites the stored
// class and index, so two calls can give different entries.
const AppSimulation::CombatAttackDef* CombatParticipant::GetAttackEntry()
{
    const AppSimulation::MemberCombatDef* def = m_Movement.combat;
    if (!def)
        return nullptr;
    // A running attack keeps its entry, so its range, kill types and the like stay those it was
    // started with.
    if (!IsNotAttacking())
        return AttackEntryInUse();
    CombatParticipant* target = FindTarget();
    // Defenders take a matching defensive entry if it is defined, otherwise plain attack 0 without
    // looking for a variant.
    if (IsDefendingSlot(m_Ref.side))
    {
        const uint32_t variant = PickAttackVariant(target, 2);
        if (EntryOf(def, 2, variant)->IsDefined)
        {
            m_nAttackClass = 2, m_nAttackIndex = variant;
            return AttackEntryInUse();
        }
        m_nAttackClass = 0, m_nAttackIndex = 0;
        return AttackEntryInUse();
    }
    CombatSide* own = OwnSide();
    CombatSide* theirs = target && m_pScene ? m_pScene->FindSide(target->m_Ref.side) : nullptr;
    if (target && target->IsAlive() && own && theirs)
    {
        // The hero attack is for the hit that finishes the target's unit.
        const int64_t toTake = theirs->m_nDamageToTake;
        const int64_t taken = std::min<int64_t>(theirs->TotalDamageWithIncoming(), toTake);
        // Share is what this target can still absorb within the damage its side is due. With 400
        // as both maximum and due damage, 370 taken and the target at 70, share is 30: it reaches
        // 100, and 400 - 30 equals 370, so the hero attack qualifies. With only 380 due, share is
        // 10 and it does not. Signed 64-bit values keep the subtractions from wrapping.
        const int64_t share = std::min<int64_t>(100 - static_cast<int64_t>(target->m_nHealth), toTake - taken);
        if (static_cast<int64_t>(target->m_nHealth) + share >= 100 &&
            static_cast<int64_t>(theirs->m_nMaxDamage) - share == taken)
        {
            const uint32_t variant = PickAttackVariant(target, 1);
            // An undefined hero entry falls through to the plain attack below.
            if (EntryOf(def, 1, variant)->IsDefined)
            {
                m_nAttackClass = 1, m_nAttackIndex = variant;
                return AttackEntryInUse();
            }
        }
    }
    m_nAttackClass = 0;
    m_nAttackIndex = PickAttackVariant(target, 0);
    return AttackEntryInUse();
}

// An index out of range gives no kill types here, although AttackEntryInUse would fall back to
// entry 0.
uint32_t CombatParticipant::GetKillTypes() const
{
    if (m_nAttackIndex >= AppSimulation::MemberCombatDef::kAttackSlots)
        return 0;
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    return entry ? entry->KillTypes : 0;
}

// Without a range of its own, an attack with a projectile reaches 40 and any other 15, as does a
// member without an entry.
float CombatParticipant::AttackRange() const
{
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    if (entry && entry->Range >= Math::kCombatEpsilon)
        return entry->Range;
    return entry && entry->ProjectileSpeed > Math::kCombatEpsilon ? 40.0f : 15.0f;
}

// The half-angle comes from the argument, then the entry, then a default by attack or kind. If
// none applies the arc is unlimited.
bool CombatParticipant::InAttackArc(const ZhqVector3& point, float targetRadius, float halfAngle) const
{
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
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
    // A broadside aims a quarter turn from the heading and flips to the other flank when the point
    // lies there.
    ZhqVector3 direction = Math::DirectionFromAngle(broadside ? m_fHeading + Math::kPi * 0.5f : m_fHeading);
    const ZhqVector3 toPoint{point.x - m_Position.x, point.y - m_Position.y, 0.0f};
    if (broadside && direction.x * toPoint.x + direction.y * toPoint.y < 0.0f)
        direction = {-direction.x, -direction.y, 0.0f};
    // Moves the cone's tip back until its edges pass targetRadius from the own position: radius 3
    // and a half-angle of 30 degrees give 3 / 0.5 = 6 units. Close targets thus count by their
    // size, not just their centre.
    const float back = targetRadius / std::sin(half);
    const ZhqVector3 apex{m_Position.x - direction.x * back, m_Position.y - direction.y * back, 0.0f};
    ZhqVector3 fromApex{point.x - apex.x, point.y - apex.y, 0.0f};
    Math::NormalizeLength(fromApex);
    float dot = direction.x * fromApex.x + direction.y * fromApex.y;
    if (broadside)
        dot = std::fabs(dot);
    // A smaller angle has a larger cosine, so the point is inside when the dot product exceeds
    // that of the half-angle; the tolerance admits points on the edge.
    return std::cos(half) < dot + Math::kCombatEpsilon;
}

void CombatParticipant::Retarget(const ParticipantRef& targetRef, float blastRadius, float spread)
{
    CombatSide* own = OwnSide();
    CombatParticipant* x = m_pScene ? m_pScene->FindParticipant(targetRef) : nullptr;
    if (!own || !x)
        return;
    // A copy, because both SpreadBlast and SetTarget below change m_Target.
    const ParticipantRef onEntry = m_Target;
    if (blastRadius > Math::kCombatEpsilon && !x->IsAlive())
        SpreadBlast(*x, blastRadius);
    // The attack moves on only if the participant just hit was the current target on entry.
    if (!(spread > Math::kCombatEpsilon) || targetRef.side != onEntry.side || targetRef.index != onEntry.index)
        return;
    // The search reaches a quarter beyond the attack's range, 18.75 for a range of 15.
    const ParticipantRef next = own->FindTarget(this, 1.25f * AttackRange(), spread);
    CombatParticipant* member = m_pScene->FindParticipant(next);
    if (!member || member == x)
        return;
    SetTarget(next);
    // A candidate without a target that can be found is turned toward this member, which lets it
    // pass the targetsMe test below.
    if (!member->GetTarget().NamesComponent() || !m_pScene->FindParticipant(member->GetTarget()))
        member->SetTarget(m_Ref);
    const uint32_t attackClass = m_nAttackClass, attackIndex = m_nAttackIndex;
    const float spreadBefore = m_fSpread;
    AttackResolution trial;
    AttackResolution real;
    const bool targetsMe = member->GetTarget().side == m_Ref.side && member->GetTarget().index == m_Ref.index;
    // The trial must give the same class, variant and spread as the attack in progress; the
    // short-circuit keeps the second resolve from running when it does not.
    if (targetsMe && ResolveAttack(this, member, trial, false, true) && trial.attackClass == attackClass &&
        trial.attackIndex == attackIndex && std::fabs(trial.spread - spreadBefore) <= Math::kCombatEpsilon &&
        ResolveAttack(this, member, real))
    {
        SetPendingDamage(static_cast<int32_t>(real.damage));
        return;
    }
    // Restores the target only; damage registered before the switch was released and is not
    // registered again.
    SetTarget(onEntry);
}

void CombatParticipant::SpreadBlast(CombatParticipant& killed, float blastRadius)
{
    CombatSide* theirs = m_pScene ? m_pScene->FindSide(killed.m_Ref.side) : nullptr;
    if (!theirs)
        return;
    struct Near
    {
        CombatParticipant* member;
        float distance;
    };
    // Collected before any hit lands, so the choice does not shift as neighbours die. It holds raw
    // pointers, so the side must not remove participants while the hits below are applied.
    std::vector<Near> hit;
    const float limit = blastRadius * blastRadius;
    for (const auto& p : theirs->m_Participants)
    {
        if (!p || p.get() == &killed || !p->IsAlive() || p->m_Movement.noDamage)
            continue;
        const ParticipantRef& aim = p->GetTarget();
        // A neighbour busy with another opponent is spared; only one without a findable target or
        // one aiming at this member is hit.
        const bool free = !m_pScene->FindParticipant(aim);
        const bool atMe = aim.side == m_Ref.side && aim.index == m_Ref.index;
        const float d = SquaredDistance2D(p->m_Position, killed.m_Position);
        if ((free || atMe) && d < limit)
            hit.push_back({p.get(), d});
    }
    // Members that die last go to the end, the rest by nearness: squared distances 1, 9 and a
    // dies-last 4 are hit in the order 1, 9, 4.
    std::stable_sort(hit.begin(), hit.end(), [](const Near& a, const Near& b) {
        if (a.member->m_Movement.diesLast != b.member->m_Movement.diesLast)
            return !a.member->m_Movement.diesLast;
        return a.distance < b.distance;
    });
    const uint32_t attackClass = m_nAttackClass, attackIndex = m_nAttackIndex;
    for (const Near& near : hit)
    {
        // Needed before the resolve succeeds, since SetPendingDamage registers on the current
        // target.
        SetTarget(near.member->m_Ref);
        AttackResolution resolution;
        // A neighbour is hit only if the attack resolved on it matches the one that killed, in
        // class, variant and blast radius.
        if (ResolveAttack(this, near.member, resolution, false, true) && resolution.attackClass == attackClass &&
            resolution.attackIndex == attackIndex &&
            std::fabs(resolution.blastRadius - blastRadius) <= Math::kCombatEpsilon)
        {
            SetPendingDamage(static_cast<int32_t>(resolution.damage));
            ApplyHit(this, near.member, resolution.damage);
        }
    }
}

// Writes nothing for a missing or hidden unit. Index -1 moves the unit as a whole, other indices a
// single member.
void CombatParticipant::PushPose()
{
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_Ref.unit);
    const AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(key);
    if (!unit || !unit->Visible)
        return;
    if (m_Ref.index == -1)
    {
        AppSimulation::SimUnitSystem::SetUnitPosition2D(worker, key, m_Position.x, m_Position.y);
        AppSimulation::SimUnitSystem::SetHexHeading(worker, key, m_fHeading);
        return;
    }
    if (static_cast<uint32_t>(m_Ref.member) >= AppSimulation::SimUnitSystem::GetMemberCount(worker, key))
        return;
    // Only members with a flight altitude push their height; the rest send x and y alone.
    if (m_Movement.flightAltitude > Math::kCombatEpsilon)
        AppSimulation::SimUnitSystem::SetMemberPosition(worker, key, m_Ref.member, m_Position);
    else
        AppSimulation::SimUnitSystem::SetMemberPosition2D(worker, key, m_Ref.member, m_Position.x, m_Position.y);
    AppSimulation::SimUnitSystem::SetMemberHeading(worker, key, m_Ref.member, m_fHeading);
    AppSimulation::SimUnitSystem::SetMemberPitchRoll(worker, key, m_Ref.member, m_fPitch, m_fRoll);
}

void CombatParticipant::SendAnimation(const String::Global& name)
{
    if (name.IsEmpty() || name == m_CurrentAnimation)
        return;
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_Ref.unit);
    const AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(key);
    if (unit && unit->Visible)
    {
        if (m_Ref.index == -1)
            AppSimulation::SimUnitSystem::SetAnimationState(worker, key, name.c_str());
        else if (static_cast<uint32_t>(m_Ref.member) < AppSimulation::SimUnitSystem::GetMemberCount(worker, key))
            AppSimulation::SimUnitSystem::SetMemberAnimationState(worker, key, m_Ref.member, name.c_str());
    }
    // Stored even if the unit is hidden, so this is the last name chosen, not necessarily one that
    // was sent.
    m_CurrentAnimation = name;
}

void CombatParticipant::SelectAnimation()
{
    if (m_bDirty)
        PushPose();
    CombatAnimationNames::AnimationInput in;
    in.dead = !IsAlive();
    in.deathVariant = m_nDeathVariant;
    in.actionType = static_cast<int32_t>(m_Action.type);
    // An action's start is zeroed once reached, so a value still above the tolerance means it has
    // not begun.
    in.waiting = m_Action.start >= Math::kCombatEpsilon;
    in.actionName = m_Action.name;
    in.attackClass = m_nAttackClass;
    in.attackIndex = m_nAttackIndex;
    in.turning = m_bTurning;
    in.usesTurnAnims = m_Movement.usesTurnAnims;
    in.running = m_bRunning;
    in.smallMove = m_bSmallMove;
    in.headingError = m_fHeadingError;
    in.heading = m_fHeading;
    in.positionX = m_Position.x, in.positionY = m_Position.y;
    in.goalX = m_Goal.x, in.goalY = m_Goal.y;
    in.speed = m_Movement.speed;
    in.runStopTime = m_Movement.runStopTime;
    in.runStartTime = m_Movement.runStartTime;
    in.idleOverride = m_Current.idleAnimation;
    in.runOverride = m_Current.runAnimation;
    in.lastSent = m_CurrentAnimation;
    // The last name goes in with the rest of the state, and an empty or unchanged result is
    // dropped by SendAnimation.
    SendAnimation(CombatAnimationNames::ChooseFootAnimation(in));
}
} // namespace Simulation
