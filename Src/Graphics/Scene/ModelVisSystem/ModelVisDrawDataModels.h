#pragma once
// A model vis reads a model through ModelVisModel; a compiled model's draw data is turned into
// one here: one submesh per draw batch, whose draw items become the templates. Each draw data
// is turned once and kept (with its binding) until the set is cleared, so the vises that name
// it must be gone by then. Any thread.
#include "Graphics/Scene/ModelVisSystem/ModelVisKit.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ZhqModel
{
struct ModelDrawData;
}

namespace Graphics
{
struct ModelVisDrawDataModel
{
    ModelVisModel model;
    ModelVisBinding binding;
    std::vector<ModelSubmeshDesc> submeshes;
    std::vector<ModelDrawTemplate> templates;
};

class ModelVisDrawDataModels
{
public:
    // Null for null draw data or draw data without draws.
    const ModelVisDrawDataModel* Find(const ZhqModel::ModelDrawData* data);
    void Clear();
    size_t GetCount() const;

    // The conversion itself; false when the data has no draws.
    static bool Convert(const ZhqModel::ModelDrawData& data, ModelVisDrawDataModel& out);

private:
    mutable std::mutex m_Lock;
    std::unordered_map<const ZhqModel::ModelDrawData*, std::unique_ptr<ModelVisDrawDataModel>> m_Models;
};
} // namespace Graphics
