/*
 * Turns one side's combat result into participants and a damage total, then plays the side's
 * phases and projectiles and finally hands the members' state back to the sim unit. Init reads the
 * percentages, reveals the unit and builds the participants, whose total depends on those
 * percentages. Step moves the shots before it updates the phase. ResolveAttack weighs the totals
 * of both sides to decide what a hit deals, and ApplyHit lands it. m_nHealth holds damage taken,
 * so 100 is a dead member, and damage that members bring into the combat counts towards their
 * side's total.
 */
#include "App/Simulation/CombatSide.h"

#include "App/Simulation/CombatParticipantKinds.h"
#include "App/Simulation/CombatPhases.h"
#include "App/Simulation/CombatResultValues.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationMath.h"
#include "App/Simulation/Simulation_CombatProjectile.h"
#include "App/Simulation/Simulation_PhasedCombat.h"

#include <algorithm>
#include <cmath>

namespace Simulation
{
namespace
{
// v as a percentage of m (m at least 1), at least 1 when v is positive: a hit is never shown
// as none. 64-bit, so the gameplay library's largest values cannot overflow.
int32_t Percent(int32_t value, int32_t maximum, int32_t high)
{
    // The division drops the fraction, so 299 of 300 gives 99, while 1 of 300 gives 0 and is
    // raised to 1 by the lower bound. A negative value ends at 0.
    const int64_t percent = static_cast<int64_t>(value) * 100 / maximum;
    return static_cast<int32_t>(std::clamp<int64_t>(percent, value > 0 ? 1 : 0, high));
}

bool IsVisibleUnit(uint64_t key)
{
    const AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(key);
    return unit && unit->Visible;
}

ParticipantKind KindOf(const AppSimulation::MemberCombatDef* def, const AppSimulation::SimMemberMovement& movement)
{
    // The order settles mixed cases: a naval member with a flight height stays naval, and a flying
    // one with a turn radius counts as air. Without a definition only the flight height can tell,
    // and everything else is foot.
    if (def && def->IsNaval)
        return ParticipantKind::kNaval;
    if (std::fabs(movement.FlightHeight) > Math::kCombatEpsilon)
        return ParticipantKind::kAir;
    if (def && std::fabs(def->VehicleTurnRadius) > Math::kCombatEpsilon)
        return ParticipantKind::kVehicle;
    return ParticipantKind::kFoot;
}

uint32_t CappedDamage(const CombatParticipant& participant, bool withIncoming)
{
    int64_t damage = participant.m_nHealth;
    // A negative registration is ignored, not taken off the damage. With 60 taken and 70
    // registered the sum of 130 counts as 100, so excess damage on one member does not pay for
    // another.
    if (withIncoming)
        damage += std::max(participant.m_nIncomingDamage, 0);
    return static_cast<uint32_t>(std::min<int64_t>(damage, 100));
}

bool NamesParticipant(const ParticipantRef& ref, const CombatParticipant& participant)
{
    return ref.side == participant.m_Ref.side && ref.index == participant.m_Ref.index;
}

void FillAttack(const CombatParticipant& attacker, AttackResolution& out)
{
    out.attackClass = attacker.m_nAttackClass;
    out.attackIndex = attacker.m_nAttackIndex;
    // Without an entry the blast radius and spread keep the 0 that ResolveAttack set at its start.
    if (const AppSimulation::CombatAttackDef* entry = attacker.AttackEntryInUse())
    {
        out.blastRadius = entry->BlastRadius;
        out.spread = entry->BulletSpreadHalfAngle;
    }
}
} // namespace

SideResult ReadSideResult(const Data::TypedVariantMap* map)
{
    using namespace SideResultKeys;
    SideResult result;
    const int32_t before = ReadResultInt(map, kDamageBefore);
    const int32_t after = ReadResultInt(map, kDamageAfter);
    const int32_t defenseBefore = ReadResultInt(map, kDefenseDamageBefore);
    const int32_t defenseAfter = ReadResultInt(map, kDefenseDamageAfter);
    // A missing maximum reads as 0; it is raised to 1 because Percent divides by it.
    result.m_nMaxHitPoints = std::max(ReadResultInt(map, kMaxHitPoints), 1);
    result.m_nMaxDefenseHitPoints = std::max(ReadResultInt(map, kMaxDefenseHitPoints), 1);
    // Damage below 0 counts as none, so it deals none either.
    const int64_t dealt = std::clamp<int64_t>(int64_t{std::max(after, 0)} - std::max(before, 0), 0, 99);
    const int64_t defenseDealt =
        std::clamp<int64_t>(int64_t{std::max(defenseAfter, 0)} - std::max(defenseBefore, 0), 0, 99);
    result.m_nDamageBefore = Percent(before, result.m_nMaxHitPoints, 100);
    result.m_nDamageAfter = Percent(after, result.m_nMaxHitPoints, 100);
    result.m_nDefenseDamageBefore = Percent(defenseBefore, result.m_nMaxDefenseHitPoints, 100);
    result.m_nDefenseDamageAfter = Percent(defenseAfter, result.m_nMaxDefenseHitPoints, 100);
    result.m_nDamageDealt = Percent(static_cast<int32_t>(dealt), result.m_nMaxHitPoints, 99);
    result.m_nDefenseDamageDealt = Percent(static_cast<int32_t>(defenseDealt), result.m_nMaxDefenseHitPoints, 99);
    CombatPlot plot;
    ReadResultPlot(map, kPlot, plot);
    if (plot.IsKnown())
        result.m_Plot = plot;
    return result;
}

CombatSide::CombatSide(PhasedCombatScene* scene, const GameCore::ComponentRef& combatant,
                       const GameCore::ComponentRef& simUnit, int32_t slot)
    : m_pScene(scene), m_Combatant(combatant), m_SimUnit(simUnit), m_nSlot(slot)
{
}

CombatSide::~CombatSide()
{
    // The phase was created with a pointer to this side, so it goes while the lists still exist.
    // Left to the members' own order it would be destroyed after them, since it is declared before
    // them.
    m_pPhase.reset();
    m_Projectiles.clear();
    m_Participants.clear();
}

bool CombatSide::Init(const Data::TypedVariantMap* result, const CombatPlot& plot, bool dead)
{
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_SimUnit);
    if (AppSimulation::SimUnit* unit = AppSimulation::SimUnitSystem::FindUnit(key))
    {
        // Only the combatant's own unit is revealed, and m_bRevealed makes Restore hide it again.
        // A hidden proxy stays hidden, so BuildParticipants then finds no visible unit and returns
        // false.
        if (!unit->Visible && !ShowsProxy())
        {
            AppSimulation::SimUnitSystem::SetUnitVisible(worker, key, true);
            m_bRevealed = true;
            // Looked up again so that nothing below depends on a pointer from before the call.
            unit = AppSimulation::SimUnitSystem::FindUnit(key);
        }
        if (unit)
        {
            unit->CombatState = 1;
            AppSimulation::SimUnitSystem::WrapPositionPositive(m_Position, {unit->X, unit->Y, unit->Z},
                                                               m_pScene && m_pScene->m_bWrapped);
        }
    }
    m_Result = ReadSideResult(result);
    if (plot.IsKnown())
        m_Result.m_Plot = plot;
    if (dead)
    {
        // With 100 after the combat, the total in BuildParticipants covers every living member
        // that can take damage, whatever the result said.
        m_Result.m_nDamageBefore = 100;
        m_Result.m_nDamageAfter = 100;
        m_Result.m_nMaxHitPoints = 100;
        m_Result.m_nDamageDealt = 0;
    }
    // Has to come last: the damage to take is derived from m_Result.
    return BuildParticipants();
}

bool CombatSide::BuildParticipants()
{
    namespace Sim = AppSimulation::SimUnitSystem;
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_SimUnit);
    if (!IsVisibleUnit(key))
        return false;
    // FormationSlot starts from the default slots, so they must be laid out before the loop.
    LayoutSlots(0, 0);
    const uint32_t members = Sim::GetMemberCount(worker, key);
    struct Order
    {
        int32_t member;
        uint32_t formationIndex;
    };
    std::vector<Order> order;
    for (uint32_t j = 0; j < members; ++j)
    {
        AppSimulation::SimMemberState state;
        if (Sim::GetMemberState(worker, key, static_cast<int32_t>(j), state) && state.DamageState < 100)
            order.push_back({static_cast<int32_t>(j), state.Reserved});
    }
    // Participants are numbered in formation order. The stable sort keeps members with the same
    // formation index in member order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Order& a, const Order& b) { return a.formationIndex < b.formationIndex; });

    const AppSimulation::UnitCombatArt& art = AppSimulation::UnitCombatArt::Get();
    const bool wrapped = m_pScene && m_pScene->m_bWrapped;
    uint32_t damageFree = 0;
    for (const Order& entry : order)
    {
        AppSimulation::SimMemberState state;
        if (!Sim::GetMemberState(worker, key, entry.member, state) || state.DamageState >= 100)
            continue;
        AppSimulation::SimMemberMovement movement;
        Sim::GetMemberMovement(key, 0, movement);
        const AppSimulation::MemberCombatDef* def = nullptr;
        if (const uint32_t* combat = art.FindMemberTypeCombat(state.MemberTypeHash))
            def = art.FindMemberCombat(*combat);
        const int32_t index = static_cast<int32_t>(m_Participants.size());
        auto participant = MakeParticipant(m_pScene, m_SimUnit, m_nSlot, index, entry.member, KindOf(def, movement));
        ZhqVector3 position;
        Sim::WrapPositionPositive(position, {state.X, state.Y, state.Z}, wrapped);
        participant->m_Position = position;
        participant->SetGoal(position, state.Heading);
        participant->m_fHeading = state.Heading;
        participant->m_fPitch = state.Pitch;
        participant->m_fRoll = state.Roll;
        participant->SetHealth(static_cast<uint32_t>(std::max(state.DamageState, 0)), 0);
        ParticipantMovement& block = participant->m_Movement;
        if (def)
            block.ApplyMemberCombat(*def);
        block.leanFactor = movement.TurnRate;
        block.flightAltitude = movement.FlightHeight;
        block.useClimbProfile = movement.UseClimbProfile;
        block.artHashes[0] = state.ArtHashes[0];
        block.artHashes[1] = state.ArtHashes[1];
        // Uses the flight altitude set just above: at an altitude of 4 the member is airborne when
        // its z is over 3.
        participant->m_bAirborne =
            participant->GetKind() == ParticipantKind::kAir && position.z > 0.75f * block.flightAltitude;
        // The first living member's unit type gives cohesion and formations to the whole side.
        // This must precede the FormationSlot call below, which already needs the formations for
        // this participant.
        if (index == 0)
        {
            const uint32_t* unitCombat = art.FindUnitTypeCombat(state.UnitTypeHash);
            if (const AppSimulation::UnitCombatDef* unitDef = unitCombat ? art.FindUnitCombat(*unitCombat) : nullptr)
            {
                m_nCohesion = unitDef->Cohesion;
                m_nSupportUnit = unitDef->SupportUnit;
                m_Formation = unitDef->Formation;
                m_DefensiveFormation = unitDef->DefensiveFormation;
            }
        }
        m_Slots.push_back(FormationSlot(static_cast<size_t>(index)));
        if (block.noDamage)
            ++damageFree;
        AdoptParticipant(std::move(participant));
    }

    const int64_t created = static_cast<int64_t>(m_Participants.size());
    const int64_t free = damageFree;
    const int64_t total = members;
    m_nMaxDamage = static_cast<uint32_t>((created - free) * 100);
    // The total is the state to end at, not damage to add to what members already have. With four
    // members, one dead beforehand, none damage-free and 50 percent after, it is 4 * 50 - 100 =
    // 100, out of at most 300. At 10 percent it would be -60 and becomes 0. Close special combat
    // takes everything at 100 percent and otherwise a flat 10.
    int64_t toTake = 0;
    if (m_pScene && m_pScene->m_nCombatType == CombatTypes::kCloseSpecial)
        toTake = m_Result.m_nDamageAfter >= 100 ? (created - free) * 100 : 10;
    else
        toTake = (total - free) * m_Result.m_nDamageAfter - (total - created) * 100;
    // Members dead before the combat count as taken already; what is left never goes below
    // nothing nor beyond what the living can take.
    m_nDamageToTake = static_cast<uint32_t>(std::clamp<int64_t>(toTake, 0, m_nMaxDamage));
    return created > 0;
}

CombatSide::Slot CombatSide::FormationSlot(size_t index) const
{
    Slot slot = GetDefaultSlot(index);
    const AppSimulation::CombatFormationDef& formation = IsAttacking() ? m_Formation : m_DefensiveFormation;
    const size_t offsets = formation.Offsets.size();
    if (formation.IsDefined && offsets > 0)
    {
        // Members beyond the last offset start another row: with three offsets, index 7 uses
        // offset 1 and stands two row spacings further back. The height remains that of the
        // default slot.
        const AppSimulation::FormationOffset& offset = formation.Offsets[index % offsets];
        slot.forward = offset.Forward - static_cast<float>(index / offsets) * formation.RowSpacing;
        slot.left = offset.Left;
    }
    return slot;
}

const AppSimulation::CombatFormationDef& CombatSide::FormationForRole() const
{
    return IsAttacking() ? m_Formation : m_DefensiveFormation;
}

CombatParticipant* CombatSide::AdoptParticipant(std::unique_ptr<CombatParticipant> participant)
{
    if (!participant)
        return nullptr;
    // The index is made equal to the position in the list, which LaunchProjectile relies on to
    // find the shooter. The returned pointer survives later appends, because the list holds owning
    // pointers.
    participant->m_Ref.index = static_cast<int32_t>(m_Participants.size());
    m_Participants.push_back(std::move(participant));
    return m_Participants.back().get();
}

CombatParticipant* CombatSide::GetParticipant(size_t index) const
{
    return index < m_Participants.size() ? m_Participants[index].get() : nullptr;
}

// Rounds the total down to whole members, so 250 becomes 200. Reaching 100 on either main side is
// enough: with 150 against 60, the two end at 100 and 0. The order in which sides are truncated
// does not matter, since a total of 100 or more stays at 100 or more.
void CombatSide::TruncateDamage(bool whole)
{
    if (!whole || !m_pScene)
        return;
    const CombatSide* attacker = m_pScene->FindSide(0);
    const CombatSide* defender = m_pScene->FindSide(1);
    if (!attacker || !defender || (attacker->m_nDamageToTake < 100 && defender->m_nDamageToTake < 100))
        return;
    m_nDamageToTake = m_nDamageToTake / 100u * 100u;
}

void CombatSide::Begin()
{
    for (const auto& participant : m_Participants)
        participant->Init();
}

bool CombatSide::Step(uint32_t step)
{
    // The shots in flight first: a finished one (or an empty entry) goes, the rest keep their order.
    bool projectilesDone = true;
    const float clock = m_pScene ? m_pScene->m_fElapsed : 0.0f;
    const float sceneStep = m_pScene ? m_pScene->m_fStep : 0.0f;
    for (size_t i = 0; i < m_Projectiles.size();)
    {
        const bool done = !m_Projectiles[i] || m_Projectiles[i]->Update(clock, sceneStep);
        // One shot still in flight keeps the step open, even when others finish.
        projectilesDone = projectilesDone && done;
        if (done && m_Projectiles[i] && m_Projectiles[i]->m_bImpacted)
            ++m_nShotsLanded;
        // Erasing moves the next shot into position i, so i advances only when nothing was
        // removed.
        if (done)
            m_Projectiles.erase(m_Projectiles.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }

    if (step < m_PhaseTypes.size())
    {
        const int32_t type = m_PhaseTypes[step];
        // Compares the type of the last step played with the new one, so m_nPhaseIndex may change
        // only afterwards. Neighbouring steps of the same type keep one phase running, without
        // Exit and Enter between them.
        const bool same = m_pPhase && static_cast<size_t>(m_nPhaseIndex) < m_PhaseTypes.size() &&
                          m_PhaseTypes[static_cast<size_t>(m_nPhaseIndex)] == type;
        if (!same)
        {
            if (m_pPhase)
                m_pPhase->Exit();
            m_pPhase = CreatePhase(this, type);
            if (m_pPhase)
                m_pPhase->Enter();
        }
        m_nPhaseIndex = static_cast<int32_t>(step);
    }
    else if (m_pPhase)
    {
        // Past the end of the plan the phase is left once; later calls find none and wait only for
        // the shots.
        m_pPhase->Exit();
        m_pPhase.reset();
    }
    const bool phaseDone = m_pPhase ? m_pPhase->Update() : true;
    return projectilesDone && phaseDone;
}

bool CombatSide::LaunchProjectile(const ParticipantRef& shooter, const ParticipantRef& target, int32_t damage,
                                  Graphics::VisualEffectSystem* effects, const ProjectileModel& model,
                                  int32_t modelIndex, const ZhqMatrixRow& launchTransform)
{
    // One counter serves all sides and is raised before use, so the first serial is 1 and 0 can
    // mean no projectile. The list position in the id can occur again once shots have been erased;
    // the serial keeps such ids apart.
    static int32_t launches = 0;
    const ProjectileId id{m_nSlot, static_cast<int32_t>(m_Projectiles.size()), ++launches};
    std::unique_ptr<CombatProjectile> projectile;
    CombatProjectile::Create(projectile, m_pScene, id, shooter, target, damage, effects, model, modelIndex,
                             launchTransform);
    if (!projectile)
        return false;
    // A shooter index of -1 still launches, but then no participant remembers the shot.
    if (shooter.index >= 0 && static_cast<size_t>(shooter.index) < m_Participants.size())
        m_Participants[static_cast<size_t>(shooter.index)]->m_LastProjectile = id;
    m_Projectiles.push_back(std::move(projectile));
    ++m_nShotsLaunched;
    return true;
}

CombatProjectile* CombatSide::FindProjectile(const ProjectileId& id) const
{
    if (id.serial == 0)
        return nullptr;
    // Step erases finished shots, so the id of one finds nothing afterwards.
    for (const auto& projectile : m_Projectiles)
        if (projectile && projectile->m_Id == id)
            return projectile.get();
    return nullptr;
}

bool CombatSide::HasParticipantOfKind(ParticipantKind kind) const
{
    return std::any_of(m_Participants.begin(), m_Participants.end(),
                       [kind](const auto& participant) { return participant->GetKind() == kind; });
}

uint32_t CombatSide::TotalDamage() const
{
    uint32_t total = 0;
    for (const auto& participant : m_Participants)
        if (!participant->m_Movement.noDamage)
            total += CappedDamage(*participant, false);
    return total;
}

uint32_t CombatSide::TotalDamageWithIncoming() const
{
    uint32_t total = 0;
    for (const auto& participant : m_Participants)
        if (!participant->m_Movement.noDamage)
            total += CappedDamage(*participant, true);
    return total;
}

uint32_t CombatSide::RemainingDamage() const
{
    // The min keeps the unsigned difference from wrapping: with 200 to take and 230 taken or
    // registered, the answer is 0.
    return m_nDamageToTake - std::min(TotalDamageWithIncoming(), m_nDamageToTake);
}

CombatSide::Slot CombatSide::GetSlot(size_t i) const
{
    return i < m_Slots.size() ? m_Slots[i] : Slot{};
}

CombatSide::Slot CombatSide::GetDefaultSlot(size_t i) const
{
    return i < m_DefaultSlots.size() ? m_DefaultSlots[i] : Slot{};
}

ParticipantRef CombatSide::FindTarget(const CombatParticipant* participant, float range, float secondRange) const
{
    // The running phase chooses targets; without one a default reference comes back.
    return m_pPhase ? m_pPhase->FindTarget(participant, range, secondRange) : ParticipantRef{};
}

void CombatSide::StopAll()
{
    for (const auto& participant : m_Participants)
        participant->Reset();
}

void CombatSide::PushMemberDamage()
{
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_SimUnit);
    const bool special = m_pScene && m_pScene->m_nCombatType == CombatTypes::kCloseSpecial;
    for (const auto& participant : m_Participants)
    {
        // Close special combat writes back only the dead; for a member at 40 nothing is written.
        if (special && participant->m_nHealth < 100)
            continue;
        // A proxy's members are written as dead, whatever their participants took.
        const int32_t damage = ShowsProxy() ? 100 : static_cast<int32_t>(participant->m_nHealth);
        AppSimulation::SimUnitSystem::SetMemberDamage(worker, key, participant->m_Ref.member, damage);
    }
}

void CombatSide::LayoutSlots(uint8_t faceAbout, int32_t flag)
{
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_SimUnit);
    // A hidden unit keeps the default slots of the previous layout.
    if (!IsVisibleUnit(key))
        return;
    const uint32_t members = AppSimulation::SimUnitSystem::GetMemberCount(worker, key);
    std::vector<AppSimulation::SimFormationOffset> offsets(members);
    AppSimulation::SimUnitSystem::GetFormationOffsets(worker, key, faceAbout, flag, &offsets);
    // The call gets the vector by pointer and could change its size, so the count is bounded by
    // both numbers.
    const size_t count = std::min<size_t>(members, offsets.size());
    m_DefaultSlots.clear();
    for (size_t i = 0; i < count; ++i)
        m_DefaultSlots.push_back({offsets[i].X, offsets[i].Y, offsets[i].Z});
}

void CombatSide::Restore()
{
    namespace Sim = AppSimulation::SimUnitSystem;
    const uint32_t worker = CombatWorker();
    const uint64_t key = ToUnitKey(m_SimUnit);
    if (ShowsProxy())
        return;
    AppSimulation::SimUnit* unit = Sim::FindUnit(key);
    if (!unit)
        return;
    if (unit->Visible)
    {
        for (const auto& participant : m_Participants)
        {
            // Only death is handed back: a participant at 60 is written as 0, one at 100 as 100.
            const int32_t damage = participant->m_nHealth >= 100 ? static_cast<int32_t>(participant->m_nHealth) : 0;
            Sim::SetMemberDamage(worker, key, participant->m_Ref.member, damage);
            Sim::SetMemberPitchRoll(worker, key, participant->m_Ref.member, 0.0f, 0.0f);
        }
        Sim::SetAnimationState(worker, key, "IDLE");
        if ((unit = Sim::FindUnit(key)) != nullptr)
            unit->CombatState = 0;
    }
    // Comes after the member writes, and undoes only what Init revealed; a unit that was visible
    // before stays visible.
    if (m_bRevealed)
        Sim::SetUnitVisible(worker, key, false);
}

void ApplyHit(CombatParticipant* attacker, CombatParticipant* target, uint32_t amount)
{
    if (!attacker || !target)
        return;
    // The amount is capped before the addition, so a huge one cannot wrap round to a small sum.
    // With 40 taken, an amount of 250 counts as 100 and the target ends at 100.
    const uint32_t damage = std::min<uint32_t>(target->m_nHealth + std::min<uint32_t>(amount, 100), 100);
    target->SetHealth(damage, attacker->GetKillTypes());
    // Withdrawn only after the damage has landed, so that the side's total with incoming damage
    // does not dip in between and make room for another hit.
    attacker->ReleasePendingDamage();
}

// Works out the damage but does not land it. A false answer leaves out.damage at 0, yet a true one
// can too: the attack is then made without harm. With late set, damage is possible although the
// two do not target each other; silent leaves out the target's reaction; forced skips the check
// for a target that is already attacking back. The branch for a side at range looks at neither
// late nor forced.
bool ResolveAttack(CombatParticipant* attacker, CombatParticipant* target, AttackResolution& out, bool late,
                   bool silent, bool forced)
{
    out = AttackResolution{};
    if (!attacker || !target || !attacker->m_pScene)
        return false;
    PhasedCombatScene* scene = attacker->m_pScene;
    CombatSide* own = scene->FindSide(attacker->m_Ref.side);
    CombatSide* enemy = scene->FindSide(target->m_Ref.side);
    if (!own || !enemy)
        return false;

    if (own->m_bAtRange)
    {
        const uint32_t need = enemy->RemainingDamage();
        // The smaller of the target's room and its side's remaining damage: a target at 70 whose
        // side has 50 left gets 30.
        out.damage = std::min(100u - std::min(target->m_nHealth, 100u), need);
        // An attacker's first attack goes ahead even for 0 damage. Another one needs a target with
        // nothing registered against it and damage left to deal.
        if (!attacker->m_bHasAttacked || (target->m_nIncomingDamage == 0 && out.damage != 0))
        {
            if (!silent && target->CurrentAction().type != ActionType::kRangedReaction)
                target->React(3, 0, false);
            FillAttack(*attacker, out);
            return true;
        }
        out.damage = 0;
        return false;
    }

    const bool mutual =
        NamesParticipant(attacker->GetTarget(), *target) && NamesParticipant(target->GetTarget(), *attacker);
    // When two target each other and the target is already attacking, its attack stands for the
    // exchange and this one is dropped.
    if (!forced && mutual && !target->IsNotAttacking())
        return false;
    // Landed and registered damage already add up to a kill: at 60 plus 40 there is nothing left
    // to hit.
    if (static_cast<int64_t>(target->m_nHealth) + std::max(target->m_nIncomingDamage, 0) >= 100)
        return false;

    // Both directions are worked out, because the attacker can be hurt in the same exchange.
    uint32_t toAttacker = std::min(100u - std::min(attacker->m_nHealth, 100u), own->RemainingDamage());
    uint32_t toTarget = std::min(100u - std::min(target->m_nHealth, 100u), enemy->RemainingDamage());
    // What the enemy side could still take after this hit. With a maximum and total of 300, 200
    // already taken and 100 dealt now, it is 0: the hit finishes the side. With a total of 200 and
    // 100 taken, the same hit leaves 100.
    int64_t targetRest = static_cast<int64_t>(enemy->m_nMaxDamage) - toTarget -
                         std::min(enemy->TotalDamageWithIncoming(), enemy->m_nDamageToTake);

    const int32_t attackerSlot = attacker->m_Ref.side;
    const bool attackerDefends = attackerSlot == 1 || attackerSlot == 3 || attackerSlot == 4;
    const bool groundAttacker =
        attacker->GetKind() == ParticipantKind::kFoot || attacker->GetKind() == ParticipantKind::kVehicle;
    // Defenders on the ground do not attack an air target that would take no damage.
    if (toTarget == 0 && target->GetKind() == ParticipantKind::kAir && groundAttacker && attackerDefends)
        return false;
    // With slot 3 or 4 present the rest cannot be 0, so a hit on slot 1 is not treated as the one
    // that finishes its side.
    if (target->m_Ref.side == 1 && (scene->FindSide(3) || scene->FindSide(4)))
        targetRest += 100;
    if (attackerSlot == 3 || attackerSlot == 4)
    {
        const CombatSide* defender = scene->FindSide(1);
        // Slots 3 and 4 go through as late, except when the hit would finish the target's side
        // while slot 1 still has damage to take; then the caller's value stands.
        late = late || !defender || targetRest != 0 || defender->TotalDamage() >= defender->m_nDamageToTake;
    }
    // One exchange must not kill both. Usually the attacker is spared; if the hit would finish the
    // enemy side, the target is spared instead, and the check further down then turns the attack
    // away.
    if (attacker->m_nHealth + toAttacker > 99 && target->m_nHealth + toTarget > 99)
    {
        if (targetRest == 0)
            toTarget = 0;
        else
            toAttacker = 0;
    }
    // An attack on a target engaged elsewhere is made with 0 damage, and not at all by a member
    // marked diesLast.
    if (!mutual && !late)
    {
        FillAttack(*attacker, out);
        return !attacker->m_Movement.diesLast;
    }

    const AppSimulation::CombatAttackDef* entry = attacker->GetAttackEntry();
    const bool momentum = entry && entry->HasMomentum;
    int32_t reaction = 0;
    if (toAttacker == 0)
    {
        // The dodge is rolled only when the target takes no damage. Momentum gives reaction 5
        // whether or not the dodge succeeds.
        if (toTarget > 0 || !target->RollDodge())
            reaction = momentum ? 5 : 2;
        else
            reaction = momentum ? 5 : 4;
    }
    else
    {
        // The attacker would be hurt and deal nothing in return, so the attack is not made.
        if (toTarget == 0)
            return false;
        reaction = momentum ? 5 : 2;
    }
    out.damage = toTarget;
    // Only a target that is fighting this attacker reacts; toAttacker goes along as the damage it
    // deals back.
    if (!silent && mutual)
        target->React(reaction, toAttacker, reaction == 5);
    FillAttack(*attacker, out);
    return true;
}
} // namespace Simulation
