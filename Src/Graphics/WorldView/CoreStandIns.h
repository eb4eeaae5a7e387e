#pragma once
// Stand-ins for the world-view core's own systems. Nothing uses the lighting grid's: the
// dynamic-light context (Scene/WorldView_DynLightContext.h) publishes "LightingGrid".
#include "Graphics/WorldView/Map/StandInSystem.h"

#include <atomic>
#include <cstdint>

namespace WorldViewStandIn
{
using LightingGrid = PlainSystem;
} // namespace WorldViewStandIn
