#pragma once
// What the phase classes share inside the combat code: the helpers they use and the makers the
// phase table calls. Not for use outside the phases.
#include "App/Simulation/CombatPhases.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <memory>

namespace Simulation
{
namespace PhaseSupport
{
inline constexpr float kDegrees = 3.1415927f / 180.0f;
inline constexpr float kFightDuration = 15.0f;
inline constexpr float kFastFightDuration = 5.0f;
inline constexpr float kMeleeGrace = 0.5f;

// The next uniform draw of the scene's generator; 0 without a scene.
float Rnd(PhasedCombatScene* scene);
// The sim unit's wrapped position and heading; false when it is missing (or, when asked,
// not visible).
bool UnitPose(const PhasedCombatScene* scene, const GameCore::ComponentRef& id, ZhqVector3& position, float& heading,
              bool needVisible);
// The side has taken all it must (or is not there).
bool AllTaken(const CombatSide* side);
// The member's formation index from the unit visuals; 0 when it cannot be read or is dead.
uint32_t FormationIndexOf(const CombatParticipant& participant);

std::unique_ptr<CombatPhase> MakeWaitPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type, bool engaged);
std::unique_ptr<CombatPhase> MakeVictoryPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type);
std::unique_ptr<CombatPhase> MakeMovePhase(PhasedCombatScene* scene, CombatSide* side, int32_t type);
std::unique_ptr<CombatPhase> MakeMeleePhase(PhasedCombatScene* scene, CombatSide* side, int32_t type);
std::unique_ptr<CombatPhase> MakeVolleyPhase(PhasedCombatScene* scene, CombatSide* side, int32_t type);
} // namespace PhaseSupport
} // namespace Simulation
