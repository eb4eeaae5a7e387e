/*
 * Checks that messages posted from four jobs leave the vises in the same state as the same
 * messages posted by one thread, and that malformed messages are dropped. PostFrame derives its
 * messages from the vis and frame numbers alone, so RunFrames can replay one script both ways.
 * Within a frame all posting ends before UpdateVises applies the messages; then the frame is built
 * and ended. The end states are reduced to Snapshots and compared vis by vis.
 */
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"

#include <algorithm>
#include <tuple>

namespace ModelVisThreadTests
{
using namespace ModelVisTesting;

// Keep this a multiple of 10: the test expects kVises / 10 destroyed vises, which for 200 are the
// twenty numbered 0, 10 and so on to 190.
constexpr uint32_t kVises = 200;
// Has to stay above 40, the frame in which PostFrame destroys every tenth vis.
constexpr uint32_t kFrames = 50;
// Also the number of slots and job threads in the threaded run, so that a worker index has a slot
// to post through.
constexpr uint32_t kPosters = 4;

// What one vis ends as, compared between runs.
using Snapshot = std::vector<std::tuple<uint32_t, uint32_t, float, uint32_t, uint32_t, uint16_t>>;

// The messages of vis v in frame f; the same whichever thread posts them.
void PostFrame(ModelVisSystem& system, const TestModel& model, VisHandle* vis, uint32_t v, uint32_t f, uint32_t slot)
{
    if (v % 10 == 0 && f == 40)
    {
        system.DestroyVis(slot, vis, VIS_SOURCE_LOCATION);
        return;
    }
    if (v % 10 == 0 && f > 40)
        return;
    // Frame 3 hangs child 1003 on root 2. The parent exists because the frame before such a frame
    // always takes the other branch and adds a root.
    if (f % 7 == 3)
        system.AddAttachedInstances(slot, vis, 1, VIS_SOURCE_LOCATION)[0] = Child(model, 1000 + f, f - 1, kHandBone);
    else
        system.AddInstance(slot, vis, Root(model, f, 1u << (f % 3)), VIS_SOURCE_LOCATION);
    // Frame 9 removes root 5. Some of these ids were never added: frame 14 names 10, but frame 10
    // posted child 1010 instead. Both runs must treat such a message alike.
    if (f % 5 == 4)
        system.RemoveInstance(slot, vis, f - 4, VIS_SOURCE_LOCATION);
    ZhqModelFramework::AnimationRequest request;
    request.Init(v * 100 + f, 0);
    system.RequestAnimation(slot, vis, f / 2, request, v, VIS_SOURCE_LOCATION);
    system.SetInstanceOpacity(slot, vis, f, (f % 4) / 4.0f, VIS_SOURCE_LOCATION);
    if (f % 9 == 0)
        system.SetInstanceMeshMask(slot, vis, f / 3, 0x7, VIS_SOURCE_LOCATION);
}

struct Poster final : Platform::Job
{
    void Execute(int32_t worker) override
    {
        // Poster 1 takes vises 1, 5, 9 and so on to 197. A vis thus gets all messages of a frame
        // from one thread, in script order. The worker index picks the slot, which keeps the
        // threads from sharing one.
        for (uint32_t v = index; v < kVises; v += kPosters)
            PostFrame(*system, *model, vises[v], v, frame, static_cast<uint32_t>(worker));
    }
    ModelVisSystem* system = nullptr;
    const TestModel* model = nullptr;
    VisHandle** vises = nullptr;
    uint32_t index = 0;
    uint32_t frame = 0;
};

std::vector<Snapshot> RunFrames(ModelVisSystem& system, const TestModel& model, bool threaded)
{
    std::vector<VisHandle*> vises(kVises);
    for (VisHandle*& vis : vises)
        vis = system.CreateVis(0, 0, nullptr, {}, nullptr);
    Poster posters[kPosters];
    Platform::JobSet set;
    RenderView view;
    for (uint32_t f = 0; f < kFrames; ++f)
    {
        if (threaded)
        {
            for (uint32_t p = 0; p < kPosters; ++p)
            {
                posters[p] = Poster{};
                posters[p].system = &system;
                posters[p].model = &model;
                posters[p].vises = vises.data();
                posters[p].index = p;
                posters[p].frame = f;
                Platform::JobManager::AddJob(&posters[p], &set, {"Poster", 0});
            }
            // The jobs point into posters, which the next frame overwrites, and UpdateVises needs
            // the complete set of messages; both depend on this wait.
            Platform::JobManager::Wait(&set);
        }
        else
            for (uint32_t v = 0; v < kVises; ++v)
                PostFrame(system, model, vises[v], v, f, 0);
        system.UpdateVises();
        system.BuildCommandStreams(0, f * 0.1, view, 0);
        SubmissionList::EndFrame();
    }
    Platform::JobManager::DestroyJobSet(&set);
    std::vector<Snapshot> result;
    for (VisHandle* vis : vises)
    {
        Snapshot snapshot;
        // A destroyed vis is no longer found, and its snapshot stays empty; the live count below
        // relies on that.
        if (const ModelVis* model = ModelVisSystem::FindVis(vis))
            for (uint32_t i = 0; i < model->instances.size(); ++i)
            {
                const ModelVisInstance& instance = model->instances[i];
                snapshot.emplace_back(instance.id, instance.meshMask, instance.opacity,
                                      model->kit.GetAnimation(i).state, model->kit.GetAnimation(i).requests,
                                      model->groups[i].subtreeSize);
            }
        result.push_back(std::move(snapshot));
    }
    return result;
}

TEST_F(ModelVisTest, FourPostersGiveWhatOneThreadGives)
{
    // The snapshots hold copied values, so they survive Start, which resets the system.
    const std::vector<Snapshot> alone = RunFrames(system, one, false);
    Start(kPosters, kPosters);
    const std::vector<Snapshot> together = RunFrames(system, one, true);
    ASSERT_EQ(alone.size(), together.size());
    size_t live = 0;
    for (size_t v = 0; v < alone.size(); ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(alone[v], together[v]);
        live += !alone[v].empty();
    }
    EXPECT_EQ(live, kVises - kVises / 10) << "every tenth vis was destroyed";
    EXPECT_EQ(system.GetVisCount(), kVises - kVises / 10);
}

TEST_F(ModelVisTest, HostileMessagesAreDroppedNotFollowed)
{
    VisHandle* vis = Make();
    // A cycle in one message: neither parent is accepted before its child.
    AddChildren(vis, {Child(one, 1, 2), Child(one, 2, 1), Child(one, 3, 3), Child(one, 4, 3)});
    Frame();
    // Under its own descendant: the id is taken, the record is dropped.
    AddChildren(vis, {Child(one, 3, 4), Child(one, 5, 3, 0xFFFFFFFFu)});
    system.SetInstanceSwitch(0, vis, 4, 0xFFFFFFFFu, false, VIS_SOURCE_LOCATION);
    system.SetInstanceNamedFlag(0, vis, 0xFFFFFFFFu, kGlowFlag, true, VIS_SOURCE_LOCATION);
    system.RemoveInstance(0, vis, 0xFFFFFFFFu, VIS_SOURCE_LOCATION);
    Frame();
    const ModelVis& model = Vis(vis);
    // 1 and 2 are gone, while 3, which named itself as parent, stays and carries 4, a tree of two.
    // Record 5, with bone 0xFFFFFFFF, was dropped as well.
    EXPECT_EQ(Ids(model), (std::vector<uint32_t>{3, 4}));
    ASSERT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(model.groups[0].subtreeSize, 2u);

    // 5,000 records in one message: the vis keeps 1,024; past the message limit nothing is posted.
    ModelVisInstanceInput* many = system.AddInstances(0, vis, 5000, VIS_SOURCE_LOCATION);
    ASSERT_NE(many, nullptr);
    for (uint32_t i = 0; i < 5000; ++i)
        many[i] = Root(one, 100 + i);
    EXPECT_EQ(system.AddInstances(0, vis, ModelVisSystem::kMaxInputInstances + 1, VIS_SOURCE_LOCATION), nullptr);
    Frame();
    EXPECT_EQ(model.instances.size(), ModelVis::kMaxInstances);
    EXPECT_EQ(model.groups.size(), ModelVis::kMaxInstances);

    // A submesh whose templates lie outside the model's table draws nothing.
    TestModel broken;
    // Asks for templates 3 to 11 of a table of four. Entry 3 exists, yet the whole submesh is
    // skipped, not just the part outside.
    broken.submeshes[0].templateOffset = 3;
    broken.submeshes[0].templateCount = 9;
    VisHandle* other = Make();
    AddRoots(other, {Root(broken, 1, 0x1)});
    Frame();
    EXPECT_TRUE(Vis(other).draws.empty());
}
} // namespace ModelVisThreadTests
