// A participant's running action and its fight: starting and advancing actions, the unit
// visuals' triggers, and the per-step decision to attack.
#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/CombatSide.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_CombatProjectile.h"
#include "App/Simulation/Simulation_PhasedCombat.h"
#include "App/Simulation/UnitCombatArt.h"

#include <algorithm>
#include <cmath>

namespace Simulation
{
namespace
{
// The tolerance for action times. A start or hit time at or below it counts as already used up or
// not set, which is why AdvanceAction clears those times to zero.
constexpr float kEpsilon = Math::kCombatEpsilon;

// Ordinary and counter attacks deliver their damage through the same branch of CombatStep, which
// asks this with the type it saved before the action advanced.
bool IsAttackType(ActionType type)
{
    return type == ActionType::kAttack || type == ActionType::kCounterAttack;
}

// One NaN or infinity among the sixteen components rejects the whole matrix.
bool FiniteMatrix(const ZhqMatrixRow& m)
{
    const ZhqVector4* rows[] = {&m.mRow0, &m.mRow1, &m.mRow2, &m.mRow3};
    for (const ZhqVector4* row : rows)
        if (!std::isfinite(row->x) || !std::isfinite(row->y) || !std::isfinite(row->z) || !std::isfinite(row->w))
            return false;
    return true;
}

// Height is ignored, so ranges are measured on the ground plane even when the target is far above
// or below.
float Distance2D(const ZhqVector3& a, const ZhqVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

// Replaces the running action, or returns false and leaves it untouched when the new type may not
// start now. The times in the given action are relative; AdvanceAction turns them into clock times
// on its first call.
bool CombatParticipant::StartAction(const ParticipantAction& action)
{
    if (!CanStartAction(action.type))
        return false;
    // Damage still pending belongs to the action being replaced. This is also why StartAttack sets
    // its own damage only after this method has succeeded.
    ReleasePendingDamage();
    if (m_pScene)
    {
        // The old triggers have to go before m_Action is overwritten, because their ids are known
        // only from there.
        m_pScene->UnregisterTrigger(this, CombatNames::kTriggerEnd);
        if (m_Action.triggerA)
            m_pScene->UnregisterTrigger(this, m_Action.triggerA);
        if (m_Action.triggerB)
            m_pScene->UnregisterTrigger(this, m_Action.triggerB);
    }
    m_Action = action;
    // Cleared whatever the caller passed in; an action that arrived armed would have its relative
    // times read as clock times.
    m_Action.armed = false;
    if (m_pScene)
    {
        m_pScene->RegisterTrigger(this, CombatNames::kTriggerEnd);
        if (m_Action.triggerA)
            m_pScene->RegisterTrigger(this, m_Action.triggerA);
        if (m_Action.triggerB)
            m_pScene->RegisterTrigger(this, m_Action.triggerB);
    }
    return true;
}

// Reports what became due at this clock: start, hit and end may all come in one call. Each is
// reported once, since its time is cleared, or the type set to kNone, as it fires.
ActionProgress CombatParticipant::AdvanceAction(float clock)
{
    ActionProgress progress;
    ParticipantAction& a = m_Action;
    if (a.type == ActionType::kNone)
        return progress;
    // The first call fixes the times. With start 0.1, end 5 and hit 5 at clock 10 they become
    // 10.1, 15.1 and 15.1. The start must be converted first because the other two are added to
    // it, and a zero hit stays zero, meaning no timed hit.
    if (!a.armed)
    {
        a.start = clock + a.start;
        a.end = a.start + a.end;
        a.hit = a.hit > kEpsilon ? a.hit + a.start : 0.0f;
        a.armed = true;
    }
    if (a.start > kEpsilon && clock >= a.start - kEpsilon)
    {
        progress.started = true;
        // A zero start marks the action as begun, which OnTrigger checks before it accepts a
        // signal.
        a.start = 0.0f;
    }
    if (a.hit > kEpsilon && clock >= a.hit - kEpsilon)
    {
        progress.hit = true;
        a.hit = 0.0f;
    }
    if (clock >= a.end - kEpsilon)
    {
        progress.ended = true;
        // OnTrigger may have set the end to 0.01, so the real time is written back. CombatStep
        // adds the cooldown to it: an action ended at 12 with cooldown 0.25 allows the next
        // decision from 12.25.
        a.end = clock;
        a.type = ActionType::kNone;
        // A hit the animation never signalled lands with the end.
        if (a.hit > kEpsilon)
        {
            progress.hit = true;
            a.hit = 0.0f;
        }
    }
    return progress;
}

// Does not act itself but pulls the end or the hit forward, so that the next AdvanceAction finds
// it due. The value 0.01 lies in the past for a running clock yet is not zero, which for a hit
// would mean that none is left.
void CombatParticipant::OnTrigger(const void* record)
{
    if (!record || !m_Action.armed)
        return;
    const uint32_t trigger = static_cast<const ::UnitSimTriggerData*>(record)->triggerId;
    const bool started = m_Action.start < kEpsilon;
    if (trigger == CombatNames::kTriggerEnd)
    {
        // An end signal that comes before this action has begun is ignored, so it cannot cut short
        // an action still waiting for its start.
        if (started && m_Action.type != ActionType::kNone)
            m_Action.end = 0.01f;
    }
    else if (m_Action.triggerA != 0 && trigger == m_Action.triggerA && started)
        m_Action.hit = 0.01f;
}

// Hands the damage of the running attack over to a projectile. It needs an armed action with a
// second trigger, a target that can be found and a side; otherwise it returns false with the
// pending damage untouched.
bool CombatParticipant::TakeTransfer(const void* record)
{
    CombatSide* own = OwnSide();
    if (!record || !m_Action.armed || m_Action.triggerB == 0 || !FindTarget() || !own)
        return false;
    const auto& trigger = *static_cast<const ::UnitSimTriggerData*>(record);
    // Copied before the release, because the projectile carries this amount on.
    const int32_t damage = m_nPendingDamage;
    ReleasePendingDamage();
    // The shot leaves from the trigger's point of the model at the trigger's time; a record
    // without a usable transform launches from the member, facing its heading.
    ZhqMatrixRow muzzle = trigger.transform;
    if (!FiniteMatrix(muzzle))
    {
        // The rotation fills the matrix first; the last row then receives the position, with w of
        // 1 as for a point.
        ZhqMatrixRow::RotationZ(muzzle, m_fHeading);
        muzzle.mRow3 = ZhqVector4(m_Position.x, m_Position.y, m_Position.z, 1.0f);
    }
    return own->LaunchProjectile(m_Ref, GetTarget(), damage, trigger.effects, ProjectileModel{}, 0, muzzle);
}

// Resolves the attack, starts it as an action and only then books its damage. The damage lands
// later, through CombatStep on the hit or through TakeTransfer as a projectile.
bool CombatParticipant::StartAttack(CombatParticipant* target, bool counter)
{
    AttackResolution resolution;
    if (!target || !ResolveAttack(this, target, resolution))
        return false;
    m_nAttackClass = resolution.attackClass;
    m_nAttackIndex = resolution.attackIndex;
    m_fBlastRadius = resolution.blastRadius;
    m_fSpread = resolution.spread;
    const AppSimulation::CombatAttackDef* entry = AttackEntryInUse();
    const AppSimulation::CombatArtGlobals* globals = m_pScene ? &m_pScene->m_Globals : nullptr;
    ParticipantAction attack;
    attack.type = counter ? ActionType::kCounterAttack : ActionType::kAttack;
    // An entry with momentum starts at once. Others wait a quarter of a random draw, so a draw of
    // 0.8 delays by 0.2 and members deciding in the same step do not all strike together.
    attack.start = entry && entry->HasMomentum ? 0.0f : (m_pScene ? m_pScene->NextRandom() : 0.0f) * 0.25f;
    // The end and hit times are upper bounds: the animation's triggers normally bring them forward
    // through OnTrigger, and the timeouts apply when no signal comes.
    attack.end = globals ? globals->TimeoutAttack : 5.0f;
    attack.hit = globals ? globals->TimeoutApply : 5.0f;
    attack.cooldown = 0.25f;
    attack.triggerA = CombatNames::kTriggerHit;
    attack.triggerB = CombatNames::kTriggerFire;
    if (!StartAction(attack))
        return false;
    // The fraction is cut off, so 12.9 becomes 12. A result of 0 still plays the attack, but
    // CombatStep then applies no hit.
    SetPendingDamage(static_cast<int32_t>(resolution.damage));
    m_bHasAttacked = true;
    return true;
}

// Decides whether to attack, advances the action and delivers its hit. It returns true when no
// action holds the member up: nothing running, a ranged reaction, or a counter-attack that has not
// begun. Without a scene or side it also returns true.
bool CombatParticipant::CombatStep(float clock)
{
    CombatSide* own = OwnSide();
    if (!m_pScene || !own)
        return true;
    CombatParticipant* target = FindTarget();
    // The dead decide nothing, but their action still advances, so false is returned until the
    // death action has run out.
    if (!IsAlive())
    {
        AdvanceAction(clock);
        return m_Action.type != ActionType::kDeath;
    }
    const bool idle = m_Action.type == ActionType::kNone;
    if (idle && clock >= m_Action.end + m_Action.cooldown)
    {
        bool attack = false;
        bool intercept = false;
        // Picks the class and variant the attack would take against this target.
        const AppSimulation::CombatAttackDef* entry = GetAttackEntry();
        // A projectile the target shot may be met in flight; otherwise the target is the look point.
        const CombatProjectile* incoming = nullptr;
        if (target && entry && entry->CanInterceptProjectiles)
        {
            // Serial 0 means no projectile is remembered yet. The reference is looked up again on
            // each decision, since the projectile may be gone by then.
            if (m_InterceptProjectile.serial == 0)
                m_InterceptProjectile = target->m_LastProjectile;
            const CombatSide* theirs = m_pScene->FindSide(target->m_Ref.side);
            incoming = theirs ? theirs->FindProjectile(m_InterceptProjectile) : nullptr;
        }
        if (incoming)
        {
            m_Current.lookPoint = incoming->m_Position;
            // A ratio of zero turns interception off. With a ratio of 0.6 a projectile at progress
            // 0.5 is only watched, and one at 0.7 is met.
            intercept = entry->InterceptRatio > kEpsilon && incoming->Progress() > entry->InterceptRatio;
        }
        else if (target && target->IsAlive())
            m_Current.lookPoint = target->m_Position;
        if (m_Current.engage && target)
        {
            // Measured to the target's rim: 30 between the centres and a radius of 5 give 25.
            // Standing inside the radius counts as 0 rather than a negative distance.
            const float distance =
                std::max(Distance2D(m_Position, m_Current.lookPoint) - target->m_Movement.radius, 0.0f);
            float range = m_Current.attackRange;
            if (m_Ref.side == 3 || m_Ref.side == 4 ||
                (m_Current.type == CommandType::kAttackTarget && !own->m_bAtRange))
                range = AttackRange();
            // Ten percent of slack: with a range of 50 the attack is ruled out from 55 on. Beyond
            // that, or against a dead target, only an interception remains.
            if (distance >= 1.1f * range || !target->IsAlive())
                attack = intercept;
            else if (own->m_bAtRange && m_nKind != ParticipantKind::kAir)
                attack = true;
            else if (own->m_bAtRange || intercept || m_Ref.side >= 2)
                attack = InAttackArc(m_Current.lookPoint, target->m_Movement.radius);
            else if (m_pScene->FindParticipant(target->GetTarget()) || intercept)
                attack = InAttackArc(m_Current.lookPoint, target->m_Movement.radius);
        }
        else
            attack = intercept;
        if (attack && intercept)
        {
            ParticipantAction meet;
            // Meeting a projectile only plays the attack state. The type kAnimation fails
            // IsAttackType, so the hit branch below never deals damage for it.
            meet.type = ActionType::kAnimation;
            meet.end = m_pScene->m_Globals.TimeoutAnim;
            meet.name = CombatNames::StateName(CombatNames::State::kAttack);
            StartAction(meet);
        }
        else if (attack)
            StartAttack(target, false);
    }
    // A counter-attack still waiting strikes at once when its target is in reach.
    if (m_Action.type == ActionType::kCounterAttack && m_Action.start > kEpsilon && target && target->IsAlive() &&
        Distance2D(m_Position, target->m_Position) <= AttackRange())
        m_Action.start = 0.01f;
    // Saved because AdvanceAction sets the type to kNone when the action ends, and a hit may land
    // in that same step. Reading the type afterwards would lose that hit.
    const ActionType running = m_Action.type;
    const uint32_t triggerA = m_Action.triggerA, triggerB = m_Action.triggerB;
    const ActionProgress progress = AdvanceAction(clock);
    if (progress.ended)
    {
        m_pScene->UnregisterTrigger(this, CombatNames::kTriggerEnd);
        if (triggerA)
            m_pScene->UnregisterTrigger(this, triggerA);
        if (triggerB)
            m_pScene->UnregisterTrigger(this, triggerB);
    }
    if (progress.hit && IsAttackType(running) && m_nPendingDamage > 0)
    {
        // Read before ApplyHit so that Retarget gets the target the blow was aimed at, whatever
        // the hit does to the current one.
        const ParticipantRef aimed = GetTarget();
        ApplyHit(this, FindTarget(), static_cast<uint32_t>(m_nPendingDamage));
        Retarget(aimed, m_fBlastRadius, m_fSpread);
    }
    // Comes after the hit branch, which still needs the amount.
    if (progress.ended)
        ReleasePendingDamage();
    const bool waiting = m_Action.type == ActionType::kCounterAttack && m_Action.start > kEpsilon;
    return m_Action.type == ActionType::kNone || m_Action.type == ActionType::kRangedReaction || waiting;
}
} // namespace Simulation
