#pragma once
// Groups of plots coloured as bordered areas, one colour index per group (the continent
// lens): culture borders whose owners are colour indexes, all drawn with one texture.
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"

class BorderedHighlightsOverlay final : public CultureBordersOverlay
{
public:
    const char* GetName() const override { return "BorderedHighlights"; }
    uint32_t Render(const OverlayRenderContext& context) override
    {
        return RenderBorders(context, "WorldView BorderedHighlights", false);
    }
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}
};
