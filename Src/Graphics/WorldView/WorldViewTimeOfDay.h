#pragma once
// What the frame reads of the world view's time-of-day clock.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct ViewLighting;
namespace WorldView
{
class WorldViewTimeOfDayClock;
}

namespace WorldViewInternal
{
// The 272-byte frame lighting block: the sun direction, the rendered time, the scene light.
void FillFrameLighting(const WorldView::WorldViewTimeOfDayClock& clock, uint8_t* block);
ZhqVector3 GetSunDirection(const WorldView::WorldViewTimeOfDayClock& clock);
// The render view's lighting of the clock's hour: the sun, the probes' sky and irradiance, the
// exposure, the light-map weight and the shadow map. The fog-of-war tint stays the caller's.
void FillViewLighting(const WorldView::WorldViewTimeOfDayClock& clock, ViewLighting& out);
} // namespace WorldViewInternal
