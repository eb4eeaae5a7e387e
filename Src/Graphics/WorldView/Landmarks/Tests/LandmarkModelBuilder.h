#pragma once
// A landmark model built in memory as the landmark library leaves a loaded entry: models (each a
// behaviour binding over kit models with skeletons, bone labels naming attachment points and a
// point table of bones and offset matrices) and the entry's attachment-point cook data, whose
// values the tests add; the first model may play animations of kit files of the entry's package.
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/LandmarkEntry.h"
#include "BLP/Package/Package.h"
#include "BLP/Values/ValueReflection.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace LandmarkModelBuilder
{
using Matrix = std::array<float, 16>;

struct BoneDesc
{
    int32_t parent = -1;
    std::array<float, 3> position{};
    std::array<float, 4> orientation{0.0f, 0.0f, 0.0f, 1.0f}; // x, y, z, w; need not be unit
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::string name{}; // the tracks of an animation find their bones by it
};

struct LabelSpec
{
    std::string point;
    uint32_t pointIndex = 0; // into the kit model's point table
};

struct KitSpec
{
    std::string name = "Kit"; // an animation's track group for the kit model is named so
    std::vector<BoneDesc> bones;
    std::vector<LabelSpec> labels;
    std::vector<int32_t> pointBones;  // the point table: a bone per point index
    std::vector<Matrix> pointOffsets; // and its offset matrix
    int32_t boneCountOverride = 0;    // a stated bone count unlike the bones given (hostile data)
};

using ModelSpec = std::vector<KitSpec>;

// An animation of the first model: one track group, for its first kit model, of a track per bone.
struct AnimationDesc
{
    float duration = 1.0f;
    std::vector<std::pair<std::string, std::vector<ModelKit::Keyframe>>> tracks;
};

class TestLandmark
{
public:
    TestLandmark(const char* name, const std::vector<ModelSpec>& models, uint32_t points,
                 const std::vector<AnimationDesc>& animations = {})
    {
        Granny::Initialize();
        m_Entry.m_Header.m_pName = Keep(name)->c_str();
        m_Entry.m_Header.m_nNameHash = Platform::HashString(name);
        for (const ModelSpec& model : models)
        {
            auto& description = *m_Descriptions.emplace_back(std::make_unique<ZhqModelFramework::BehaviorDesc>());
            for (const KitSpec& kit : model)
                AddKit(description, kit);
        }
        if (!models.empty() && !models[0].empty())
            for (const AnimationDesc& animation : animations)
                AddAnimation(*m_Descriptions[0], models[0][0].name, animation);
        m_Bindings.reset(new ModelLibrary::Model[models.size() ? models.size() : 1]);
        for (size_t m = 0; m < models.size(); ++m)
            m_Bindings[m].Build(&m_Package, *m_Descriptions[m]);
        m_Entry.m_pBindings = models.empty() ? nullptr : m_Bindings.get();
        m_Entry.m_nModelCount = static_cast<uint32_t>(models.size());
        m_Points.reset(new AttachmentPointCookData[points ? points : 1]);
        m_Entry.m_pAttachmentPoints = points ? m_Points.get() : nullptr;
        m_Entry.m_nAttachmentPoints = points;
    }
    ~TestLandmark()
    {
        m_Entry.m_pBindings = nullptr;
        m_Bindings.reset();
        for (BLP::AnimationEntry& entry : m_Package.m_Animations)
        {
            Granny::FreeFile(static_cast<granny_file*>(entry.m_pAnimationFile));
            entry.m_pAnimationFile = nullptr;
        }
    }
    TestLandmark(const TestLandmark&) = delete;
    TestLandmark& operator=(const TestLandmark&) = delete;

    const LandmarkEntry& Entry() const { return m_Entry; }
    LandmarkEntry& Entry() { return m_Entry; }

    // Point `index` of the cook data, named (or nameless with null), to take values.
    BLP::ValueSet& Point(uint32_t index, const char* name)
    {
        m_Points[index].m_pName = name ? Keep(name) : nullptr;
        return m_Points[index].m_ValueSet;
    }

    void Text(BLP::ValueSet& values, const char* name, const char* text)
    {
        auto* value = Named<BLP::StringValue>(name);
        value->m_pValue = Keep(text);
        values.AddValue(value);
    }
    void Bool(BLP::ValueSet& values, const char* name, bool flag)
    {
        auto* value = Named<BLP::BoolValue>(name);
        value->m_bValue = flag;
        values.AddValue(value);
    }
    // A package-entry value: library (or, when empty, the class) and entry name.
    void Entry(BLP::ValueSet& values, const char* name, const char* library, const char* xlpClass, const char* entry)
    {
        auto* value = Named<BLP::BLPEntryValue>(name);
        value->m_pLibraryName = Keep(library);
        value->m_pXLPClass = Keep(xlpClass);
        value->m_pEntryName = Keep(entry);
        value->m_pBLPPackage = Keep("landmarks");
        values.AddValue(value);
    }
    void Ref(BLP::ValueSet& values, const char* name, const char* collection, const char* element)
    {
        auto* value = Named<BLP::ArtDefReferenceValue>(name);
        value->m_pRootCollectionName = Keep(collection);
        value->m_pElementName = Keep(element);
        values.AddValue(value);
    }

private:
    BLP::PackageString* Keep(const char* text) { return &m_Strings.emplace_back(text); }
    template <class V> V* Named(const char* name)
    {
        V* value = new V();
        value->m_pParamName = Keep(name);
        return value;
    }

    void AddKit(ZhqModelFramework::BehaviorDesc& description, const KitSpec& kit)
    {
        auto& bones = m_Bones.emplace_back(kit.bones.size());
        for (size_t b = 0; b < kit.bones.size(); ++b)
        {
            const BoneDesc& wanted = kit.bones[b];
            ModelKit::Bone& bone = bones[b];
            std::memset(static_cast<void*>(&bone), 0, sizeof(bone));
            bone.Name = wanted.name.empty() ? nullptr : Keep(wanted.name.c_str())->c_str();
            bone.ParentIndex = wanted.parent;
            std::memcpy(bone.LocalTransform.Position, wanted.position.data(), sizeof(bone.LocalTransform.Position));
            std::memcpy(bone.LocalTransform.Orientation, wanted.orientation.data(),
                        sizeof(bone.LocalTransform.Orientation));
            for (int i = 0; i < 3; ++i)
                bone.LocalTransform.ScaleShear[i][i] = wanted.scale[i];
        }
        auto& skeleton = *m_Skeletons.emplace_back(std::make_unique<ModelKit::Skeleton>());
        skeleton.BoneCount = kit.boneCountOverride ? kit.boneCountOverride : static_cast<int32_t>(bones.size());
        skeleton.Bones = bones.empty() ? nullptr : bones.data();
        auto& model = *m_Models.emplace_back(std::make_unique<Granny::PackageModel>());
        model.m_Model.Name = Keep(kit.name.c_str())->c_str();
        model.m_Model.Skeleton = &skeleton;
        description.m_GrannyModels.PushBack()->m_Storage.ptr = &model;

        ZhqModelFramework::BehaviorDesc::ModelInfo& info = *description.m_ModelInfo.PushBack();
        info.nBoneLabelStart = static_cast<uint16_t>(description.m_BoneLabels.Size());
        info.nBoneLabelCount = static_cast<uint16_t>(kit.labels.size());
        for (const LabelSpec& label : kit.labels)
        {
            auto& pair = *description.m_BoneLabels.PushBack();
            pair.first = Platform::HashString(label.point.c_str());
            pair.second = label.pointIndex;
        }
        info.nSpecialBoneStart = static_cast<uint16_t>(description.m_SpecialBoneIDs.Size());
        info.nSpecialBoneCount = static_cast<uint16_t>(kit.pointBones.size());
        for (size_t p = 0; p < kit.pointBones.size(); ++p)
        {
            *description.m_SpecialBoneIDs.PushBack() = kit.pointBones[p];
            ZhqMatrixRow& offset = *description.m_SpecialBoneOffsets.PushBack();
            std::memcpy(&offset, kit.pointOffsets[p].data(), sizeof(offset));
        }
    }

    // The animation in a kit file of its own, the package's next animation entry, which the
    // description's next animation names.
    void AddAnimation(ZhqModelFramework::BehaviorDesc& description, const std::string& kitName,
                      const AnimationDesc& loop)
    {
        auto& keys = m_Keys.emplace_back();
        auto& tracks = m_Tracks.emplace_back();
        for (const auto& [bone, k] : loop.tracks)
            keys.push_back(k);
        for (size_t t = 0; t < loop.tracks.size(); ++t)
            tracks.push_back(ModelKit::TransformTrack{Keep(loop.tracks[t].first.c_str())->c_str(),
                                                      static_cast<int32_t>(keys[t].size()), keys[t].data()});
        ModelKit::TrackGroup group{
            Keep(kitName.c_str())->c_str(), 0, 0, nullptr, static_cast<int32_t>(tracks.size()), tracks.data()};
        ModelKit::TrackGroup* groups[1] = {&group};
        ModelKit::Animation animation{"Loop", loop.duration, 0.25f, 1, groups};
        ModelKit::Animation* list[1] = {&animation};
        ModelKit::FileInfo info{};
        info.AnimationCount = 1;
        info.Animations = list;
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        Granny::WriteFileInfoToBuffer(buffer, &info);
        const uint32_t index = m_Package.m_Animations.Size();
        m_Package.m_Animations.PushBack()->m_pAnimationFile = Granny::ReadFileFromMemory(buffer.Data(), buffer.Size());
        description.m_Animations.PushBack({0, index});
    }

    std::deque<std::vector<std::vector<ModelKit::Keyframe>>> m_Keys;
    std::deque<std::vector<ModelKit::TransformTrack>> m_Tracks;
    std::deque<BLP::PackageString> m_Strings;
    std::deque<std::vector<ModelKit::Bone>> m_Bones;
    std::vector<std::unique_ptr<ModelKit::Skeleton>> m_Skeletons;
    std::vector<std::unique_ptr<Granny::PackageModel>> m_Models;
    std::vector<std::unique_ptr<ZhqModelFramework::BehaviorDesc>> m_Descriptions;
    BLP::Package m_Package;
    std::unique_ptr<ModelLibrary::Model[]> m_Bindings;
    std::unique_ptr<AttachmentPointCookData[]> m_Points;
    LandmarkEntry m_Entry;
};

// A translation with a turn about z and a uniform scale, as an offset matrix (row vectors).
inline Matrix Offset(float x, float y, float z, float turn = 0.0f, float scale = 1.0f)
{
    const float c = std::cos(turn) * scale, s = std::sin(turn) * scale;
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, scale, 0, x, y, z, 1};
}
} // namespace LandmarkModelBuilder
