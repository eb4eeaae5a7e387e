#pragma once
// Stand-ins for the world-view core's own systems that later work builds.
#include "Graphics/WorldView/Map/StandInSystem.h"

#include <atomic>
#include <cstdint>

namespace WorldViewStandIn
{
using LightingGrid = PlainSystem;
} // namespace WorldViewStandIn
