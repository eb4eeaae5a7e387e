/*
 * Cuts the hex grid into a row-major array of cells, turns changed decal bins into dirty flags on
 * them, and gives their mesh buffers back. Layout builds the array and computes each cell's hex
 * origin and world box; GetCell and MarkDecalDirty then index it by the same columns and rows.
 * ReleaseMeshes must run before a new Layout if cells still hold buffers, because Layout
 * overwrites the handles without releasing them.
 */
#include "Terrain/Terrain_Cell.h"

#include "Graphics/Renderer.h"
#include "Platform/Memory.h"
#include "Terrain/TerrainDecalStore.h"

#include <algorithm>
#include <cassert>
#include <vector>

void TerrainCellGrid::HexToWorld(float q, float r, float& x, float& y) const
{
    const float(&m)[4][4] = m_Desc.hexToWorld;
    const float s = q + r;
    x = q * m[0][0] + r * m[1][0] - s * m[2][0] + m[3][0];
    y = q * m[0][1] + r * m[1][1] - s * m[2][1] + m[3][1];
}

void TerrainCellGrid::Layout(const TerrainCellGridDesc& desc)
{
    m_Desc = desc;
    const bool usable = desc.cellWidth > 0 && desc.cellHeight > 0 && desc.gridWidth > 0 && desc.gridHeight > 0;
    m_iColumns = usable ? desc.gridWidth / desc.cellWidth : 0;
    m_iRows = usable ? desc.gridHeight / desc.cellHeight : 0;
    const uint32_t count = static_cast<uint32_t>(m_iColumns) * static_cast<uint32_t>(m_iRows);
    // An equal count keeps the array even if columns and rows differ; otherwise pointers to the
    // old cells become invalid.
    if (count != m_uCount)
    {
        Platform::Free(m_pCells);
        m_pCells = count ? static_cast<TerrainCell*>(Platform::Allocate(sizeof(TerrainCell) * count)) : nullptr;
        m_uCount = count;
    }
    for (int32_t y = 0; y < m_iRows; ++y)
        for (int32_t x = 0; x < m_iColumns; ++x)
        {
            TerrainCell& cell = m_pCells[y * m_iColumns + x];
            cell = {};
            cell.flags = kTerrainCellBakeNeeded;
            cell.x = x;
            cell.y = y;
            cell.q = desc.cellWidth * x;
            // Half of q is taken off so that columns of cells stay level in world space. With 8 x
            // 8 cells, x = 3, y = 2 gives q = 24, r = 16 - 12 = 4, s = -28, and the opposite
            // corner below is q2 = 32, r2 = 24 - 16 = 8.
            cell.r = desc.cellHeight * y - (cell.q >> 1);
            cell.s = -(cell.q + cell.r);
            const int32_t q2 = cell.q + desc.cellWidth;
            const int32_t r2 = desc.cellHeight * (y + 1) - (q2 >> 1);
            HexToWorld(static_cast<float>(cell.q), static_cast<float>(cell.r), cell.box.minX, cell.box.minY);
            HexToWorld(static_cast<float>(q2), static_cast<float>(r2), cell.box.maxX, cell.box.maxY);
            cell.box.minZ = cell.meshBox.minZ = desc.minHeight;
            cell.box.maxZ = cell.meshBox.maxZ = desc.maxHeight;
        }
    m_bLaidOut = true;
}

void TerrainCellGrid::Free()
{
    Platform::Free(m_pCells);
    m_pCells = nullptr;
    // A zero count makes the next non-empty Layout allocate again, as it compares counts.
    m_uCount = 0;
}

TerrainCell* TerrainCellGrid::GetCell(uint64_t key) const
{
    // Key 0x200000003 is x = 3, y = 2, which is index 23 in a grid of 10 columns.
    const int32_t x = static_cast<int32_t>(key & 0xFFFFFFFF);
    const int32_t y = static_cast<int32_t>(key >> 32);
    assert(x >= 0 && y >= 0 && x < m_iColumns && y < m_iRows);
    return &m_pCells[static_cast<int64_t>(y) * m_iColumns + x];
}

void TerrainCellGrid::MarkDecalDirty(const TerrainDecalStoreList& stores)
{
    for (uint32_t i = 0; i < stores.GetCount(); ++i)
    {
        TerrainDecalStore& store = *stores.GetStores()[i];
        for (int32_t y = 0; y < m_iRows; ++y)
            for (int32_t x = 0; x < m_iColumns; ++x)
            {
                if (!store.IsBinDirty(x, y))
                    continue;
                // In a 10 x 4 grid, bin (9, 3) marks cells (9, 3), (0, 3), (9, 0) and (0, 0).
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        m_pCells[((y + dy) % m_iRows) * m_iColumns + (x + dx) % m_iColumns].flags |=
                            kTerrainCellDecalDirty;
            }
        // Cleared after the whole scan, so the next call sees just the changes made since.
        store.ClearBinDirty();
    }
}

void TerrainCellGrid::ReleaseMeshes()
{
    m_bLaidOut = false;
    // Cells share their chunks' buffers and hold one reference together: each handle goes once.
    std::vector<uint32_t> vertexBuffers, indexBuffers;
    for (uint32_t i = 0; i < m_uCount; ++i)
    {
        TerrainCell& cell = m_pCells[i];
        cell.fixedSet = nullptr;
        cell.viewSet = nullptr;
        for (uint32_t handle : {cell.renderMesh.vertexBuffer, cell.bakeMesh.vertexBuffer})
            if (handle)
                vertexBuffers.push_back(handle);
        for (uint32_t handle : {cell.renderMesh.indexBuffer, cell.bakeMesh.indexBuffer})
            if (handle)
                indexBuffers.push_back(handle);
        // Zeroed once collected, so a second call finds nothing to release.
        cell.renderMesh.vertexBuffer = cell.bakeMesh.vertexBuffer = 0;
        cell.renderMesh.indexBuffer = cell.bakeMesh.indexBuffer = 0;
    }
    for (std::vector<uint32_t>* handles : {&vertexBuffers, &indexBuffers})
    {
        // Sorting first brings equal handles together, which unique needs: 7, 3, 7 becomes 3, 7.
        std::sort(handles->begin(), handles->end());
        handles->erase(std::unique(handles->begin(), handles->end()), handles->end());
    }
    for (uint32_t handle : vertexBuffers)
        Graphics::Renderer::ReleaseVertexBuffer(handle);
    for (uint32_t handle : indexBuffers)
        Graphics::Renderer::ReleaseIndexBuffer(handle);
}
