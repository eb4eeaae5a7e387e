#pragma once
// Decals added in chains and removed together (the ground decals of one natural wonder).
#include "Terrain/TerrainWorldDecalStore.h"

// The link's binWord carries bits 18-25 the mask, 26 chain head, 27 large, 28-30 the kind.
struct TerrainChainDecalNode
{
    DecalBinLink link;
    TerrainChainDecalNode* chainNext;
    DecalRect rect;
    float priority;
    int16_t sine; // x 32767
    int16_t cosine;
    uint16_t textures[4];
    int32_t vertexPool;
    int32_t secondValue;
    int32_t thirdValue;
    int32_t firstVertex;
    uint16_t triangleCount;
};

class TerrainDecalChainStore final : public TerrainDecalStore
{
public:
    static constexpr uint32_t kNodesPerBlock = (kDecalBlockBytes - sizeof(void*)) / sizeof(TerrainChainDecalNode);

    TerrainDecalChainStore();
    ~TerrainDecalChainStore() override { Clear(); }

    void Init(const DecalRect& world, int32_t columns, int32_t rows, const char* name)
    {
        InitBins(world, columns, rows, name);
    }
    // Appends to the chain of head, or starts a chain when head is null; returns the chain's
    // head, null when the decal is refused (as the world store refuses).
    TerrainChainDecalNode* Add(TerrainChainDecalNode* head, const TerrainDecalDesc& desc, const DecalRect& rect,
                               float sine, float cosine, const TerrainDecalSource& source);
    void RemoveChain(TerrainChainDecalNode* head);
    void Clear();

    uint32_t Query(const DecalRect& box, uint32_t layerMask, TerrainDecalRecord* out, uint32_t capacity) override;
};
