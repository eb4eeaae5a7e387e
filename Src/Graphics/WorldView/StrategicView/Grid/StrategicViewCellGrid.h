#pragma once
// The strategic view's grid of map corners: width x (height + 1) cells, each holding the three
// plots that meet there (StrategicViewCell.h). Plot operations write all three cells of a plot
// and mark the cells whose derived data read it; Update rebuilds the dirty cells once a frame.
// Both axes wrap, so every coordinate names a cell. Main thread only.
//
// Cell (x, y) is the south corner of plot (x - odd(y), y); its slots are plots (x, y - 1),
// (x - 1, y - 1) and (x - odd(y), y). Cells shift even rows half a hex east, plots odd rows.
#include "Graphics/WorldView/Map/HexGrid.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewBlendConsumers.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCell.h"
#include "Types/Math/HexMath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Math
{
class TinyMT;
}

namespace StrategicView
{
// Plot keys: x in the low 32 bits, y in the high 32 bits.
constexpr uint64_t MakePlotKey(int32_t x, int32_t y)
{
    return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32;
}
constexpr int32_t PlotKeyX(uint64_t plot)
{
    return int32_t(uint32_t(plot));
}
constexpr int32_t PlotKeyY(uint64_t plot)
{
    return int32_t(uint32_t(plot >> 32));
}
// 1 for odd rows, negative ones included.
constexpr int64_t OddRow(int64_t y)
{
    return y & 1;
}
// Axial column of an offset plot: the shift floors for negative rows.
constexpr int64_t AxialColumn(int64_t x, int64_t y)
{
    return x - (y >> 1);
}

// The three plots of cell (x, y), by slot.
struct StrategicViewCellPlots
{
    HexMath::OffsetPoint slot[3];
};
constexpr StrategicViewCellPlots StrategicView_CellPlots(int64_t x, int64_t y)
{
    return {{{x, y - 1}, {x - 1, y - 1}, {x - OddRow(y), y}}};
}

// Route words: bits 5a to 5a + 4 connect the plot's edge a to its other five edges (bit
// 5a + b for b < a, else 5a + b - 1); bit 30 goes with a full group, "to every edge"; bit 31
// is the bridge flag. b = 6 asks for every edge; a = b and edges past 6 connect nothing.
constexpr uint32_t StrategicView_RouteConnectionBits(uint32_t a, uint32_t b)
{
    if (a == b || a > 5 || b > 6)
        return 0;
    if (b == 6)
        return 0x1Fu << (5 * a) | 1u << 30;
    return 1u << (5 * a + (b < a ? b : b - 1));
}
constexpr uint32_t StrategicView_SetRouteBridgeFlag(uint32_t word, bool flag)
{
    return flag ? word | 1u << 31 : word & ~(1u << 31);
}

class StrategicViewCellGrid
{
public:
    // The world view's limit on a map side.
    static constexpr int32_t kMaxMapSide = WorldView::HexGridShape::kMaxMapSide;
    // Owners are player ids below this; others count as no owner.
    static constexpr int32_t kMaxOwners = 64;
    using AllocateFunction = void* (*)(size_t bytes);

    StrategicViewCellGrid() = default;
    ~StrategicViewCellGrid();
    StrategicViewCellGrid(const StrategicViewCellGrid&) = delete;
    StrategicViewCellGrid& operator=(const StrategicViewCellGrid&) = delete;

    // Size (plot width, plot height + 1), every cell initial with dirty bit 0x01. False, with
    // one log line and the grid left empty, for a side <= 0 or past kMaxMapSide or a failed
    // allocation. An empty grid ignores every operation.
    bool Resize(int32_t plotWidth, int32_t plotHeight);
    bool IsEmpty() const { return m_pCells == nullptr; }
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }

    // The cell at (x mod width, y mod height); null only on an empty grid.
    StrategicViewCell* GetCell(int64_t x, int64_t y);
    const StrategicViewCell* GetCell(int64_t x, int64_t y) const;

    // callable (cell, slot) on cell (x, y + 1) slot 0, (x + 1, y + 1) slot 1, (x + odd(y), y)
    // slot 2, in that order.
    template <class Callable> void ForEachPlotCell(uint64_t plot, Callable&& callable)
    {
        if (IsEmpty())
            return;
        const int64_t x = PlotKeyX(plot);
        const int64_t y = PlotKeyY(plot);
        callable(*GetCell(x, y + 1), 0);
        callable(*GetCell(x + 1, y + 1), 1);
        callable(*GetCell(x + OddRow(y), y), 2);
    }
    // ORs bits into the three cells for which the plot is the far corner of an edge.
    void MarkPlotNeighbours(uint64_t plot, uint32_t bits);

    // Ignored when either sprite is null.
    void SetPlotTerrain(uint64_t plot, int32_t typeId, int32_t entryIndex, const StrategicViewXLPEntry* visible,
                        const StrategicViewXLPEntry* revealed, int32_t category);
    // 0 hidden, 1 revealed, 2 visible; anything else (-1 included) is ignored.
    void SetPlotVisibility(uint64_t plot, int32_t visibility);
    // Owner -1 for none; an owner outside 0..kMaxOwners - 1 counts as none. Non-finite colour
    // components are stored as 0.
    void SetPlotOwner(uint64_t plot, int32_t owner, const ZhqVector4& primary, const ZhqVector4& secondary);
    void SetPlotHighlight(uint64_t plot, const ZhqVector4& colour);
    // Area layer 0 to 3; the value is a byte (255 and -1 both mean outside any area). Values
    // outside -128..255 and other layers are ignored.
    void SetPlotArea(int32_t layer, uint64_t plot, int32_t value);
    // Plot edge masks (bit d for the edge toward direction d); toggling twice cancels.
    void TogglePlotRivers(uint64_t plot, uint32_t mask);
    void TogglePlotCliffs(uint64_t plot, uint32_t mask);
    void SetPlotCliffArt(uint64_t plot, const RouteEntry* cliffArt);
    void AddPlotRoute(uint64_t plot, const RouteEntry* routeArt, const RouteEntry* bridgeArt, uint32_t routeWord);
    void ClearPlotRoute(uint64_t plot);
    // The plot's edge masks reassembled from its three cells; 0 on an empty grid.
    uint32_t GetPlotCliffs(uint64_t plot) const;
    uint32_t GetPlotRivers(uint64_t plot) const;
    uint32_t GetPlotRoutes(uint64_t plot) const;
    // -1 on an empty grid.
    int32_t GetPlotVisibility(uint64_t plot) const;

    void MarkAllDirty();
    // Every slot as SetPlotVisibility would set it; ignored as SetPlotVisibility ignores.
    void ResetVisibility(int32_t visibility);
    // Rebuilds the dirty cells; bit 0 of the mode flag is copied into layer bit 0x001.
    void Update(uint32_t modeFlag);

    // ---- Classification (StrategicViewClassify.cpp).
    void ClassifyBorders(int64_t x, int64_t y);
    void ClassifyTerrainShape(int64_t x, int64_t y);
    // Fills the slots of row 0 and of the last row that lie outside the map; once per load.
    void FillEdgeRows();
    // Seeds the generator, then picks every cell's blend and blend corners (and cliff art).
    void AssignCellArt(const std::vector<StrategicViewTerrainBlendArt>& blends,
                       const std::vector<const BlendCornersEntry*>& corners, Math::TinyMT& random, uint32_t seed);

    // ---- Draw data (StrategicViewDrawData.cpp); each does nothing without both blend
    // references, except ResetTerrainPieces, which always clears.
    void ResetLayerBlocks(int64_t x, int64_t y);
    // Block 0 the visibility layer, 1 to 4 the area layers 0 to 3.
    void BuildLayerWeights(int32_t block, int64_t x, int64_t y);
    void BuildOwnerBorder(int64_t x, int64_t y);
    void ResetTerrainPieces(int64_t x, int64_t y);
    void BuildRiverPieces(int64_t x, int64_t y);
    void BuildWaterPieces(int64_t x, int64_t y);
    void BuildCliffPieces(int64_t x, int64_t y);
    void BuildRoutePieces(int64_t x, int64_t y);

    // Pieces dropped for want of room in the record since the last Update began.
    uint32_t GetDroppedPieces() const { return m_uDroppedPieces; }
    // Tests make the cell array's allocation fail through this; null restores the heap.
    void SetAllocateFunction(AllocateFunction allocate) { m_pfnAllocate = allocate; }

    // Frees the cells: the grid is empty until the next Resize.
    void Release();

private:
    bool Allocate(int32_t width, int32_t height);
    size_t IndexOf(int64_t x, int64_t y) const;
    void RebuildCell(int32_t x, int32_t y, uint32_t modeFlag);
    void NotePieceDropped() { ++m_uDroppedPieces; }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    StrategicViewCell* m_pCells = nullptr;
    int32_t m_nCapacity = 0;
    uint32_t m_uDroppedPieces = 0;
    AllocateFunction m_pfnAllocate = nullptr;
};
} // namespace StrategicView
