/*
 * Ties each map entry class to its base and to the members that its descriptor exposes. Records
 * that only occur inside an entry are reflected with base void, and they nest: WaterPackageEntry
 * holds a WaterMaterialData, which in turn holds a LeanMapData. The X pass near the end applies
 * AUREVANT_PACKAGE_VTABLE to the classes of MapEntryKinds.def, the list that also drives the
 * naming operations and RegisterMapEntryDescriptors. A new entry class therefore takes both a
 * field list here and a line in that list.
 */
#pragma once
// Descriptors of the overlay, strategic-view, terrain and water entries and the records inside
// them: include where they are built or inspected. Field lists are in the packages' stored
// order; bytes a list leaves out are stored all the same.
#include "BLP/Entries/OverlayEntries.h"
#include "BLP/Entries/StrategicViewEntries.h"
#include "BLP/Entries/TerrainEntries.h"
#include "BLP/Entries/WaterEntries.h"
#include "BLP/Package/PackageReflection.h"

// Members are given by name, so renaming one in its class means renaming it here, and moving one
// breaks the match with the stored order. In BlendType the values 2 and 4 each carry two names,
// one for riverbanks and one for coastlines: a name leads to one value, but 2 alone does not tell
// RiverbankChannels from CoastlineChannels1L2W. RouteDecalMaterialPackageEntry differs from
// TerrainMaterialPackageEntry in how it refers to textures: it has four numeric indices, each with
// its own big-data flag, where the terrain material has five texture pointers.
AUREVANT_REFLECT(OverlaySystem::OverlayPackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(m_pTexture))
AUREVANT_REFLECT(RouteDecalMaterialPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(nBaseColorTexIndex) AUREVANT_FIELD(nHeightmapTexIndex) AUREVANT_FIELD(nSpecTexIndex)
                     AUREVANT_FIELD(nFOWColorTexIndex) AUREVANT_FIELD(bBaseColorIsBigData)
                         AUREVANT_FIELD(bHeightmapIsBigData) AUREVANT_FIELD(bSpecIsBigData)
                             AUREVANT_FIELD(bFOWColorIsBigData))

AUREVANT_REFLECT(StrategicView_DirectedAssetPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_pVisibleTextureArrayEntry) AUREVANT_FIELD(m_pRevealedTextureArrayEntry))
AUREVANT_REFLECT(StrategicView_RoutePackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_pVisibleTextureArrayEntry) AUREVANT_FIELD(m_pRevealedTextureArrayEntry))
AUREVANT_REFLECT(StrategicView_SpritePackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(m_pTexture))
AUREVANT_REFLECT(StrategicView_TerrainTypePackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(m_pTexture))
AUREVANT_REFLECT(StrategicView_TerrainBlendCornersPackageEntry, BLP::PackageAssetEntry, AUREVANT_FIELD(m_pTextures))
AUREVANT_REFLECT_ENUM(StrategicView_TerrainBlendPackageEntry::BlendType, {1, "TerrainBlend"}, {2, "RiverbankChannels"},
                      {4, "RiverbankSources"}, {2, "CoastlineChannels1L2W"}, {4, "CoastlineChannels2L1W"},
                      {8, "CoastlineSources2L1W"}, {16, "RGStraight"}, {32, "GBStraight"}, {64, "BRStraight"})
AUREVANT_REFLECT(StrategicView_TerrainBlendPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_Textures) AUREVANT_FIELD(m_BlendType))

AUREVANT_REFLECT(TerrainElementPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_ahHeightData) AUREVANT_FIELD(m_ahBlendData) AUREVANT_FIELD(m_ahIDData)
                     AUREVANT_FIELD(m_ahNoise2DData) AUREVANT_FIELD(m_fNoiseScale) AUREVANT_FIELD(m_fBaseHeight)
                         AUREVANT_FIELD(m_fHeightScale) AUREVANT_FIELD(m_i2Dims))
AUREVANT_REFLECT(TerrainMaterialPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_pBaseColorTexture) AUREVANT_FIELD(m_pHeightTexture) AUREVANT_FIELD(m_pSpecTexture)
                     AUREVANT_FIELD(m_pFOWColorTexture) AUREVANT_FIELD(m_pFuzzTexture) AUREVANT_FIELD(m_iBlendLevel)
                         AUREVANT_FIELD(m_iPriority) AUREVANT_FIELD(m_nID))

AUREVANT_REFLECT(LeanMapData, void, AUREVANT_FIELD(m_pLean0) AUREVANT_FIELD(m_pLean1) AUREVANT_FIELD(m_vLeanInfo))
AUREVANT_REFLECT(WaterMaterialData, void,
                 AUREVANT_FIELD(m_LeanMap) AUREVANT_FIELD(m_pDarkMap) AUREVANT_FIELD(m_pScatterMap))
AUREVANT_REFLECT(WaterMaterialConst, void,
                 AUREVANT_FIELD(m_fTileRate) AUREVANT_FIELD(m_vScroll0) AUREVANT_FIELD(m_vScroll1)
                     AUREVANT_FIELD(m_bWhiteCaps))
AUREVANT_REFLECT(RiverWaterMaterialConst, void, AUREVANT_FIELD(m_fScrollSpeed))
AUREVANT_REFLECT(WaterPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_kMaterialData) AUREVANT_FIELD(m_kMaterialConst) AUREVANT_FIELD(m_SecondaryLeanMap)
                     AUREVANT_FIELD(m_pSecondaryHeightMap))
AUREVANT_REFLECT(RiverWaterPackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(m_kMaterialData) AUREVANT_FIELD(m_kMaterialConst) AUREVANT_FIELD(m_pWaterColor))
AUREVANT_REFLECT(CoastlineWaves::PackageEntry, BLP::PackageAssetEntry,
                 AUREVANT_FIELD(nCrestPagesU) AUREVANT_FIELD(nCrestPagesV) AUREVANT_FIELD(nCrestPagesInUse)
                     AUREVANT_FIELD(nDelaysPerPage) AUREVANT_FIELD(pAtlasTexture) AUREVANT_FIELD(pAuxTexture)
                         AUREVANT_FIELD(aWaveCrestDelays))

#define X(CLASS) AUREVANT_PACKAGE_VTABLE(CLASS)
#include "BLP/Entries/MapEntryKinds.def"
#undef X

namespace BLP
{
// Builds the descriptors of the entry classes above and of the wrappers they use, registering
// their names (once; thread-safe). Part of RegisterEntryDescriptors.
void RegisterMapEntryDescriptors();
} // namespace BLP
