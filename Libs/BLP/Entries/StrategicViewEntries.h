#pragma once
// The package entries of the strategic map view: the textures of directed assets, routes,
// sprites, terrain types, terrain-blend corners and terrain blends.
#include "BLP/Entries/EntryOperations.h"

namespace StrategicView
{
// The visible and revealed texture arrays of directed assets and routes.
class TextureArrayPairEntry : public BLP::PackageAssetEntry
{
public:
    // False unless both textures are null or the package's own.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> m_pVisibleTextureArrayEntry;  // where the map is visible
    BLP::BLPPtr<BLP::TextureEntry> m_pRevealedTextureArrayEntry; // revealed but not visible

protected:
    TextureArrayPairEntry() = default;
};

// The one texture of sprites and terrain types.
class SingleTextureEntry : public BLP::PackageAssetEntry
{
public:
    // False unless the texture is null or one of the package's own.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> m_pTexture;

protected:
    SingleTextureEntry() = default;
};
} // namespace StrategicView

class StrategicView_DirectedAssetPackageEntry : public StrategicView::TextureArrayPairEntry
{
public:
    BLP_ENTRY_NAMING
};

class StrategicView_RoutePackageEntry : public StrategicView::TextureArrayPairEntry
{
public:
    BLP_ENTRY_NAMING
};

class StrategicView_SpritePackageEntry : public StrategicView::SingleTextureEntry
{
public:
    BLP_ENTRY_NAMING
};

class StrategicView_TerrainTypePackageEntry : public StrategicView::SingleTextureEntry
{
public:
    BLP_ENTRY_NAMING
};

class StrategicView_TerrainBlendCornersPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless every texture pointer is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> m_pTextures[4];
};

class StrategicView_TerrainBlendPackageEntry : public BLP::PackageAssetEntry
{
public:
    // How the textures combine. 2 and 4 have two names each; a value converts to the first.
    enum BlendType : int32_t
    {
        TerrainBlend = 1,
        RiverbankChannels = 2,
        RiverbankSources = 4,
        CoastlineChannels1L2W = 2,
        CoastlineChannels2L1W = 4,
        CoastlineSources2L1W = 8,
        RGStraight = 16,
        GBStraight = 32,
        BRStraight = 64,
    };

    StrategicView_TerrainBlendPackageEntry() = default;
    // Frees the texture array unless it lies in package memory.
    ~StrategicView_TerrainBlendPackageEntry() override;
    BLP_ENTRY_NAMING

    // False unless every texture pointer is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPVector<BLP::BLPPtr<BLP::TextureEntry>> m_Textures;
    BlendType m_BlendType = BlendType(0); // 0 names no blend
    uint32_t m_Padding76 = 0;
};

static_assert(sizeof(StrategicView_DirectedAssetPackageEntry) == 64 && sizeof(StrategicView_RoutePackageEntry) == 64,
              "directed-asset and route entries are 64 bytes");
BLP_ASSERT_OFFSET(StrategicView_DirectedAssetPackageEntry, m_pRevealedTextureArrayEntry, 56)
BLP_ASSERT_OFFSET(StrategicView_RoutePackageEntry, m_pVisibleTextureArrayEntry, 48)
BLP_ASSERT_OFFSET(StrategicView_RoutePackageEntry, m_pRevealedTextureArrayEntry, 56)
static_assert(sizeof(StrategicView_SpritePackageEntry) == 56 && sizeof(StrategicView_TerrainTypePackageEntry) == 56,
              "sprite and terrain-type entries are 56 bytes");
BLP_ASSERT_OFFSET(StrategicView_SpritePackageEntry, m_pTexture, 48)
BLP_ASSERT_OFFSET(StrategicView_TerrainTypePackageEntry, m_pTexture, 48)
static_assert(sizeof(StrategicView_TerrainBlendCornersPackageEntry) == 80, "a blend-corners entry is 80 bytes");
BLP_ASSERT_OFFSET(StrategicView_TerrainBlendCornersPackageEntry, m_pTextures, 48)
static_assert(sizeof(StrategicView_TerrainBlendPackageEntry) == 80 &&
                  sizeof(StrategicView_TerrainBlendPackageEntry::BlendType) == 4,
              "a terrain-blend entry is 80 bytes");
BLP_ASSERT_OFFSET(StrategicView_TerrainBlendPackageEntry, m_Textures, 48)
BLP_ASSERT_OFFSET(StrategicView_TerrainBlendPackageEntry, m_BlendType, 72)
