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
} // namespace

int32_t g_MaxSceneStepsPerTick = kMaxSceneStepsPerTick;
float g_TurnSlowAngleDegrees = kTurnSlowAngleDegrees;
float g_TurnSlowFraction = kTurnSlowFraction;
float g_TurnFastFraction = kTurnFastFraction;
float g_FastSpeedFactor = kFastSpeedFactor;
float g_MaxFrameStep = kMaxFrameStep;

void Reset()
{
    g_MaxSceneStepsPerTick = kMaxSceneStepsPerTick;
    g_TurnSlowAngleDegrees = kTurnSlowAngleDegrees;
    g_TurnSlowFraction = kTurnSlowFraction;
    g_TurnFastFraction = kTurnFastFraction;
    g_FastSpeedFactor = kFastSpeedFactor;
    g_MaxFrameStep = kMaxFrameStep;
}
} // namespace CombatTuning
