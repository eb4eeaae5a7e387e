#pragma once
// The animation-state names a combat participant hands to the unit simulation, and how it picks
// one. The numbered families (deaths, attacks by class and broadside side) are lists of
// interned names built once; the single names are CombatNames' states. The choices are plain
// functions of what the participant knows, so each kind picks through the same rules.
#include "Types/String/Global.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace CombatAnimationNames
{
enum class List : uint8_t
{
    kDeath,           // "DEATH", "DEATH_1" to "DEATH_31"
    kAttack,          // "ATTACK", "ATTACK_1" to "ATTACK_4"
    kAttackPort,      // "ATTACK_P", "ATTACK_P_1" ...
    kAttackStarboard, // "ATTACK_S", ...
    kHero,            // "HERO", ...
    kHeroPort,        // "HERO_P", ...
    kHeroStarboard,   // "HERO_S", ...
    kDefend,          // "DEFEND", ...
    kDefendPort,      // "DEFEND_P", ...
    kDefendStarboard, // "DEFEND_S", ...
    kCount
};

// The kill types that name a death: bit k - 1 is "DEATH_k" for k from 1 to 31. Other bits of
// an art's mask have no animation and are never picked.
inline constexpr uint32_t kNamedKillTypes = 0x7FFFFFFFu;

// Builds every list still empty; safe to call again (the scene calls it before its participants).
void BuildCombatAnimationLists();
// The list, built on first need.
const std::vector<String::Global>& GetList(List list);
// The name at the index; the empty global outside the list.
String::Global At(List list, size_t index);

// Which side of a broadside attacker its target is on; kNone for attacks that are no broadside.
enum class Broadside : uint8_t
{
    kNone,
    kPort,
    kStarboard,
};
// Port when the target lies to the left of the heading (the cross product's z part is above 0),
// else starboard: a target straight ahead takes the starboard lists.
Broadside BroadsideOf(float heading, float toTargetX, float toTargetY);

// The death of the variant; "DEATH" beyond the list.
String::Global DeathName(uint32_t variant);
// An attack or counter-attack by attack class (0 combat, 1 hero, 2 defensive) and entry index:
// the class's side list, then its plain list, when the index lies inside; else the attack lists;
// else "ATTACK".
String::Global AttackName(uint32_t attackClass, uint32_t index, Broadside side = Broadside::kNone);

// What a participant's choice reads of it. Angles in radians.
struct AnimationInput
{
    bool dead = false;
    uint32_t deathVariant = 0;
    // The running action: 0 none, 1 attack, 2 reaction, 3 ranged reaction, 4 dodge,
    // 5 counter-attack, 6 death, 7 named animation; waiting while its start is still ahead.
    int32_t actionType = 0;
    bool waiting = false;
    String::Global actionName;
    uint32_t attackClass = 0;
    uint32_t attackIndex = 0;
    Broadside broadside = Broadside::kNone;
    // False for a ship's attack without a target: it plays as an action of no other name.
    bool attackHasTarget = true;
    bool turning = false;
    bool usesTurnAnims = false;
    bool running = false;
    bool smallMove = false;
    float headingError = 0.0f;
    float heading = 0.0f;
    float positionX = 0.0f, positionY = 0.0f;
    float goalX = 0.0f, goalY = 0.0f;
    float speed = 50.0f;
    float runStopTime = 0.0f;
    float runStartTime = 0.0f;
    // The command's overrides (empty: none) and the last name sent.
    String::Global idleOverride;
    String::Global runOverride;
    String::Global lastSent;
};

// The foot choice (foot members and vehicles).
String::Global ChooseFootAnimation(const AnimationInput& in);
// The name for a dead participant or a running, started action; empty when neither applies.
String::Global ChooseActionAnimation(const AnimationInput& in);

// An aircraft's choice when no action plays: flying, from take-off to its path's end.
struct FlightInput
{
    bool flying = false;
    float sinceTakeOff = 0.0f;
    float takeOffHeight = 0.0f;
    float flightAltitude = 0.0f;
    bool pathDone = true;
    float pathEndHeight = 0.0f;
    float remainingLength = 0.0f;
};
String::Global ChooseAirAnimation(const AnimationInput& in, const FlightInput& flight);

// A ship's choice when no action plays, along its sailing path (no overrides, no turn names).
struct SailingInput
{
    bool atPathEnd = true;
    bool moving = false;
    float travelled = 0.0f;
    float totalLength = 0.0f;
};
String::Global ChooseNavalAnimation(const AnimationInput& in, const SailingInput& sailing);
} // namespace CombatAnimationNames
