/*
 * Holds the adjustable numbers of the combat scenes as global variables and can put them all back
 * to their defaults. Each value exists twice: a constant private to this file is the default, and
 * a variable visible to other code is the working copy. The constants feed both the variables'
 * initial values and Reset, so the startup state and the state after a reset cannot drift apart.
 * Nothing here checks ranges, so whatever is written to a variable is what its readers get.
 */
#include "App/Simulation/CombatTuning.h"

namespace CombatTuning
{
namespace
{
// The constants sit in an unnamed namespace, so other source files can reach only the variables. A
// default is changed here, in one place, and both the initial value and Reset follow.
constexpr int32_t kMaxSceneStepsPerTick = 32;
// This angle is in degrees, while the aircraft bank and pitch rates below are in radians per
// second. With the defaults a remaining difference of 10 degrees turns at fraction 0.75 and one of
// 30 degrees at 1.0.
constexpr float kTurnSlowAngleDegrees = 20.0f;
constexpr float kTurnSlowFraction = 0.75f;
constexpr float kTurnFastFraction = 1.0f;
constexpr float kFastSpeedFactor = 15.0f;
// In seconds: a frame that took 0.5 counts as 0.2 for a scene.
constexpr float kMaxFrameStep = 0.2f;
constexpr float kProjectileDefaultGravity = 512.2f;
constexpr float kProjectileLongestFlight = 6.0f;
constexpr float kProjectileEaseFloor = 0.1f;
constexpr float kProjectileEaseExponent = 2.0f;
constexpr float kProjectileModelScale = 1.0f;
constexpr float kDodgeChance = 0.25f;
constexpr float kAirLoiterRadius = 64.0f;
constexpr float kAirLoiterRadiusStep = 8.0f;
constexpr float kAirLoiterSmallest = 16.0f;
constexpr float kAirLoiterHeightStep = 8.0f;
constexpr float kAirLoiterTurnFactor = 2.0f;
constexpr float kAirLoiterCorrection = 0.25f;
constexpr float kAirLoiterClimb = 0.25f;
constexpr float kAirBankConstant = -128.0f;
// About a quarter turn per second; the pitch rate below is half of that.
constexpr float kAirBankRate = 1.5708f;
constexpr float kAirPitchRate = 0.785398f;
constexpr float kAirClimbAlive = 0.5f;
constexpr float kAirClimbDead = 1.0f;
// Negative because it describes going down, while the two climb limits above are positive.
constexpr float kAirCrashDescent = -0.5f;
constexpr float kAirCrashTurnFactor = 2.5f;
constexpr float kAirCrashSpeedFactor = 1.0f;
constexpr float kNavalPassingFactor = 1.5f;
constexpr float kNavalRamForward = 2.25f;
constexpr float kNavalRamLateral = 0.3f;
constexpr float kNavalAlignmentCone = 0.0872665f;
constexpr float kNavalAlongTrack = 3.0f;
constexpr float kNavalSpeedChange = 80.0f;
constexpr float kNavalRollRate = 0.785398f;
constexpr float kNavalReplanDistance = 1.0f;
constexpr float kNavalReplanHeading = 0.0174533f;
constexpr float kVehicleShortestDrive = 3.0f;
constexpr float kVehicleReverseAdvantage = 1.0f;
constexpr float kVehicleFacingLookAhead = 0.5f;
constexpr float kVehicleArrivalCone = 0.0523599f;
constexpr float kVehicleSlowestTurnSpeed = 0.1f;
} // namespace

// The initialisers are compile-time constants, so these variables already hold their defaults
// before any dynamic initialisation runs, and start-up code in other source files can read them.
// They are plain variables without locking, so a write has to be ordered against readers on other
// threads by whoever makes it.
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
float g_DodgeChance = kDodgeChance;
float g_AirLoiterRadius = kAirLoiterRadius;
float g_AirLoiterRadiusStep = kAirLoiterRadiusStep;
float g_AirLoiterSmallest = kAirLoiterSmallest;
float g_AirLoiterHeightStep = kAirLoiterHeightStep;
float g_AirLoiterTurnFactor = kAirLoiterTurnFactor;
float g_AirLoiterCorrection = kAirLoiterCorrection;
float g_AirLoiterClimb = kAirLoiterClimb;
float g_AirBankConstant = kAirBankConstant;
float g_AirBankRate = kAirBankRate;
float g_AirPitchRate = kAirPitchRate;
float g_AirClimbAlive = kAirClimbAlive;
float g_AirClimbDead = kAirClimbDead;
float g_AirCrashDescent = kAirCrashDescent;
float g_AirCrashTurnFactor = kAirCrashTurnFactor;
float g_AirCrashSpeedFactor = kAirCrashSpeedFactor;
float g_NavalPassingFactor = kNavalPassingFactor;
float g_NavalRamForward = kNavalRamForward;
float g_NavalRamLateral = kNavalRamLateral;
float g_NavalAlignmentCone = kNavalAlignmentCone;
float g_NavalAlongTrack = kNavalAlongTrack;
float g_NavalSpeedChange = kNavalSpeedChange;
float g_NavalRollRate = kNavalRollRate;
float g_NavalReplanDistance = kNavalReplanDistance;
float g_NavalReplanHeading = kNavalReplanHeading;
float g_VehicleShortestDrive = kVehicleShortestDrive;
float g_VehicleReverseAdvantage = kVehicleReverseAdvantage;
float g_VehicleFacingLookAhead = kVehicleFacingLookAhead;
float g_VehicleArrivalCone = kVehicleArrivalCone;
float g_VehicleSlowestTurnSpeed = kVehicleSlowestTurnSpeed;

// Overwrites every variable unconditionally, so changes made by a test or the console are lost and
// calling it twice does no harm. A new tuning value needs a constant, a variable, a line here and
// a declaration in the header. If the line here is forgotten the code still compiles, but a
// changed value then survives the reset.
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
    g_DodgeChance = kDodgeChance;
    g_AirLoiterRadius = kAirLoiterRadius;
    g_AirLoiterRadiusStep = kAirLoiterRadiusStep;
    g_AirLoiterSmallest = kAirLoiterSmallest;
    g_AirLoiterHeightStep = kAirLoiterHeightStep;
    g_AirLoiterTurnFactor = kAirLoiterTurnFactor;
    g_AirLoiterCorrection = kAirLoiterCorrection;
    g_AirLoiterClimb = kAirLoiterClimb;
    g_AirBankConstant = kAirBankConstant;
    g_AirBankRate = kAirBankRate;
    g_AirPitchRate = kAirPitchRate;
    g_AirClimbAlive = kAirClimbAlive;
    g_AirClimbDead = kAirClimbDead;
    g_AirCrashDescent = kAirCrashDescent;
    g_AirCrashTurnFactor = kAirCrashTurnFactor;
    g_AirCrashSpeedFactor = kAirCrashSpeedFactor;
    g_NavalPassingFactor = kNavalPassingFactor;
    g_NavalRamForward = kNavalRamForward;
    g_NavalRamLateral = kNavalRamLateral;
    g_NavalAlignmentCone = kNavalAlignmentCone;
    g_NavalAlongTrack = kNavalAlongTrack;
    g_NavalSpeedChange = kNavalSpeedChange;
    g_NavalRollRate = kNavalRollRate;
    g_NavalReplanDistance = kNavalReplanDistance;
    g_NavalReplanHeading = kNavalReplanHeading;
    g_VehicleShortestDrive = kVehicleShortestDrive;
    g_VehicleReverseAdvantage = kVehicleReverseAdvantage;
    g_VehicleFacingLookAhead = kVehicleFacingLookAhead;
    g_VehicleArrivalCone = kVehicleArrivalCone;
    g_VehicleSlowestTurnSpeed = kVehicleSlowestTurnSpeed;
}
} // namespace CombatTuning
