#pragma once
// A model vis reads a model through ModelVisModel; a compiled model's draw data is turned into
// one here: one submesh per draw batch, whose draw items become the templates. Each draw data
// is turned once and kept (with its binding) until the set is cleared, so the vises that name
// it must be gone by then. Any thread.
#include "Graphics/Scene/ModelVisSystem/ModelVisKit.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ZhqModel
{
struct ModelDrawData;
}

namespace ModelKit
{
struct TrackGroup;
}

namespace Graphics
{
struct ModelVisDrawDataModel
{
    ModelVisModel model;
    ModelVisBinding binding;
    std::vector<ModelSubmeshDesc> submeshes;
    std::vector<ModelDrawTemplate> templates;
    // A posed model's: its named bones, its loop's track per bone and the loop.
    std::vector<ModelBindingEntry> bones;
    std::vector<const ModelKit::TransformTrack*> boneTracks;
    ModelBoneAnimation loop;
};

// The skeleton a model's draw data is drawn over: its bones named for attachments (the value
// a bone of the skeleton) and the loop its bones play (tracks matched to bones by name; null
// or a length of 0: they rest).
struct ModelVisPose
{
    const ModelKit::Skeleton* skeleton = nullptr;
    std::vector<ModelBindingEntry> bones;
    const ModelKit::TrackGroup* loop = nullptr;
    float loopLength = 0.0f;
};

class ModelVisDrawDataModels
{
public:
    // Null for null draw data or draw data without draws.
    const ModelVisDrawDataModel* Find(const ZhqModel::ModelDrawData* data);
    // The data's model posed over the skeleton, made once per (data, skeleton) from the first
    // pose asked; the plain one without a skeleton. Null as Find.
    const ModelVisDrawDataModel* FindPosed(const ZhqModel::ModelDrawData* data, const ModelVisPose& pose);
    void Clear();
    size_t GetCount() const;

    // The conversion itself; false when the data has no draws.
    static bool Convert(const ZhqModel::ModelDrawData& data, ModelVisDrawDataModel& out);

private:
    mutable std::mutex m_Lock;
    std::unordered_map<const ZhqModel::ModelDrawData*, std::unique_ptr<ModelVisDrawDataModel>> m_Models;
    std::map<std::pair<const ZhqModel::ModelDrawData*, const ModelKit::Skeleton*>,
             std::unique_ptr<ModelVisDrawDataModel>>
        m_Posed;
};
} // namespace Graphics
