/*
 * Derives the matrices and grid size for a terrain build, and handles the terrain context's
 * renderer list, debug switches, tear-down and plot look-ups. BuildCellPlotLists reads the map
 * size and wrap, the plot matrix and the cell grid's quarter boxes, so SetMapInfo and the grid
 * must come first. The view switches draw nothing themselves: they change flags and mark cells,
 * and the new look appears once those cells are baked again. Release empties the context and also
 * runs from the destructor, so it has to cope with one that is already empty.
 */
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "Graphics/WorldView/Terrain/TerrainRenderer.h"

#include "Platform/Memory.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/ZhqVector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

TerrainBuildParameters::TerrainBuildParameters()
{
    ZhqMatrixRow::SetIdentityArray(matrices, 8);
}

void TerrainBuildParameters::SetPlotMatrices()
{
    // The plot matrix's s row folds into q and r, since s = -q - r, which leaves it invertible.
    ZhqMatrixRow plotToWorld = matrices[2];
    const ZhqVector4 s = plotToWorld.mRow2;
    plotToWorld.mRow0 = {plotToWorld.mRow0.x - s.x, plotToWorld.mRow0.y - s.y, plotToWorld.mRow0.z - s.z, 0.0f};
    plotToWorld.mRow1 = {plotToWorld.mRow1.x - s.x, plotToWorld.mRow1.y - s.y, plotToWorld.mRow1.z - s.z, 0.0f};
    plotToWorld.mRow2 = {0.0f, 0.0f, 1.0f, 0.0f};
    ZhqMatrixRow worldToPlot;
    ZhqMatrixRow::Inverse(worldToPlot, plotToWorld);
    // Vectors are rows here, so the left matrix applies first: plot to world, then world to grid.
    // The way back on the next line takes the inverses in the opposite order.
    matrices[0] = ZhqMatrixRow::Multiply(plotToWorld, matrices[6]);
    matrices[1] = ZhqMatrixRow::Multiply(matrices[7], worldToPlot);
    matrices[5] = matrices[0];
}

TerrainGridSize ComputeTerrainGridSize(int32_t mapWidth, int32_t mapHeight, uint32_t unitsPerHex)
{
    TerrainGridSize size;
    const int64_t u = unitsPerHex;
    size.width = u * mapWidth;
    const int64_t rows = static_cast<int64_t>(mapHeight) * (u - u / 4);
    // With u = 64 and 10 plots, rows is 480, the remainder by 128 is 96, and 32 more gives 512.
    // With 8 plots, rows is 384, already a multiple, and a whole 128 is added, again 512. The test
    // on u keeps a zero from reaching the remainder.
    size.height = u > 0 ? rows + (2 * u - rows % (2 * u)) : 0;
    return size;
}

TerrainContext& TerrainContext::Get()
{
    static TerrainContext context;
    return context;
}

TerrainContext::TerrainContext()
{
    // The pointer starts at the context's own table, so it is never null before a build names
    // another.
    m_pAssetSlots = &m_OwnAssetSlots;
    ZhqMatrixRow::SetIdentity(m_GridToWorld);
    ZhqMatrixRow::SetIdentity(m_PlotToWorld);
    ZhqMatrixRow::SetIdentity(m_ThirdMatrix);
}

TerrainContext::~TerrainContext()
{
    Release(0);
}

void TerrainContext::SetMapInfo(int32_t width, int32_t height, int32_t mapType)
{
    m_iMapWidth = width;
    m_iMapHeight = height;
    m_bWrapX = mapType == 1;
    ResetBakeCount();
}

bool TerrainContext::AddRenderer(TerrainRenderer& renderer, const TerrainRenderSettings& settings)
{
    // A renderer already listed counts as success and is not initialised again, so the new
    // settings are ignored.
    if (std::find(m_Renderers.begin(), m_Renderers.end(), &renderer) != m_Renderers.end())
        return true;
    // Init runs before the renderer is listed; one that fails never gets into the list, and
    // Release will not touch it.
    if (!renderer.Init(settings, *this))
        return false;
    m_Renderers.push_back(&renderer);
    return true;
}

void TerrainContext::RemoveRenderer(TerrainRenderer& renderer)
{
    auto found = std::find(m_Renderers.begin(), m_Renderers.end(), &renderer);
    if (found == m_Renderers.end())
        return;
    // The last entry fills the gap, so removal does not keep the order of the remaining renderers.
    renderer.Release();
    *found = m_Renderers.back();
    m_Renderers.pop_back();
}

void TerrainContext::Release(uint32_t worker)
{
    (void)worker;
    // The wireframe and decal mip flags are left as they are, so those debug choices outlive a
    // release.
    m_uFlags &= static_cast<uint8_t>(~(kFlagBuilt | kFlagSourceMips));
    // Renderers were initialised with this context, so they let go before the samplers, caches and
    // grid below are emptied.
    for (TerrainRenderer* renderer : m_Renderers)
        renderer->Release();
    m_Renderers.clear();
    m_HeightSampler.Clear();
    m_FeatureLines.Clear();
    m_EdgeDatabase.Clear();
    m_CellGrid.ReleaseMeshes();
    if (m_pFixedSets != nullptr)
    {
        // Freeing the block runs no destructors, so each set must release what it holds first. The
        // null pointer afterwards makes a second call skip this block.
        for (uint32_t i = 0; i < m_uFixedSetCount; ++i)
            m_pFixedSets[i].Release();
        Platform::Free(m_pFixedSets);
        m_pFixedSets = nullptr;
    }
    m_uFixedSetCount = 0;
    m_ViewCache.Release();
    m_Baker.Release();
    ReleaseBakeResources();
    // The first store is removed until none is left, since the list shrinks under the loop and an
    // index would skip entries.
    while (m_DecalStores.GetCount() != 0)
        m_DecalStores.Remove(m_DecalStores.GetStores()[0]);
    m_CellGrid.Free();
    m_bBakedThisFrame = false;
    m_uDroppedCells = 0;
}

void TerrainContext::MarkAllCellsForRebake()
{
    TerrainCell* cells = m_CellGrid.GetCells();
    for (uint32_t i = 0; i < m_CellGrid.GetCellCount(); ++i)
        cells[i].flags |= kTerrainCellDecalDirty;
}

void TerrainContext::SetDecalDebugFlags(uint8_t value)
{
    m_uDecalLayerMask = value;
    MarkAllCellsForRebake();
}

void TerrainContext::ToggleSourceMipView()
{
    // The other view's bit goes first, so the two are never set together: from 0x8 this gives 0x2,
    // and a second call gives 0.
    m_uFlags &= static_cast<uint8_t>(~kFlagDecalMips);
    m_uFlags ^= kFlagSourceMips;
    for (TerrainRenderer* renderer : m_Renderers)
        renderer->ToggleFlags(TerrainRenderer::kFlagDecalMips);
    MarkAllCellsForRebake();
}

void TerrainContext::ToggleDecalMipView()
{
    m_uFlags &= static_cast<uint8_t>(~kFlagSourceMips);
    m_uFlags ^= kFlagDecalMips;
    MarkAllCellsForRebake();
}

void TerrainContext::ToggleCellWireframe()
{
    m_uFlags ^= kFlagCellWireframe;
    MarkAllCellsForRebake();
}

void TerrainContext::CycleAsyncComputeMode()
{
    // The order is 0, 2, 6 and back to 0; any other value also returns to 0. The member starts at
    // 2, so the first call gives 6.
    m_iAsyncMode = m_iAsyncMode == 0 ? 2 : (m_iAsyncMode == 2 ? 6 : 0);
}

int32_t TerrainContext::GetMaxCacheLevel(uint32_t quality)
{
    const TerrainCacheQuality& row = GetTerrainCacheQuality(static_cast<int32_t>(std::min(quality, 4u)));
    int32_t level = row.fixedLevel;
    // The highest level with a view-cache count wins, even past levels with none; without any, the
    // fixed level is the answer. The l >= 0 test keeps a negative fixed level from indexing the
    // table.
    for (int32_t l = row.fixedLevel; l < static_cast<int32_t>(kTerrainCacheLevels); ++l)
        if (l >= 0 && row.viewLevels[l].count != 0)
            level = l;
    return level;
}

void TerrainContext::GetWorldBounds(float bounds[4]) const
{
    for (int i = 0; i < 4; ++i)
        bounds[i] = m_fWorldBounds[i];
}

namespace
{
// Cube steps of the six directions.
constexpr int32_t kCubeSteps[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

uint64_t HexKey(int32_t q, int32_t r)
{
    // q fills the low half and r the high half. Going through uint32_t stops a negative q from
    // spreading its sign into r: (-1, 2) becomes 0x00000002FFFFFFFF.
    return static_cast<uint32_t>(q) | (uint64_t{static_cast<uint32_t>(r)} << 32);
}

bool Append(uint64_t* hexes, uint32_t capacity, uint32_t& count, uint64_t key)
{
    // Looking for the key before checking the room lets a full list still accept a hex it already
    // holds; false means a new hex found no place.
    if (std::find(hexes, hexes + count, key) != hexes + count)
        return true;
    if (count >= capacity)
        return false;
    hexes[count++] = key;
    return true;
}
} // namespace

uint32_t TerrainContext::CollectHexesNearPoints(uint64_t* hexes, uint32_t capacity, const ZhqMatrixRow& worldToHex,
                                                float radius, const float* points, uint32_t count, uint32_t stride)
{
    uint32_t written = 0;
    if (hexes == nullptr || points == nullptr || capacity == 0)
        return 0;
    for (uint32_t p = 0; p < count; ++p)
    {
        const float* point = points + static_cast<size_t>(p) * stride;
        const ZhqVector2 hex = ZhqMatrixRow::TransformCoord2(ZhqVector2{point[0], point[1]}, worldToHex);
        // A point off every hex (NaN, far away) names no hex.
        if (!std::isfinite(hex.x) || !std::isfinite(hex.y) || std::fabs(hex.x) > 1e9f || std::fabs(hex.y) > 1e9f)
            continue;
        ZhqVector4 cube = {hex.x, hex.y, -hex.x - hex.y, 1.0f};
        HexMath::RoundCubeCoords(&cube, &cube, 1);
        const int32_t q = static_cast<int32_t>(cube.x);
        const int32_t r = static_cast<int32_t>(cube.y);
        // The hex under the point is added whatever the radius. When the list is full the walk
        // ends with what it has, which the caller cannot tell from an exact fit.
        if (!Append(hexes, capacity, written, HexKey(q, r)))
            return written;
        for (const auto& step : kCubeSteps)
        {
            const float dx = hex.x - static_cast<float>(q + step[0]);
            const float dy = hex.y - static_cast<float>(r + step[1]);
            // The three cube differences sum to zero, so the smallest sum of two sizes equals the
            // largest single size, which is the hex distance. For dx 0.5 and dy -0.2 the sums are
            // 0.7, 0.8 and 0.5, giving 0.5; neighbouring centres are 1 apart.
            const float distance = std::min({std::fabs(dx) + std::fabs(dy), std::fabs(dx) + std::fabs(dx + dy),
                                             std::fabs(dy) + std::fabs(dx + dy)});
            if (distance < radius && !Append(hexes, capacity, written, HexKey(q + step[0], r + step[1])))
                return written;
        }
    }
    return written;
}

// Lists, for each quarter of each cell, the plots whose bounding box touches the quarter's box
// grown by a margin. All lists lie end to end in m_CellPlotKeys and are found by start and count,
// so a plot near a border appears under several quarters.
void TerrainContext::BuildCellPlotLists()
{
    m_CellPlotLists.clear();
    m_CellPlotKeys.clear();
    // The extent of one hex, from its six corners round the centre.
    float extentX = 0.0f, extentY = 0.0f;
    const ZhqMatrixRow& m = m_PlotToWorld;
    auto worldOf = [&m](float q, float r, float& x, float& y) {
        x = q * m.mRow0.x + r * m.mRow1.x - (q + r) * m.mRow2.x + m.mRow3.x;
        y = q * m.mRow0.y + r * m.mRow1.y - (q + r) * m.mRow2.y + m.mRow3.y;
    };
    float cx = 0.0f, cy = 0.0f;
    worldOf(0.0f, 0.0f, cx, cy);
    // Corners in q and r, each the mean of the three hex centres that meet there: (0, 0), (1, 0)
    // and (1, -1) give (2/3, -1/3).
    constexpr float kCorners[6][2] = {{2.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3},   {-1.0f / 3, 2.0f / 3},
                                      {-2.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3}, {1.0f / 3, -2.0f / 3}};
    for (const auto& corner : kCorners)
    {
        float x = 0.0f, y = 0.0f;
        worldOf(corner[0], corner[1], x, y);
        extentX = std::max(extentX, std::fabs(x - cx));
        extentY = std::max(extentY, std::fabs(y - cy));
    }
    // The extents are half sizes, so this is a tenth of the hex's full width.
    const float marginX = 0.1f * 2.0f * extentX;
    const float marginY = 0.1f * 2.0f * extentY;

    // Every plot's world position is worked out once (columns -1 and the width are the wrap's
    // neighbours), with each row's lowest and highest y: a quarter then walks only the rows
    // that reach it, instead of the whole map for each of the cells' quarters.
    const int32_t rowLength = m_iMapWidth + 2;
    const size_t plots = static_cast<size_t>(std::max(rowLength, 0)) * static_cast<size_t>(std::max(m_iMapHeight, 0));
    std::vector<float> plotX(plots), plotY(plots);
    std::vector<float> rowLow(static_cast<size_t>(std::max(m_iMapHeight, 0)), FLT_MAX);
    std::vector<float> rowHigh(rowLow.size(), -FLT_MAX);
    auto onMap = [this](int32_t x) { return m_bWrapX || (x >= 0 && x < m_iMapWidth); };
    for (int32_t y = 0; y < m_iMapHeight; ++y)
        for (int32_t x = -1; x <= m_iMapWidth; ++x)
        {
            if (!onMap(x))
                continue;
            // Column -1 sits in slot 0, hence the + 1; the look-up further down must use the same
            // formula.
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(rowLength) + static_cast<size_t>(x + 1);
            // Turns column and row into cube q, as every second row moves half a plot: column 5 of
            // row 3 has q = 4. The wrap columns keep their true places beyond the map's edge.
            worldOf(static_cast<float>(x - (y >> 1)), static_cast<float>(y), plotX[at], plotY[at]);
            const float py = plotY[at];
            // A row with a point of no order is walked by every quarter, as each point is tested.
            rowLow[static_cast<size_t>(y)] = std::isnan(py) ? -FLT_MAX : std::min(rowLow[static_cast<size_t>(y)], py);
            rowHigh[static_cast<size_t>(y)] = std::isnan(py) ? FLT_MAX : std::max(rowHigh[static_cast<size_t>(y)], py);
        }

    const TerrainCell* cells = m_CellGrid.GetCells();
    m_CellPlotLists.resize(m_CellGrid.GetCellCount());
    for (uint32_t c = 0; c < m_CellGrid.GetCellCount(); ++c)
    {
        CellPlotList& list = m_CellPlotLists[c];
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            const TerrainCellBox& box = cells[c].quadrants[quarter].box;
            // Taken before any key is added, so a quarter without plots still has a valid start
            // with a count of 0.
            list.start[quarter] = static_cast<uint32_t>(m_CellPlotKeys.size());
            list.count[quarter] = 0;
            for (int32_t y = 0; y < m_iMapHeight; ++y)
            {
                // Every point of the row is as far as the row's extremes (rounding keeps the order).
                if (rowHigh[static_cast<size_t>(y)] + extentY < box.minY - marginY ||
                    rowLow[static_cast<size_t>(y)] - extentY > box.maxY + marginY)
                    continue;
                for (int32_t x = -1; x <= m_iMapWidth; ++x)
                {
                    if (!onMap(x))
                        continue;
                    // A wrap column is stored under the plot it stands for: at width 10, -1
                    // becomes 9 and 10 becomes 0. The 16LL does the sum in 64 bits.
                    const int32_t column = m_bWrapX ? static_cast<int32_t>((x + 16LL * m_iMapWidth) % m_iMapWidth) : x;
                    const size_t at =
                        static_cast<size_t>(y) * static_cast<size_t>(rowLength) + static_cast<size_t>(x + 1);
                    const float px = plotX[at], py = plotY[at];
                    // Boxes that only touch still count, and a NaN position fails all four
                    // comparisons and is kept.
                    if (px + extentX < box.minX - marginX || px - extentX > box.maxX + marginX ||
                        py + extentY < box.minY - marginY || py - extentY > box.maxY + marginY)
                        continue;
                    // Packed like HexKey, but with the map column and row instead of cube q and r.
                    // Duplicates are not removed, so a quarter reaching both a plot and its
                    // wrapped copy lists it twice.
                    m_CellPlotKeys.push_back(static_cast<uint32_t>(column) |
                                             (uint64_t{static_cast<uint32_t>(y)} << 32));
                    ++list.count[quarter];
                }
            }
        }
    }
}
