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

// Participants: the dodge chance a member starts with. Aircraft: the loiter circles (radius,
// its step per slot and floor, height step per slot, turn factor, radial correction in seconds,
// climb as a share of the speed), banking (constant, rate) and pitching rates in radians per
// second, the steepest climb alive and dead, and the crash (descent, turn and speed factors).
// Ships: the passing distance factor, the ram's offsets, the alignment cone, the along-track
// tolerance, the speed change per second, the roll rate and the re-plan thresholds. Vehicles:
// the shortest drive, the reverse advantage (times the turn radius), the facing look-ahead (times
// the speed), the arrival cone and the slowest turn speed (share of the speed).
extern float g_DodgeChance;
extern float g_AirLoiterRadius;
extern float g_AirLoiterRadiusStep;
extern float g_AirLoiterSmallest;
extern float g_AirLoiterHeightStep;
extern float g_AirLoiterTurnFactor;
extern float g_AirLoiterCorrection;
extern float g_AirLoiterClimb;
extern float g_AirBankConstant;
extern float g_AirBankRate;
extern float g_AirPitchRate;
extern float g_AirClimbAlive;
extern float g_AirClimbDead;
extern float g_AirCrashDescent;
extern float g_AirCrashTurnFactor;
extern float g_AirCrashSpeedFactor;
extern float g_NavalPassingFactor;
extern float g_NavalRamForward;
extern float g_NavalRamLateral;
extern float g_NavalAlignmentCone;
extern float g_NavalAlongTrack;
extern float g_NavalSpeedChange;
extern float g_NavalRollRate;
extern float g_NavalReplanDistance;
extern float g_NavalReplanHeading;
extern float g_VehicleShortestDrive;
extern float g_VehicleReverseAdvantage;
extern float g_VehicleFacingLookAhead;
extern float g_VehicleArrivalCone;
extern float g_VehicleSlowestTurnSpeed;

// Puts every value back to its default.
void Reset();
} // namespace CombatTuning
