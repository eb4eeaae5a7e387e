#pragma once
// The one-turn borders (movement range, ranged attack, national parks, great people): region
// borders of the culture-border kind. Their plot sets and their draw are still stand-ins that
// record their calls under the overlay's label (see StandInSystem.h); they draw nothing yet.
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"

class OneTurnBorderOverlay final : public CultureBordersOverlay
{
public:
    explicit OneTurnBorderOverlay(const char* label) : m_Label(label) {}
    const char* GetName() const override { return "OneTurnBorder"; }
    // Nothing is drawn yet, so no stream is taken (each holds a renderer memory node).
    Graphics::CommandStream* CreateCommandStream() override { return nullptr; }
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}
    // The world view's label of this instance (its style name too).
    const char* GetLabel() const { return m_Label; }

    void SetPlotOwners(const void* plotKeys, uint32_t count, int32_t value) const;
    void ClearPlots() const;
    void RemovePlots(const void* plotKeys, uint32_t count) const;

private:
    const char* m_Label;
};
