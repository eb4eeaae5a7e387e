#include "Graphics/WorldView/Units/RouteGrid.h"

#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Platform/Memory.h"

#include <new>

namespace WorldView
{
namespace
{
// Axial offsets (dq, dr) of the six hex directions; d and d + 3 are opposite.
constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
static_assert(sizeof(RouteBuiltData) * RouteBuiltPool::kPerBlock + sizeof(void*) <= RouteBuiltPool::kBlockBytes);
// The entry points and the step walk these records: keep them small.
static_assert(sizeof(RoutePlot) <= 96);
// Plot grid kind masks of the route polygons (large kind 3) and connection points (small kind 4).
constexpr uint32_t kRoutePolygonKinds = 8;
constexpr uint32_t kConnectionPointKinds = 16;

// The x step to a neighbour in a direction, for a plot in a row of this parity.
int32_t NeighbourStepX(uint32_t direction, int32_t parity)
{
    const int32_t dr = kDirections[direction][1];
    return kDirections[direction][0] + (dr == 1 ? parity : dr == -1 ? parity - 1 : 0);
}
} // namespace

RouteBuiltData* RouteBuiltPool::Allocate()
{
    if (!m_Free)
    {
        auto* block = static_cast<unsigned char*>(Platform::AllocateAligned(kBlockBytes, 8));
        if (!block)
            return nullptr;
        // The link to the previous block sits after the records.
        *reinterpret_cast<void**>(block + sizeof(RouteBuiltData) * kPerBlock) = m_LastBlock;
        m_LastBlock = block;
        ++m_Blocks;
        for (size_t i = kPerBlock; i-- > 0;)
        {
            auto* node = reinterpret_cast<FreeNode*>(block + sizeof(RouteBuiltData) * i);
            node->next = m_Free;
            m_Free = node;
        }
    }
    FreeNode* node = m_Free;
    m_Free = node->next;
    ++m_InUse;
    return new (node) RouteBuiltData();
}

void RouteBuiltPool::Release(RouteBuiltData* record)
{
    if (!record)
        return;
    record->~RouteBuiltData();
    auto* node = reinterpret_cast<FreeNode*>(record);
    node->next = m_Free;
    m_Free = node;
    --m_InUse;
}

void RouteBuiltPool::FreeAll()
{
    while (m_LastBlock)
    {
        auto* block = static_cast<unsigned char*>(m_LastBlock);
        m_LastBlock = *reinterpret_cast<void**>(block + sizeof(RouteBuiltData) * kPerBlock);
        Platform::Free(block);
    }
    m_Free = nullptr;
    m_InUse = 0;
    m_Blocks = 0;
}

void RouteGrid::Create(int32_t width, int32_t height, bool wrapX)
{
    ReleaseAll();
    const bool usable = width > 0 && height > 0;
    m_Width = usable ? width : 0;
    m_Height = usable ? height : 0;
    m_WrapX = wrapX;
    for (int32_t parity = 0; parity < 2; ++parity)
        for (uint32_t d = 0; d < 6; ++d)
            m_InteriorOffsets[parity][d] =
                static_cast<int64_t>(kDirections[d][1]) * m_Width + NeighbourStepX(d, parity);
    m_Cells.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), nullptr);
    m_Plots.assign(m_Cells.size(), RoutePlot{});
    m_Dirty.assign(m_Cells.size(), 0);
    for (size_t cell = 0; cell < m_Plots.size(); ++cell)
        m_Plots[cell].plot = MakeKey(static_cast<int32_t>(cell % static_cast<size_t>(m_Width)),
                                     static_cast<int32_t>(cell / static_cast<size_t>(m_Width)));
    m_Held = 0;
    m_RebuildRequested = false;
    m_BuildKeys.clear();
}

int64_t RouteGrid::NormalisedCellIndex(uint64_t key) const
{
    if (m_Cells.empty())
        return -1;
    int64_t x = KeyX(key) % m_Width;
    if (x < 0)
        x += m_Width;
    int64_t y = KeyY(key);
    if (y < 0)
        y = -(y % m_Height);
    else if (y >= m_Height)
        y = m_Height - (y % m_Height) - 1;
    return y * m_Width + x;
}

void RouteGrid::SetCell(uint64_t key, RoutePlot* record)
{
    const int64_t index = CellIndex(key);
    if (index < 0)
        return;
    RoutePlot*& cell = m_Cells[static_cast<size_t>(index)];
    m_Held += (record != nullptr) - (cell != nullptr);
    cell = record;
}

uint64_t RouteGrid::Neighbour(uint64_t key, uint32_t direction) const
{
    const int64_t x = KeyX(key);
    const int64_t y = KeyY(key);
    const int64_t q = x - (y >> 1);
    const int64_t ny = y + kDirections[direction % 6][1];
    const int64_t nx = q + kDirections[direction % 6][0] + (ny >> 1);
    return MakeKey(static_cast<int32_t>(nx), static_cast<int32_t>(ny));
}

int64_t RouteGrid::NeighbourCell(int32_t x, int32_t y, uint32_t direction) const
{
    const int32_t ny = y + kDirections[direction][1];
    if (ny < 0 || ny >= m_Height)
        return -1;
    int32_t nx = x + NeighbourStepX(direction, y & 1);
    if (nx < 0 || nx >= m_Width)
    {
        if (!m_WrapX)
            return -1;
        nx = nx < 0 ? nx + m_Width : nx - m_Width;
    }
    return static_cast<int64_t>(ny) * m_Width + nx;
}

RoutePlot* RouteGrid::FindNeighbour(uint64_t key, uint32_t direction) const
{
    const int64_t cell = CellIndex(key);
    if (cell < 0 || direction >= 6)
        return nullptr;
    const int64_t neighbour = NeighbourCell(static_cast<int32_t>(cell % m_Width), static_cast<int32_t>(cell / m_Width), direction);
    return neighbour < 0 ? nullptr : m_Cells[static_cast<size_t>(neighbour)];
}

uint8_t RouteGrid::NeighbourRoutes(uint64_t key) const
{
    uint8_t routes = 0;
    for (uint32_t d = 0; d < 6; ++d)
        if (FindNeighbour(key, d))
            routes = static_cast<uint8_t>(routes | (1u << d));
    return routes;
}

RouteBuiltData* RouteGrid::BuiltOf(RoutePlot& record)
{
    if (!record.built)
        record.built = m_Pool.Allocate();
    return record.built;
}

void RouteGrid::ResetPlot(RoutePlot& record)
{
    const uint64_t plot = record.plot;
    record = RoutePlot{};
    record.plot = plot;
}

void RouteGrid::ReleasePlot(RoutePlot* record)
{
    if (!record)
        return;
    DropOutlines(*record);
    ReleaseRouteVisuals(*record);
    // The connection points go too, so the landmark road fit never sees a road that is gone.
    if (m_PlotGrid)
    {
        m_PlotGrid->RemoveLargeItems(record->plot, kRoutePolygonKinds);
        m_PlotGrid->RemoveSmallItems(record->plot, kConnectionPointKinds);
    }
    m_Pool.Release(record->built);
    if (const int64_t cell = CellIndex(record->plot); cell >= 0)
        m_Dirty[static_cast<size_t>(cell)] = 0;
    ResetPlot(*record);
}

void RouteGrid::ReleaseAll()
{
    for (RoutePlot*& cell : m_Cells)
    {
        if (cell)
            DropOutlines(*cell);
        cell = nullptr;
    }
    m_Held = 0;
    for (RoutePlot& record : m_Plots)
        ResetPlot(record);
    ClearDirtyMarks();
    FreeRetiredOutlines(true);
    m_Pool.FreeAll();
    m_BuildKeys.clear();
    m_BuildKeys.shrink_to_fit();
    m_CellHasKey.clear();
    m_CellHasKey.shrink_to_fit();
    m_Build.clear();
    m_Build.shrink_to_fit();
    m_LastBuild = {};
}

void RouteGrid::MarkPlotAndNeighbours(uint64_t plot)
{
    const int64_t cell = CellIndex(plot);
    if (cell < 0)
        return;
    RoutePlot* record = m_Cells[static_cast<size_t>(cell)];
    if (!record)
        return;
    m_RebuildRequested = true;
    uint8_t* dirty = m_Dirty.data();
    dirty[cell] = 1;
    // Keys on the map (every record's) give their cell's x and y without a division.
    const bool onMap = static_cast<uint32_t>(KeyX(plot)) < static_cast<uint32_t>(m_Width) &&
                       static_cast<uint32_t>(KeyY(plot)) < static_cast<uint32_t>(m_Height);
    const int32_t x = onMap ? KeyX(plot) : static_cast<int32_t>(cell % m_Width);
    const int32_t y = onMap ? KeyY(plot) : static_cast<int32_t>(cell / m_Width);
    // The neighbours' marks go on whether or not they hold a record: a mark counts only while
    // the cell holds one, and a record that takes a cell marks it then anyway.
    if (x > 0 && x + 1 < m_Width && y > 0 && y + 1 < m_Height)
    {
        // Away from the edges every neighbour is a fixed step through the cells.
        for (const int64_t offset : m_InteriorOffsets[y & 1])
            dirty[cell + offset] = 1;
        return;
    }
    for (uint32_t d = 0; d < 6; ++d)
        if (const int64_t neighbour = NeighbourCell(x, y, d); neighbour >= 0)
            dirty[neighbour] = 1;
}

void RouteGrid::CollectBuildKeys()
{
    if (!m_RebuildRequested)
        return;
    m_BuildKeys.clear();
    m_BuildKeys.reserve(m_Cells.size());
    // The records are read in memory order; the keys go column by column.
    m_CellHasKey.resize(m_Cells.size());
    for (size_t cell = 0; cell < m_Cells.size(); ++cell)
        m_CellHasKey[cell] = m_Cells[cell] && m_Cells[cell]->description;
    for (int32_t x = 0; x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y)
            if (m_CellHasKey[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)])
                m_BuildKeys.push_back(MakeKey(x, y));
}

void RouteGrid::RefreshDescriptions(const RouteArtData& art, RouteTypeHashes types)
{
    m_RebuildRequested = true;
    for (size_t cell = 0; cell < m_Cells.size(); ++cell)
        if (RoutePlot* record = m_Cells[cell]; record && record->description)
        {
            record->description = art.FindDescription(record->appliedRouteType, types);
            m_Dirty[cell] = 1;
        }
}
} // namespace WorldView
