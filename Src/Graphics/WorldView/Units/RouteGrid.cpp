#include "Graphics/WorldView/Units/RouteGrid.h"

#include "Platform/Memory.h"

#include <new>

namespace WorldView
{
namespace
{
// Axial offsets (dq, dr) of the six hex directions; d and d + 3 are opposite.
constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
static_assert(sizeof(RoutePlot) * RoutePlotPool::kPerBlock + sizeof(void*) <= RoutePlotPool::kBlockBytes);
} // namespace

RoutePlot* RoutePlotPool::Allocate()
{
    if (!m_Free)
    {
        auto* block = static_cast<unsigned char*>(Platform::AllocateAligned(kBlockBytes, 8));
        if (!block)
            return nullptr;
        // The link to the previous block sits after the records.
        *reinterpret_cast<void**>(block + sizeof(RoutePlot) * kPerBlock) = m_LastBlock;
        m_LastBlock = block;
        ++m_Blocks;
        for (size_t i = kPerBlock; i-- > 0;)
        {
            auto* node = reinterpret_cast<FreeNode*>(block + sizeof(RoutePlot) * i);
            node->next = m_Free;
            m_Free = node;
        }
    }
    FreeNode* node = m_Free;
    m_Free = node->next;
    ++m_InUse;
    return new (node) RoutePlot();
}

void RoutePlotPool::Release(RoutePlot* record)
{
    if (!record)
        return;
    record->~RoutePlot();
    auto* node = reinterpret_cast<FreeNode*>(record);
    node->next = m_Free;
    m_Free = node;
    --m_InUse;
}

void RoutePlotPool::FreeAll()
{
    while (m_LastBlock)
    {
        auto* block = static_cast<unsigned char*>(m_LastBlock);
        m_LastBlock = *reinterpret_cast<void**>(block + sizeof(RoutePlot) * kPerBlock);
        Platform::Free(block);
    }
    m_Free = nullptr;
    m_InUse = 0;
    m_Blocks = 0;
}

void RouteGrid::Create(int32_t width, int32_t height)
{
    ReleaseAll();
    const bool usable = width > 0 && height > 0;
    m_Width = usable ? width : 0;
    m_Height = usable ? height : 0;
    m_Cells.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), nullptr);
    m_RebuildRequested = false;
    m_BuildKeys.clear();
}

int64_t RouteGrid::CellIndex(uint64_t key) const
{
    if (m_Cells.empty())
        return -1;
    const int32_t kx = KeyX(key);
    const int32_t ky = KeyY(key);
    if (kx >= 0 && kx < m_Width && ky >= 0 && ky < m_Height)
        return static_cast<int64_t>(ky) * m_Width + kx;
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
    if (index >= 0)
        m_Cells[static_cast<size_t>(index)] = record;
}

RoutePlot* RouteGrid::Find(uint64_t key) const
{
    const int64_t index = CellIndex(key);
    return index < 0 ? nullptr : m_Cells[static_cast<size_t>(index)];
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

RoutePlot* RouteGrid::AllocatePlot(uint64_t plot, const RouteDescription* description)
{
    RoutePlot* record = m_Pool.Allocate();
    if (record)
    {
        record->plot = plot;
        record->description = description;
    }
    return record;
}

void RouteGrid::ReleasePlot(RoutePlot* record)
{
    m_Pool.Release(record);
}

void RouteGrid::ReleaseAll()
{
    for (RoutePlot*& cell : m_Cells)
        cell = nullptr;
    m_Pool.FreeAll();
    m_BuildKeys.clear();
    m_BuildKeys.shrink_to_fit();
}

void RouteGrid::MarkPlotAndNeighbours(uint64_t plot)
{
    RoutePlot* record = Find(plot);
    if (!record)
        return;
    m_RebuildRequested = true;
    record->dirty = 1;
    for (uint32_t d = 0; d < 6; ++d)
        if (RoutePlot* neighbour = Find(Neighbour(plot, d)))
            neighbour->dirty = 1;
}

void RouteGrid::CollectBuildKeys()
{
    if (!m_RebuildRequested)
        return;
    m_BuildKeys.clear();
    m_BuildKeys.reserve(m_Cells.size());
    for (int32_t x = 0; x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y)
        {
            const RoutePlot* record = m_Cells[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)];
            if (record && record->description)
                m_BuildKeys.push_back(MakeKey(x, y));
        }
}

void RouteGrid::RefreshDescriptions(const RouteArtData& art, RouteTypeHashes types)
{
    m_RebuildRequested = true;
    for (RoutePlot* record : m_Cells)
        if (record && record->description)
        {
            record->description = art.FindDescription(record->appliedRouteType, types);
            record->dirty = 1;
        }
}
} // namespace WorldView
