#pragma once
// The package entries of water: an open-water material, the river material and one kind of
// coastline wave, with the plain records the two materials are made of.
#include "BLP/Entries/EntryOperations.h"
#include "Types/Math/ZhqVector.h"

// A pair of LEAN bump textures and their three parameters.
struct LeanMapData
{
    BLP::BLPPtr<BLP::TextureEntry> m_pLean0;
    BLP::BLPPtr<BLP::TextureEntry> m_pLean1;
    ZhqVector3 m_vLeanInfo{};
    uint32_t m_Padding28 = 0;
};

// The texture block of a water material.
struct WaterMaterialData
{
    LeanMapData m_LeanMap;
    BLP::BLPPtr<BLP::TextureEntry> m_pDarkMap;
    BLP::BLPPtr<BLP::TextureEntry> m_pScatterMap;
};

// The two leading floats are stored but not described.
struct WaterMaterialConst
{
    float m_fDepthRange = 0.0f;
    float m_fBumpScale = 0.0f;
    float m_fTileRate = 0.0f;
    ZhqVector2 m_vScroll0{};
    ZhqVector2 m_vScroll1{};
    bool m_bWhiteCaps = false;
    uint8_t m_Padding29[3] = {};
};

struct RiverWaterMaterialConst
{
    float m_fDepthRange = 0.0f;
    float m_fBumpScale = 0.0f;
    float m_fScrollSpeed = 0.0f;
};

class WaterPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless every texture pointer is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    WaterMaterialData m_kMaterialData;
    WaterMaterialConst m_kMaterialConst;
    LeanMapData m_SecondaryLeanMap;
    BLP::BLPPtr<BLP::TextureEntry> m_pSecondaryHeightMap;
};

class RiverWaterPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless every texture pointer is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    WaterMaterialData m_kMaterialData;
    RiverWaterMaterialConst m_kMaterialConst;
    uint32_t m_Padding108 = 0;
    BLP::BLPPtr<BLP::TextureEntry> m_pWaterColor;
};

namespace CoastlineWaves
{
// Marks a delay sample without a delay.
inline constexpr float kNoDelay = 3.4028235e38f;

class PackageEntry : public BLP::PackageAssetEntry
{
public:
    PackageEntry() = default;
    // Frees the delays unless they lie in package memory.
    ~PackageEntry() override;
    BLP_ENTRY_NAMING

    // False unless both textures are null or the package's own, the pages in use fit the atlas
    // and the delays hold every sample of every page in use.
    bool CheckIndices(const BLP::Package& package) const;

    uint32_t nCrestPagesU = 0;
    uint32_t nCrestPagesV = 0;
    uint32_t nCrestPagesInUse = 0;
    uint32_t nDelaysPerPage = 0;
    BLP::BLPPtr<BLP::TextureEntry> pAtlasTexture;
    BLP::BLPPtr<BLP::TextureEntry> pAuxTexture;
    // Page-major: sample j of page p at p * nDelaysPerPage + j.
    BLP::BLPVector<float> aWaveCrestDelays;
};
} // namespace CoastlineWaves

static_assert(sizeof(LeanMapData) == 32 && offsetof(LeanMapData, m_pLean1) == 8 &&
                  offsetof(LeanMapData, m_vLeanInfo) == 16,
              "a lean map pair is 32 bytes");
static_assert(sizeof(WaterMaterialData) == 48 && offsetof(WaterMaterialData, m_pDarkMap) == 32 &&
                  offsetof(WaterMaterialData, m_pScatterMap) == 40,
              "a water texture block is 48 bytes");
static_assert(sizeof(WaterMaterialConst) == 32 && offsetof(WaterMaterialConst, m_fTileRate) == 8 &&
                  offsetof(WaterMaterialConst, m_vScroll0) == 12 && offsetof(WaterMaterialConst, m_vScroll1) == 20 &&
                  offsetof(WaterMaterialConst, m_bWhiteCaps) == 28,
              "water constants are 32 bytes");
static_assert(sizeof(RiverWaterMaterialConst) == 12 && offsetof(RiverWaterMaterialConst, m_fScrollSpeed) == 8,
              "river constants are 12 bytes");
static_assert(sizeof(WaterPackageEntry) == 168, "a water entry is 168 bytes");
BLP_ASSERT_OFFSET(WaterPackageEntry, m_kMaterialData, 48)
BLP_ASSERT_OFFSET(WaterPackageEntry, m_kMaterialConst, 96)
BLP_ASSERT_OFFSET(WaterPackageEntry, m_SecondaryLeanMap, 128)
BLP_ASSERT_OFFSET(WaterPackageEntry, m_pSecondaryHeightMap, 160)
static_assert(sizeof(RiverWaterPackageEntry) == 120, "a river water entry is 120 bytes");
BLP_ASSERT_OFFSET(RiverWaterPackageEntry, m_kMaterialData, 48)
BLP_ASSERT_OFFSET(RiverWaterPackageEntry, m_kMaterialConst, 96)
BLP_ASSERT_OFFSET(RiverWaterPackageEntry, m_pWaterColor, 112)
static_assert(sizeof(CoastlineWaves::PackageEntry) == 104, "a coastline wave entry is 104 bytes");
BLP_ASSERT_OFFSET(CoastlineWaves::PackageEntry, nCrestPagesU, 48)
BLP_ASSERT_OFFSET(CoastlineWaves::PackageEntry, nDelaysPerPage, 60)
BLP_ASSERT_OFFSET(CoastlineWaves::PackageEntry, pAtlasTexture, 64)
BLP_ASSERT_OFFSET(CoastlineWaves::PackageEntry, pAuxTexture, 72)
BLP_ASSERT_OFFSET(CoastlineWaves::PackageEntry, aWaveCrestDelays, 80)
