// Wonder-movie library entries described for the sequence.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieEntryAssets.h"

#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Types/Math/Bounds.h"

namespace WonderMovies
{
std::unique_ptr<WonderMovieAsset> WonderMovieEntryAssets::Build(const WonderMovieEntry& entry)
{
    auto asset = std::make_unique<WonderMovieAsset>();
    const uint32_t count = entry.m_pBoundingBoxes ? entry.m_nModelCount : 0u;
    asset->models.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const ZhqBoundBox& box = entry.m_pBoundingBoxes[i];
        WonderMovieModel& model = asset->models[i];
        const float low[3] = {box.m_v3Min.x, box.m_v3Min.y, box.m_v3Min.z};
        const float high[3] = {box.m_v3Max.x, box.m_v3Max.y, box.m_v3Max.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            model.boundsMin[axis] = low[axis];
            model.boundsMax[axis] = high[axis];
        }
    }
    asset->revealAnimation = entry.m_pRevealAnimation;
    asset->cameraModel = entry.m_pCameraModel;
    asset->cameraAnimation = entry.m_pCameraAnimation;
    return asset;
}

const WonderMovieAsset* WonderMovieEntryAssets::Describe(const BLP::PackageEntryRef* entry)
{
    if (!entry)
        return nullptr;
    std::unique_ptr<WonderMovieAsset>& kept = m_Assets[entry];
    if (!kept)
        kept = Build(*WonderMovieEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(entry)));
    return kept.get();
}

void WonderMovieEntryAssets::Retire()
{
    for (auto& [entry, asset] : m_Assets)
        m_Retired[entry] = std::move(asset);
    m_Assets.clear();
}
} // namespace WonderMovies
