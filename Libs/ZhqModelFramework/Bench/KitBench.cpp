// Reading a 1 MiB kit file (mostly keyframes) from memory against a memcpy of its bytes; and
// acquiring a cached animation binding through the kit lock against an std::unordered_map
// lookup of the same key under an std::mutex. Compare the pairs of one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Platform/Allocator.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

namespace
{
// One animation of 32 tracks of 1,024 keyframes over a one-bone skeleton and its model.
struct LargeTree
{
    // Sized once, here: the tracks keep pointers into this storage, so it must not grow later. 32
    // * 1024 keys of eight floats come to 1 MiB.
    std::vector<ModelKit::Keyframe> keys = std::vector<ModelKit::Keyframe>(32 * 1024);
    std::vector<ModelKit::TransformTrack> tracks = std::vector<ModelKit::TransformTrack>(32);
    ModelKit::TrackGroup group{};
    // This and the other one-element arrays point at sibling members, so a copied tree would still
    // refer to the original.
    ModelKit::TrackGroup* groups[1] = {&group};
    ModelKit::Animation animation{};
    ModelKit::Animation* animations[1] = {&animation};
    ModelKit::Bone bone{};
    ModelKit::Skeleton skeleton{};
    ModelKit::Skeleton* skeletons[1] = {&skeleton};
    ModelKit::Model model{};
    ModelKit::Model* models[1] = {&model};
    ModelKit::FileInfo info{};

    LargeTree()
    {
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = ModelKit::Keyframe{float(i) / 30.0f, {float(i), 0, 0}, {0, 0, 0, 1}};
        // Track t owns the 1,024 keys from t * 1024 on; track 31 starts at 31,744 and ends exactly
        // at the 32,768th key.
        for (size_t t = 0; t < tracks.size(); ++t)
            tracks[t] = ModelKit::TransformTrack{"Root", 1024, keys.data() + t * 1024};
        group = ModelKit::TrackGroup{"Unit", 1, 0, nullptr, int32_t(tracks.size()), tracks.data()};
        animation = ModelKit::Animation{"Walk", 34.0f, 1.0f / 30.0f, 1, groups};
        bone.Name = "Root";
        bone.ParentIndex = -1;
        skeleton = ModelKit::Skeleton{"UnitSkeleton", 1, &bone, 0, {}};
        model.Name = "Unit";
        model.Skeleton = &skeleton;
        info.SkeletonCount = 1;
        info.Skeletons = skeletons;
        info.ModelCount = 1;
        info.Models = models;
        info.AnimationCount = 1;
        info.Animations = animations;
    }
};

std::vector<uint8_t> LargeFile()
{
    // Built on the first call and shared by later ones; the file bytes are written afresh and
    // copied out, because the buffer ends with the call.
    static LargeTree s_tree;
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    Granny::WriteFileInfoToBuffer(buffer, &s_tree.info);
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
}

void BM_ReadFileFromMemory(benchmark::State& state)
{
    Granny::Initialize();
    const std::vector<uint8_t> bytes = LargeFile();
    for (auto _ : state)
    {
        granny_file* file = Granny::ReadFileFromMemory(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(file);
        // Freed within the turn, so the measured time covers reading and freeing, and memory does
        // not pile up.
        Granny::FreeFile(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadFileFromMemory);

void BM_MemcpyOfTheFile(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = LargeFile();
    // Allocated before the loop, which leaves only the copy itself in the measurement.
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // Makes the compiler assume the copied bytes are read; without it the memcpy could be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_MemcpyOfTheFile);

// 1,000 bindings in the cache, one of them acquired again and again.
void BM_AcquireCachedBinding(benchmark::State& state)
{
    Granny::Initialize();
    static LargeTree s_tree;
    // Only the addresses matter: the 1,000 identifiers differ in nothing but TrackPattern, so each
    // char yields a key of its own.
    static char s_patterns[1000];
    std::vector<granny_animation_binding*> held;
    granny_animation_binding_identifier id{};
    id.Animation = &s_tree.animation;
    id.OnModel = &s_tree.model;
    for (char& pattern : s_patterns)
    {
        id.TrackPattern = &pattern;
        held.push_back(Granny::AcquireAnimationBinding(id));
    }
    id.TrackPattern = &s_patterns[500];
    // Every acquisition in the loop adds a reference that is not given back there, so the count is
    // needed to balance them afterwards.
    int64_t taken = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Granny::AcquireAnimationBinding(id));
        ++taken;
    }
    // held[500] was acquired with the same identifier as in the loop, so the extra references are
    // released through it. The first reference of each binding follows, and only then can the
    // flush find them idle.
    for (int64_t i = 0; i < taken; ++i)
        Granny::ReleaseAnimationBinding(held[500]);
    for (granny_animation_binding* b : held)
        Granny::ReleaseAnimationBinding(b);
    ModelKit::FlushIdleBindings();
}
BENCHMARK(BM_AcquireCachedBinding);

struct Key
{
    // The same four parts as the kit's identifier: animation, group index, model and pattern, with
    // pointers compared by address.
    const void* animation;
    int32_t group;
    const void* model;
    const void* pattern;
    bool operator==(const Key& o) const
    {
        return animation == o.animation && group == o.group && model == o.model && pattern == o.pattern;
    }
};
struct KeyHash
{
    size_t operator()(const Key& k) const
    {
        // Each step multiplies by 31 before adding the next part, so the order of the parts
        // counts; overflow just wraps, as size_t is unsigned.
        size_t h = std::hash<const void*>()(k.animation);
        h = h * 31 + std::hash<int32_t>()(k.group);
        h = h * 31 + std::hash<const void*>()(k.model);
        return h * 31 + std::hash<const void*>()(k.pattern);
    }
};

void BM_UnorderedMapLookupUnderMutex(benchmark::State& state)
{
    static char s_patterns[1000];
    std::unordered_map<Key, int, KeyHash> map;
    // The addresses of map and state serve as pointer values only and are never followed. As in
    // the kit benchmark, the 1,000 keys differ in the pattern alone.
    for (int i = 0; i < 1000; ++i)
        map.emplace(Key{&map, 0, &state, &s_patterns[i]}, i);
    std::mutex lock;
    const Key key{&map, 0, &state, &s_patterns[500]};
    for (auto _ : state)
    {
        // Taken and released in each turn, so the figure includes an uncontended lock around the
        // lookup.
        std::lock_guard<std::mutex> hold(lock);
        benchmark::DoNotOptimize(map.find(key));
    }
}
BENCHMARK(BM_UnorderedMapLookupUnderMutex);
} // namespace
