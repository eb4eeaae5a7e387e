#pragma once
// A loaded "TerrainAsset" item's models. The package entry of a terrain asset is a plain model
// entry (`ModelPackageEntry`, the model-kit data the unit and forest packages carry): each of its
// containers is one model instance, standing where its bounding box's base centre lies (one
// transform record), with one model per container model; skeletons, attachment points,
// placements and decals are left empty, as those entries carry none.
#include "ZhqModelFramework/TerrainAssetModels.h"

#include <memory>
#include <string>
#include <vector>

namespace BLP
{
class PackageAssetEntry;
}

class TerrainAssetModelData
{
public:
    // The most containers an entry may give (the model list counts attachments in 16 bits).
    static constexpr uint32_t kMaxInstances = 1024;

    // Null when the entry is no plain model entry (the terrain kinds' other items); null with
    // `refusal` filled when it is one whose containers do not hold together.
    static std::unique_ptr<TerrainAssetModelData> FromEntry(const BLP::PackageAssetEntry* entry, std::string& refusal);

    TerrainAssetModelData(const TerrainAssetModelData&) = delete;
    TerrainAssetModelData& operator=(const TerrainAssetModelData&) = delete;
    ~TerrainAssetModelData();

    const ModelFramework::TerrainAssetModels& Models() const { return m_Models; }

private:
    TerrainAssetModelData();

    std::vector<ModelKit::Transform> m_Transforms;
    std::vector<ModelFramework::TerrainAssetModel> m_AssetModels;
    std::vector<ModelFramework::TerrainModelInstance> m_Instances;
    ModelFramework::TerrainAssetModels m_Models;
};
