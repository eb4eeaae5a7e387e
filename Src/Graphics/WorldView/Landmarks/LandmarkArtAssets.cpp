// A landmark package entry as the landmark art holds it: one record per entry, whose attachment
// points are read from the entry's cook data, repaired or dropped, and placed in the rest pose of
// the bones that carry them.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/LandmarkEntry.h"
#include "BLP/Values/ValueReflection.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "ModelKit/KitPose.h"
#include "Platform/TextHash.h"

#include <cstring>
#include <vector>

namespace
{
using WorldViewNames::Landmark::kDontCare;

const char* Text(const BLP::PackageStringPtr& string)
{
    return string ? string->c_str() : nullptr;
}

bool IsEmpty(const char* text)
{
    return !text || !*text;
}

// A value of the class, its stored kind and its class both agreeing (packages may get the kind
// word wrong).
template <class V> const V* FindValue(const BLP::ValueSet& values, const char* name, BLP::ValueType kind)
{
    const BLP::Value* value = values.FindValue(name);
    if (!value || value->m_eType != kind || value->GetTypeInfo() != Serialization::GetTypeInfo<V>())
        return nullptr;
    return static_cast<const V*>(value);
}

struct WorkingPoint
{
    LandmarkAttachment point;
    const char* name = "";
    bool asksForNoAsset = false;
    bool resourceResolved = false;
    bool placed = false;
};

class AssetReader
{
public:
    AssetReader(const LandmarkArtData& data, const LandmarkArtDefinitions::AssetContext& context, const char* entryName)
        : m_Data(data), m_Context(context), m_EntryName(entryName)
    {
    }

    WorkingPoint ReadPoint(const AttachmentPointCookData& cook) const;
    void Validate(WorkingPoint& working) const;
    void Place(const LandmarkEntry& model, std::vector<WorkingPoint>& points) const;
    void ReportBroken(const WorkingPoint& working) const
    {
        const char* items[] = {"Attachments", working.name};
        LandmarkArtDiagnostics::Report("BrokenAttachmentBase-%s", m_EntryName, m_EntryName, 2, items);
    }

private:
    // The tag hash of a reference through the configure provider; 0 when it resolves to nothing.
    uint32_t ReadReference(const BLP::ValueSet& values, const char* name) const;
    void ReadAsset(const BLP::ValueSet& values, WorkingPoint& working) const;

    const LandmarkArtData& m_Data;
    const LandmarkArtDefinitions::AssetContext& m_Context;
    const char* m_EntryName;
};

uint32_t AssetReader::ReadReference(const BLP::ValueSet& values, const char* name) const
{
    const auto* reference = FindValue<BLP::ArtDefReferenceValue>(values, name, BLP::ValueType::ARTDEF_REF);
    if (!reference || !m_Context.art)
        return 0;
    const char* collection = Text(reference->m_pRootCollectionName);
    const char* element = Text(reference->m_pElementName);
    if (IsEmpty(collection) || IsEmpty(element))
        return 0;
    const AssetObjects::ArtDefElement* found = m_Context.art->FindElement(collection, element);
    return found ? Platform::HashString(found->m_Name.c_str()) : 0u;
}

void AssetReader::ReadAsset(const BLP::ValueSet& values, WorkingPoint& working) const
{
    if (const auto* reference = FindValue<BLP::ArtDefReferenceValue>(values, "Asset", BLP::ValueType::ARTDEF_REF))
    {
        working.asksForNoAsset = IsEmpty(Text(reference->m_pElementName));
        return;
    }
    const auto* entry = FindValue<BLP::BLPEntryValue>(values, "Asset", BLP::ValueType::BLP_ENTRY);
    if (!entry)
        return;
    const char* entryName = Text(entry->m_pEntryName);
    if (IsEmpty(entryName))
    {
        working.asksForNoAsset = true;
        return;
    }
    const char* library = Text(entry->m_pLibraryName);
    if (IsEmpty(library))
        library = Text(entry->m_pXLPClass);
    if (!IsEmpty(library) && m_Context.packages)
        working.point.asset = m_Context.packages->Resolve(library, Text(entry->m_pBLPPackage), entryName);
}

WorkingPoint AssetReader::ReadPoint(const AttachmentPointCookData& cook) const
{
    WorkingPoint working;
    const BLP::ValueSet& values = cook.m_ValueSet;
    LandmarkAttachment& point = working.point;
    working.name = Text(cook.m_pName) ? Text(cook.m_pName) : "";
    point.nameHash = Serialization::PackageString::GetHash(cook.m_pName);
    ReadAsset(values, working);
    point.connectionType = ParseConnectionType(values.GetString("ConnectionType", nullptr));
    point.resourceType = point.terrainType = kDontCare;
    if (const uint32_t resource = ReadReference(values, "ResourceType"))
    {
        point.resourceType = resource;
        working.resourceResolved = true;
    }
    if (const uint32_t terrain = ReadReference(values, "TerrainType"))
        point.terrainType = terrain;
    point.cull = ParseCullMode(values.GetString("Cull Mode", nullptr));
    point.follow = ParseTerrainFollowMode(values.GetString("TerrainFollowMode", nullptr));
    point.randomizeAnimations = values.GetBool("RandomizeAnims", true);
    return working;
}

void AssetReader::Validate(WorkingPoint& working) const
{
    LandmarkAttachment& point = working.point;
    const bool hasAsset = point.asset || working.asksForNoAsset;
    if (working.resourceResolved && point.follow != TerrainFollowMode::Invalid &&
        point.cull != LandmarkAttachmentCullMode::Invalid && hasAsset)
        return;
    ReportBroken(working);
    if (point.follow == TerrainFollowMode::Invalid)
        point.follow = TerrainFollowMode::None;
    if (point.cull == LandmarkAttachmentCullMode::Invalid)
        point.cull = LandmarkAttachmentCullMode::Optional;
    if (!hasAsset)
        point.asset = m_Data.subAttachmentBaseError;
}

// Every kit model's skeleton in its rest pose; each (point name, point index) pair the model
// lists places the working points of that name. Indices come from package data: a point index
// past the model's point table, or a bone past the skeleton or the pose, places nothing.
void AssetReader::Place(const LandmarkEntry& model, std::vector<WorkingPoint>& points) const
{
    ModelKit::WorldPose* pose = m_Context.pose;
    if (!pose || !model.m_pBindings)
        return;
    for (uint32_t i = 0; i < model.m_nModelCount; ++i)
    {
        const ModelLibrary::Model& binding = model.m_pBindings[i];
        const auto* labels = binding.GetBoneLabelViews();
        const auto* specials = binding.GetSpecialBoneViews();
        if (!labels || !specials)
            continue;
        for (uint32_t k = 0; k < binding.GetModelCount(); ++k)
        {
            const granny_skeleton* skeleton = binding.GetSkeleton(k);
            const ZhqModelFramework::BehaviorBinding::SpecialBoneView& table = specials[k];
            if (!skeleton || skeleton->BoneCount <= 0 || !skeleton->Bones || labels[k].nCount == 0 || !labels[k].pFirst)
                continue;
            ModelKit::BuildWorldPose(*skeleton, nullptr, nullptr, pose);
            for (uint32_t l = 0; l < labels[k].nCount; ++l)
            {
                const uint32_t pointIndex = binding.GetAttachmentBone(k, l);
                if (pointIndex >= table.nCount || !table.pBoneIDs || !table.pOffsets)
                    continue;
                const int32_t bone = table.pBoneIDs[pointIndex];
                const float* world =
                    bone >= 0 && bone < skeleton->BoneCount ? ModelKit::GetWorldPose4x4(*pose, bone) : nullptr;
                if (!world)
                    continue;
                ZhqMatrixRow boneWorld;
                static_assert(sizeof(ZhqMatrixRow) == 16 * sizeof(float), "a pose matrix is 16 floats");
                std::memcpy(&boneWorld, world, sizeof(boneWorld));
                const ZhqMatrixRow transform = ZhqMatrixRow::Multiply(table.pOffsets[pointIndex], boneWorld);
                const uint32_t nameHash = labels[k].pFirst[l].first;
                // A later match overwrites an earlier one: a point named in several models takes the last.
                for (WorkingPoint& working : points)
                    if (working.point.nameHash == nameHash)
                    {
                        working.point.transform = transform;
                        working.point.modelIndex = i;
                        working.point.kitModel = k;
                        working.placed = true;
                    }
            }
        }
    }
}

const char* EntryName(const LandmarkEntry* model)
{
    return model && model->m_Header.m_pName ? model->m_Header.m_pName : "<unnamed entry>";
}

const LandmarkArtDefinitions::AssetContext kNoContext{};

// The table's record of the hash through the positions beside it, which are rebuilt when the
// table was filled without them (the error asset, a test's own records); a hash without one
// is kept for the position table's Take.
const LandmarkAsset* FindAsset(LandmarkArtData& data, uint32_t hash)
{
    if (data.assetPositions.size() != data.assets.Count())
    {
        data.assetPositions.clear();
        for (uint32_t i = 0; i < data.assets.Count(); ++i)
            data.assetPositions.emplace(data.assets.KeyAt(i), i);
    }
    const uint32_t* position = data.assetPositions.FindForTake(hash);
    return position ? data.assets.ValueAt(*position).get() : nullptr;
}
} // namespace

namespace LandmarkArtDefinitions
{
const LandmarkEntry* ReadLibraryLandmark(const void* entry)
{
    return LandmarkArtFields::LandmarkOfReference(entry);
}

const LandmarkAsset* BuildLandmarkAsset(LandmarkArtData& data, uint32_t entryNameHash, const void* entry)
{
    return BuildLandmarkAsset(data, entryNameHash, entry, data.assetContext ? *data.assetContext : kNoContext);
}

const LandmarkAsset* BuildLandmarkAsset(LandmarkArtData& data, uint32_t entryNameHash, const void* entry,
                                        const AssetContext& context)
{
    if (!entry)
        return nullptr;
    const LandmarkAsset* known = FindAsset(data, entryNameHash);
    if (known && known->entry == entry)
        return known;
    if (!context.pose)
        return nullptr;
    ArtRecordPtr<LandmarkAsset> asset = data.assetPool.New();
    asset->nameHash = entryNameHash;
    asset->entry = entry;
    asset->model = context.landmarks ? context.landmarks(entry) : nullptr;
    if (const LandmarkEntry* model = asset->model)
    {
        const AssetReader reader(data, context, EntryName(model));
        // A count without its array is refused: the entry then has no points.
        const uint32_t count = model->m_pAttachmentPoints ? model->m_nAttachmentPoints : 0u;
        if (model->m_nAttachmentPoints && !model->m_pAttachmentPoints)
        {
            const char* items[] = {"Attachments", "<missing point data>"};
            LandmarkArtDiagnostics::Report("BrokenAttachmentBase-%s", EntryName(model), EntryName(model), 2, items);
        }
        std::vector<WorkingPoint> points;
        points.reserve(count);
        for (uint32_t p = 0; p < count; ++p)
        {
            points.push_back(reader.ReadPoint(model->m_pAttachmentPoints[p]));
            reader.Validate(points.back());
        }
        reader.Place(*model, points);
        asset->attachments.reserve(points.size());
        for (const WorkingPoint& working : points)
        {
            if (working.placed)
                asset->attachments.push_back(working.point);
            else
                reader.ReportBroken(working);
        }
    }
    const LandmarkAsset* made = asset.get();
    // Another entry under a taken hash (the error asset's "DEFAULT", or a collision) keeps its
    // own record beside the table.
    if (known)
        data.replacedErrorAssets.push_back(std::move(asset));
    else
    {
        data.assetPositions.Take(data.assets.Count());
        data.assets.Append(entryNameHash) = std::move(asset);
    }
    return made;
}
} // namespace LandmarkArtDefinitions
