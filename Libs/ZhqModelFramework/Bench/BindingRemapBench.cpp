// Finding a cached binding remap among 64 entries (the pair last in the cache) against
// building the same remap afresh. The goal: the cached lookup is at least 20 times faster
// than the build (the cache's reason to exist). Compare the pair of one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ZhqModelFramework/ModelLibraryModel.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace
{
constexpr uint32_t kTargets = 64;
constexpr uint32_t kBones = 32;
constexpr uint32_t kBindings = 4;
constexpr uint32_t kBonesPerBinding = 8;

struct KitSkeleton
{
    explicit KitSkeleton(uint32_t shift)
    {
        for (uint32_t b = 0; b < kBones; ++b)
            names.push_back("Bone_" + std::to_string((b + shift) % kBones));
        for (uint32_t b = 0; b < kBones; ++b)
        {
            ModelKit::Bone bone{};
            bone.Name = names[b].c_str();
            bone.ParentIndex = int32_t(b) - 1;
            bones.push_back(bone);
        }
        skeleton = ModelKit::Skeleton{"Skeleton", int32_t(kBones), bones.data(), 0, {}};
        model.m_Model.Skeleton = &skeleton;
    }
    std::vector<std::string> names;
    std::vector<ModelKit::Bone> bones;
    ModelKit::Skeleton skeleton{};
    Granny::PackageModel model;
};

// A source of four bindings of eight bones, and one target description of 64 kit models,
// each over its own skeleton with the bone names in another order.
struct RemapScene
{
    KitSkeleton source{0};
    std::vector<KitSkeleton*> targets;
    ZhqModelFramework::BehaviorDesc sourceDesc, targetDesc;
    ZhqModelFramework::ModelLibraryModel a, b;
    ZhqModelFramework::BindingRemapCache cache{};

    RemapScene()
    {
        sourceDesc.m_GrannyModels.PushBack()->m_Storage.ptr = &source.model;
        *sourceDesc.m_ModelInfo.PushBack() = {0, 0, 0, 0, 0, uint16_t(kBindings), 0};
        for (uint32_t i = 0; i < kBindings * kBonesPerBinding; ++i)
            sourceDesc.m_MeshBindingBoneIDs.PushBack(int32_t((i * 7) % kBones));
        for (uint32_t m = 0; m < kBindings; ++m)
        {
            ZhqModelFramework::BehaviorDesc::MeshBinding& binding = *sourceDesc.m_MeshBindings.PushBack();
            binding.nTransformElementsPerBone = 3;
            binding.nToStart = m * kBonesPerBinding;
            binding.nToCount = kBonesPerBinding;
        }
        for (uint32_t t = 0; t < kTargets; ++t)
        {
            targets.push_back(new KitSkeleton(t + 1));
            targetDesc.m_GrannyModels.PushBack()->m_Storage.ptr = &targets.back()->model;
            targetDesc.m_ModelInfo.PushBack();
        }
        a.Build(nullptr, sourceDesc);
        b.Build(nullptr, targetDesc);
        for (uint32_t t = 0; t < kTargets; ++t)
            a.FindBindingRemap(0, b, t, cache);
    }
    ~RemapScene()
    {
        ZhqModelFramework::ReleaseBindingRemaps(cache);
        a.Release();
        b.Release();
        for (KitSkeleton* target : targets)
            delete target;
    }
};

void BM_FindCachedBindingRemap(benchmark::State& state)
{
    RemapScene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.a.FindBindingRemap(0, scene.b, kTargets - 1, scene.cache));
    if (scene.cache.Size() != kTargets)
        state.SkipWithError("the cache grew");
}
BENCHMARK(BM_FindCachedBindingRemap);

void BM_BuildBindingRemap(benchmark::State& state)
{
    RemapScene scene;
    for (auto _ : state)
    {
        ZhqModelFramework::BindingRemap entry{};
        entry.pSourceSkeleton = scene.a.GetSkeleton(0);
        entry.pTargetSkeleton = scene.b.GetSkeleton(kTargets - 1);
        benchmark::DoNotOptimize(scene.a.BuildBindingRemap(entry, 0));
        entry.Bindings.Release();
        entry.BoneIndices.Release();
    }
}
BENCHMARK(BM_BuildBindingRemap);
} // namespace
