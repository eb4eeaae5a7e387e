#pragma once
// The process-wide tuning values of the combat scenes, with their defaults. Tests and the
// console may change them; the scenes read them on every use.
#include <cstdint>

namespace CombatTuning
{
// The number of scene steps one update of the combat visualisation may take.
extern int32_t g_MaxSceneStepsPerTick;
// StepAngleToward: differences below this many degrees turn at the slow fraction.
extern float g_TurnSlowAngleDegrees;
extern float g_TurnSlowFraction;
extern float g_TurnFastFraction;
// The scene clock's factor when a combat plays fast or outside the 3D view.
extern float g_FastSpeedFactor;
// The longest frame time a scene takes from one tick, in seconds.
extern float g_MaxFrameStep;

// Projectiles: the gravity when the attack gives none, the longest flight in seconds, the
// speed floor and exponent of the ease-in, and the scale of their models.
extern float g_ProjectileDefaultGravity;
extern float g_ProjectileLongestFlight;
extern float g_ProjectileEaseFloor;
extern float g_ProjectileEaseExponent;
extern float g_ProjectileModelScale;

// Puts every value back to its default.
void Reset();
} // namespace CombatTuning
