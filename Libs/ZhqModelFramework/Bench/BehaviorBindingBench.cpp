// Building and releasing a behaviour binding of 4 models x 8 animations whose kit bindings
// are already cached, against the same 32 cache acquisitions and releases alone. The goal: the
// binding costs at most 3 times the cache calls (its own work is one allocation and index
// arithmetic). Compare the pair of one run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "BLP/Package/Package.h"
#include "Platform/MemoryBuffer.h"
#include "ZhqModelFramework/BehaviorBinding.h"
#include "ZhqModelFramework/PackagedKitRecords.h"

namespace
{
// Both benchmarks set up a BindingScene, which writes eight small animation files to memory, reads
// them back and describes a behaviour over them. Before any timing a first binding is built and
// kept alive, so the kit bindings the timed loops ask for are already held. One loop then builds
// and releases a whole second binding; the other acquires and releases the same 32 kit bindings by
// hand through prepared identifiers.
constexpr int kModels = 4;
constexpr int kAnimations = 8;

// Eight kit files of one animation each, with a track group per model; four kit models over
// a one-bone skeleton; a behaviour playing every animation in its own slot.
struct BindingScene
{
    // The models point at the skeleton, the skeleton at the bone, and the names into modelNames,
    // all inside this object, so a scene must stay where it was constructed.
    ModelKit::Bone bone{};
    ModelKit::Skeleton skeleton{};
    std::string modelNames[kModels];
    Granny::PackageModel models[kModels];
    granny_file* files[kAnimations] = {};
    BLP::Package package;
    ZhqModelFramework::BehaviorDesc description;

    BindingScene()
    {
        bone.Name = "Root";
        bone.ParentIndex = -1;
        skeleton = ModelKit::Skeleton{"Skeleton", 1, &bone, 0, {}};
        for (int m = 0; m < kModels; ++m)
        {
            modelNames[m] = "Model" + std::to_string(m);
            // Taken after the string is assigned; a later change to modelNames[m] could leave this
            // pointer dangling.
            models[m].m_Model.Name = modelNames[m].c_str();
            models[m].m_Model.Skeleton = &skeleton;
        }
        ModelKit::Keyframe keys[2] = {{0.0f, {0, 0, 0}, {0, 0, 0, 1}}, {1.0f, {1, 0, 0}, {0, 0, 0, 1}}};
        ModelKit::TransformTrack track{"Root", 2, keys};
        ModelKit::TrackGroup groups[kModels];
        ModelKit::TrackGroup* groupPointers[kModels];
        for (int m = 0; m < kModels; ++m)
        {
            // Group m carries the name of model m and sits at index m, which the identifiers of
            // the second benchmark rely on. All four groups share the one track.
            groups[m] = ModelKit::TrackGroup{modelNames[m].c_str(), 0, 0, nullptr, 1, &track};
            groupPointers[m] = &groups[m];
        }
        ModelKit::Skeleton* skeletons[1] = {&skeleton};
        ModelKit::Model* modelPointers[kModels];
        for (int m = 0; m < kModels; ++m)
            modelPointers[m] = &models[m].m_Model;
        for (int a = 0; a < kAnimations; ++a)
        {
            ModelKit::Animation animation{"Clip", 1.0f + float(a), 0.25f, kModels, groupPointers};
            ModelKit::Animation* animations[1] = {&animation};
            // The tree points at locals of this constructor and serves only as input for the
            // writer; what lasts is the file read back from the buffer.
            ModelKit::FileInfo info{};
            info.SkeletonCount = 1;
            info.Skeletons = skeletons;
            info.ModelCount = kModels;
            info.Models = modelPointers;
            info.AnimationCount = 1;
            info.Animations = animations;
            Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
            Granny::WriteFileInfoToBuffer(buffer, &info);
            files[a] = Granny::ReadFileFromMemory(buffer.Data(), buffer.Size());
            package.m_Animations.PushBack()->m_pAnimationFile = files[a];
            // Each list grows by one per turn, so package entry a, animation a and slot a all lead
            // to files[a].
            description.m_Animations.PushBack({0, uint32_t(a)});
            *description.m_SlotBindings.PushBack() = {uint16_t(a), uint16_t(a)};
        }
        for (int m = 0; m < kModels; ++m)
        {
            description.m_GrannyModels.PushBack()->m_Storage.ptr = &models[m];
            description.m_ModelInfo.PushBack();
        }
        description.m_nSlotCount = kAnimations;
        description.m_nSlotBindingCount = kAnimations;
    }
    ~BindingScene()
    {
        // The scene frees the files itself, so the package entries let go of them before the
        // package is destroyed.
        for (BLP::AnimationEntry& entry : package.m_Animations)
            entry.m_pAnimationFile = nullptr;
        // Runs before the files are freed, because bindings left idle in the cache still refer to
        // animations inside them.
        ModelKit::FlushIdleBindings();
        for (granny_file* file : files)
            Granny::FreeFile(file);
    }
};

void BM_BehaviorBindingBuildAndRelease(benchmark::State& state)
{
    BindingScene scene;
    ZhqModelFramework::BehaviorBinding warm; // keeps every kit binding in the cache
    warm.Build(&scene.package, scene.description);
    ZhqModelFramework::BehaviorBinding binding;
    for (auto _ : state)
    {
        binding.Build(&scene.package, scene.description);
        // Reads the last binding, animation 7 on model 3, so that the result of the build counts
        // as used.
        benchmark::DoNotOptimize(binding.GetAnimationBinding(kAnimations - 1, kModels - 1));
        binding.Release();
    }
}
BENCHMARK(BM_BehaviorBindingBuildAndRelease);

void BM_CachedBindingAcquireAndReleaseAlone(benchmark::State& state)
{
    BindingScene scene;
    ZhqModelFramework::BehaviorBinding warm;
    warm.Build(&scene.package, scene.description);
    granny_animation_binding_identifier ids[kAnimations * kModels] = {};
    for (int a = 0; a < kAnimations; ++a)
        for (int m = 0; m < kModels; ++m)
        {
            // Ordered by animation, then model: animation 2 on model 3 is entry 2 * 4 + 3 = 11.
            granny_animation_binding_identifier& id = ids[a * kModels + m];
            // Taken from the warm binding, so the identifier names the very animation object that
            // was bound there.
            id.Animation = warm.GetAnimation(uint32_t(a));
            id.SourceTrackGroupIndex = m;
            id.OnModel = &scene.models[m].m_Model;
        }
    granny_animation_binding* held[kAnimations * kModels] = {};
    for (auto _ : state)
    {
        // All 32 are held at once before the first is released, as they are between Build and
        // Release in the other benchmark.
        for (int i = 0; i < kAnimations * kModels; ++i)
            held[i] = Granny::AcquireAnimationBinding(ids[i]);
        for (int i = 0; i < kAnimations * kModels; ++i)
            Granny::ReleaseAnimationBinding(held[i]);
        benchmark::DoNotOptimize(held[0]);
    }
}
BENCHMARK(BM_CachedBindingAcquireAndReleaseAlone);
} // namespace
