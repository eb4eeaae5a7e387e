/*
 * Turns the model containers of a package entry into a model list that points into arrays owned by
 * the same object. FromEntry checks the entry's type, counts, index ranges and boxes first, and
 * allocates after those checks have passed, so a refusal leaves nothing half made. It then fills
 * transforms and instances and ties them together by raw pointers. Those pointers stay good while
 * the object lives and its vectors are neither grown nor moved.
 */
#include "Graphics/WorldView/Terrain/TerrainAssetModelData.h"

#include "BLP/Entries/ModelPackageReflection.h"
#include "ModelKit/ModelKit.h"

#include <cmath>

namespace
{
bool FiniteBox(const ZhqBoundBox& box)
{
    const float values[6] = {box.m_v3Min.x, box.m_v3Min.y, box.m_v3Min.z, box.m_v3Max.x, box.m_v3Max.y, box.m_v3Max.z};
    for (const float value : values)
        if (!std::isfinite(value))
            return false;
    // Equal minimum and maximum pass, so a flat or single-point box is accepted.
    return box.m_v3Min.x <= box.m_v3Max.x && box.m_v3Min.y <= box.m_v3Max.y && box.m_v3Min.z <= box.m_v3Max.z;
}

// Why the container cannot be an instance, or null. Ranges are summed in 64 bits, so a start
// near the top of 32 bits cannot wrap into range.
const char* ContainerFault(const ZhqModel::ContainerDesc& container)
{
    if (container.m_Models.Size() == 0)
        return "a container without models";
    for (const ZhqModel::ContainerDesc::Model& model : container.m_Models)
        if (uint64_t(model.m_nMeshStart) + model.m_nMeshCount > container.m_Meshes.Size())
            return "a model's meshes run past the container's";
    for (const ZhqModel::ContainerDesc::Mesh& mesh : container.m_Meshes)
        if (uint64_t(mesh.m_nGroupStart) + mesh.m_nGroupCount > container.m_PrimGroups.Size())
            return "a mesh's groups run past the container's";
    return nullptr;
}

// The position is the middle of the box in x and y and its lowest z. A box from (-2, 0, 1) to (6,
// 4, 9) gives (2, 2, 1). Orientation and scale stay at identity.
ModelKit::Transform StandingAt(const ZhqBoundBox& box)
{
    ModelKit::Transform t{};
    t.Position[0] = 0.5f * (box.m_v3Min.x + box.m_v3Max.x);
    t.Position[1] = 0.5f * (box.m_v3Min.y + box.m_v3Max.y);
    t.Position[2] = box.m_v3Min.z;
    t.Orientation[3] = 1.0f;
    for (int i = 0; i < 3; ++i)
        t.ScaleShear[i][i] = 1.0f;
    return t;
}
} // namespace

TerrainAssetModelData::TerrainAssetModelData() = default;
TerrainAssetModelData::~TerrainAssetModelData() = default;

std::unique_ptr<TerrainAssetModelData> TerrainAssetModelData::FromEntry(const BLP::PackageAssetEntry* entry,
                                                                        std::string& refusal)
{
    refusal.clear();
    // Exactly a model entry: landmarks and the other terrain kinds are not terrain assets.
    if (entry == nullptr || entry->GetTypeInfo() != Serialization::GetTypeInfo<ModelPackageEntry>())
        return nullptr;
    const auto& model = static_cast<const ModelPackageEntry&>(*entry);
    const uint32_t containers = model.m_ModelDesc.Size();
    if (containers == 0 || containers > kMaxInstances)
    {
        refusal = containers == 0 ? "no containers" : "more containers than " + std::to_string(kMaxInstances);
        return nullptr;
    }
    if (model.m_ModelAABBs.Size() < containers)
    {
        refusal = "fewer bounding boxes than containers";
        return nullptr;
    }
    // This pass checks and counts, so the arrays below can be given their final size once.
    uint32_t modelCount = 0;
    for (uint32_t i = 0; i < containers; ++i)
    {
        if (const char* fault = ContainerFault(model.m_ModelDesc[i]))
        {
            refusal = fault;
            return nullptr;
        }
        if (!FiniteBox(model.m_ModelAABBs[i]))
        {
            refusal = "a bounding box that is not finite and ordered";
            return nullptr;
        }
        modelCount += model.m_ModelDesc[i].m_Models.Size();
    }

    std::unique_ptr<TerrainAssetModelData> data(new TerrainAssetModelData());
    // Instances keep addresses of these records, so the space is reserved up front: a push_back
    // that reallocated would leave earlier instances with dangling pointers.
    data->m_Transforms.reserve(containers);
    data->m_AssetModels.resize(modelCount);
    data->m_Instances.resize(containers);
    uint32_t firstModel = 0;
    for (uint32_t i = 0; i < containers; ++i)
    {
        data->m_Transforms.push_back(StandingAt(model.m_ModelAABBs[i]));
        ModelFramework::TerrainModelInstance& instance = data->m_Instances[i];
        instance.transforms = &data->m_Transforms[i];
        instance.transformCount = 1;
        // Instances share one array, laid end to end. With containers of 2 and 3 models the array
        // holds 5, and the second instance starts at index 2.
        instance.models = data->m_AssetModels.data() + firstModel;
        instance.modelCount = model.m_ModelDesc[i].m_Models.Size();
        firstModel += instance.modelCount;
    }
    data->m_Models.instances = data->m_Instances.data();
    data->m_Models.instanceCount = containers;
    return data;
}
