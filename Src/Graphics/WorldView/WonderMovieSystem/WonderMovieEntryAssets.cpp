// Wonder-movie library entries described for the sequence.
#include "Graphics/WorldView/WonderMovieSystem/WonderMovieEntryAssets.h"

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Platform/TextHash.h"
#include "Types/Math/Bounds.h"
#include "ZhqModelFramework/BehaviorBinding.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace WonderMovies
{
namespace
{
// Resolves the entry's header to its package asset and casts it only if its reflected type is
// ModelPackageEntry or derives from it. Otherwise the result is null, and Build leaves the models
// without meshes.
const ModelPackageEntry* SourceOf(const WonderMovieEntry& entry)
{
    const BLP::PackageAssetEntry* source = entry.m_Header.Resolve();
    const Reflection::TypeInfo* type = source ? source->GetTypeInfo() : nullptr;
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<ModelPackageEntry>();
    return type && (type == kind || type->IsDerivedFrom(kind)) ? static_cast<const ModelPackageEntry*>(source)
                                                               : nullptr;
}

// A kit model's name and skeleton (none without bones), its bone count returned.
uint32_t KitSkeleton(const Granny::PackageModel* kit, const char*& name, const ModelKit::Skeleton*& skeleton)
{
    // The name is never null: a missing kit or name gives an empty string, which callers can store
    // and hash directly.
    name = kit && kit->m_Model.Name ? kit->m_Model.Name : "";
    skeleton = kit ? kit->m_Model.Skeleton : nullptr;
    // The count is 0 if the skeleton has no bone array, even though the skeleton pointer itself is
    // still handed back. The mesh and decal descriptions read bone names only below this count.
    return skeleton && skeleton->Bones && skeleton->BoneCount > 0 ? uint32_t(skeleton->BoneCount) : 0u;
}

// The container's meshes, named and boned by the behaviour's first kit model.
// The behaviour's labelled points (its first kit model's special bones) that the entry names
// among its attachment points, on the model's first mesh, at their place in the rest pose.
void DescribePoints(WonderMovieModel& model, const ZhqModelFramework::BehaviorDesc& behaviour,
                    const ModelKit::Skeleton* skeleton, const WonderMovieEntry& entry)
{
    if (model.meshes.empty() || !skeleton || behaviour.m_ModelInfo.Size() == 0 || !entry.m_pAttachmentPoints)
        return;
    const ZhqModelFramework::BehaviorDesc::ModelInfo& info = behaviour.m_ModelInfo[0];
    WonderMovieMesh& mesh = model.meshes.front();
    for (uint32_t l = 0; l < info.nBoneLabelCount; ++l)
    {
        // Labels form a range in an array shared by the behaviour's models. Once one index is past
        // the end, all later ones are too, hence the break rather than a skip.
        const uint32_t label = uint32_t(info.nBoneLabelStart) + l;
        if (label >= behaviour.m_BoneLabels.Size())
            break;
        // A label's second value counts from the model's own first special bone. With a start of 4
        // and a value of 2 the shared index is 6, accepted only if the model has more than 2
        // special bones and both shared arrays hold more than 6 items.
        const uint32_t special = uint32_t(info.nSpecialBoneStart) + behaviour.m_BoneLabels[label].second;
        if (behaviour.m_BoneLabels[label].second >= info.nSpecialBoneCount ||
            special >= behaviour.m_SpecialBoneIDs.Size() || special >= behaviour.m_SpecialBoneOffsets.Size())
            continue;
        // The special bone resolves to a skeleton bone index; a negative or too large one skips
        // the label.
        const int32_t bone = behaviour.m_SpecialBoneIDs[special];
        if (bone < 0 || bone >= skeleton->BoneCount)
            continue;
        // Labels carry only a hash, so the readable name is taken from the first attachment point
        // of the entry that hashes to the same value. A label the entry does not name is skipped.
        const char* name = nullptr;
        for (uint32_t p = 0; p < entry.m_nAttachmentPoints && !name; ++p)
        {
            const auto& named = entry.m_pAttachmentPoints[p].m_pName;
            if (named && named->c_str() && Platform::HashString(named->c_str()) == behaviour.m_BoneLabels[label].first)
                name = named->c_str();
        }
        if (!name)
            continue;
        // The bone's rest place is the inverse of its inverse world matrix.
        ZhqMatrixRow inverse, boneWorld;
        std::memcpy(&inverse, skeleton->Bones[bone].InverseWorld4x4, sizeof(inverse));
        float determinant = 0.0f;
        ZhqMatrixRow::Inverse(boneWorld, &determinant, inverse);
        // A zero determinant means the matrix has no inverse, so the bone has no usable rest place
        // and the point is left out.
        if (!std::isfinite(determinant) || determinant == 0.0f)
            continue;
        // The offset is relative to the bone; multiplying it by the bone's rest place gives the
        // transform relative to the model that WonderMovieAttachPoint holds.
        const ZhqMatrixRow transform = ZhqMatrixRow::Multiply(behaviour.m_SpecialBoneOffsets[special], boneWorld);
        WonderMovieAttachPoint& point = mesh.points.emplace_back();
        point.name = name;
        // A mesh may bind fewer bones than the skeleton has. With 10 bound bones, a point on bone
        // 12 is tied to binding 0, while its transform still comes from bone 12.
        point.binding = uint32_t(bone) < mesh.bones.size() ? uint32_t(bone) : 0u;
        // The point is already in the list here, so one with a NaN or infinite element is taken
        // off again; it is always the last.
        std::memcpy(point.transform, &transform, sizeof(point.transform));
        if (!std::all_of(std::begin(point.transform), std::end(point.transform),
                         [](float v) { return std::isfinite(v); }))
            mesh.points.pop_back();
    }
}

void DescribeMeshes(WonderMovieModel& model, const ZhqModel::ContainerDesc& container,
                    const ZhqModelFramework::BehaviorDesc& behaviour, const WonderMovieEntry& entry)
{
    const char* name = nullptr;
    const ModelKit::Skeleton* skeleton = nullptr;
    const uint32_t bones =
        KitSkeleton(behaviour.m_GrannyModels.Size() ? behaviour.m_GrannyModels[0].Get() : nullptr, name, skeleton);
    // Only the container's first model is described, and its meshes are the range that begins at
    // meshStart. The loop also stops at the end of the mesh array if the range runs past it.
    const uint32_t meshCount = container.m_Models.Size() ? container.m_Models[0].m_nMeshCount : 0u;
    const uint32_t meshStart = container.m_Models.Size() ? container.m_Models[0].m_nMeshStart : 0u;
    // Counts primitive groups over the whole model and is not reset per mesh, because the mask
    // bits belong to the draw model. If the first mesh has 3 groups, the second mesh's first group
    // is batch 3 with mask 8.
    uint32_t batch = 0;
    for (uint32_t m = 0; m < meshCount && meshStart + m < container.m_Meshes.Size(); ++m)
    {
        const ZhqModel::ContainerDesc::Mesh& source = container.m_Meshes[meshStart + m];
        WonderMovieMesh& mesh = model.meshes.emplace_back();
        mesh.name = name;
        mesh.nameHash = Platform::HashString(name);
        // A bound count of 0 means the whole skeleton; otherwise the first bones up to that count,
        // limited to those that exist. 60 bound bones on a skeleton of 40 gives 40.
        const uint32_t bound = source.m_nBoundBones ? std::min(source.m_nBoundBones, bones) : bones;
        for (uint32_t b = 0; b < bound; ++b)
            mesh.bones.emplace_back(skeleton->Bones[b].Name ? skeleton->Bones[b].Name : "");
        for (uint32_t g = 0; g < source.m_nGroupCount; ++g, ++batch)
        {
            WonderMovieSubmesh& submesh = mesh.submeshes.emplace_back();
            for (uint32_t b = 0; b < bound; ++b)
                submesh.bindings.push_back(b);
            // The mask has 32 bits, and shifting by 32 or more is undefined, so later groups get 0
            // and switch nothing.
            submesh.meshMask = batch < 32 ? 1u << batch : 0u;
        }
    }
    // Runs after the loop because the points are added to the first mesh and checked against its
    // bone list.
    DescribePoints(model, behaviour, skeleton, entry);
}

void AllBones(WonderMovieSubmesh& submesh, uint32_t bones)
{
    for (uint32_t b = 0; b < bones; ++b)
        submesh.bindings.push_back(b);
}

// A decal model per decal behaviour: a mesh per kit model, named by it and bound to its bones,
// with a submesh per mesh binding (the bones whose "visibility" tracks show it). A kit model
// without mesh bindings, or a binding naming no bone of the skeleton, is shown by any bone.
void DescribeDecalModel(WonderMovieModel& model, const ZhqModelFramework::BehaviorBinding& binding)
{
    const ZhqModelFramework::BehaviorDesc* behaviour = binding.GetDescription();
    if (!behaviour)
        return;
    const ZhqModelFramework::BehaviorBinding::MeshBindingView* views = binding.GetMeshBindingViews();
    for (uint32_t k = 0; k < behaviour->m_GrannyModels.Size(); ++k)
    {
        const char* name = nullptr;
        const ModelKit::Skeleton* skeleton = nullptr;
        const uint32_t bones = KitSkeleton(behaviour->m_GrannyModels[k].Get(), name, skeleton);
        WonderMovieMesh& mesh = model.meshes.emplace_back();
        mesh.name = name;
        mesh.nameHash = Platform::HashString(name);
        for (uint32_t b = 0; b < bones; ++b)
            mesh.bones.emplace_back(skeleton->Bones[b].Name ? skeleton->Bones[b].Name : "");
        // Without views, or for a kit model beyond the binding's count, this is 0 and the mesh
        // gets the single submesh added after the loop.
        const uint32_t groups = views && k < binding.GetModelCount() ? views[k].nCount : 0u;
        for (uint32_t g = 0; g < groups; ++g)
        {
            const ZhqModelFramework::BehaviorBinding::MeshBindingEntry& bound = views[k].pFirst[g];
            WonderMovieSubmesh& submesh = mesh.submeshes.emplace_back();
            // Bone indices that are negative or outside the skeleton are dropped; if none is left,
            // the submesh is tied to all bones instead.
            for (uint32_t b = 0; b < bound.nBoneCount; ++b)
                if (bound.pBones[b] >= 0 && uint32_t(bound.pBones[b]) < bones)
                    submesh.bindings.push_back(uint32_t(bound.pBones[b]));
            if (submesh.bindings.empty())
                AllBones(submesh, bones);
        }
        if (groups == 0)
            AllBones(mesh.submeshes.emplace_back(), bones);
    }
}

// Each decal rides the submesh its index in its decal model counts to, over the model's meshes
// in order; one that names none stays as laid (the push skips it).
WonderMovieDecalDesc DecalSubmesh(const std::vector<WonderMovieModel>& models, const LandmarkDecal& decal)
{
    WonderMovieDecalDesc desc;
    desc.model = decal.nModelIndex;
    // UINT32_MAX in both fields marks a decal that has no submesh, and remains if the model index
    // or the index in the model is out of range.
    desc.mesh = desc.group = UINT32_MAX;
    if (decal.nModelIndex >= models.size())
        return desc;
    // Each mesh passed takes its submesh count off the index. With meshes of 2 and 3 submeshes,
    // index 4 becomes 2 and lands on mesh 1, group 2; index 5 runs past both and finds nothing.
    uint32_t left = decal.nIndexInModel;
    const std::vector<WonderMovieMesh>& meshes = models[decal.nModelIndex].meshes;
    for (uint32_t m = 0; m < meshes.size(); ++m)
    {
        if (left < meshes[m].submeshes.size())
        {
            desc.mesh = m;
            desc.group = left;
            break;
        }
        left -= uint32_t(meshes[m].submeshes.size());
    }
    return desc;
}
} // namespace

// Collects the description from the entry's parallel arrays, where index i means the same model in
// the bounds, the package descriptions and the draw data. Animations, decals and footprint are
// borrowed pointers, so the entry must outlive the result.
std::unique_ptr<WonderMovieAsset> WonderMovieEntryAssets::Build(const WonderMovieEntry& entry,
                                                                Graphics::ModelVisDrawDataModels* drawModels)
{
    auto asset = std::make_unique<WonderMovieAsset>();
    // The model count depends on the bounding boxes: an entry without them gets no models, even if
    // it has draw data.
    const uint32_t count = entry.m_pBoundingBoxes ? entry.m_nModelCount : 0u;
    asset->models.resize(count);
    const ModelPackageEntry* source = SourceOf(entry);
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
        // The package may describe fewer models than the entry has boxes; those left over keep
        // their bounds but get no meshes.
        if (source && i < source->m_ModelDesc.Size() && i < source->m_BehaviorDesc.Size())
            DescribeMeshes(model, source->m_ModelDesc[i], source->m_BehaviorDesc[i], entry);
        const Graphics::ModelVisDrawDataModel* drawn =
            drawModels && entry.m_pDrawData ? drawModels->Find(&entry.m_pDrawData[i]) : nullptr;
        if (drawn)
        {
            // Both addresses point into the object Find returned, so drawModels must keep it for
            // as long as the description is in use.
            model.drawModel = &drawn->model;
            model.drawBinding = &drawn->binding;
        }
    }
    asset->revealAnimation = entry.m_pRevealAnimation;
    asset->cameraModel = entry.m_pCameraModel;
    asset->cameraAnimation = entry.m_pCameraAnimation;
    if (entry.m_pDecalBindings)
    {
        // Sized up front so that decal model i is always binding i. A binding without a
        // description leaves an empty model in its place, and the decals' model indices still
        // match.
        asset->decalModels.resize(entry.m_nDecalBindings);
        for (uint32_t i = 0; i < entry.m_nDecalBindings; ++i)
            DescribeDecalModel(asset->decalModels[i], entry.m_pDecalBindings[i]);
    }
    if (entry.m_pDecals)
    {
        // The ground decals are set even when there are no decal models; the decals list then
        // stays empty, so its size must not be assumed to equal groundDecalCount.
        asset->groundDecals = entry.m_pDecals;
        asset->groundDecalCount = entry.m_nDecals;
        // Indexed as the laid decals are: the push sets decal d's state by decals[d].
        if (!asset->decalModels.empty())
            for (uint32_t d = 0; d < entry.m_nDecals; ++d)
                asset->decals.push_back(DecalSubmesh(asset->decalModels, entry.m_pDecals[d]));
    }
    const ObstructionProfileGeometry::View& footprint = entry.m_Obstruction;
    // The footprint is taken only if both vertices and indices exist; otherwise its pointers stay
    // null and its counts 0.
    if (footprint.pTriangleVertices && footprint.pTriangleIndices)
    {
        asset->footprintPoints = footprint.pTriangleVertices;
        asset->footprintPointCount = footprint.nTriangleVertices;
        asset->footprintIndices = footprint.pTriangleIndices;
        asset->footprintIndexCount = footprint.nTriangleIndices;
    }
    return asset;
}

// Builds on the first request for an entry and returns the same description afterwards. The map
// holds it by unique_ptr, so the returned pointer survives rehashing and Retire, until DropRetired
// or Clear destroys it.
const WonderMovieAsset* WonderMovieEntryAssets::Describe(const BLP::PackageEntryRef* entry)
{
    if (!entry)
        return nullptr;
    // Looking up an unknown entry inserts an empty slot, and the reference lets the build below
    // fill it without a second lookup.
    std::unique_ptr<WonderMovieAsset>& kept = m_Assets[entry];
    if (!kept)
        kept = Build(*WonderMovieEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(entry)), &m_DrawModels);
    return kept.get();
}

void WonderMovieEntryAssets::Retire()
{
    // Only ownership moves, so the addresses that sequences hold do not change. If the same entry
    // is already retired, the assignment destroys that older description; DropRetired therefore
    // belongs between two Retire calls, once the sequences using it are released.
    for (auto& [entry, asset] : m_Assets)
        m_Retired[entry] = std::move(asset);
    // What remains are emptied pointers, so clearing frees no description and makes the next
    // Describe build from the entry again.
    m_Assets.clear();
}
} // namespace WonderMovies
