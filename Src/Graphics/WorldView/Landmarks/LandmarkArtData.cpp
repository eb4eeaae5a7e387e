#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"

#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"

#include <algorithm>

float LandmarkArtData::buildingStateInfluenceRange = 10.0f;
bool LandmarkArtData::ignoreUnknownBuildings = true;

bool LandmarkVariantSet::AddVariant(uint32_t a, uint32_t b, uint32_t c, const LandmarkAsset* asset)
{
    LandmarkAssetList& list = variants.Set(a ^ b ^ c);
    if (std::find(list.begin(), list.end(), asset) != list.end())
        return false;
    list.push_back(asset);
    return true;
}

namespace
{
template <class Map> auto FindIn(const Map& map, uint32_t hash) -> decltype(map.ValueAt(0).get())
{
    const auto* found = map.Find(hash);
    return found ? found->get() : nullptr;
}
} // namespace

const LandmarkArt* LandmarkArtData::FindLandmark(uint32_t hash) const
{
    return FindIn(landmarks, hash);
}

const DistrictArt* LandmarkArtData::FindDistrict(uint32_t hash) const
{
    return FindIn(districts, hash);
}

const CityGeneratorArt* LandmarkArtData::FindGenerator(uint32_t hash) const
{
    return FindIn(generators, hash);
}

void LandmarkArtData::Clear()
{
    // Districts first: their buildings point at assets and the error records.
    districts.Clear();
    generators.Clear();
    landmarks.Clear();
    assets.Clear();
    assetPositions.clear();
    replacedErrorAssets.clear();
    LandmarkNameRegistry::Get().Clear();
    errorBuilding.reset();
    grounding.reset();
    errorAsset = nullptr;
    heroBuildingError = attachmentBaseError = subAttachmentBaseError = nullptr;
    terrainFlattening = 0.66f;
}
