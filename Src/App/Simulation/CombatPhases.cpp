/*
 * Maps phase types to the factories that build them and holds the behaviour common to all phases.
 * CreatePhase looks a type up in the table and hands the side's scene to the factory. From then on
 * Enter stamps the scene clock, and timeouts are measured against that stamp. FindTarget ranks the
 * opposing side's living participants for one attacker, reading the targets both sides currently
 * hold.
 */
#include "App/Simulation/CombatPhases.h"

#include "App/Simulation/CombatNames.h"
#include "App/Simulation/CombatPhaseSupport.h"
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
// One row per type; the factories share this signature so that the table can hold plain function
// pointers.
struct PhaseRow
{
    int32_t type;
    const char* name;
    std::unique_ptr<CombatPhase> (*create)(PhasedCombatScene* scene, CombatSide* side, int32_t type);
};

// Serves three rows; only MeleeWait is created as engaged.
std::unique_ptr<CombatPhase> MakeWait(PhasedCombatScene* scene, CombatSide* side, int32_t type)
{
    return PhaseSupport::MakeWaitPhase(scene, side, type, type == kPhaseMeleeWait);
}

// The phase types and the class that plays each.
constexpr PhaseRow kPhases[] = {
    {kPhaseHold, "Hold", &MakeWait},
    {kPhaseWait, "Wait", &MakeWait},
    {kPhaseRegroup, "Regroup", &PhaseSupport::MakeMovePhase},
    {kPhaseAdvance, "Advance", &PhaseSupport::MakeMovePhase},
    {kPhaseApproach, "Approach", &PhaseSupport::MakeMovePhase},
    {kPhaseFaceOff, "FaceOff", &PhaseSupport::MakeMovePhase},
    {kPhaseMelee, "Melee", &PhaseSupport::MakeMeleePhase},
    {kPhaseMeleeWait, "MeleeWait", &MakeWait},
    {kPhaseVolley, "Volley", &PhaseSupport::MakeVolleyPhase},
    {kPhaseInterceptVolley, "InterceptVolley", &PhaseSupport::MakeVolleyPhase},
    {kPhaseSupportVolley, "SupportVolley", &PhaseSupport::MakeVolleyPhase},
    {kPhaseVictory, "Victory", &PhaseSupport::MakeVictoryPhase},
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

// An override must call this, or the timeout counts from a start of 0.
void CombatPhase::Enter()
{
    m_fStart = Clock();
}

float CombatPhase::Clock() const
{
    return m_pScene ? m_pScene->m_fElapsed : 0.0f;
}

// Entered at 3.0 with the default duration of 10, a phase times out once the clock reaches 13.0.
bool CombatPhase::TimedOut() const
{
    return !m_pScene || m_pScene->m_fElapsed >= m_fStart + m_fDuration;
}

CombatSide* CombatPhase::EnemySide() const
{
    return m_pScene && m_pSide ? m_pScene->OpposingSide(m_pSide->m_nSlot) : nullptr;
}

// Filters by range and arc, then sorts by preference and returns the first. The result is a null
// reference if the attacker cannot fight or nothing passes the filters.
ParticipantRef CombatPhase::FindTarget(const CombatParticipant* u, float range, float secondRange) const
{
    if (!u || !m_pScene || !u->CanTakeHitOrAttack())
        return ParticipantRef{};
    const CombatSide* own = m_pScene->FindSide(u->m_Ref.side);
    const CombatSide* enemy = m_pScene->OpposingSide(u->m_Ref.side);
    if (!enemy)
        return ParticipantRef{};
    // A bit set of enemies already targeted by the attacker's side. Indices wrap at 32, so 1 and
    // 33 share a bit; a clash only lowers a candidate's rank and never excludes it.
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
        // An enemy exactly at the range is out. A range below the epsilon switches the test off.
        if (range >= Math::kCombatEpsilon && range <= d)
            continue;
        // The arc test is skipped when both stand on practically the same spot, where no bearing
        // can be taken.
        if (d >= Math::kCombatEpsilon && secondRange >= Math::kCombatEpsilon &&
            !u->InAttackArc(c->m_Position, c->m_Movement.radius, secondRange))
            continue;
        const ParticipantRef& its = c->GetTarget();
        const bool targetsMe = its.side == u->m_Ref.side && its.index == u->m_Ref.index;
        // A reference to a participant that can no longer be found counts as no target, so that
        // enemy is not busy.
        const bool hasTarget = m_pScene->FindParticipant(its) != nullptr;
        candidates.push_back({c.get(), d2, targetsMe, hasTarget && !targetsMe,
                              (taken & (1u << (static_cast<uint32_t>(c->m_Ref.index) % 32u))) != 0,
                              c->m_Movement.diesLast});
    }
    if (candidates.empty())
        return ParticipantRef{};
    // The criteria apply strictly in order, with distance last: a free enemy 40 away beats a busy
    // one 5 away, and those marked to die last come after all others.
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

// Returns null for an unknown type or a missing side, so the caller must check before calling
// Enter.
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
