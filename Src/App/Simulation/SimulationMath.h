#pragma once
// The angle and vector helpers of the combat scenes and the unit simulation: radians wrapped
// to [-pi, pi], world units, and 0.005 as the smallest value that counts as non-zero.
#include "Types/Math/ZhqVector.h"

namespace Math
{
inline constexpr float kPi = 3.1415927f;
inline constexpr float kTwoPi = 6.2831855f;
// Below this a length, a span or a rate counts as zero.
inline constexpr float kCombatEpsilon = 0.005f;

float WrapAngle(float angle);
// Both wrapped, then their difference wrapped.
float AngleDifference(float a, float b);
ZhqVector3 DirectionFromAngle(float angle);
// Returns the length; v is divided by it only when it is above the epsilon.
float NormalizeLength(ZhqVector3& v);
// The angle of (x, y) from the x axis; 0 for a vector too short to have one.
float HeadingOf(const ZhqVector3& v);
// Where x lies from a to b, clamped to [0, 1]; 0 for a span too short.
float Ramp01(float a, float b, float x);
float StepToward(float from, float to, float rate, float dt);
// Current plus the wrapped difference, limited to rate * dt; not wrapped.
float TurnLimited(float target, float current, float rate, float dt);
// Turns slower near the target (see the tuning globals); the result is wrapped.
float StepAngleToward(float current, float target, float rate, float dt);
// A point given as (forward, left, up) in a frame turned by heading.
ZhqVector3 LocalToWorld(const ZhqVector3& origin, float heading, float forward, float left, float up);
} // namespace Math
