#pragma once
// Decals given as triangle lists (road and railway strips) whose vertices the set keeps in its
// own pools of 65,535 half-float vertices, registered in the asset slot table at commit.
#include "Terrain/TerrainDecalStore.h"

// The link's binWord carries bits 18-22 the pool number, 23 large, 24-25 the mask.
struct TerrainProceduralDecalNode
{
    DecalBinLink link;
    TerrainProceduralDecalNode* poolNext;
    TerrainProceduralDecalNode* poolPrevious;
    DecalRect rect;
    float priority;
    uint16_t firstVertex;
    uint16_t triangleCount;
    uint16_t textures[4];
};

// x, y inside the decal's rectangle (0 to 1 across it), then u, v; half floats.
struct TerrainPoolVertex
{
    uint16_t x, y, u, v;
};

struct TerrainProceduralPool
{
    TerrainProceduralDecalNode* first;
    TerrainProceduralDecalNode* last;
    TerrainPoolVertex* vertices;
    uint32_t registeredIndex; // 0 until committed
    uint32_t usedVertices;    // the append position
    uint32_t liveVertices;
    uint32_t decalCount;
};

class TerrainProceduralDecalSet final : public TerrainDecalStore
{
public:
    static constexpr uint32_t kNodesPerBlock = (kDecalBlockBytes - sizeof(void*)) / sizeof(TerrainProceduralDecalNode);
    static constexpr uint32_t kMaxPools = 32;
    static constexpr uint32_t kPoolVertices = 65535;
    static constexpr uint32_t kFlagReset = 1;
    static constexpr uint32_t kFlagInUse = 2;

    TerrainProceduralDecalSet();
    ~TerrainProceduralDecalSet() override { Shutdown(); }

    void Init(const DecalRect& world, int32_t columns, int32_t rows, const char* name);
    // Drops every decal and pool.
    void ResetPools();
    // vertices: vertexCount of (x, y, u, v); indices (or 0, 1, 2, ...) pick 3 x triangles of them.
    // Null when refused: bad counts or indices, outside the world grown by its size, no pool room.
    TerrainProceduralDecalNode* Add(const TerrainDecalDesc& desc, const float* vertices, uint32_t vertexCount,
                                    const uint16_t* indices, uint32_t triangleCount);
    void Remove(TerrainProceduralDecalNode* node);
    // Every decal goes; pools keep their memory and slots.
    void Clear();
    void Shutdown();

    uint32_t Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out, uint32_t capacity) override;
    // The table must outlive the set: Shutdown gives the slots back.
    void Commit(AssetSlotTable& table) override;

    uint32_t GetPoolCount() const { return m_uPoolCount; }
    const TerrainProceduralPool& GetPool(uint32_t index) const { return m_Pools[index]; }
    uint32_t GetFlags() const { return m_uFlags; }

private:
    TerrainProceduralPool* ChoosePool(uint32_t vertexCount, uint32_t& poolNumber);
    void Compact(TerrainProceduralPool& pool);
    void RemoveAllDecals();
    void FreePools();

    TerrainProceduralPool m_Pools[kMaxPools] = {};
    uint32_t m_uPoolCount = 0;
    uint32_t m_uCommittedPools = 0;
    uint32_t m_uFlags = 0;
    AssetSlotTable* m_pTable = nullptr;
};
