#pragma once
// The one-turn borders (movement range, ranged attack, national parks, great people): a set of
// plots (owner 0) outlined by one smoothed line in the style colour, never filled.
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"

class OneTurnBorderOverlay final : public CultureBordersOverlay
{
public:
    explicit OneTurnBorderOverlay(const char* label) : m_Label(label) {}
    const char* GetName() const override { return "OneTurnBorder"; }
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}
    // The world view's label of this instance (its style name too).
    const char* GetLabel() const { return m_Label; }

    // Each plot gets `owner`; the rebuild is requested even for no plots. Neighbours are left
    // alone: the builder sees the owner changes itself.
    void AssignPlots(const uint64_t* plots, uint32_t count, uint32_t owner);
    // Each plot gets no owner.
    void ReleasePlots(const uint64_t* plots, uint32_t count);
    // Every owned plot gets no owner and is marked.
    void ClearAll();

protected:
    void GetChunkColours(const Borders::BorderChunk& chunk, float line0[4], float line1[4],
                         float fill[4]) const override;

private:
    const char* m_Label;
};
