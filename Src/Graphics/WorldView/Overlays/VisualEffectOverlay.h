#pragma once
// Lets the visual effects drawn in the overlay pass take part in it without the overlay frame
// knowing about effects: a listed overlay that hands its render to the effect system, which
// records its draws into the overlay's stream.
#include "Graphics/WorldView/Overlays/Overlay.h"

#include <cstdint>

class VisualEffectOverlay final : public Overlay
{
public:
    // What the overlay needs of the effect system; the world view fills it at load.
    class System
    {
    public:
        virtual void DrawOverlay(uint32_t viewIndex, uint16_t target, const float viewport[6],
                                 Graphics::CommandStream& stream) = 0;

    protected:
        ~System() = default;
    };

    const char* GetName() const override { return "VisualEffect"; }
    Graphics::CommandStream* CreateCommandStream() override;
    // Opens no command set of its own: the effect system records into the context's stream.
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}

    // Set at every world-view load, never cleared.
    void SetSystem(System* system) { m_System = system; }
    System* GetSystem() const { return m_System; }

private:
    System* m_System = nullptr;
};
