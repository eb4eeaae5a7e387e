/*
 * Keeps one array of map-corner cells, where a plot's state is stored three times, once in each
 * cell around it, and limits rebuilding to the cells a change touches. A plot write reaches its
 * three copies through ForEachPlotCell and raises dirty bits there; where classification looks
 * beyond its own cell, MarkPlotNeighbours raises them further out. Update then walks the array,
 * and RebuildCell handles the bits stage by stage, clearing old derived data before building it
 * anew. Resize has to succeed first, because an empty grid has no cells to write.
 */
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include "Platform/Log.h"
#include "Platform/Memory.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace StrategicView
{
namespace
{
constexpr const char16_t* kGridLog = u"StrategicView.log";
// The two bits of its plot's edge mask that each slot keeps: those of the edges that touch the
// corner.
constexpr uint32_t kSlotEdgeMask[3] = {0x0A, 0x11, 0x24};

void* AllocateCells(size_t bytes)
{
    return Platform::AllocateAligned(bytes, 16);
}

bool IsWater(int32_t category)
{
    return StrategicView_IsWaterCategory(category);
}

// The colour as the cell keeps it: red, green and blue to the power 0.45 (a negative one has
// none, so it goes to 0 as a non-finite one does), alpha as given.
float ToStored(float component)
{
    if (!std::isfinite(component) || component <= 0.0f)
        return 0.0f;
    const float raised = std::pow(component, 0.45f);
    return std::isfinite(raised) ? raised : 0.0f;
}

ZhqVector4 StoredOwnerColour(const ZhqVector4& colour)
{
    return {ToStored(colour.x), ToStored(colour.y), ToStored(colour.z), std::isfinite(colour.w) ? colour.w : 0.0f};
}

ZhqVector4 FiniteColour(const ZhqVector4& colour)
{
    auto finite = [](float value) { return std::isfinite(value) ? value : 0.0f; };
    return {finite(colour.x), finite(colour.y), finite(colour.z), finite(colour.w)};
}

int64_t Wrap(int64_t value, int64_t size)
{
    if (value < 0)
        value = size + value % size;
    // A negative multiple of the size arrives here as the size itself: -10 with size 10 gives 10 +
    // 0, which this step brings to 0. A value such as -1 is already 9 and passes unchanged.
    if (value >= size)
        value %= size;
    return value;
}

// Three fields hold the same state and have to change together: 0 stores 0.0 and not visible, 1
// stores 1.0 and not visible, 2 stores 1.0 and visible. LayerValue compares the raw number with 2,
// so the borders go stale with it.
void StoreVisibility(StrategicViewCell& cell, int slot, int32_t visibility)
{
    cell.m_fRevealed[slot] = visibility != 0 ? 1.0f : 0.0f;
    cell.m_bNotVisible[slot] = visibility != 2 ? 1 : 0;
    cell.m_nVisibility[slot] = visibility;
    cell.m_uDirty |= kDirtyPlotData | kDirtyBorders;
}
} // namespace

StrategicViewCellGrid::~StrategicViewCellGrid()
{
    Release();
}

// The null pointer is what IsEmpty tests, and the zero sides make the whole-array loops run no
// times. Cells are freed without a destructor call, so a cell must not come to own anything.
void StrategicViewCellGrid::Release()
{
    Platform::Free(m_pCells);
    m_pCells = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nCapacity = 0;
}

bool StrategicViewCellGrid::Resize(int32_t plotWidth, int32_t plotHeight)
{
    if (plotWidth <= 0 || plotHeight <= 0 || plotWidth > kMaxMapSide || plotHeight > kMaxMapSide)
    {
        Release();
        Platform::LogLinePrintf(kGridLog, " Strategic view grid: map of %d x %d plots refused (sides 1 to %d)\r\n",
                                plotWidth, plotHeight, kMaxMapSide);
        return false;
    }
    // Plots have corners above and below, so the cells need one row more than the plots: 10 x 10
    // plots take 10 x 11 cells.
    if (!Allocate(plotWidth, plotHeight + 1))
        return false;
    const int64_t count = int64_t{m_nWidth} * m_nHeight;
    for (int64_t i = 0; i < count; ++i)
        m_pCells[i].m_uDirty |= kDirtyPlotData;
    return true;
}

bool StrategicViewCellGrid::Allocate(int32_t width, int32_t height)
{
    // Both sides are at most kMaxMapSide + 1, so the count fits 32 bits; the bytes need 64.
    const int64_t count = int64_t{width} * height;
    // A reused array is reset as far as either size reaches, so no old cell survives.
    int64_t reset = count;
    // Shrinking from 110 cells to 30 resets all 110, so cells beyond the current size are already
    // initial when a later Resize grows into them again. This reads the old sides, which is why
    // the members are assigned only afterwards.
    if (m_pCells && m_nCapacity >= count)
        reset = std::max(count, int64_t{m_nWidth} * m_nHeight);
    else
    {
        Release();
        const uint64_t bytes = uint64_t(count) * sizeof(StrategicViewCell);
        // Release hands the block to Platform::Free whichever function supplied it, so a
        // replacement allocator has to return memory that Platform::Free accepts.
        void* block = (m_pfnAllocate ? m_pfnAllocate : &AllocateCells)(size_t(bytes));
        if (!block)
        {
            Platform::LogLinePrintf(kGridLog,
                                    " Strategic view grid: %lld cells (%llu bytes) not allocated; the view stays "
                                    "empty\r\n",
                                    static_cast<long long>(count), static_cast<unsigned long long>(bytes));
            return false;
        }
        m_pCells = static_cast<StrategicViewCell*>(block);
        m_nCapacity = int32_t(count);
    }
    m_nWidth = width;
    m_nHeight = height;
    for (int64_t i = 0; i < reset; ++i)
        new (&m_pCells[i]) StrategicViewCell();
    return true;
}

size_t StrategicViewCellGrid::IndexOf(int64_t x, int64_t y) const
{
    // Row-major: cell (-1, 2) of a grid 10 wide wraps to column 9 and lands at 9 + 10 * 2 = 29.
    const size_t index = size_t(Wrap(x, m_nWidth)) + size_t(m_nWidth) * size_t(Wrap(y, m_nHeight));
    assert(index < size_t(m_nWidth) * size_t(m_nHeight));
    return index;
}

StrategicViewCell* StrategicViewCellGrid::GetCell(int64_t x, int64_t y)
{
    return IsEmpty() ? nullptr : &m_pCells[IndexOf(x, y)];
}

const StrategicViewCell* StrategicViewCellGrid::GetCell(int64_t x, int64_t y) const
{
    return IsEmpty() ? nullptr : &m_pCells[IndexOf(x, y)];
}

void StrategicViewCellGrid::MarkPlotNeighbours(uint64_t plot, uint32_t bits)
{
    if (IsEmpty())
        return;
    using namespace HexMath;
    // Classification reads slots of the six neighbouring cells, so a plot also affects three cells
    // that hold no copy of it. For plot (4, 2) these are (4, 4), (5, 2) and (3, 2); unmarked, they
    // would keep an outdated border code or shape.
    const int64_t x = PlotKeyX(plot);
    const int64_t y = PlotKeyY(plot);
    // The cells for which this plot is the far corner of their south, north-west and
    // north-east edges.
    const OffsetPoint cells[3] = {OffsetNeighbour(kEvenRowsShifted, kNorthEast, x, y + 1),
                                  OffsetNeighbour(kEvenRowsShifted, kSouthEast, x + 1, y + 1),
                                  OffsetNeighbour(kEvenRowsShifted, kWest, x + OddRow(y), y)};
    for (const OffsetPoint& cell : cells)
        GetCell(cell.x, cell.y)->m_uDirty |= bits;
}

void StrategicViewCellGrid::SetPlotTerrain(uint64_t plot, int32_t typeId, int32_t entryIndex,
                                           const StrategicViewXLPEntry* visible, const StrategicViewXLPEntry* revealed,
                                           int32_t category)
{
    if (!visible || !revealed || IsEmpty())
        return;
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        // Water on either side of the change reshapes the coast.
        if (IsWater(cell.m_nTerrainCategory[slot]))
            cell.m_uDirty |= kDirtyTerrainShape;
        // The old category has to be tested before this write, or a plot turning from water to
        // land would lose its trace and the coast would stay.
        cell.m_nTerrainCategory[slot] = category;
        cell.m_nTerrainType[slot] = typeId;
        cell.m_nTerrainEntry[slot] = entryIndex;
        cell.m_pVisibleSprite[slot] = visible;
        cell.m_pRevealedSprite[slot] = revealed;
        cell.m_uDirty |= kDirtyPlotData;
        if (IsWater(category))
            cell.m_uDirty |= kDirtyTerrainShape;
    });
    MarkPlotNeighbours(plot, kDirtyTerrainShape);
}

void StrategicViewCellGrid::SetPlotVisibility(uint64_t plot, int32_t visibility)
{
    if (visibility < 0 || visibility > 2 || IsEmpty())
        return;
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) { StoreVisibility(cell, slot, visibility); });
    MarkPlotNeighbours(plot, kDirtyBorders);
}

void StrategicViewCellGrid::SetPlotOwner(uint64_t plot, int32_t owner, const ZhqVector4& primary,
                                         const ZhqVector4& secondary)
{
    if (IsEmpty())
        return;
    // An id such as 64 becomes -1, which LayerValue treats as unset, so it starts no border. The
    // colours are stored even then.
    if (owner < -1 || owner >= kMaxOwners)
        owner = -1;
    const ZhqVector4 first = StoredOwnerColour(primary);
    const ZhqVector4 second = StoredOwnerColour(secondary);
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        cell.m_nOwner[slot] = owner;
        cell.m_vOwnerColor[slot] = first;
        cell.m_vOwnerColor2[slot] = second;
        cell.m_uLayers |= kLayerOwner;
        cell.m_uDirty |= kDirtyBorders;
    });
    MarkPlotNeighbours(plot, kDirtyBorders);
}

void StrategicViewCellGrid::SetPlotHighlight(uint64_t plot, const ZhqVector4& colour)
{
    // No layer of the border code reads the highlight, so only the plot's own three cells go
    // dirty. Unlike owner colours, these components are not raised to a power.
    const ZhqVector4 stored = FiniteColour(colour);
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        cell.m_vHighlight[slot] = stored;
        cell.m_uLayers |= kLayerHighlight;
        cell.m_uDirty |= kDirtyBorders;
    });
}

void StrategicViewCellGrid::SetPlotArea(int32_t layer, uint64_t plot, int32_t value)
{
    if (layer < 0 || layer >= kCellAreaLayers || value < -128 || value > 255 || IsEmpty())
        return;
    // Values above 127 wrap to negative ones: 200 is stored as -56, and 255 as -1, the unset value
    // of the border code. Comparisons therefore have to use the stored form, not the argument.
    const int8_t stored = int8_t(value);
    // The lens layers resend unchanged plots; the park layer and layer 0 always rewrite.
    const bool onlyChanges = layer == 1 || layer == 3;
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        if (onlyChanges && cell.m_nArea[layer][slot] == stored)
            return;
        cell.m_nArea[layer][slot] = stored;
        cell.m_uLayers |= kLayerArea0 << layer;
        cell.m_uDirty |= kDirtyBorders;
    });
    MarkPlotNeighbours(plot, kDirtyBorders);
}

void StrategicViewCellGrid::TogglePlotRivers(uint64_t plot, uint32_t mask)
{
    if (IsEmpty())
        return;
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        // Each slot takes the two plot edges that meet at its corner, so a cell edge has two bits,
        // one from the plot on either side. Mask 0x03 leaves 0x02 in slot 0, 0x01 in slot 1 and
        // nothing in slot 2. HasRiver wants both bits of an edge, so the plots on both sides have
        // to be toggled.
        cell.m_uRivers ^= mask & kSlotEdgeMask[slot];
        cell.m_uDirty |= kDirtyTerrainShape;
    });
    MarkPlotNeighbours(plot, kDirtyTerrainShape);
}

void StrategicViewCellGrid::TogglePlotCliffs(uint64_t plot, uint32_t mask)
{
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        cell.m_uCliffs ^= mask & kSlotEdgeMask[slot];
        cell.m_uDirty |= kDirtyCliffs;
    });
}

void StrategicViewCellGrid::SetPlotCliffArt(uint64_t plot, const RouteEntry* cliffArt)
{
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        cell.m_pCliffArt[slot] = cliffArt;
        cell.m_uDirty |= kDirtyCliffs;
    });
}

void StrategicViewCellGrid::AddPlotRoute(uint64_t plot, const RouteEntry* routeArt, const RouteEntry* bridgeArt,
                                         uint32_t routeWord)
{
    // Connections add up over calls, while the art is replaced by the latest call: words 0x4 and
    // 0x1 leave 0x5. Each slot gets the whole word, not a share of it as with rivers and cliffs.
    // The bridge art belongs to the cell, so a call for another plot at the same corner replaces
    // it.
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        cell.m_pRouteArt[slot] = routeArt;
        cell.m_pBridgeArt = bridgeArt;
        cell.m_uRoutes[slot] |= routeWord;
        cell.m_uDirty |= kDirtyRoutes;
    });
}

void StrategicViewCellGrid::ClearPlotRoute(uint64_t plot)
{
    ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        cell.m_pRouteArt[slot] = nullptr;
        cell.m_uRoutes[slot] = 0;
        cell.m_uDirty |= kDirtyRoutes;
        // One bridge per cell: it goes even while the other slots keep their routes.
        cell.m_pBridgeArt = nullptr;
    });
}

namespace
{
// Undoes the split made by the toggles. The three slot masks share no bit and together cover 0x3F,
// so joining the shares gives back the plot's six edges; higher bits were never stored.
template <class Mask> uint32_t PlotEdgeMask(const StrategicViewCellGrid& grid, uint64_t plot, Mask mask)
{
    if (grid.IsEmpty())
        return 0;
    const int64_t x = PlotKeyX(plot);
    const int64_t y = PlotKeyY(plot);
    return (mask(*grid.GetCell(x + OddRow(y), y)) & kSlotEdgeMask[2]) |
           (mask(*grid.GetCell(x + 1, y + 1)) & kSlotEdgeMask[1]) | (mask(*grid.GetCell(x, y + 1)) & kSlotEdgeMask[0]);
}
} // namespace

uint32_t StrategicViewCellGrid::GetPlotCliffs(uint64_t plot) const
{
    return PlotEdgeMask(*this, plot, [](const StrategicViewCell& cell) { return cell.m_uCliffs; });
}

uint32_t StrategicViewCellGrid::GetPlotRivers(uint64_t plot) const
{
    return PlotEdgeMask(*this, plot, [](const StrategicViewCell& cell) { return cell.m_uRivers; });
}

uint32_t StrategicViewCellGrid::GetPlotRoutes(uint64_t plot) const
{
    // Route writes put the same word into all three copies, so slot 0 of one cell is enough.
    // Widening y first keeps the + 1 from overflowing at the largest key.
    return IsEmpty() ? 0 : GetCell(PlotKeyX(plot), int64_t{PlotKeyY(plot)} + 1)->m_uRoutes[0];
}

int32_t StrategicViewCellGrid::GetPlotVisibility(uint64_t plot) const
{
    return IsEmpty() ? -1 : GetCell(PlotKeyX(plot), int64_t{PlotKeyY(plot)} + 1)->m_nVisibility[0];
}

void StrategicViewCellGrid::MarkAllDirty()
{
    const int64_t count = int64_t{m_nWidth} * m_nHeight;
    for (int64_t i = 0; i < count; ++i)
        m_pCells[i].m_uDirty |= kDirtyAll;
}

void StrategicViewCellGrid::ResetVisibility(int32_t visibility)
{
    if (visibility < 0 || visibility > 2)
        return;
    // Every cell is written and marked here, so there are no neighbours left to mark.
    const int64_t count = int64_t{m_nWidth} * m_nHeight;
    for (int64_t i = 0; i < count; ++i)
        for (int slot = 0; slot < 3; ++slot)
            StoreVisibility(m_pCells[i], slot, visibility);
}

void StrategicViewCellGrid::Update(uint32_t modeFlag)
{
    if (IsEmpty())
        return;
    // Counts start over with each pass, so the log line below reports this update alone and
    // appears once however many pieces were dropped.
    m_uDroppedPieces = 0;
    const int32_t width = m_nWidth;
    const int32_t height = m_nHeight;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            RebuildCell(x, y, modeFlag);
    if (m_uDroppedPieces > 0)
        Platform::LogLinePrintf(kGridLog, " Strategic view grid: %u draw pieces dropped for want of room\r\n",
                                m_uDroppedPieces);
}

void StrategicViewCellGrid::RebuildCell(int32_t x, int32_t y, uint32_t modeFlag)
{
    StrategicViewCell& cell = m_pCells[size_t(x) + size_t(m_nWidth) * size_t(y)];
    // The comparison relies on kLayerMode being bit 0, like the flag. When the two differ,
    // flipping the bit makes them equal; this comes before the border stage so that the bit raised
    // here is handled in the same call.
    if ((modeFlag & 1u) != (cell.m_uLayers & kLayerMode))
    {
        cell.m_uLayers ^= kLayerMode;
        cell.m_uDirty |= kDirtyBorders;
    }
    // Nothing is rebuilt for this bit here, so code that wants to see it has to look before Update
    // runs.
    cell.m_uDirty &= ~uint32_t{kDirtyPlotData};
    if (cell.m_uDirty & kDirtyTerrainShape)
    {
        // Classification refreshes the river and water shapes first. The reset has to stay ahead
        // of the two builders, since it would wipe their pieces if it ran after them.
        ClassifyTerrainShape(x, y);
        ResetTerrainPieces(x, y);
        BuildRiverPieces(x, y);
        BuildWaterPieces(x, y);
        cell.m_uDirty &= ~uint32_t{kDirtyTerrainShape};
    }
    if (cell.m_uDirty & kDirtyCliffs)
    {
        for (auto& piece : cell.m_aCliffSide)
            for (int32_t& side : piece)
                side = 0;
        for (auto& piece : cell.m_aCliffUse)
            for (int32_t& use : piece)
                use = 0;
        // The record is emptied even when no cliff remains, so toggling the last one off also
        // removes its pieces.
        cell.m_nCliffPieceCount = 0;
        BuildCliffPieces(x, y);
        cell.m_uDirty &= ~uint32_t{kDirtyCliffs};
    }
    if (cell.m_uDirty & kDirtyRoutes)
    {
        for (auto& piece : cell.m_aRoutePiece)
            for (auto& slot : piece)
                for (int32_t& value : slot)
                    value = 0;
        cell.m_nRoutePieceCount = 0;
        for (int b = 0; b < kCellBridges; ++b)
            for (int slot = 0; slot < 3; ++slot)
                cell.m_aBridgeSide[b][slot] = cell.m_aBridgeUse[b][slot] = 0;
        cell.m_nBridgeCount = 0;
        // With all three words zero, as after ClearPlotRoute on each plot here, the cleared record
        // is already the right result.
        if (cell.m_uRoutes[0] || cell.m_uRoutes[1] || cell.m_uRoutes[2])
            BuildRoutePieces(x, y);
        cell.m_uDirty &= ~uint32_t{kDirtyRoutes};
    }
    if (cell.m_uDirty & kDirtyBorders)
    {
        // The border code is brought up to date before the layer data is cleared and built again.
        // The dirty bit goes last, once the owner border and all blocks are done.
        ClassifyBorders(x, y);
        ResetLayerBlocks(x, y);
        BuildOwnerBorder(x, y);
        for (int32_t block = 0; block < kCellLayerBlocks; ++block)
            BuildLayerWeights(block, x, y);
        cell.m_uDirty &= ~uint32_t{kDirtyBorders};
    }
}
} // namespace StrategicView
