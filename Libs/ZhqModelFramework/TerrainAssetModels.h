#pragma once
// A terrain asset's models as the natural wonders place them: its model instances (each with
// its transform records and its kit models), every model's skeleton and attachment points
// (identifier hash, bone, index of the point's 4x4 matrix), the points' matrices, and the
// assets placed at named attachment points with their package entries already looked up.
// Whoever owns the asset's data fills one; the rest pose below gives a point's place on it.
#include <cstdint>
#include <vector>

namespace BLP
{
struct PackageEntryRef;
}
namespace ModelKit
{
struct Skeleton;
struct Transform;
struct WorldPose;
} // namespace ModelKit

namespace ModelFramework
{
struct TerrainAttachmentPoint
{
    uint32_t idHash = 0;
    int32_t bone = 0;
    uint32_t matrix = 0; // into TerrainAssetModels::matrices
};

struct TerrainAssetModel
{
    const ModelKit::Skeleton* skeleton = nullptr;
    const TerrainAttachmentPoint* points = nullptr;
    uint32_t pointCount = 0;
};

struct TerrainModelInstance
{
    const ModelKit::Transform* transforms = nullptr;
    uint32_t transformCount = 0;
    const TerrainAssetModel* models = nullptr;
    uint32_t modelCount = 0;
};

// An asset placed at the attachment point named like the placement ("Asset" of its values);
// pivotHeight when its "TerrainFollowMode" is "Pivot Height".
struct TerrainPlacement
{
    uint32_t nameHash = 0;                       // BLP::HashName of the placement's name
    const BLP::PackageEntryRef* asset = nullptr; // null: its handler or entry was not found
    bool pivotHeight = false;
};

// A ground decal of one of the asset's model instances (instanceIndex): its rectangle in model
// space, priority, four textures and where its vertices lie.
struct TerrainAssetDecal
{
    float rect[4] = {}; // min x, min y, max x, max y
    float priority = 0.0f;
    uint16_t textures[4] = {};
    int32_t vertexPool = 0;
    int32_t firstVertex = 0;
    int32_t secondValue = 0;
    int32_t thirdValue = 0;
    uint32_t indexCount = 0;
    uint32_t kind = 0;
    uint32_t instanceIndex = 0;
};

struct TerrainAssetModels
{
    const TerrainModelInstance* instances = nullptr;
    uint32_t instanceCount = 0;
    const float (*matrices)[16] = nullptr;
    uint32_t matrixCount = 0;
    const TerrainPlacement* placements = nullptr;
    uint32_t placementCount = 0;
    const TerrainAssetDecal* decals = nullptr;
    uint32_t decalCount = 0;
};

// The most bones of any skeleton of the asset's models (what a rest pose buffer needs).
int32_t GetLargestBoneCount(const TerrainAssetModels& models);

// A world-pose buffer for skeletons of up to `boneCount` bones, freed with the object.
class RestPoseBuffer
{
public:
    explicit RestPoseBuffer(int32_t boneCount);
    ~RestPoseBuffer();
    RestPoseBuffer(const RestPoseBuffer&) = delete;
    RestPoseBuffer& operator=(const RestPoseBuffer&) = delete;

    // The 4x4 world matrix of `bone` in the skeleton's rest pose under an identity offset
    // (rows; a point is a row vector); false outside the skeleton or the buffer.
    bool GetBoneMatrix(const ModelKit::Skeleton& skeleton, int32_t bone, float out[16]);

private:
    std::vector<uint8_t> m_Memory;
    ModelKit::WorldPose* m_pPose = nullptr;
    int32_t m_nBones = 0;
};
} // namespace ModelFramework
