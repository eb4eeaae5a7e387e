#pragma once
// One combatant of a phased combat scene: the participants made from its sim unit's living
// members, laid out in the unit's combat formation, the damage they must take in total, the
// plan of phases it plays one step at a time and the projectiles its participants shot. At the
// end it hands the members' state back to the unit simulation.
#include "App/Simulation/CombatIds.h"
#include "App/Simulation/CombatParticipant.h"
#include "App/Simulation/UnitCombatArt.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Data
{
class TypedVariantMap;
}

namespace Graphics
{
class VisualEffectSystem;
}

namespace Simulation
{
struct ProjectileModel;
class CombatPhase;
class CombatProjectile;
class PhasedCombatScene;

// What the gameplay library says about one side, as percentages of the unit's hit points.
struct SideResult
{
    int32_t m_nDamageBefore = 0;
    int32_t m_nDamageAfter = 0;
    int32_t m_nDefenseDamageBefore = 0;
    int32_t m_nDefenseDamageAfter = 0;
    int32_t m_nDamageDealt = 0;
    int32_t m_nDefenseDamageDealt = 0;
    int32_t m_nMaxHitPoints = 0;
    int32_t m_nMaxDefenseHitPoints = 0;
    CombatPlot m_Plot;
};

// The side result keys (name hashes of the gameplay library).
namespace SideResultKeys
{
inline constexpr uint32_t kDamageBefore = 0x730c22a7u;
inline constexpr uint32_t kDamageAfter = 0xc6d9cb06u;
inline constexpr uint32_t kDefenseDamageBefore = 0x6d8dcc3eu;
inline constexpr uint32_t kDefenseDamageAfter = 0x0786c210u;
inline constexpr uint32_t kMaxHitPoints = 0xd385cd83u;
inline constexpr uint32_t kMaxDefenseHitPoints = 0xb4b611cfu;
inline constexpr uint32_t kPlot = 0x95f2cf6eu;
inline constexpr uint32_t kEra = 0x32d7cbf4u;
inline constexpr uint32_t kCombatant = 0x57c6ed30u;
} // namespace SideResultKeys

// Reads a side's sub-map (null reads every key as missing) and turns the damage values into
// percentages: each clamped to 0..100 of its maximum, so a result below 0 or above the
// unit's hit points never reaches the participants.
SideResult ReadSideResult(const Data::TypedVariantMap* map);

class CombatSide
{
public:
    struct Slot
    {
        float forward = 0.0f;
        float left = 0.0f;
        float height = 0.0f;
    };

    CombatSide(PhasedCombatScene* scene, const GameCore::ComponentRef& combatant, const GameCore::ComponentRef& simUnit,
               int32_t slot);
    virtual ~CombatSide();
    CombatSide(const CombatSide&) = delete;
    CombatSide& operator=(const CombatSide&) = delete;

    // Reads the result, reveals the sim unit and builds the participants; false without any.
    virtual bool Init(const Data::TypedVariantMap* result, const CombatPlot& plot, bool dead);
    virtual void TruncateDamage(bool whole);
    virtual void Begin();
    // One scene step: the projectiles, then the plan's phase for the step; true when done.
    virtual bool Step(uint32_t step);

    void AddPhase(int32_t type) { m_PhaseTypes.push_back(type); }
    bool HasParticipantOfKind(ParticipantKind kind) const;
    // Damage taken by the participants that can take damage, at most 100 each.
    uint32_t TotalDamage() const;
    uint32_t TotalDamageWithIncoming() const;
    // What the side must still take: its damage to take less what has landed or is on the way.
    uint32_t RemainingDamage() const;
    Slot GetSlot(size_t i) const;
    Slot GetDefaultSlot(size_t i) const;
    ParticipantRef FindTarget(const CombatParticipant* participant, float range, float secondRange) const;
    void StopAll();
    void PushMemberDamage();
    void LayoutSlots(uint8_t faceAbout, int32_t flag);
    void Restore();
    CombatParticipant* GetParticipant(size_t index) const;
    // Appends a participant under the next index (the side builds its own this way).
    CombatParticipant* AdoptParticipant(std::unique_ptr<CombatParticipant> participant);
    bool ShowsProxy() const { return !SameComponent(m_Combatant, m_SimUnit); }
    bool IsAttacking() const { return m_nSlot == 0 || m_nSlot == 2; }
    // m_Formation for the attacking slots 0 and 2, m_DefensiveFormation for the others.
    const AppSimulation::CombatFormationDef& FormationForRole() const;
    CombatPhase* CurrentPhase() const { return m_pPhase.get(); }
    // A projectile from the shooter at the target, appended to the side's list; the shooter
    // keeps its id. False when none was made.
    bool LaunchProjectile(const ParticipantRef& shooter, const ParticipantRef& target, int32_t damage,
                          Graphics::VisualEffectSystem* effects, const ProjectileModel& model, int32_t modelIndex,
                          const ZhqMatrixRow& launchTransform);
    // The projectile in flight with the id; none for serial 0.
    CombatProjectile* FindProjectile(const ProjectileId& id) const;

    PhasedCombatScene* m_pScene = nullptr;
    GameCore::ComponentRef m_Combatant;
    GameCore::ComponentRef m_SimUnit;
    int32_t m_nSlot = 0;
    int32_t m_nPhaseIndex = 0;
    std::vector<int32_t> m_PhaseTypes;
    std::unique_ptr<CombatPhase> m_pPhase;
    std::vector<std::unique_ptr<CombatParticipant>> m_Participants;
    std::vector<std::unique_ptr<CombatProjectile>> m_Projectiles;
    std::vector<Slot> m_DefaultSlots;
    std::vector<Slot> m_Slots;
    uint32_t m_nDamageToTake = 0;
    uint32_t m_nMaxDamage = 0;
    SideResult m_Result;
    int32_t m_nCohesion = 50;
    uint32_t m_nSupportUnit = 0;
    AppSimulation::CombatFormationDef m_Formation;
    AppSimulation::CombatFormationDef m_DefensiveFormation;
    ZhqVector3 m_Position{0.0f, 0.0f, 0.0f};
    bool m_bAtRange = false;
    bool m_bRevealed = false;
    // Shots this side launched and shots of them that landed their hit, for the run's log.
    uint32_t m_nShotsLaunched = 0;
    uint32_t m_nShotsLanded = 0;

private:
    bool BuildParticipants();
    Slot FormationSlot(size_t index) const;
};

// The damage of one hit: the target takes min(its damage + amount, 100) with the attacker's
// kill types, then the attacker's registration on it is withdrawn.
void ApplyHit(CombatParticipant* attacker, CombatParticipant* target, uint32_t amount);

// What ResolveAttack decides besides its answer.
struct AttackResolution
{
    uint32_t damage = 0;
    uint32_t attackClass = 0;
    uint32_t attackIndex = 0;
    float blastRadius = 0.0f;
    float spread = 0.0f;
};
// The damage allocation of one hit; false when the attack is not to be made.
bool ResolveAttack(CombatParticipant* attacker, CombatParticipant* target, AttackResolution& out, bool late = false,
                   bool silent = false, bool forced = false);
} // namespace Simulation
