#include "App/Simulation/CombatTuning.h"

namespace CombatTuning
{
namespace
{
constexpr int32_t kMaxSceneStepsPerTick = 32;
constexpr float kTurnSlowAngleDegrees = 20.0f;
constexpr float kTurnSlowFraction = 0.75f;
constexpr float kTurnFastFraction = 1.0f;
constexpr float kFastSpeedFactor = 15.0f;
constexpr float kMaxFrameStep = 0.2f;
constexpr float kProjectileDefaultGravity = 512.2f;
constexpr float kProjectileLongestFlight = 6.0f;
constexpr float kProjectileEaseFloor = 0.1f;
constexpr float kProjectileEaseExponent = 2.0f;
constexpr float kProjectileModelScale = 1.0f;
} // namespace

int32_t g_MaxSceneStepsPerTick = kMaxSceneStepsPerTick;
float g_TurnSlowAngleDegrees = kTurnSlowAngleDegrees;
float g_TurnSlowFraction = kTurnSlowFraction;
float g_TurnFastFraction = kTurnFastFraction;
float g_FastSpeedFactor = kFastSpeedFactor;
float g_MaxFrameStep = kMaxFrameStep;
float g_ProjectileDefaultGravity = kProjectileDefaultGravity;
float g_ProjectileLongestFlight = kProjectileLongestFlight;
float g_ProjectileEaseFloor = kProjectileEaseFloor;
float g_ProjectileEaseExponent = kProjectileEaseExponent;
float g_ProjectileModelScale = kProjectileModelScale;

void Reset()
{
    g_MaxSceneStepsPerTick = kMaxSceneStepsPerTick;
    g_TurnSlowAngleDegrees = kTurnSlowAngleDegrees;
    g_TurnSlowFraction = kTurnSlowFraction;
    g_TurnFastFraction = kTurnFastFraction;
    g_FastSpeedFactor = kFastSpeedFactor;
    g_MaxFrameStep = kMaxFrameStep;
    g_ProjectileDefaultGravity = kProjectileDefaultGravity;
    g_ProjectileLongestFlight = kProjectileLongestFlight;
    g_ProjectileEaseFloor = kProjectileEaseFloor;
    g_ProjectileEaseExponent = kProjectileEaseExponent;
    g_ProjectileModelScale = kProjectileModelScale;
}
} // namespace CombatTuning
