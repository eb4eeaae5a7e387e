#pragma once
// What every owner of terrain decals offers the terrain: wrap-aware rectangle queries over its
// decals, the commit of its vertex pools, and the changed bins that mark cells for rebaking.
#include "Terrain/Terrain_DecalNodePool.h"

#include <cstdint>

class AssetSlotTable;

// One hit of a query; the rectangle is shifted by the wrap offset of the hit.
struct TerrainDecalRecord
{
    DecalRect rect;
    float sine;
    float cosine;
    float priority;
    float params[4]; // path decals: path start, path scale, segment count, table base
    uint16_t textures[4];
    int32_t vertexPool;
    int32_t secondValue;
    const float* pathTable; // null for quad decals
    int32_t thirdValue;
    uint32_t triangleCount;
    uint32_t firstVertex;
    uint16_t kind;
    uint8_t mask;
};

// Shared by the world and chained stores' and the procedural set's Add.
struct TerrainDecalDesc
{
    float priority;
    uint16_t textures[4];
    uint8_t mask;
};

class TerrainDecalStore
{
public:
    virtual ~TerrainDecalStore() = default;

    // Every decal strictly overlapping the box at one of the x offsets -W, 0, +W and sharing a
    // bit with the layer mask; one record per hit and offset. A null output only counts.
    virtual uint32_t Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out, uint32_t capacity) = 0;
    virtual void Commit(AssetSlotTable& table) { (void)table; }
    bool IsBinDirty(int32_t x, int32_t y) const;
    void ClearBinDirty() { m_Bins.ClearChanged(); }
    const char* GetName() const { return m_pName; }

    const DecalBin2D& GetBins() const { return m_Bins; }

protected:
    TerrainDecalStore(uint32_t nodeBytes, uint32_t nodesPerBlock, uint32_t linkOffset)
        : m_Bins(nodeBytes, nodesPerBlock, linkOffset), m_Large(nodeBytes, nodesPerBlock, linkOffset)
    {
    }
    void InitBins(const DecalRect& world, int32_t columns, int32_t rows, const char* name);
    // The acceptance tests shared by the world and chained stores.
    bool AcceptsQuad(const DecalRect& rect, uint32_t triangleCount) const;
    // From the large pool when wider or taller than a bin, else linked into the centre's bin.
    void* PlaceNode(const DecalRect& rect, bool& large);
    // Large nodes go back to their pool; binned ones leave their bin (ignored when free).
    void FreeNode(void* node, bool large, const DecalRect& rect);
    void ReleaseNodes();

    DecalBin2D m_Bins;
    DecalNodePool m_Large;
    const char* m_pName = nullptr;
};

// The terrain context's list of stores, in the order they were added.
class TerrainDecalStoreList
{
public:
    TerrainDecalStoreList() = default;
    ~TerrainDecalStoreList();
    TerrainDecalStoreList(const TerrainDecalStoreList&) = delete;
    TerrainDecalStoreList& operator=(const TerrainDecalStoreList&) = delete;

    void Add(TerrainDecalStore* store);
    // The last entry takes the removed one's place.
    void Remove(TerrainDecalStore* store);
    uint32_t GetCount() const { return m_uCount; }
    TerrainDecalStore* const* GetStores() const { return m_ppStores; }

private:
    TerrainDecalStore** m_ppStores = nullptr;
    uint32_t m_uCount = 0;
    uint32_t m_uCapacity = 0;
};
