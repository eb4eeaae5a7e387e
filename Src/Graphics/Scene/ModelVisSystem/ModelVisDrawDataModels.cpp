/*
 * Turns compiled draw data into the tables a model vis reads and keeps the results in two maps
 * behind one mutex. Convert fills the templates and submeshes and points the model at the vectors
 * of that same object. Find and FindPosed look in their own map under the lock, convert on a miss
 * and store the outcome, a null for data without draws included. FindPosed then adds the named
 * bones and the loop's tracks; without a usable skeleton it passes the call to Find.
 */
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"

#include "ModelKit/KitPose.h"
#include "ZhqModelFramework/ModelDrawData.h"

#include <algorithm>
#include <cmath>

namespace Graphics
{
// The result must stay at its address, since its model and binding point into the object itself.
// On false it is left default-initialised.
bool ModelVisDrawDataModels::Convert(const ZhqModel::ModelDrawData& data, ModelVisDrawDataModel& out)
{
    out = ModelVisDrawDataModel{};
    const uint32_t drawCount = data.m_Draws.Size();
    if (drawCount == 0)
        return false;
    out.templates.reserve(drawCount);
    for (uint32_t i = 0; i < drawCount; ++i)
    {
        const ZhqModel::ModelDrawItem& item = data.m_Draws[i];
        ModelDrawTemplate entry{};
        entry.drawKey = item.hStateBlock;
        entry.secondKey = item.hHandleSet;
        entry.passFlags = item.nPassBit;
        entry.firstKey = static_cast<uint16_t>(item.nTechnique);
        out.templates.push_back(entry);
    }
    // Batches whose draws lie outside the table are left out; without batches every draw is
    // one submesh.
    for (uint32_t b = 0; b < data.m_Batches.Size(); ++b)
    {
        const ZhqModel::ModelDrawBatch& batch = data.m_Batches[b];
        // The range is half open. With 10 draws, a batch from 4 to 10 becomes offset 4 and count
        // 6, while one ending at 11 is skipped; a run over 65535 would not fit the 16-bit count.
        if (batch.nFirstDraw >= batch.nEndDraw || batch.nEndDraw > drawCount ||
            batch.nEndDraw - batch.nFirstDraw > 0xFFFF)
            continue;
        ModelSubmeshDesc submesh{};
        // The mesh number wraps at 32, which keeps the shift defined: mesh 33 shares bit 1 with
        // mesh 1.
        submesh.meshMask = 1u << (batch.nMesh & 31u);
        submesh.templateOffset = batch.nFirstDraw;
        submesh.templateCount = static_cast<uint16_t>(batch.nEndDraw - batch.nFirstDraw);
        submesh.opacityModes = 3;
        out.submeshes.push_back(submesh);
    }
    // Asks for the batch table, not the submeshes made, so data whose batches were all left out
    // ends with none and still converts.
    if (data.m_Batches.Size() == 0)
    {
        ModelSubmeshDesc submesh{};
        submesh.meshMask = ~0u;
        submesh.templateCount = static_cast<uint16_t>(std::min<uint32_t>(drawCount, 0xFFFF));
        submesh.opacityModes = 3;
        out.submeshes.push_back(submesh);
    }
    // Taken after the last push_back, as growth could move the elements and leave these pointers
    // dangling.
    out.model.templates = out.templates.data();
    out.model.templateCount = static_cast<uint32_t>(out.templates.size());
    out.model.submeshes = out.submeshes.data();
    out.model.submeshCount = static_cast<uint32_t>(out.submeshes.size());
    out.model.boneCount = 1;
    out.binding.model = &out.model;
    return true;
}

const ModelVisDrawDataModel* ModelVisDrawDataModels::Find(const ZhqModel::ModelDrawData* data)
{
    if (!data)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_Lock);
    auto found = m_Models.find(data);
    if (found != m_Models.end())
        return found->second.get();
    // Made in place and never moved: the model points into its own vectors.
    auto made = std::make_unique<ModelVisDrawDataModel>();
    if (!Convert(*data, *made))
        made.reset();
    return m_Models.emplace(data, std::move(made)).first->second.get();
}

const ModelVisDrawDataModel* ModelVisDrawDataModels::FindPosed(const ZhqModel::ModelDrawData* data,
                                                               const ModelVisPose& pose)
{
    const ModelKit::Skeleton* skeleton = pose.skeleton;
    // Find locks m_Lock itself and std::mutex is not recursive, so this hand-over has to come
    // before the lock below.
    if (!skeleton || !skeleton->Bones || skeleton->BoneCount <= 0)
        return Find(data);
    if (!data)
        return nullptr;
    std::lock_guard<std::mutex> hold(m_Lock);
    auto found = m_Posed.find({data, skeleton});
    if (found != m_Posed.end())
        return found->second.get();
    auto made = std::make_unique<ModelVisDrawDataModel>();
    if (!Convert(*data, *made))
        made.reset();
    else
    {
        // Named bones past the skeleton would pose nothing: they are left out.
        for (const ModelBindingEntry& bone : pose.bones)
            if (bone.value < static_cast<uint32_t>(skeleton->BoneCount))
                made->bones.push_back(bone);
        made->model.skeleton = skeleton;
        made->binding.entries = made->bones.data();
        made->binding.entryCount = static_cast<uint32_t>(made->bones.size());
        if (pose.loop && std::isfinite(pose.loopLength) && pose.loopLength > 0.0f)
        {
            bool tracked = false;
            for (int32_t b = 0; b < skeleton->BoneCount; ++b)
            {
                const char* name = skeleton->Bones[b].Name;
                const ModelKit::TransformTrack* track = name ? ModelKit::FindTrack(pose.loop, name) : nullptr;
                // A bone without a usable track gets a null entry, which keeps a track's position
                // equal to its bone's index.
                made->boneTracks.push_back(track && track->KeyframeCount > 0 && track->Keyframes ? track : nullptr);
                tracked = tracked || made->boneTracks.back();
            }
            if (tracked)
            {
                made->loop = {0, pose.loopLength, made->boneTracks.data()};
                made->model.boneAnimations = &made->loop;
                made->model.boneAnimationCount = 1;
            }
        }
    }
    return m_Posed.emplace(std::make_pair(data, skeleton), std::move(made)).first->second.get();
}

void ModelVisDrawDataModels::Clear()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Models.clear();
    m_Posed.clear();
}

size_t ModelVisDrawDataModels::GetCount() const
{
    // Stored nulls count too, and data asked for both plain and posed counts once in each map.
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Models.size() + m_Posed.size();
}
} // namespace Graphics
