#pragma once
// The package entries of terrain: an element (blob handles of its height, blend, id and noise
// data, and its scales) and a surface material (five textures, blend level, priority, id).
#include "BLP/Entries/EntryOperations.h"
#include "Types/Math/ZhqVector.h"

class TerrainElementPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // Indices into the package's blobs, 0 for none.
    uint32_t m_ahHeightData[3] = {};
    uint32_t m_ahBlendData[3] = {};
    uint32_t m_ahIDData[3] = {};
    uint32_t m_ahNoise2DData[3] = {};
    float m_fNoiseScale = 0.0f;
    float m_fBaseHeight = 0.0f; // in 1/255 units
    float m_fHeightScale = 0.0f;
    TZhqInt2 m_i2Dims{};
    uint32_t m_Padding116 = 0; // stored, not described: copies carry it
};

class TerrainMaterialPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless every texture pointer is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> m_pBaseColorTexture;
    BLP::BLPPtr<BLP::TextureEntry> m_pHeightTexture;
    BLP::BLPPtr<BLP::TextureEntry> m_pSpecTexture;
    BLP::BLPPtr<BLP::TextureEntry> m_pFOWColorTexture;
    BLP::BLPPtr<BLP::TextureEntry> m_pFuzzTexture;
    int32_t m_iBlendLevel = 0;
    int32_t m_iPriority = 0;
    int32_t m_nID = 0;         // used by the renderer when in 1..255
    uint32_t m_Padding100 = 0; // stored, not described: copies carry it
};

static_assert(sizeof(TerrainElementPackageEntry) == 120 && alignof(TerrainElementPackageEntry) == 8,
              "a terrain element is 120 bytes");
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_ahHeightData, 48)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_ahBlendData, 60)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_ahIDData, 72)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_ahNoise2DData, 84)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_fNoiseScale, 96)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_fBaseHeight, 100)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_fHeightScale, 104)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_i2Dims, 108)
BLP_ASSERT_OFFSET(TerrainElementPackageEntry, m_Padding116, 116)
static_assert(sizeof(TerrainMaterialPackageEntry) == 104, "a terrain material is 104 bytes");
BLP_ASSERT_OFFSET(TerrainMaterialPackageEntry, m_pBaseColorTexture, 48)
BLP_ASSERT_OFFSET(TerrainMaterialPackageEntry, m_pFuzzTexture, 80)
BLP_ASSERT_OFFSET(TerrainMaterialPackageEntry, m_iBlendLevel, 88)
BLP_ASSERT_OFFSET(TerrainMaterialPackageEntry, m_iPriority, 92)
BLP_ASSERT_OFFSET(TerrainMaterialPackageEntry, m_nID, 96)
BLP_ASSERT_OFFSET(TerrainMaterialPackageEntry, m_Padding100, 100)
