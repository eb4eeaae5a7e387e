#pragma once
// The animation states of unit visuals as interned names, compared by pointer. Each is made
// on first use (never by a static initialiser) and lives to the end of the run.
#include "Types/String/Global.h"

#include <cstdint>

enum class UnitAnimationState : uint8_t
{
    kDeath,
    kIdle,
    kIdleCombat,
    kRun,
    kRunStart,
    kRunStop,
    kSpawn,
    kCount
};

// The literal of a state ("DEATH", "IDLE", ...); null outside the enumeration.
const char* UnitAnimationLiteral(UnitAnimationState state);
// The interned name of a state; the empty global outside the enumeration.
const String::Global& UnitAnimationName(UnitAnimationState state);
