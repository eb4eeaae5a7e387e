#pragma once
// What the strategic-view builders share while recording: the draw-state template of a
// hexagon, the grid walk of the whole-grid builders and the per-frame record arrays.
#include "Graphics/CommandRecords.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCell.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include <cstdint>
#include <cstring>

namespace StrategicView
{
struct StrategicViewHexMesh;

// Program, triangle count and buffers; every other byte zero.
Graphics::DrawState StrategicView_HexDrawState(uint16_t program, uint32_t triangles, uint32_t indexBuffer,
                                               uint32_t vertexBuffer, uint32_t textureCount);

// Columns 0..W-1, plus W on a map that does not wrap (it reads column 0 through the wrapping
// lookup and lies one map width east), for every row.
template <class Grid, class Visit> void StrategicView_ForEachGridCell(Grid& grid, bool wrap, Visit&& visit)
{
    if (grid.IsEmpty())
        return;
    const int32_t width = grid.GetWidth();
    const int32_t end = wrap ? width : width + 1;
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < end; ++x)
            visit(*grid.GetCell(x, y), x, y);
}

// A frame's records: the temp heap, else the general heap (16-byte aligned).
void* StrategicView_AllocateRecords(size_t bytes);
void StrategicView_FreeRecords(void* records);

template <class Block> void StrategicView_CopyMatrix(float (&out)[16], const Block& matrix)
{
    static_assert(sizeof(Block) == sizeof(out));
    std::memcpy(out, &matrix, sizeof out);
}
} // namespace StrategicView
