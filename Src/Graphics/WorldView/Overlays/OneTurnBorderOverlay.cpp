#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"

#include "Graphics/CommandStream.h"
#include "Graphics/WorldView/Map/StandInSystem.h"

uint32_t OneTurnBorderOverlay::Render(const OverlayRenderContext&)
{
    return Graphics::kNoRecord;
}

void OneTurnBorderOverlay::SetPlotOwners(const void* plotKeys, uint32_t count, int32_t value) const
{
    (void)plotKeys;
    WorldViewStandIn::Trace(m_Label, "SetPlotOwners", {count, value});
}

void OneTurnBorderOverlay::ClearPlots() const
{
    WorldViewStandIn::Record(m_Label, "ClearPlots");
}

void OneTurnBorderOverlay::RemovePlots(const void* plotKeys, uint32_t count) const
{
    (void)plotKeys;
    WorldViewStandIn::Trace(m_Label, "RemovePlots", {count});
}
