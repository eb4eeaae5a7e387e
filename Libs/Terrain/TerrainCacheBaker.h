#pragma once
// The cache bake: a cell's materials and decals rendered at the largest cache level into
// temporaries, resolved, the height turned into a normal map, mip chains made, and the result
// copied (or block-compressed, then copied) into the cell's fixed and view-cache sets. Every
// step is recorded into the caller's command stream.
#include "Terrain/TerrainCacheSet.h"
#include "Terrain/Terrain_DecalSystem.h"

#include <cstdint>

struct TerrainCell;

struct TerrainBakeDesc
{
    uint32_t maxLevel;         // every bake renders at 2^N
    uint32_t compressionLevel; // the highest compressed level, 0 for none
    uint32_t kept;
    uint32_t border;          // texels around the height targets
    float decalMargin;        // world units the decal rectangle grows by
    uint32_t flags;           // bit 0: compression temporaries
    const uint8_t* materials; // 48-byte GPU material records
    uint32_t materialCount;
};

struct TerrainSetCopy
{
    TerrainCacheSet* source;
    TerrainCacheSet* destination;
};

struct TerrainBakeRequest
{
    TerrainCell* cells[4]; // the cell, then (x, y - 1), (x - 1, y), (x - 1, y - 1)
    uint32_t copyCount;
    const TerrainSetCopy* copies;
    float offset[2]; // the bake rectangle's offset in cell units
    uint8_t layerMask;
    int16_t asyncMode; // 0, 2 or 6
    uint32_t bakeSlotBit;
    uint32_t kept;
    uint8_t debugBits; // bit 0 decal-mip view, bit 1 wireframe
};

// The world rectangle a cell's page is baked over: the cell's box moved by the offset in cell
// units. The cell lays its page over this rectangle, so the decals land where they were placed.
DecalRect CellBakeRectangle(const TerrainCell& cell, const float offset[2]);

// The bake slot's decal-rectangle constants: a shader instance and its constant set, for the
// decal base pass and for the decal height pass.
struct TerrainBakeSlot
{
    uint16_t baseInstance, baseConstants;
    uint16_t heightInstance, heightConstants;
};

// What the frame hands the bake's per-level constants: the cell edge in world units, the bake
// rectangle's offset in cell units and a 4x4 matrix.
struct TerrainCacheFrame
{
    float cellEdge[2];
    float offset[2];
    float matrix[16];
};

class TerrainCacheBaker
{
public:
    static constexpr uint32_t kMaterialRecordBytes = 48;
    static constexpr int32_t kLevels = kTerrainCacheMaxLevel - kTerrainCacheMinLevel + 1;

    TerrainCacheBaker() : m_Batcher(m_DecalPool) {}
    ~TerrainCacheBaker() { Release(); }
    TerrainCacheBaker(const TerrainCacheBaker&) = delete;
    TerrainCacheBaker& operator=(const TerrainCacheBaker&) = delete;

    // Temporaries memory in the low 32 bits, compression memory in the high; 0 when the
    // maximum level is outside 5 to 11.
    uint64_t Create(const TerrainBakeDesc& desc, uint32_t worker);
    void Release();

    // Rewrites the 112-byte constant block of each level's instance for the frame.
    void BeginFrame(const TerrainCacheFrame& frame, Graphics::CommandStream& stream, uint32_t worker);
    static constexpr uint32_t kLevelConstantBytes = 112;
    uint16_t GetLevelConstants(int32_t level) const
    {
        return level >= kTerrainCacheMinLevel && level <= kTerrainCacheMaxLevel
                   ? m_LevelConstants[level - kTerrainCacheMinLevel]
                   : 0;
    }

    void BakeCell(const TerrainBakeRequest& request, const TerrainBakeSlot& slot, const TerrainDecalStoreList& stores,
                  AssetSlotTable& table, Graphics::CommandStream& stream, Graphics::CommandStreamNode& drawList,
                  uint32_t worker);
    // Whole-set copy when the source's level is not below the destination's: the destination's
    // mips are the lower part of the source's.
    static void CopySet(const TerrainCacheSet& source, const TerrainCacheSet& destination,
                        Graphics::CommandStream& stream, uint16_t mode);

    TerrainDecalVertexPool& GetDecalPool() { return m_DecalPool; }
    // Temporaries by role: 0-3 colour A, B, C and normal D, 4-6 materials, 7-9 heights.
    uint16_t GetTarget(uint32_t index) const { return m_Targets[index]; }
    uint16_t GetLevelView(uint32_t target, int32_t level) const;

private:
    void MaterialDraws(const TerrainBakeRequest& request, Graphics::CommandStream& stream, bool heightPass);
    void FullTargetDraw(Graphics::CommandStream& stream, const uint16_t* textures, uint32_t count, uint16_t method);
    void StoreSet(const TerrainCacheSet& set, Graphics::CommandStream& stream, uint16_t mode);
    void StoreCompressed(uint32_t target, const TerrainCacheSet& set, uint32_t slot, Graphics::CommandStream& stream,
                         uint16_t mode);

    TerrainBakeDesc m_Desc = {};
    bool m_bCreated = false;
    uint16_t m_Targets[10] = {};
    uint16_t m_Views[4][kLevels] = {};
    uint16_t m_Instances[kLevels] = {};
    uint16_t m_LevelConstants[kLevels] = {}; // owned by the instances
    uint16_t m_MaterialHandles = 0;
    uint16_t m_ResolveHandles = 0;
    uint16_t m_ResolveInstance = 0; // the resolve package over the top level's constants
    uint16_t m_NormalTable = 0;
    uint16_t m_CompressTable = 0;
    uint16_t m_BlendMasks[kLevels] = {};
    uint16_t m_BlockTargets[2] = {}; // 128-bit, 64-bit
    uint16_t m_BlockViews[2][kLevels] = {};
    TerrainDecalVertexPool m_DecalPool;
    TerrainDecalBatcher m_Batcher;
};
