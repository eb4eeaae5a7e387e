/*
 * Common base of the decal stores, plus a list of stores and the box growth for queries. Small
 * decals go into the bin of their centre, while those wider or taller than a bin go to a separate
 * pool. InitBins must come first, and AcceptsQuad must approve a rectangle before PlaceNode, which
 * does no checks of its own.
 */
#include "Terrain/TerrainDecalStore.h"

#include "Platform/Memory.h"
#include "Terrain/Terrain_DecalQueryWalk.h"

#include <cmath>

bool TerrainDecalStore::IsBinDirty(int32_t x, int32_t y) const
{
    // Without this test an x past the last column would read a bin of the next row.
    if (x < 0 || y < 0 || x >= m_Bins.GetBinsX() || y >= m_Bins.GetBinsY())
        return false;
    return m_Bins.IsBinChanged(static_cast<uint32_t>(x + m_Bins.GetBinsX() * y));
}

void TerrainDecalStore::InitBins(const DecalRect& world, int32_t columns, int32_t rows, const char* name)
{
    m_pName = name;
    m_Bins.Init(world, columns, rows);
}

bool TerrainDecalStore::AcceptsQuad(const DecalRect& rect, uint32_t triangleCount) const
{
    // 21844 triangles pass with 65532 indices, 21845 are refused with 65535. The product is 64
    // bits wide so that a huge count can't wrap round to a small one.
    if (triangleCount == 0 || uint64_t{triangleCount} * 3 >= 65535 || !m_Bins.HasArea())
        return false;
    // A non-finite end would put the centre nowhere.
    if (!std::isfinite(rect.minX) || !std::isfinite(rect.minY) || !std::isfinite(rect.maxX) ||
        !std::isfinite(rect.maxY))
        return false;
    const DecalRect& world = m_Bins.GetWorld();
    return rect.maxX >= world.minX && rect.maxY >= world.minY && rect.minX <= world.maxX && rect.minY <= world.maxY;
}

void* TerrainDecalStore::PlaceNode(const DecalRect& rect, bool& large)
{
    // A small decal reaches at most half a bin beyond its centre, which is the margin
    // GrowByHalfBin adds to a box.
    large = rect.maxX - rect.minX > m_Bins.GetBinSizeX() || rect.maxY - rect.minY > m_Bins.GetBinSizeY();
    if (large)
        return m_Large.Take();
    // A centre left of the world is binned where it wraps to: the bin of a point truncates
    // toward zero, which would put it one column right of the place queries look.
    const DecalRect& world = m_Bins.GetWorld();
    float centreX = (rect.minX + rect.maxX) * 0.5f;
    // In a world from 0 to 100, a decal from -6 to 2 has its centre at -2 and is binned at 98.
    if (centreX < world.minX)
        centreX += world.maxX - world.minX;
    return m_Bins.Insert(centreX, (rect.minY + rect.maxY) * 0.5f);
}

void TerrainDecalStore::FreeNode(void* node, bool large, const DecalRect& rect)
{
    if (!large)
    {
        m_Bins.Remove(node);
        return;
    }
    if (m_Large.IsFree(node))
        return;
    // Marked before Give, because rect can lie inside the node being given back.
    m_Bins.MarkRangeChanged(rect);
    m_Large.Give(node);
}

void TerrainDecalStore::ReleaseNodes()
{
    m_Large.Release();
    m_Bins.Release();
}

TerrainDecalStoreList::~TerrainDecalStoreList()
{
    // Frees the array of pointers; the stores themselves are not owned.
    Platform::Free(m_ppStores);
}

void TerrainDecalStoreList::Add(TerrainDecalStore* store)
{
    if (!store)
        return;
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_ppStores[i] == store)
            return;
    if (m_uCount == m_uCapacity)
    {
        const uint32_t capacity = m_uCapacity * 2 > m_uCount + 1 ? m_uCapacity * 2 : m_uCount + 1;
        m_ppStores =
            static_cast<TerrainDecalStore**>(Platform::Reallocate(m_ppStores, sizeof(TerrainDecalStore*) * capacity));
        m_uCapacity = capacity;
    }
    m_ppStores[m_uCount++] = store;
}

void TerrainDecalStoreList::Remove(TerrainDecalStore* store)
{
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_ppStores[i] == store)
        {
            // The last store fills the gap, so order is not kept: removing B from A, B, C, D
            // leaves A, D, C. Add refuses duplicates, so one match is enough.
            m_ppStores[i] = m_ppStores[--m_uCount];
            return;
        }
}

DecalRect GrowByHalfBin(const DecalBin2D& bins, const DecalRect& box)
{
    const DecalRect& world = bins.GetWorld();
    const float width = world.maxX - world.minX;
    const float height = world.maxY - world.minY;
    const DecalRect limit = {world.minX - width, world.minY - height, world.maxX + width, world.maxY + height};
    // Written so that NaN anywhere stays outside.
    if (!(box.minX >= limit.minX && box.minY >= limit.minY && box.maxX <= limit.maxX && box.maxY <= limit.maxY))
        return box;
    const float growX = bins.GetBinSizeX() * 0.5f;
    const float growY = bins.GetBinSizeY() * 0.5f;
    // Clamped to one world size beyond each side. With a world of 0 to 100 and bins of 10, 20 to
    // 30 becomes 15 to 35, and a minimum of -98 stops at -100.
    return {std::fmax(box.minX - growX, limit.minX), std::fmax(box.minY - growY, limit.minY),
            std::fmin(box.maxX + growX, limit.maxX), std::fmin(box.maxY + growY, limit.maxY)};
}
