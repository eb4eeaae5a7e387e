// The kit's sampling rules: accumulation modes and binding an animation's track
// group to a model by name.
#include <cstring>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
// Turns an animation and a model into a filled ControlledAnimation. The track group is found by
// exact name, its index goes into an identifier for the shared binding cache, and the group's
// flags give the accumulation mode. A successful bind holds one reference on the cached binding,
// which is given back through ReleaseAnimationBinding.
int32_t AccumulationModeOf(const TrackGroup& group)
{
    if (group.Flags & 0x1)
        return kConstantExtraction;
    // Reached only when bit 0 is clear, so flags 0x5 give kConstantExtraction.
    if (group.Flags & 0x4)
        return kVariableDelta;
    return kNoAccumulation;
}

int32_t FindTrackGroupForModel(const Animation& animation, const Model& model)
{
    for (int32_t i = 0; animation.TrackGroups && model.Name && i < animation.TrackGroupCount; ++i)
    {
        const TrackGroup* group = animation.TrackGroups[i];
        if (group && group->Name && std::strcmp(group->Name, model.Name) == 0)
            return i;
    }
    Internal::Log("Unable to find matching track_group for Model: \"%s\" in Animation: \"%s\"\n",
                  model.Name ? model.Name : "", animation.Name ? animation.Name : "");
    return -1;
}

ControlledAnimation* BindAnimationToModel(const Animation* animation, const Model* model, ControlledAnimation* record)
{
    if (animation == nullptr || model == nullptr || record == nullptr)
        return nullptr;
    const int32_t index = FindTrackGroupForModel(*animation, *model);
    if (index < 0)
        return nullptr;
    AnimationBindingIdentifier id{};
    id.Animation = animation;
    id.SourceTrackGroupIndex = index;
    id.OnModel = model;
    AnimationBinding* binding = AcquireAnimationBinding(id);
    if (binding == nullptr)
        return nullptr;
    // Nothing in the record is touched before this point, so a failed bind leaves the caller's
    // contents alone; clearing it also zeroes Masks.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->Binding = binding;
    record->AccumulationMode = AccumulationModeOf(*animation->TrackGroups[index]);
    return record;
}
} // namespace ModelKit
