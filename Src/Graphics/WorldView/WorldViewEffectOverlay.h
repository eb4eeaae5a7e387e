#pragma once
// The effect system's part in the overlay pass: the listed effect overlay hands it each map
// copy's render, and it records the overlay views' particles (views 8 to 11) into the overlay's
// stream, which the overlay renderer submits with the other overlays'.
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"

#include <cstdint>

namespace Graphics
{
class VFXRender;
}

class WorldViewEffectOverlay final : public VisualEffectOverlay::System
{
public:
    // The render hand-off that draws the particles and the world view's "vfx" switch; nothing
    // is drawn until both are set, nor while the switch is off.
    void Bind(Graphics::VFXRender* render, const uint8_t* effectsShown)
    {
        m_pRender = render;
        m_pShown = effectsShown;
    }
    void DrawOverlay(uint32_t viewIndex, uint16_t target, const float viewport[6],
                     Graphics::CommandStream& stream) override;

private:
    Graphics::VFXRender* m_pRender = nullptr;
    const uint8_t* m_pShown = nullptr;
};
