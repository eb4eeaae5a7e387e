/*
 * Stores an owner and a packed colour for each plot's cell and unpacks a chunk's colour for its
 * lines and fill, leaving the drawing to the inherited RenderBorders. Only a changed colour marks
 * a cell dirty and asks for a rebuild.
 */
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"

#include <algorithm>

uint32_t ReligionBorderOverlay::Render(const OverlayRenderContext& context)
{
    return RenderBorders(context, "WorldView CultureBorders", false);
}

void ReligionBorderOverlay::SetPlotOwner(uint64_t plot, uint32_t owner)
{
    const int64_t index = CellOfPlot(plot);
    // Larger owners are stored as m_OwnerCount, which GetChunkColours paints opaque white.
    if (index >= 0)
        m_Cells[static_cast<size_t>(index)].owner = std::min(owner, m_OwnerCount);
}

void ReligionBorderOverlay::SetPlotsValue(const uint64_t* plots, uint32_t count, uint32_t value)
{
    const int32_t stored = static_cast<int32_t>(value != 0 ? value : kZeroValue);
    // Plots off the grid (lens records come from scripts) are skipped.
    for (uint32_t i = 0; i < count && plots; ++i)
    {
        const int64_t index = CellOfPlot(plots[i]);
        if (index < 0)
            continue;
        Borders::BorderCell& cell = m_Cells[static_cast<size_t>(index)];
        // Compared after 0 has been replaced, so setting 0 twice asks for no second rebuild.
        if (cell.value == stored)
            continue;
        cell.value = stored;
        cell.dirty = 1;
        m_Flags |= kRebuild;
    }
}

void ReligionBorderOverlay::GetChunkColours(const Borders::BorderChunk& chunk, float line0[4], float line1[4],
                                            float fill[4]) const
{
    const uint32_t value = static_cast<uint32_t>(chunk.value);
    for (int i = 0; i < 4; ++i)
    {
        // The lowest byte comes first: 0x80FF0000 gives red 0, green 0, blue 1 and alpha 128 /
        // 255. Its fill alpha below is 64 / 255.
        const float channel = static_cast<float>(value >> (8 * i) & 0xFFu) / 255.0f;
        line0[i] = chunk.owner < m_OwnerCount ? channel : 1.0f;
        line1[i] = line0[i];
    }
    // A fill is half as opaque as its line.
    const float fillAlpha = static_cast<float>((value >> 24) >> 1) / 255.0f;
    for (int i = 0; i < 4; ++i)
        fill[i] = chunk.owner < m_OwnerCount ? (i < 3 ? line0[i] : fillAlpha) : 1.0f;
}
