#pragma once
// The religion and government borders: region borders split by a per-plot value, whose owners
// are stored plainly (no neighbour marked, no rebuild asked). Their value sets and their draw
// are still stand-ins that record their calls under the overlay's label; they draw nothing yet.
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"
#include "Graphics/WorldView/Overlays/OverlayStandIns.h"

class ReligionBorderOverlay final : public CultureBordersOverlay
{
public:
    explicit ReligionBorderOverlay(const char* label) : m_Label(label) {}
    const char* GetName() const override { return "ReligionBorder"; }
    // Nothing is drawn yet, so no stream is taken (each holds a renderer memory node).
    Graphics::CommandStream* CreateCommandStream() override { return nullptr; }
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}
    void SetPlotOwner(uint64_t plot, uint32_t owner) override;
    const char* GetLabel() const { return m_Label; }

    void SetAreaOwners(const WorldViewStandIn::LensRecordView& record) const;

private:
    const char* m_Label;
};
