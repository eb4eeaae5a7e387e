#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"

#include "Graphics/CommandStream.h"

#include <algorithm>

uint32_t ReligionBorderOverlay::Render(const OverlayRenderContext&)
{
    return Graphics::kNoRecord;
}

void ReligionBorderOverlay::SetPlotOwner(uint64_t plot, uint32_t owner)
{
    const int64_t index = CellOfPlot(plot);
    if (index >= 0)
        m_Cells[static_cast<size_t>(index)].owner = std::min(owner, m_OwnerCount);
}

void ReligionBorderOverlay::SetAreaOwners(const WorldViewStandIn::LensRecordView& record) const
{
    WorldViewStandIn::Trace(m_Label, "SetAreaOwners", {record.layer, record.count});
}
