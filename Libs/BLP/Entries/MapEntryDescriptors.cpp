// The naming operations of the overlay, strategic-view, terrain and water entries, the index
// checks of those that hold texture pointers, and their start-up registration.
#include <initializer_list>

#include "BLP/Entries/MapEntryReflection.h"

// MapEntryKinds.def applies X to each class it lists. Here that defines the naming operations;
// RegisterMapEntryDescriptors includes the same list with another X, so X has to be undefined in
// between.
#define X(CLASS) BLP_DEFINE_ENTRY_NAMING(CLASS)
#include "BLP/Entries/MapEntryKinds.def"
#undef X

namespace BLP
{
namespace
{
// Takes the addresses of the pointer members, so that a braced list of them copies no BLPPtr. The
// first texture that IsPackageTexture refuses ends the search, and an empty list passes.
bool ArePackageTextures(const Package& package, std::initializer_list<const BLPPtr<TextureEntry>*> textures)
{
    for (const BLPPtr<TextureEntry>* texture : textures)
    {
        if (!IsPackageTexture(package, texture->Get()))
            return false;
    }
    return true;
}

bool AreLeanTextures(const Package& package, const LeanMapData& lean)
{
    return ArePackageTextures(package, {&lean.m_pLean0, &lean.m_pLean1});
}

// Shared by the sea and river entries, whose material data have the same type: two lean maps, the
// dark map and the scatter map.
bool AreMaterialTextures(const Package& package, const WaterMaterialData& material)
{
    return AreLeanTextures(package, material.m_LeanMap) &&
           ArePackageTextures(package, {&material.m_pDarkMap, &material.m_pScatterMap});
}
} // namespace

void RegisterMapEntryDescriptors()
{
    // A function-local static is initialised once, and concurrent callers wait until that is done.
    // The lambda therefore runs a single time, and later calls return at once.
    static const bool s_done = [] {
#define X(CLASS) Serialization::GetTypeInfo<CLASS>();
#include "BLP/Entries/MapEntryKinds.def"
#undef X
        // Requested by hand because the list above supplies entry classes, and float* is not one.
        Serialization::GetTypeInfo<float*>();
        return true;
    }();
    (void)s_done;
}
} // namespace BLP

bool OverlaySystem::OverlayPackageEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::IsPackageTexture(package, m_pTexture.Get());
}

bool StrategicView::TextureArrayPairEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::ArePackageTextures(package, {&m_pVisibleTextureArrayEntry, &m_pRevealedTextureArrayEntry});
}

bool StrategicView::SingleTextureEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::IsPackageTexture(package, m_pTexture.Get());
}

bool StrategicView_TerrainBlendCornersPackageEntry::CheckIndices(const BLP::Package& package) const
{
    // The four corners are written out one by one, so a change in the length of m_pTextures has to
    // be repeated here.
    return BLP::ArePackageTextures(package, {&m_pTextures[0], &m_pTextures[1], &m_pTextures[2], &m_pTextures[3]});
}

bool StrategicView_TerrainBlendPackageEntry::CheckIndices(const BLP::Package& package) const
{
    for (const BLP::BLPPtr<BLP::TextureEntry>& texture : m_Textures)
    {
        if (!BLP::IsPackageTexture(package, texture.Get()))
            return false;
    }
    return true;
}

bool TerrainMaterialPackageEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::ArePackageTextures(
        package, {&m_pBaseColorTexture, &m_pHeightTexture, &m_pSpecTexture, &m_pFOWColorTexture, &m_pFuzzTexture});
}

bool WaterPackageEntry::CheckIndices(const BLP::Package& package) const
{
    // Two lean map pairs are tested, the material's own and the secondary one, and then the
    // secondary height map.
    return BLP::AreMaterialTextures(package, m_kMaterialData) && BLP::AreLeanTextures(package, m_SecondaryLeanMap) &&
           BLP::IsPackageTexture(package, m_pSecondaryHeightMap.Get());
}

bool RiverWaterPackageEntry::CheckIndices(const BLP::Package& package) const
{
    return BLP::AreMaterialTextures(package, m_kMaterialData) && BLP::IsPackageTexture(package, m_pWaterColor.Get());
}

bool CoastlineWaves::PackageEntry::CheckIndices(const BLP::Package& package) const
{
    // The textures are tested first, then the page counts. A grid of 4 by 2 pages admits up to 8
    // in use, and 9 are refused; with none in use the grid size does not matter.
    if (!BLP::ArePackageTextures(package, {&pAtlasTexture, &pAuxTexture}))
        return false;
    // The renderer picks pages below nCrestPagesInUse and reads all their samples.
    if (nCrestPagesInUse != 0 && uint64_t(nCrestPagesInUse) > uint64_t(nCrestPagesU) * nCrestPagesV)
        return false;
    // Every page in use needs its full run of samples: 3 pages of 16 delays require at least 48
    // elements, while 0 pages accept an empty array. The count is widened before multiplying, so
    // the product is not cut to 32 bits.
    return uint64_t(nCrestPagesInUse) * nDelaysPerPage <= aWaveCrestDelays.Size();
}
