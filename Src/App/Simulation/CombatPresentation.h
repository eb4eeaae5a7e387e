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

struct WorldViewCreateInfo;

namespace UnitSim
{
// Program lifetime.
void Setup();
void Shutdown();
// Adds the unit simulation's part to the world view's creation record.
void FillCreateInfo(WorldViewCreateInfo& info);
void Update(uint32_t worker, const RenderView& view);
} // namespace UnitSim
