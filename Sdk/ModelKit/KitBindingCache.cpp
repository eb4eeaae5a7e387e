// The process-wide animation-binding cache: bindings keyed by their identifier in a hash map,
// with use counts and an idle list, oldest first. Idle bindings stay until more than
// kIdleBindingLimit of them wait, then the oldest go. No lock: the glue serialises every call.
#include <cstring>
#include <functional>
#include <unordered_map>

#include "ModelKit/KitFile.h"

namespace ModelKit
{
namespace
{
struct IdentifierHash
{
    size_t operator()(const AnimationBindingIdentifier& id) const
    {
        size_t h = std::hash<const void*>()(id.Animation);
        h = h * 31 + std::hash<int32_t>()(id.SourceTrackGroupIndex);
        h = h * 31 + std::hash<const void*>()(id.OnModel);
        h = h * 31 + std::hash<const void*>()(id.TrackPattern);
        return h * 31 + std::hash<const void*>()(id.BonePattern);
    }
};

struct IdentifierEqual
{
    bool operator()(const AnimationBindingIdentifier& a, const AnimationBindingIdentifier& b) const
    {
        return a.Animation == b.Animation && a.SourceTrackGroupIndex == b.SourceTrackGroupIndex &&
               a.OnModel == b.OnModel && a.TrackPattern == b.TrackPattern && a.BonePattern == b.BonePattern;
    }
};

struct Cache
{
    std::unordered_map<AnimationBindingIdentifier, AnimationBinding*, IdentifierHash, IdentifierEqual> map;
    AnimationBinding* idleFirst = nullptr;
    AnimationBinding* idleLast = nullptr;
    int32_t idleCount = 0;
};

// Built on first use and kept to the end of the process, like the kit's own cache.
Cache& TheCache()
{
    static Cache* s_cache = new Cache();
    return *s_cache;
}

void Unlink(Cache& cache, AnimationBinding* b)
{
    (b->IdlePrevious ? b->IdlePrevious->IdleNext : cache.idleFirst) = b->IdleNext;
    (b->IdleNext ? b->IdleNext->IdlePrevious : cache.idleLast) = b->IdlePrevious;
    b->IdlePrevious = b->IdleNext = nullptr;
    --cache.idleCount;
}

void AppendIdle(Cache& cache, AnimationBinding* b)
{
    b->IdlePrevious = cache.idleLast;
    b->IdleNext = nullptr;
    (cache.idleLast ? cache.idleLast->IdleNext : cache.idleFirst) = b;
    cache.idleLast = b;
    ++cache.idleCount;
}

void Destroy(Cache& cache, AnimationBinding* b)
{
    if (b->UsedBy == 0)
        Unlink(cache, b);
    cache.map.erase(b->ID);
    Internal::Free(b, __LINE__);
}

// Each bone of the model takes the track named after it (-1 when there is none).
AnimationBinding* Create(const AnimationBindingIdentifier& id)
{
    const Animation* animation = id.Animation;
    if (animation == nullptr || id.SourceTrackGroupIndex < 0 ||
        id.SourceTrackGroupIndex >= animation->TrackGroupCount || animation->TrackGroups == nullptr ||
        animation->TrackGroups[id.SourceTrackGroupIndex] == nullptr)
        return nullptr;
    const TrackGroup& group = *animation->TrackGroups[id.SourceTrackGroupIndex];
    const Skeleton* skeleton = id.OnModel ? id.OnModel->Skeleton : nullptr;
    const int32_t bones = skeleton && skeleton->Bones ? skeleton->BoneCount : 0;
    const size_t bytes = sizeof(AnimationBinding) + sizeof(BoundTransformTrack) * size_t(bones > 0 ? bones : 0);
    auto* b = static_cast<AnimationBinding*>(Internal::Allocate(bytes, 16, __LINE__));
    if (b == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(b), 0, bytes);
    b->Animation = animation;
    b->SourceTrackGroupIndex = id.SourceTrackGroupIndex;
    b->ID = id;
    b->TrackBindingCount = bones > 0 ? bones : 0;
    b->TrackBindings = reinterpret_cast<BoundTransformTrack*>(b + 1);
    for (int32_t i = 0; i < b->TrackBindingCount; ++i)
    {
        BoundTransformTrack& bound = b->TrackBindings[i];
        bound.SourceTrackIndex = -1;
        const char* name = skeleton->Bones[i].Name;
        for (int32_t t = 0; name && t < group.TransformTrackCount && t <= INT16_MAX; ++t)
        {
            const char* trackName = group.TransformTracks[t].BoneName;
            if (trackName && std::strcmp(trackName, name) == 0)
            {
                bound.SourceTrackIndex = int16_t(t);
                break;
            }
        }
        if (bound.SourceTrackIndex >= 0 && bound.SourceTrackIndex < group.TransformLODErrorCount)
            bound.LODError = group.TransformLODErrors[bound.SourceTrackIndex];
    }
    return b;
}

void Trim(Cache& cache)
{
    while (cache.idleCount > kIdleBindingLimit)
        Destroy(cache, cache.idleFirst);
}
} // namespace

AnimationBinding* AcquireAnimationBinding(const AnimationBindingIdentifier& id)
{
    Cache& cache = TheCache();
    auto found = cache.map.find(id);
    if (found != cache.map.end())
        return AddBindingReference(found->second);
    AnimationBinding* b = Create(id);
    if (b == nullptr)
        return nullptr;
    cache.map.emplace(id, b);
    b->UsedBy = 1;
    Trim(cache);
    return b;
}

AnimationBinding* AddBindingReference(AnimationBinding* binding)
{
    if (binding == nullptr)
        return nullptr;
    if (binding->UsedBy++ == 0)
        Unlink(TheCache(), binding);
    return binding;
}

void ReleaseAnimationBinding(AnimationBinding* binding)
{
    if (binding == nullptr || binding->UsedBy <= 0)
        return;
    if (--binding->UsedBy != 0)
        return;
    if (binding->ID.Animation == nullptr)
        Internal::Free(binding, __LINE__); // detached when its file was freed
    else
        AppendIdle(TheCache(), binding);
}

void SetBindingLODErrorScale(AnimationBinding* binding, float scale)
{
    if (binding == nullptr || binding->Animation == nullptr)
        return;
    const Animation& animation = *binding->Animation;
    const int32_t index = binding->SourceTrackGroupIndex;
    if (index < 0 || index >= animation.TrackGroupCount || !animation.TrackGroups || !animation.TrackGroups[index])
        return;
    const TrackGroup& group = *animation.TrackGroups[index];
    if (group.TransformLODErrors == nullptr)
        return;
    for (int32_t i = 0; i < binding->TrackBindingCount; ++i)
    {
        BoundTransformTrack& bound = binding->TrackBindings[i];
        if (bound.SourceTrackIndex >= 0 && bound.SourceTrackIndex < group.TransformLODErrorCount)
            bound.LODError = scale * group.TransformLODErrors[bound.SourceTrackIndex];
    }
}

int32_t GetCachedBindingCount()
{
    return int32_t(TheCache().map.size());
}

int32_t GetIdleBindingCount()
{
    return TheCache().idleCount;
}

void FlushIdleBindings()
{
    Cache& cache = TheCache();
    while (cache.idleFirst)
        Destroy(cache, cache.idleFirst);
}

namespace Internal
{
// A binding still in use keeps pointers into the file whatever is done here; it is dropped
// from the cache so no later acquire hands it out, and its users free it on release.
void FlushBindingsOfFile(const File* file)
{
    Cache& cache = TheCache();
    for (auto it = cache.map.begin(); it != cache.map.end();)
    {
        AnimationBinding* b = it->second;
        if (!FileContains(file, b->Animation) && !FileContains(file, b->ID.OnModel))
        {
            ++it;
            continue;
        }
        it = cache.map.erase(it);
        if (b->UsedBy == 0)
        {
            Unlink(cache, b);
            Internal::Free(b, __LINE__);
        }
        else
        {
            b->ID.Animation = nullptr; // detached: the last release frees it
            b->ID.OnModel = nullptr;
        }
    }
}
} // namespace Internal
} // namespace ModelKit
