#pragma once
// One member of a combat side as the phases see it: a command queue, a target, the damage it
// has taken and the damage registered against it. This participant completes every command
// as soon as it is updated: a move arrives at its goal, an engaged attack lands the damage its
// side allocates, a hit to 100 starts the death; it is done when its queue is empty and it is
// idle. Walking, turning, animations and projectile launches belong to the participant's own
// behaviour and come with it.
#include "App/Simulation/CombatIds.h"
#include "Types/Math/ZhqVector.h"
#include "Types/String/Global.h"

#include <array>
#include <cstdint>
#include <deque>

namespace AppSimulation
{
struct CombatAttackDef;
struct MemberCombatDef;
} // namespace AppSimulation

namespace Simulation
{
class PhasedCombatScene;
class CombatSide;

// One participant of a scene: its sim unit's component id, its side slot (0 to 4), its index
// within the side (-1: the unit as a whole) and its member index within the unit.
struct ParticipantRef
{
    GameCore::ComponentRef unit{-1, 0, -1};
    int32_t side = 0;
    int32_t index = -1;
    int32_t member = 0;

    bool operator==(const ParticipantRef& other) const
    {
        return SameComponent(unit, other.unit) && side == other.side && index == other.index &&
               member == other.member;
    }
    bool NamesComponent() const { return IsPresent(unit); }
};
static_assert(sizeof(ParticipantRef) == 20, "participant reference is 20 bytes");

enum class ParticipantKind : int32_t
{
    kFoot = 0,
    kNaval = 1,
    kVehicle = 2,
    kAir = 3,
};

// Command types: act in place, go to the goal and turn, the same stepping without turning
// near the goal, approach the target to attack it.
enum class CommandType : int32_t
{
    kInPlace = 0,
    kGoTo = 2,
    kStepTo = 3,
    kAttackTarget = 4,
};

struct ParticipantCommand
{
    float delay = 0.0f;
    float holdTime = 0.0f;
    String::Global idleAnimation;
    String::Global commandAnimation;
    CommandType type = CommandType::kInPlace;
    bool engage = false;
    ParticipantRef target;
    ZhqVector3 goalPoint{0.0f, 0.0f, 0.0f};
    float goalHeading = 0.0f;
    // Two degrees.
    float headingTolerance = 3.1415927f / 90.0f;
    ZhqVector3 lookPoint{0.0f, 0.0f, 0.0f};
    float attackRange = 0.0f;
};

// What the art gives a participant to move and fight with.
struct ParticipantMovement
{
    float speed = 50.0f;
    float turnRate = 6.2831855f; // radians per second
    float pathTurnDist = 8.0f;
    float radius = 3.0f;
    float dodgeChance = 0.25f;
    float maxSmallMoveDistance = 48.0f;
    float vehicleTurnRadius = 0.0f;
    float leanFactor = 0.0f;
    float flightAltitude = 0.0f;
    bool useClimbProfile = false;
    bool noDamage = false;
    bool noAttack = false;
    bool diesLast = false;
    bool isNaval = false;
    bool noFormup = false;
    uint32_t memberTypeHash = 0;
    uint32_t artHashes[2] = {0, 0};
    const AppSimulation::MemberCombatDef* combat = nullptr;

    // Speed, distances and radius only when above 0.005, the turn rate (degrees) when not 0.
    void ApplyMemberCombat(const AppSimulation::MemberCombatDef& def);
};

class CombatParticipant
{
public:
    CombatParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot,
                      int32_t index, int32_t member, ParticipantKind kind);
    virtual ~CombatParticipant();
    CombatParticipant(const CombatParticipant&) = delete;
    CombatParticipant& operator=(const CombatParticipant&) = delete;

    ParticipantKind GetKind() const { return m_nKind; }
    // Copies the member's pose from the unit simulation (the scene's first tick).
    virtual void Init();
    // Completes every queued command; true when the queue is empty and the participant idle.
    virtual bool Update(float clock, float step);
    // Stops: the queue goes and a default command in place is current.
    virtual void Reset();
    virtual void PushCommand(const ParticipantCommand& command);
    // Runs the command now, ahead of the queued ones.
    void StartCommand(const ParticipantCommand& command);
    const ParticipantCommand& CurrentCommand() const { return m_Current; }
    size_t QueuedCommands() const { return m_Queue.size(); }

    // A new target withdraws what was registered on the old one.
    void SetTarget(const ParticipantRef& target);
    const ParticipantRef& GetTarget() const { return m_Target; }
    CombatParticipant* FindTarget() const;
    // A target that exists and is alive.
    bool HasLiveTarget() const;

    void SetGoal(const ZhqVector3& point, float heading);
    // Damage taken, at most 100; crossing to 100 lands what is owed the target and starts the
    // death.
    void SetHealth(uint32_t damage, uint32_t killTypes);
    // Replaces what this participant registered on its target.
    void SetPendingDamage(int32_t amount);
    void ReleasePendingDamage();
    // The reaction to an attack; a counter-attack lands its damage on the attacker at once.
    void React(int32_t type, uint32_t damageForAttacker, bool momentum);
    bool RollDodge();

    bool IsAlive() const { return m_nHealth < 100; }
    bool CanTakeHitOrAttack() const;
    bool IsActionIdle() const { return true; }
    bool IsNotAttacking() const { return true; }
    bool IsEngaging() const { return m_Current.engage; }
    // Within the attack arc toward the point; without a half-angle always.
    bool InAttackArc(const ZhqVector3& point, float targetRadius, float halfAngle = 0.0f) const;
    const AppSimulation::CombatAttackDef* GetAttackEntry() const;
    uint32_t GetKillTypes() const;
    float AttackRange() const;

    // Triggers from the unit visuals; this participant plays no animation and takes none.
    virtual void OnTrigger(const void* record) { (void)record; }
    virtual bool TakeTransfer(const void* record)
    {
        (void)record;
        return false;
    }

    CombatSide* OwnSide() const;

    PhasedCombatScene* m_pScene = nullptr;
    ParticipantRef m_Ref;
    ParticipantKind m_nKind = ParticipantKind::kFoot;
    ZhqVector3 m_Position{0.0f, 0.0f, 0.0f};
    ZhqVector3 m_Goal{0.0f, 0.0f, 0.0f};
    float m_fGoalHeading = 0.0f;
    // Damage taken, 0 to 100.
    uint32_t m_nHealth = 0;
    // Damage that attackers and projectiles have registered and not yet landed.
    int32_t m_nIncomingDamage = 0;
    float m_fHeading = 0.0f;
    float m_fPitch = 0.0f;
    float m_fRoll = 0.0f;
    // What this participant registered on its target.
    int32_t m_nPendingDamage = 0;
    uint32_t m_nDeathVariant = 0;
    uint32_t m_nAttackIndex = 0;
    uint32_t m_nAttackClass = 0;
    ParticipantMovement m_Movement;
    bool m_bAirborne = false;
    bool m_bHasAttacked = false;
    // Set when the death starts; the death completes with the next update.
    bool m_bDying = false;
    int32_t m_nLastReaction = 0;

private:
    void Complete(const ParticipantCommand& command);
    void Attack();

    std::deque<ParticipantCommand> m_Queue;
    ParticipantRef m_Target;
    ParticipantCommand m_Current;
};
} // namespace Simulation
