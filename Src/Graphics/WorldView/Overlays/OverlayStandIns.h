#pragma once
// The stand-in for the effect system's overlay drawing, until the effect system has one: it
// records its calls (see StandInSystem.h).
#include "Graphics/WorldView/Map/StandInSystem.h"
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"

#include <cstdint>

namespace WorldViewStandIn
{
// Each call is traced with its view.
class EffectOverlayDrawing final : public VisualEffectOverlay::System
{
public:
    void DrawOverlay(uint32_t viewIndex, uint16_t, const float*, Graphics::CommandStream&) override
    {
        Trace("VisualEffectSystem", "DrawOverlay", {viewIndex});
    }
};

} // namespace WorldViewStandIn
