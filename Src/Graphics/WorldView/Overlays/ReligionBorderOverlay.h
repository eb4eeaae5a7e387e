#pragma once
// The religion and government borders: regions split by owner and by a per-plot colour value
// (RGBA8, red lowest), drawn as translucent fills and lines in the value's colour. Owners are
// stored plainly (no neighbour marked, no rebuild asked); new values ask for the rebuild.
#include "Graphics/WorldView/Overlays/CultureBordersOverlay.h"

class ReligionBorderOverlay final : public CultureBordersOverlay
{
public:
    // A value of 0 is stored as this (opaque black would read as "no value" elsewhere).
    static constexpr uint32_t kZeroValue = 0x1000000u;

    explicit ReligionBorderOverlay(const char* label) : m_Label(label) {}
    const char* GetName() const override { return "ReligionBorder"; }
    uint32_t Render(const OverlayRenderContext& context) override;
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}
    void SetPlotOwner(uint64_t plot, uint32_t owner) override;
    const char* GetLabel() const { return m_Label; }

    // Every plot takes the colour value; a rebuild is asked only when one changed.
    void SetPlotsValue(const uint64_t* plots, uint32_t count, uint32_t value);

protected:
    void GetChunkColours(const Borders::BorderChunk& chunk, float line0[4], float line1[4],
                         float fill[4]) const override;

private:
    const char* m_Label;
};
