#include "Graphics/WorldView/Routes/RouteGrid.h"

#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Platform/Memory.h"

#include <cstring>
#include <new>

namespace WorldView
{
namespace
{
// Axial offsets (dq, dr) of the six hex directions; d and d + 3 are opposite.
constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
static_assert(sizeof(RouteBuiltData) * RouteBuiltPool::kPerBlock + sizeof(void*) <= RouteBuiltPool::kBlockBytes);
// The entry points and the step walk these records: keep them small.
static_assert(sizeof(RoutePlot) <= 88);
// Plot grid kind masks of the route polygons (large kind 3) and connection points (small kind 4).
constexpr uint32_t kRoutePolygonKinds = 8;
constexpr uint32_t kConnectionPointKinds = 16;

// Eight bytes of a mark array as one word.
uint64_t LoadBytes(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof(word));
    return word;
}
void StoreBytes(uint8_t* bytes, uint64_t word)
{
    std::memcpy(bytes, &word, sizeof(word));
}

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
    m_Plots.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), RoutePlot{});
    m_Dirty.assign(m_Plots.size(), 0);
    m_Noted.assign(m_Plots.size(), 0);
    m_HeldCells.assign(m_Plots.size(), 0);
    m_ReachedItemAnchors.assign(m_Plots.size(), {});
    for (size_t cell = 0; cell < m_Plots.size(); ++cell)
        m_Plots[cell].plot = MakeKey(static_cast<int32_t>(cell % static_cast<size_t>(m_Width)),
                                     static_cast<int32_t>(cell / static_cast<size_t>(m_Width)));
    m_RebuildRequested = false;
    m_BuildKeys.resize(m_Plots.size());
    m_BuildKeyCount = 0;
}

int64_t RouteGrid::NormalisedCellIndex(uint64_t key) const
{
    if (m_Plots.empty())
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

uint32_t RouteGrid::ReachedItemAnchors(uint8_t kind) const
{
    uint32_t reached = 0;
    for (size_t cell = 0; kind < 3 && cell < m_ReachedItemAnchors.size(); ++cell)
        reached += m_HeldCells[cell] ? m_ReachedItemAnchors[cell][kind] : 0u;
    return reached;
}

uint32_t RouteGrid::HeldCount() const
{
    uint32_t held = 0;
    for (const uint8_t cell : m_HeldCells)
        held += cell;
    return held;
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
    const int64_t neighbour =
        NeighbourCell(static_cast<int32_t>(cell % m_Width), static_cast<int32_t>(cell / m_Width), direction);
    return neighbour < 0 ? nullptr : CellRecord(neighbour);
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
    Drop(CellOf(*record));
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
    for (size_t cell = 0; cell < m_Plots.size(); ++cell)
        if (m_HeldCells[cell])
        {
            DropOutlines(m_Plots[cell]);
            ReleaseDoodadVisuals(m_Plots[cell]);
        }
    std::fill(m_HeldCells.begin(), m_HeldCells.end(), uint8_t{0});
    std::fill(m_ReachedItemAnchors.begin(), m_ReachedItemAnchors.end(), std::array<uint8_t, 3>{});
    for (RoutePlot& record : m_Plots)
        ResetPlot(record);
    ClearDirtyMarks();
    std::fill(m_Noted.begin(), m_Noted.end(), uint8_t{0});
    FreeRetiredOutlines(true);
    m_Pool.FreeAll();
    m_BuildKeyCount = 0;
    m_Build.clear();
    m_Build.shrink_to_fit();
    m_LastBuild = {};
}

void RouteGrid::MarkPlotAndNeighbours(uint64_t plot)
{
    const int64_t cell = CellIndex(plot);
    if (cell < 0)
        return;
    if (!Holds(cell))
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

void RouteGrid::SpreadMarks()
{
    // A plot is marked when it or one of its neighbours is noted: the neighbour relation goes
    // both ways, so each cell ORs the notes of its own neighbours. Away from the first and last
    // columns that is a fixed pattern per row parity; those two columns take the wrap rule.
    m_RebuildRequested = true;
    const size_t width = static_cast<size_t>(m_Width);
    m_SpreadRow.assign(width, 0);
    uint8_t* __restrict beside = m_SpreadRow.data();
    const uint8_t* __restrict noted = m_Noted.data();
    const auto at = [&](const uint8_t* row, int32_t x) -> uint8_t {
        if (x < 0 || x >= m_Width)
        {
            if (!m_WrapX)
                return 0;
            x = x < 0 ? x + m_Width : x - m_Width;
        }
        return row[x];
    };
    for (int32_t y = 0; y < m_Height; ++y)
    {
        const uint8_t* __restrict own = noted + static_cast<size_t>(y) * width;
        // A missing row reads as this one: its notes at those places mark the cell anyway.
        const uint8_t* __restrict above = y > 0 ? own - width : own;
        const uint8_t* __restrict below = y + 1 < m_Height ? own + width : own;
        size_t x = 0;
        for (; x + 8 <= width; x += 8)
            StoreBytes(beside + x, LoadBytes(above + x) | LoadBytes(below + x));
        for (; x < width; ++x)
            beside[x] = static_cast<uint8_t>(above[x] | below[x]);
        // The rows above and below hold the neighbours at x - 1 and x on even rows, at x and
        // x + 1 on odd ones.
        const size_t odd = static_cast<size_t>(y & 1);
        uint8_t* __restrict dirty = m_Dirty.data() + static_cast<size_t>(y) * width;
        // Eight cells at a time while every byte read is on the row.
        for (x = 1; x + 8 < width; x += 8)
            StoreBytes(dirty + x, LoadBytes(dirty + x) | LoadBytes(own + x - 1) | LoadBytes(own + x) |
                                      LoadBytes(own + x + 1) | LoadBytes(beside + x - 1 + odd) |
                                      LoadBytes(beside + x + odd));
        for (; x + 1 < width; ++x)
            dirty[x] |= static_cast<uint8_t>(own[x - 1] | own[x] | own[x + 1] | beside[x - 1 + odd] | beside[x + odd]);
        const int32_t shift = static_cast<int32_t>(odd);
        for (const int32_t x : {0, m_Width - 1})
            dirty[x] |= static_cast<uint8_t>(at(own, x - 1) | own[x] | at(own, x + 1) | at(beside, x - 1 + shift) |
                                             at(beside, x + shift));
    }
    std::fill(m_Noted.begin(), m_Noted.end(), uint8_t{0});
}

void RouteGrid::CollectBuildKeys()
{
    if (!m_RebuildRequested)
        return;
    if (m_BuildKeys.size() < m_Plots.size())
        m_BuildKeys.resize(m_Plots.size());
    // Column by column: every key is written, and kept when its cell's record goes in the list.
    uint64_t* keys = m_BuildKeys.data();
    size_t count = 0;
    for (int32_t x = 0; x < m_Width; ++x)
    {
        const uint8_t* keyed = m_HeldCells.data() + x;
        for (int32_t y = 0; y < m_Height; ++y, keyed += m_Width)
        {
            keys[count] = MakeKey(x, y);
            count += *keyed;
        }
    }
    m_BuildKeyCount = count;
}

void RouteGrid::RefreshDescriptions(const RouteArtData& art, RouteTypeHashes types)
{
    m_RebuildRequested = true;
    for (size_t cell = 0; cell < m_Plots.size(); ++cell)
        if (RoutePlot* record = CellRecord(static_cast<int64_t>(cell)); record && record->description)
        {
            // Never null (a type without one of its own gets the built-in one): the record
            // stays in the build keys.
            record->description = art.FindDescription(record->appliedRouteType, types);
            m_Dirty[cell] = 1;
        }
}
} // namespace WorldView
