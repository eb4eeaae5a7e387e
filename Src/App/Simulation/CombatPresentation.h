#pragma once
// Stand-in for the combat visualisation and the unit simulation, replaced by those
// subsystems: every entry records its call in Platform::StandInTrace.
#include <cstdint>

struct RenderView;

namespace CombatVis
{
void BeginGame();
void Update(const RenderView& view);
void EndGame();
} // namespace CombatVis

namespace UnitSim
{
void Update(uint32_t worker, const RenderView& view);
} // namespace UnitSim
