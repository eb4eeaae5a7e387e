#pragma once
// The package entries of a map overlay (its texture) and of a route-decal material (the four
// textures of a road or railway decal, by index, and whether each one is big data).
#include "BLP/Entries/EntryOperations.h"

namespace OverlaySystem
{
class OverlayPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    // False unless every texture pointer is null or one of the package's texture entries.
    bool CheckIndices(const BLP::Package& package) const;

    BLP::BLPPtr<BLP::TextureEntry> m_pTexture; // null when none
};

static_assert(sizeof(OverlayPackageEntry) == 56, "an overlay entry is 56 bytes");
BLP_ASSERT_OFFSET(OverlayPackageEntry, m_pTexture, 48)
} // namespace OverlaySystem

class RouteDecalMaterialPackageEntry : public BLP::PackageAssetEntry
{
public:
    BLP_ENTRY_NAMING

    uint32_t nBaseColorTexIndex = 0;
    uint32_t nHeightmapTexIndex = 0;
    uint32_t nSpecTexIndex = 0;
    uint32_t nFOWColorTexIndex = 0;
    bool bBaseColorIsBigData = false;
    bool bHeightmapIsBigData = false;
    bool bSpecIsBigData = false;
    bool bFOWColorIsBigData = false;
    uint32_t m_Padding68 = 0; // stored, not described: copies carry it
};

static_assert(sizeof(RouteDecalMaterialPackageEntry) == 72, "a route-decal material is 72 bytes");
BLP_ASSERT_OFFSET(RouteDecalMaterialPackageEntry, nBaseColorTexIndex, 48)
BLP_ASSERT_OFFSET(RouteDecalMaterialPackageEntry, nFOWColorTexIndex, 60)
BLP_ASSERT_OFFSET(RouteDecalMaterialPackageEntry, bBaseColorIsBigData, 64)
BLP_ASSERT_OFFSET(RouteDecalMaterialPackageEntry, bFOWColorIsBigData, 67)
BLP_ASSERT_OFFSET(RouteDecalMaterialPackageEntry, m_Padding68, 68)
