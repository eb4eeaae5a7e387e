/*
 * Writes one quantised height into the cells whose ID word equals cellId, over the area both grids
 * share, and leaves other cells alone.
 */
#include "Synthesis/Passes/ConstantHeightPass.h"

#include "Synthesis/JobContext.h"

#include <algorithm>

namespace Synthesis
{
void ConstantHeightPass::ProcessTile(JobContext&, const Tile&, JobData& data)
{
    Grid& heights = data.height.grid;
    const Grid& ids = data.ids;
    if (!heights.Cells() || !ids.Cells())
        return;
    // The value is the same for each match, so it is quantised once.
    const auto quantised = static_cast<uint32_t>(data.height.Quantize(height));
    const int32_t width = std::min(heights.size.x, ids.size.x), rows = std::min(heights.size.y, ids.size.y);
    for (int32_t j = 0; j < rows; ++j)
        for (int32_t i = 0; i < width; ++i)
            if (ids.Cells()[static_cast<size_t>(j) * ids.pitch + i] == cellId)
                heights.Cells()[static_cast<size_t>(j) * heights.pitch + i] = quantised;
}
} // namespace Synthesis
