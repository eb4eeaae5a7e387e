#pragma once
// Stand-in for the combat visualisation, replaced by that subsystem: every entry records its
// call in Platform::StandInTrace.
#include <cstdint>

struct RenderView;

namespace CombatVis
{
void BeginGame();
void Update(const RenderView& view);
void EndGame();
} // namespace CombatVis
