#pragma once
// Decals whose triangles live in vertex pools registered by their owners in the asset slot
// table (improvements, districts, farms, clutter patches, routes).
#include "Terrain/TerrainDecalStore.h"

// Where a world or chained decal's triangles are and what the bake carries through for it.
struct TerrainDecalSource
{
    int32_t vertexPool; // asset slot index, 0 for none
    int32_t firstVertex;
    int32_t secondValue;
    int32_t thirdValue;
    uint32_t triangleCount;
    uint32_t kind; // 0 to 7
};

constexpr uint32_t kTerrainDecalFlipX = 1;
constexpr uint32_t kTerrainDecalFlipY = 2;

// The link's binWord carries, above the bin index and its removed bit: bits 18-25 the mask,
// 26 large, 27-29 the kind, 30 flip x, 31 flip y.
struct TerrainWorldDecalNode
{
    DecalBinLink link;
    DecalRect rect;
    float priority;
    int16_t sine; // x 32767
    int16_t cosine;
    float params[4];
    uint16_t textures[4];
    int32_t vertexPool;
    int32_t secondValue;
    const float* pathTable;
    int32_t thirdValue;
    int32_t firstVertex;
    uint32_t triangleCount;
};

class TerrainWorldDecalStore final : public TerrainDecalStore
{
public:
    static constexpr uint32_t kNodesPerBlock = (kDecalBlockBytes - sizeof(void*)) / sizeof(TerrainWorldDecalNode);

    TerrainWorldDecalStore();
    ~TerrainWorldDecalStore() override { Clear(); }

    void Init(const DecalRect& world, int32_t columns, int32_t rows, const char* name)
    {
        InitBins(world, columns, rows, name);
    }
    // Null when refused: no or too many triangles, non-finite, or wholly outside the world.
    TerrainWorldDecalNode* Add(const TerrainDecalDesc& desc, const DecalRect& rect, uint32_t flipBits, float sine,
                               float cosine, const float* pathTable, const float params[4],
                               const TerrainDecalSource& source);
    // Null and nodes already removed are ignored.
    void Remove(TerrainWorldDecalNode* node);
    void Clear();

    uint32_t Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out, uint32_t capacity) override;
};

// Shared with the chained store: sine and cosine as stored (x 32767, truncated, clamped to +-1).
int16_t PackDecalRotation(float value);
