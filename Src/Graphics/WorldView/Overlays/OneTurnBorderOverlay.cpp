/*
 * Changes cell owners in the grid inherited from the culture borders and sets the rebuild flag,
 * while drawing goes through the base's RenderBorders, with colours from GetChunkColours.
 */
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"

#include <algorithm>
#include <cstring>

uint32_t OneTurnBorderOverlay::Render(const OverlayRenderContext& context)
{
    return RenderBorders(context, "WorldView OneTurnBorder", false, false);
}

void OneTurnBorderOverlay::GetChunkColours(const Borders::BorderChunk&, float line0[4], float line1[4],
                                           float fill[4]) const
{
    std::memcpy(line0, m_StyleColour, sizeof m_StyleColour);
    std::memcpy(line1, m_StyleColour, sizeof m_StyleColour);
    // Both lines share the style colour; the zeroed fill has no colour and no alpha.
    std::memset(fill, 0, sizeof m_StyleColour);
}

void OneTurnBorderOverlay::AssignPlots(const uint64_t* plots, uint32_t count, uint32_t owner)
{
    if (m_Empty)
        return;
    // m_OwnerCount itself means "no owner", so larger values collapse to it: with a count of 1,
    // owner 5 becomes 1 and frees the plot.
    owner = std::min(owner, m_OwnerCount);
    // Plots off the grid (lens records come from scripts) are skipped.
    for (uint32_t i = 0; i < count && plots; ++i)
    {
        const int64_t index = CellOfPlot(plots[i]);
        if (index >= 0)
            m_Cells[static_cast<size_t>(index)].owner = owner;
    }
    m_Flags |= kRebuild;
}

void OneTurnBorderOverlay::ReleasePlots(const uint64_t* plots, uint32_t count)
{
    AssignPlots(plots, count, m_OwnerCount);
}

void OneTurnBorderOverlay::ClearAll()
{
    if (m_Empty)
        return;
    // Cells that already have no owner are not marked dirty.
    for (Borders::BorderCell& cell : m_Cells)
        if (cell.owner != m_OwnerCount)
        {
            cell.owner = m_OwnerCount;
            cell.dirty = 1;
        }
    m_Flags |= kRebuild;
}
