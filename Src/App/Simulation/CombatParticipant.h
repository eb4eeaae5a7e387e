#pragma once
// One member of a combat side (a soldier, ship, vehicle or aircraft): it takes commands from its
// side's phases, keeps one running action at a time (attack, reaction, dodge, counter-attack,
// death, named animation), walks or steps to its goal, picks when to hit and whom, registers and
// lands damage, and hands its pose and animation name to the unit simulation. The base class is
// the foot member; ships, vehicles and aircraft add their own movement.
#include "App/Simulation/CombatIds.h"
#include "App/Simulation/CombatTuning.h"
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
        return SameComponent(unit, other.unit) && side == other.side && index == other.index && member == other.member;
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

// Command types: act in place; go to the goal (1), and turn to the command heading there (2),
// the same stepping without turning near the goal (3); approach the target to attack it (4);
// turn in place to the command heading (5).
enum class CommandType : int32_t
{
    kInPlace = 0,
    kMoveTo = 1,
    kGoTo = 2,
    kStepTo = 3,
    kAttackTarget = 4,
    kFace = 5,
};

struct ParticipantCommand
{
    float delay = 0.0f;
    float holdTime = 0.0f;
    String::Global idleAnimation;
    String::Global runAnimation;
    String::Global commandAnimation;
    CommandType type = CommandType::kInPlace;
    bool engage = false;
    ParticipantRef target;
    ZhqVector3 goalPoint{0.0f, 0.0f, 0.0f};
    float goalHeading = 0.0f;
    float arrivalDistance = 1.5f;
    // Two degrees.
    float headingTolerance = 3.1415927f / 90.0f;
    ZhqVector3 lookPoint{0.0f, 0.0f, 0.0f};
    float attackRange = 0.0f;
};

enum class ActionType : int32_t
{
    kNone = 0,
    kAttack = 1,
    kReaction = 2,
    kRangedReaction = 3,
    kDodge = 4,
    kCounterAttack = 5,
    kDeath = 6,
    kAnimation = 7,
};

// The running action. Until armed, start, end and hit are delays from the arming time; then
// absolute scene times, start and hit 0 once reached.
struct ParticipantAction
{
    ActionType type = ActionType::kNone;
    float start = 0.0f;
    float end = 0.0f;
    float hit = 0.0f;
    float cooldown = 0.0f;
    uint32_t triggerA = 0;
    uint32_t triggerB = 0;
    String::Global name;
    bool armed = false;
};

// What one step of an action brought.
struct ActionProgress
{
    bool started = false;
    bool hit = false;
    bool ended = false;
};

// What the art gives a participant to move and fight with.
struct ParticipantMovement
{
    float speed = 50.0f;
    float turnRate = 6.2831855f; // radians per second
    float pathTurnDist = 8.0f;
    float radius = 3.0f;
    float dodgeChance = CombatTuning::g_DodgeChance;
    float maxSmallMoveDistance = 48.0f;
    float vehicleTurnRadius = 0.0f;
    float leanFactor = 0.0f;
    float flightAltitude = 0.0f;
    float runStopTime = 0.0f;
    float runStartTime = 0.0f;
    bool useClimbProfile = false;
    bool noDamage = false;
    bool noAttack = false;
    bool diesLast = false;
    bool usesTurnAnims = false;
    bool isNaval = false;
    bool noFormup = false;
    uint32_t memberTypeHash = 0;
    // The surface a hit on the member shows (the impact effect's variant); 0: none given.
    uint32_t materialTag = 0;
    uint32_t artHashes[2] = {0, 0};
    const AppSimulation::MemberCombatDef* combat = nullptr;

    // Speed, distances and radius only when above 0.005, the turn rate (degrees) when not 0.
    void ApplyMemberCombat(const AppSimulation::MemberCombatDef& def);
};

class CombatParticipant
{
public:
    CombatParticipant(PhasedCombatScene* scene, const GameCore::ComponentRef& simUnit, int32_t slot, int32_t index,
                      int32_t member, ParticipantKind kind);
    virtual ~CombatParticipant();
    CombatParticipant(const CombatParticipant&) = delete;
    CombatParticipant& operator=(const CombatParticipant&) = delete;

    ParticipantKind GetKind() const { return m_nKind; }
    // Copies the member's pose from the unit simulation (the scene's first tick).
    virtual void Init();
    // One scene step: reads the member back, runs the command's fight and movement, takes the
    // next command when both are done, then pushes pose and animation. True when it has no
    // more work.
    virtual bool Update(float clock, float step);
    // Stops: the queue goes and a default command in place is current.
    virtual void Reset();
    virtual void PushCommand(const ParticipantCommand& command);
    virtual bool CanStartAction(ActionType type) const;
    // False while an attack or counter-attack runs.
    virtual bool IsNotAttacking() const;
    // Starts the queue's front command; true when the queue was empty.
    virtual bool NextCommand(float clock);
    // Walks toward the goal; true once arrived and held.
    virtual bool MoveStep(float clock, float step);
    // Decides, starts and advances attacks and the other actions; true when idle.
    virtual bool CombatStep(float clock);
    // Pushes the pose, then sends the animation name when it changed.
    virtual void SelectAnimation();

    // Runs the command now, ahead of the queued ones.
    void StartCommand(const ParticipantCommand& command);
    const ParticipantCommand& CurrentCommand() const { return m_Current; }
    size_t QueuedCommands() const { return m_Queue.size(); }

    // Replaces the running action (withdrawing what was registered on the target); false when
    // the kind cannot start it.
    bool StartAction(const ParticipantAction& action);
    ActionProgress AdvanceAction(float clock);
    const ParticipantAction& CurrentAction() const { return m_Action; }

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
    // The reaction to an attack: 2 reaction, 3 ranged reaction, 4 dodge, 5 counter-attack.
    void React(int32_t type, uint32_t damageForAttacker, bool momentum);
    bool RollDodge();
    // After a hit: a killed target's blast reaches its neighbours, a spread moves on to another.
    void Retarget(const ParticipantRef& target, float blastRadius, float spread);

    bool IsAlive() const { return m_nHealth < 100; }
    bool CanTakeHitOrAttack() const;
    // Not armed, no type, or not started yet.
    bool IsActionIdle() const;
    bool IsEngaging() const { return m_Current.engage; }
    // Within the attack arc toward the point; without a half-angle always.
    bool InAttackArc(const ZhqVector3& point, float targetRadius, float halfAngle = 0.0f) const;
    // The attack entry in use; outside an attack it picks the class and variant for the target.
    const AppSimulation::CombatAttackDef* GetAttackEntry();
    // The entry of the stored class and index (entry 0 for an index above 4).
    const AppSimulation::CombatAttackDef* AttackEntryInUse() const;
    uint32_t GetKillTypes() const;
    float AttackRange() const;
    // Bit k - 1 set for entries k (1 to 4) of the class that name the target's member type.
    uint32_t PickAttackVariant(const CombatParticipant* target, uint32_t attackClass);
    // A 1-based set bit of the mask drawn evenly from the scene's generator; 0 for none.
    uint32_t PickRandomBit(uint32_t mask);
    // Where to stand to attack the target: in reach of both, shifted by the entry's offset.
    ZhqVector3 ApproachPoint(const CombatParticipant& target) const;

    // Triggers from the unit visuals: "END" ends the action, trigger A lands its hit.
    virtual void OnTrigger(const void* record);
    // A shot the member's animation fired ("FIRE"): the own side launches a projectile at the
    // target with the damage this participant had registered. True when it launched.
    virtual bool TakeTransfer(const void* record);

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
    float m_fCommandStart = 0.0f;
    bool m_bCommandStarted = false;
    bool m_bRunning = false;
    bool m_bTurning = false;
    bool m_bDirty = false;
    bool m_bSmallMove = false;
    float m_fArrivedTime = 0.0f;
    float m_fHeadingError = 0.0f;
    // What this participant registered on its target.
    int32_t m_nPendingDamage = 0;
    uint32_t m_nDeathVariant = 0;
    uint32_t m_nAttackIndex = 0;
    uint32_t m_nAttackClass = 0;
    float m_fBlastRadius = 0.0f;
    float m_fSpread = 0.0f;
    ParticipantMovement m_Movement;
    ParticipantAction m_Action;
    String::Global m_CurrentAnimation;
    ProjectileId m_LastProjectile;
    ProjectileId m_InterceptProjectile;
    bool m_bAirborne = false;
    bool m_bHasAttacked = false;

protected:
    void PushPose();
    void SendAnimation(const String::Global& name);
    // Starts the attack the side resolves on the target; false when it does not.
    bool StartAttack(CombatParticipant* target, bool counter);
    // Hit a killed target's neighbours within the blast radius.
    void SpreadBlast(CombatParticipant& killed, float blastRadius);
    // The push away from nearby living members of the side, added to the step.
    ZhqVector3 Separation(const ZhqVector3& step) const;
    // At the goal: notes the arrival once and says whether the command's hold time has passed
    // since (0 means "not there yet": an arrival at the scene's first instant counts from just after).
    bool HeldAtGoal(float clock);

private:
    std::deque<ParticipantCommand> m_Queue;
    ParticipantRef m_Target;
    ParticipantCommand m_Current;
};
} // namespace Simulation
