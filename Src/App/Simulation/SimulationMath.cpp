/*
 * Stateless helpers on radians and world-space vectors, with z up and headings measured in the x-y
 * plane from the x axis. WrapAngle underlies the turning functions, so a turn takes the shorter
 * way round across the seam at pi. The epsilon tests are written so that a NaN length or span
 * falls to the zero case.
 */
#include "App/Simulation/SimulationMath.h"

#include "App/Simulation/CombatTuning.h"

#include <algorithm>
#include <cmath>

namespace Math
{
float WrapAngle(float angle)
{
    // fmod keeps the sign of its input and stays within one full turn of zero, so a single
    // correction is enough: 4 becomes 4 - 6.283 = -2.283.
    float wrapped = std::fmod(angle, kTwoPi);
    if (wrapped < -kPi)
        wrapped += kTwoPi;
    else if (wrapped > kPi)
        wrapped -= kTwoPi;
    return wrapped;
}

float AngleDifference(float a, float b)
{
    return WrapAngle(WrapAngle(a) - WrapAngle(b));
}

ZhqVector3 DirectionFromAngle(float angle)
{
    return {std::cos(angle), std::sin(angle), 0.0f};
}

float NormalizeLength(ZhqVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > kCombatEpsilon)
    {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return length;
}

float HeadingOf(const ZhqVector3& v)
{
    const float c = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(c > kCombatEpsilon))
        return 0.0f;
    // Rounding can push the quotient just past 1, where acos gives NaN. acos covers only 0 to pi,
    // so the sign of y picks the half.
    const float angle = std::acos(std::clamp(v.x / c, -1.0f, 1.0f));
    return v.y < 0.0f ? -angle : angle;
}

float Ramp01(float a, float b, float x)
{
    const float span = b - a;
    if (!(span > kCombatEpsilon))
        return 0.0f;
    return std::clamp((x - a) / span, 0.0f, 1.0f);
}

float StepToward(float from, float to, float rate, float dt)
{
    const float limit = std::fabs(rate) * dt;
    return from + std::clamp(to - from, -limit, limit);
}

float TurnLimited(float target, float current, float rate, float dt)
{
    const float difference = WrapAngle(target - current);
    const float limit = rate * dt;
    if (std::fabs(difference) <= limit)
        return current + difference;
    return current + std::copysign(limit, difference);
}

float StepAngleToward(float current, float target, float rate, float dt)
{
    const float difference = WrapAngle(target - current);
    const float slowSpan = CombatTuning::g_TurnSlowAngleDegrees * (kPi / 180.0f);
    const float f = slowSpan > 0.0f ? std::clamp(std::fabs(difference) / slowSpan, 0.0f, 1.0f) : 1.0f;
    // The share of the remaining turn blends from slow to fast and does not depend on dt; only the
    // limit does.
    const float proposed =
        difference * (CombatTuning::g_TurnSlowFraction * (1.0f - f) + CombatTuning::g_TurnFastFraction * f);
    const float limit = std::fabs(rate) * dt;
    return WrapAngle(current + std::clamp(proposed, -limit, limit));
}

ZhqVector3 LocalToWorld(const ZhqVector3& origin, float heading, float forward, float left, float up)
{
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    // Left is a quarter turn anticlockwise from forward.
    return {origin.x + forward * c - left * s, origin.y + forward * s + left * c, origin.z + up};
}
} // namespace Math
