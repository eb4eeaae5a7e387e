// EvaluatePoses for 500 instances of a 30-bone model cross-fading between two animations
// (each under a weighted selector), against a plain loop making the same kit calls for the
// same instances without the table and the state trees. Compare the two of one run.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "BLP/Package/Package.h"
#include "ModelKit/KitPose.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "ZhqModelFramework/Tests/ModelInstanceTesting.h"

namespace
{
using DDT::AnimationGraph::SelectorType;
using InstanceTesting::GraphStore;
using InstanceTesting::PartShape;
using InstanceTesting::Sel;
using InstanceTesting::Seq;
using InstanceTesting::StateGraphStore;
using InstanceTesting::TestModel;

constexpr int32_t kBones = 30;
constexpr uint32_t kInstances = 500;
const char* const kBoneNames[kBones] = {"B0",  "B1",  "B2",  "B3",  "B4",  "B5",  "B6",  "B7",  "B8",  "B9",
                                        "B10", "B11", "B12", "B13", "B14", "B15", "B16", "B17", "B18", "B19",
                                        "B20", "B21", "B22", "B23", "B24", "B25", "B26", "B27", "B28", "B29"};

// An animation with a 9-key track per bone, in a kit file of its own.
struct AnimationFile
{
    // The tracks point into keys, the group into tracks and the animation at groups, so an object
    // of this type must not be copied or moved.
    std::vector<ModelKit::Keyframe> keys;
    std::vector<ModelKit::TransformTrack> tracks;
    ModelKit::TrackGroup group{};
    ModelKit::TrackGroup* groups[1] = {&group};
    ModelKit::Animation animation{};
    ModelKit::Animation* animations[1] = {&animation};
    granny_file* file = nullptr;

    AnimationFile(const char* name, float turn)
    {
        // Full size from the start, because the tracks take pointers into it. Keys lie bone by
        // bone: key 3 of bone 2 is element 2 * 9 + 3 = 21.
        keys.resize(size_t(kBones) * 9);
        for (int32_t b = 0; b < kBones; ++b)
            for (int32_t k = 0; k < 9; ++k)
            {
                // Half the rotation angle, as a quaternion about z needs: sine and cosine of it
                // give unit length. Bone 29 at key 8 with turn 1 has 0.37, a rotation of 0.74
                // radians. The key times run from 0 to 2 seconds, the animation's length.
                const float half = turn * float(k + b) * 0.01f;
                keys[size_t(b) * 9 + size_t(k)] = ModelKit::Keyframe{
                    0.25f * float(k), {1.0f, 0.1f * float(k), 0.0f}, {0, 0, std::sin(half), std::cos(half)}};
            }
        for (int32_t b = 0; b < kBones; ++b)
            tracks.push_back(ModelKit::TransformTrack{kBoneNames[b], 9, keys.data() + size_t(b) * 9});
        // tracks.data() is taken only after the last push, since a growing vector moves its
        // elements.
        group = ModelKit::TrackGroup{"Chain", 0, 0, nullptr, kBones, tracks.data()};
        animation = ModelKit::Animation{name, 2.0f, 0.25f, 1, groups};
        ModelKit::FileInfo info{};
        info.AnimationCount = 1;
        info.Animations = animations;
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        Granny::WriteFileInfoToBuffer(buffer, &info);
        file = Granny::ReadFileFromMemory(buffer.Data(), buffer.Size());
    }
    ~AnimationFile() { Granny::FreeFile(file); }
};

struct World
{
    // Declared first, so both files are destroyed last, after the package, the model and the table
    // that lead to them.
    AnimationFile walk{"Walk", 1.0f};
    AnimationFile run{"Run", -1.5f};
    BLP::Package package;
    StateGraphStore states;
    GraphStore store;
    DDT::AnimationGraph::Root walkGraph, runGraph;
    // Takes the address of states.root, so states has to be declared above it.
    TestModel model{{PartShape{2, 4, 0x1, kBones}}, &states.root, 7};
    ZhqModelFramework::ModelInstanceTable table;
    ModelKit::LocalPose* local = ModelKit::NewLocalPose(kBones);
    // Dividing by 8 drops up to 7 bytes, which the two extra words more than cover. The world pose
    // is placed in this memory, so the vector must come before it and keep its size, and the
    // destructor has no separate free for the pose.
    std::vector<uint64_t> worldMemory =
        std::vector<uint64_t>(size_t(ModelKit::GetWorldPoseSize(kBones, false)) / 8 + 2);
    ModelKit::WorldPose* world = ModelKit::NewWorldPoseInPlace(kBones, false, worldMemory.data());
    ModelKit::PoseCache* cache = ModelKit::NewPoseCache();
    std::vector<ZhqMatrixRow> matrices;
    std::vector<std::array<float, 4>> rows;
    std::vector<int32_t> skinBones = std::vector<int32_t>(kBones);

    World()
    {
        package.m_Animations.PushBack()->m_pAnimationFile = walk.file;
        package.m_Animations.PushBack()->m_pAnimationFile = run.file;
        ZhqModelFramework::BehaviorDesc& d = model.desc;
        for (int32_t b = 0; b < kBones; ++b)
        {
            model.bones[0][size_t(b)].Name = kBoneNames[b];
            model.bones[0][size_t(b)].LocalTransform.Position[0] = 1.0f;
            // Only the diagonal is written; the other elements keep what the test model put there.
            for (int i = 0; i < 4; ++i)
                model.bones[0][size_t(b)].InverseWorld4x4[i][i] = 1.0f;
            skinBones[size_t(b)] = b;
        }
        // Both meshes skin every bone, with 3 and 4 rows per bone.
        d.m_MeshBindingBoneIDs.Release();
        for (int m = 0; m < 2; ++m)
            for (int32_t b = 0; b < kBones; ++b)
                d.m_MeshBindingBoneIDs.PushBack(b);
        for (int m = 0; m < 2; ++m)
        {
            // The ID list holds bones 0 to 29 twice, so mesh 0 starts at 0 and mesh 1 at 30.
            d.m_MeshBindings[m].nToStart = uint32_t(m * kBones);
            d.m_MeshBindings[m].nToCount = kBones;
            // 3 rows per bone for mesh 0 and 4 for mesh 1: 90 + 120 = 210 rows per instance, the 7
            // * kBones by which the plain loop advances.
            d.m_MeshBindings[m].nTransformElementsPerBone = uint8_t(3 + m);
        }
        // Bones 0, 7, 14 and 21, all within the 30 of the skeleton.
        for (int s = 0; s < 4; ++s)
            d.m_SpecialBoneIDs[s] = 7 * s;
        d.m_Animations.PushBack({0, 0});
        d.m_Animations.PushBack({0, 1});
        *d.m_SlotBindings.PushBack() = {0, 0};
        *d.m_SlotBindings.PushBack() = {1, 1};
        d.m_nSlotBindingCount = 2;
        d.m_nSlotCount = 2;
        // Comes after the slots, counts and mesh bindings are complete and both files are in the
        // package, since Build gets both as input.
        model.model.Build(&package, d);
        // A walk of layer 0 passes two selector levels before it reaches the sequence: the normal
        // one, then the weighted one. Walk plays sequence 0 and run sequence 1.
        store.Fill(walkGraph.Layers[0], SelectorType::Normal, {Sel(SelectorType::Weighted, {Seq(0)})});
        store.Fill(runGraph.Layers[0], SelectorType::Normal, {Sel(SelectorType::Weighted, {Seq(1)})});
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            table.AddRootInstance(&model.model, 0x1, 0);
            ZhqModelFramework::BehaviorStateNode* root = table.GetRootNode(i);
            root->Play(&walkGraph, {}, 0.0f, 0.5f);
            // The second Play makes run the current state and walk the previous one. At time 1.25
            // the fade that began at 1.0 and lasts 0.5 is at (1.25 - 1.0) / 0.5 = 0.5, so both
            // sides contribute.
            root->Play(&runGraph, {}, 1.0f, 0.5f);
        }
        // Sized from the table's totals, so every instance has to be added first. The instance
        // matrices come first and the part matrices after them.
        matrices.assign(table.GetInstanceCount() + table.GetPartMatrixTotal(), ZhqMatrixRow::Identity());
        rows.assign(table.GetSkinningRowTotal(), {});
    }
    ~World()
    {
        ModelKit::FreeLocalPose(local);
        ModelKit::FreePoseCache(cache);
        // The model lets go of its kit bindings first, and the flush at the end then drops the
        // idle ones. The members, and with them the animation files, are destroyed only after this
        // body, so no cached binding outlives its animation.
        model.model.Release();
        for (BLP::AnimationEntry& entry : package.m_Animations)
            entry.m_pAnimationFile = nullptr;
        ModelKit::FlushIdleBindings();
    }
    // A std::array of four floats is laid out like float[4], so the rows can be passed on without
    // a copy.
    float (*Rows())[4] { return reinterpret_cast<float(*)[4]>(rows.data()); }
};

World& TheWorld()
{
    // Built on first use, before a timed loop starts, and shared by both benchmarks, so they work
    // on the same model and output buffers.
    static World s_world;
    return s_world;
}

constexpr float kNow = 1.25f; // halfway through the cross-fade

void BM_EvaluatePoses(benchmark::State& state)
{
    World& w = TheWorld();
    for (auto _ : state)
    {
        // The clock stays at the same moment in every turn, with a step of 0.02 seconds behind it,
        // so the cross-fade never finishes.
        w.table.EvaluatePoses(w.local, w.world, w.cache, w.matrices.data(), w.Rows(), kNow - 0.02f, kNow, nullptr,
                              nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_EvaluatePoses)->Unit(benchmark::kMicrosecond);

// The same kit calls for the same instances, straight: per side a weighted pose blended into
// the main pose, then world pose, special bones and both meshes' skinning.
void BM_PlainKitLoop(benchmark::State& state)
{
    World& w = TheWorld();
    const ZhqModelFramework::BehaviorBinding& binding = w.model.model;
    const ModelKit::Skeleton& skeleton = w.model.skeletons[0];
    const ZhqModelFramework::BehaviorDesc& d = w.model.desc;
    // Current side first, as in a layer walk: slot 1 holds run, slot 0 walk. The weights and local
    // times below follow the same order.
    granny_animation_binding* const animations[2] = {binding.GetSlotTables()[0].pSlots[1].pBinding,
                                                     binding.GetSlotTables()[0].pSlots[0].pBinding};
    const float sideWeight[2] = {0.5f, 0.5f};
    // Run started at 1.0 and is 0.25 seconds in; walk started at 0 and is at 1.25. Both lie within
    // the 2-second animations.
    const float localTime[2] = {kNow - 1.0f, kNow};
    const float root[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (auto _ : state)
    {
        // Skips the 500 instance matrices; four special bones per instance follow, so bone 2 of
        // instance 3 goes to special[14].
        ZhqMatrixRow* special = w.matrices.data() + kInstances;
        float(*rows)[4] = w.Rows();
        for (uint32_t i = 0; i < kInstances; ++i)
        {
            ModelKit::LocalPose* second = ModelKit::TakeLocalPose(w.cache, kBones);
            // Cleared once per instance, before either side is blended in, whereas the second pose
            // is prepared again for each side so that walk does not add to run.
            ModelKit::PrepareLocalPose(w.local, kBones, 0.2f);
            for (int side = 0; side < 2; ++side)
            {
                ModelKit::ControlledAnimation animation;
                ModelKit::SampleContext context;
                ModelKit::PrepareLocalPose(second, kBones, 0.2f);
                // Fills both the controlled animation and the sample context that the accumulation
                // below reads.
                ModelKit::SetUpControlledAnimation(&animation, animations[side], localTime[side], true, &context);
                ModelKit::AccumulateControlledAnimation(animation, context, skeleton, second, 1.0f);
                // Each side is normalised by itself before the blend, so the 0.5 of the cross-fade
                // applies to a finished pose.
                ModelKit::NormalizeLocalPose(*second, skeleton, second);
                ModelKit::BlendLocalPose(w.local, *second, sideWeight[side]);
            }
            // Given back after the last blend, so the next instance can take a pose from the cache
            // again.
            ModelKit::ReturnLocalPose(w.cache, second);
            // Has to follow both blends and precede the world pose, which is built from the
            // result.
            ModelKit::NormalizeLocalPose(*w.local, skeleton, w.local);
            ModelKit::BuildWorldPose(skeleton, w.local, root, w.world);
            for (uint32_t s = 0; s < 4; ++s)
            {
                ZhqMatrixRow bone;
                // Copies the 16 floats of the bone's 4x4 world matrix, 64 bytes, into the matrix
                // type that Multiply takes.
                std::memcpy(static_cast<void*>(&bone), ModelKit::GetWorldPose4x4(*w.world, d.m_SpecialBoneIDs[s]), 64);
                special[i * 4 + s] = ZhqMatrixRow::Multiply(d.m_SpecialBoneOffsets[s], bone);
            }
            ModelKit::BuildSkinningMatrices(skeleton, *w.world, w.skinBones.data(), kBones, 3, rows);
            // The second mesh starts after the 90 rows of the first. Over 500 instances the
            // advance of 210 rows adds up to 105,000, which the row buffer must hold.
            ModelKit::BuildSkinningMatrices(skeleton, *w.world, w.skinBones.data(), kBones, 4, rows + 3 * kBones);
            rows += 7 * kBones;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstances);
}
BENCHMARK(BM_PlainKitLoop)->Unit(benchmark::kMicrosecond);
} // namespace
