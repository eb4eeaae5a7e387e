#pragma once
// What the frame reads of the world view's time-of-day clock.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace WorldView
{
class TimeOfDayClock;
}

namespace WorldViewInternal
{
// The 272-byte frame lighting block: the sun direction, the rendered time, the scene light.
void FillFrameLighting(const WorldView::TimeOfDayClock& clock, uint8_t* block);
ZhqVector3 GetSunDirection(const WorldView::TimeOfDayClock& clock);
} // namespace WorldViewInternal
