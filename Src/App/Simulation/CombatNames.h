#pragma once
// The names combat compares with: the combatants' animation states as interned names (made on
// first use, compared by pointer), and the name hashes of a combat animation's triggers and
// of a combat target's default art.
#include "Platform/TextHash.h"
#include "Types/String/Global.h"

#include <cstdint>

namespace CombatNames
{
enum class State : uint8_t
{
    kAttack,
    kBackward,
    kDeath,
    kDodge,
    kForward,
    kIdle,
    kIdleCombat,
    kReact,
    kReactRanged,
    kRun,
    kRunCombat,
    kRunCombatStart,
    kRunCombatStop,
    kTurnLeft,
    kTurnRight,
    kVictory,
    kCount
};

// "ATTACK", "BACKWARD", ...; null outside the enumeration.
const char* StateLiteral(State state);
// The interned name; the empty global outside the enumeration.
const String::Global& StateName(State state);

inline constexpr uint32_t kTriggerFire = Platform::HashStringConstexpr("FIRE");
inline constexpr uint32_t kTriggerHit = Platform::HashStringConstexpr("HIT");
inline constexpr uint32_t kTriggerEnd = Platform::HashStringConstexpr("END");
// A combat's target art unless the combat's own table maps the type to another.
inline constexpr uint32_t kDefaultTargetArt = Platform::HashStringConstexpr("UNIT_WMD_TARGET_PLOT");
} // namespace CombatNames
