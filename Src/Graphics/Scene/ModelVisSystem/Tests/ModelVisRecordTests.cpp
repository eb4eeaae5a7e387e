/*
 * Posts each kind of message to a vis, runs a frame to apply it, and reads back the instances, the
 * kit's copy of them and the vis-wide values. Messages apply in the order they were posted, so
 * later ones in a frame build on earlier ones, and a removal can even meet instances that were
 * added in the same frame. The tests also fix what is refused: unknown ids, mismatched bindings,
 * counts past the limit and null handles leave the rest of the vis as it was. The final test
 * covers a record whose layout belongs to the caller, from creation to destruction.
 */
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"

namespace ModelVisRecordTests
{
using namespace ModelVisTesting;

// Each case adds to a fresh vis and reads the instances back after the messages applied.
TEST_F(ModelVisTest, AcceptanceOfNewInstances)
{
    // A second model whose binding is well formed but belongs to it, used to show that an input
    // naming one model and the binding of another is refused.
    TestModel stray;
    ModelVisBinding foreign = {&stray.model, nullptr, 0};
    struct Case
    {
        const char* name;
        std::vector<ModelVisAttachedInput> inputs;
        std::vector<uint32_t> ids;
    };
    // Entries are taken one by one in message order, and a parent must already be accepted when
    // its child comes up. With {2 under 1, 1} the child finds no parent and is dropped, and it is
    // not tried again once 1 arrives. A refused entry costs only itself: after the duplicate 1, id
    // 3 is still added.
    const Case cases[] = {
        {"parent first in the message", {Child(one, 1, 1), Child(one, 2, 1, kHandBone)}, {1, 2}},
        {"parent later drops the child", {Child(one, 2, 1), Child(one, 1, 1)}, {1}},
        {"a duplicate id drops the second", {Child(one, 1, 1), Child(one, 1, 1), Child(one, 3, 3)}, {1, 3}},
        {"an unknown bone drops the child", {Child(one, 1, 1), Child(one, 2, 1, 0xBAD)}, {1}},
        {"no model or binding",
         {{{nullptr, &one.binding, 1, 1, 0, 0}, 1, 0}, {{&one.model, nullptr, 2, 1, 0, 0}, 2, 0}},
         {}},
        {"a binding of another model", {{{&one.model, &foreign, 1, 1, 0, 0}, 1, 0}}, {}},
        {"a child under itself is a root", {Child(one, 4, 4)}, {4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VisHandle* vis = Make();
        ModelVisAttachedInput* out =
            system.AddAttachedInstances(0, vis, static_cast<uint32_t>(c.inputs.size()), VIS_SOURCE_LOCATION);
        ASSERT_NE(out, nullptr);
        std::copy(c.inputs.begin(), c.inputs.end(), out);
        Frame();
        EXPECT_EQ(Ids(Vis(vis)), c.ids);
    }
}

// The limit holds for the whole vis, not for one message: 1000 + 25 = 1025 is one too many. The
// second message is not refused as a whole. Its first 24 entries, ids 1000 to 1023, get in and
// only id 1024 is lost.
TEST_F(ModelVisTest, TheInstanceCountStopsAt1024)
{
    VisHandle* vis = Make();
    ModelVisInstanceInput* out = system.AddInstances(0, vis, 1000, VIS_SOURCE_LOCATION);
    ASSERT_NE(out, nullptr);
    for (uint32_t i = 0; i < 1000; ++i)
        out[i] = Root(one, i);
    Frame();
    out = system.AddInstances(0, vis, 25, VIS_SOURCE_LOCATION);
    for (uint32_t i = 0; i < 25; ++i)
        out[i] = Root(one, 1000 + i);
    Frame();
    const ModelVis& model = Vis(vis);
    ASSERT_EQ(model.instances.size(), 1024u);
    EXPECT_EQ(model.instances.back().id, 1023u) << "the 1025th was refused";
    EXPECT_EQ(model.kit.GetInstanceCount(), 1024u);
}

// Two trees are added: 1 with 2 below it and 3 below that, and 9 with 8. Removing 1 must also take
// 3, which hangs from it only through 2. The surviving 9 and 8 move from slots 3 and 4 to 0 and 1,
// so the parent index of 8 drops from 3 to 0, and the kit's slots have to move in the same way.
TEST_F(ModelVisTest, RemovingARootRemovesWhatHangsBelowIt)
{
    for (const bool registered : {false, true})
    {
        SCOPED_TRACE(registered ? "known to the kit" : "still new");
        VisHandle* vis = Make();
        AddChildren(vis, {Child(one, 1, 1), Child(one, 2, 1), Child(one, 3, 2), Child(one, 9, 9), Child(one, 8, 9)});
        // Without this frame the additions and the removal are applied together, before the kit
        // has seen any of the instances.
        if (registered)
            Frame();
        system.RemoveInstance(0, vis, 1, VIS_SOURCE_LOCATION);
        Frame();
        EXPECT_EQ(Ids(Vis(vis)), (std::vector<uint32_t>{9, 8}));
        EXPECT_EQ(Vis(vis).kit.GetInstanceCount(), 2u);
        EXPECT_EQ(Vis(vis).instances[1].parentIndex, 0u) << "parent indices lowered past the dropped slots";
        EXPECT_EQ(Vis(vis).kit.GetTag(1), 8u);
    }
}

TEST_F(ModelVisTest, RootQueriesAndUnknownIds)
{
    VisHandle* vis = Make();
    AddChildren(vis, {Child(one, 1, 1), Child(one, 2, 1, kHandBone)});
    Frame();
    const ModelVis& model = Vis(vis);
    EXPECT_TRUE(ModelVis::IsRootInstance(model, 1));
    EXPECT_FALSE(ModelVis::IsRootInstance(model, 2));
    // An id the vis does not have is no root, so false alone does not tell that the id is an
    // attached instance.
    EXPECT_FALSE(ModelVis::IsRootInstance(model, 77));
    EXPECT_EQ(model.instances[1].boneIndex, 3u);

    // The draw count is kept so that the message to the unknown id can be shown to change nothing.
    const size_t draws = model.draws.size();
    system.SetInstanceMeshMask(0, vis, 77, 0, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_EQ(model.state, 0u) << "an unknown id sets no state";
    EXPECT_EQ(model.instances[0].meshMask, 0xFFFFFFFFu);
    EXPECT_EQ(model.draws.size(), draws);

    // The mask of a known instance has to reach both the kit and the group table. Id 2 is entry 1
    // in each, as it hangs directly below the first root.
    system.SetInstanceMeshMask(0, vis, 2, 0x4, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_EQ(model.kit.GetMeshMask(1), 0x4u) << "the kit heard of the change";
    EXPECT_EQ(model.groups[1].meshMask, 0x4u);

    float transform[16];
    EXPECT_TRUE(system.GetInstanceBoneTransform(0, vis, 2, transform));
    EXPECT_FALSE(system.GetInstanceBoneTransform(0, vis, 77, transform));
    EXPECT_FALSE(system.GetInstanceBoneTransform(0, nullptr, 2, transform));
}

// Ids and indices from messages are checked against the vis and the instance's model.
TEST_F(ModelVisTest, ChangesByIdTouchOnlyWhatTheModelHas)
{
    VisHandle* vis = Make();
    AddRoots(vis, {Root(one, 1), Root(one, 2)});
    Frame();
    const ModelVis& model = Vis(vis);
    // Three flags are posted to instance 1: one whose bit fits the kit's word, one whose bit lies
    // past it, and a key the model does not name. Only the first may leave a mark, bit 5.
    system.SetInstanceNamedFlag(0, vis, 1, kGlowFlag, true, VIS_SOURCE_LOCATION);
    system.SetInstanceNamedFlag(0, vis, 1, kFarFlag, true, VIS_SOURCE_LOCATION);
    system.SetInstanceNamedFlag(0, vis, 1, 0x1234, true, VIS_SOURCE_LOCATION);
    system.SetInstanceSwitch(0, vis, 2, 0x00010001, false, VIS_SOURCE_LOCATION);
    // The model has no such switch, and the next message names no such instance. Both are posted
    // beside valid changes, to show that they are skipped without disturbing them.
    system.SetInstanceSwitch(0, vis, 2, 0x00070000, false, VIS_SOURCE_LOCATION);
    system.SetInstanceSwitch(0, vis, 99, 0x00010001, false, VIS_SOURCE_LOCATION);
    system.SetInstanceOpacity(0, vis, 2, 0.25f, VIS_SOURCE_LOCATION);
    system.SetInstanceOpacity(0, vis, 99, 0.5f, VIS_SOURCE_LOCATION);
    system.RemoveInstance(0, vis, 99, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_EQ(model.kit.GetNamedBits(0), 1u << 5) << "bit 40 is past the kit's word";
    EXPECT_EQ(model.kit.GetNamedBits(1), 0u);
    EXPECT_FALSE(model.kit.IsSwitchOn(1, 0x00010001));
    EXPECT_TRUE(model.kit.IsSwitchOn(0, 0x00010001));
    EXPECT_FLOAT_EQ(model.instances[0].opacity, 1.0f);
    EXPECT_FLOAT_EQ(model.instances[1].opacity, 0.25f);
    EXPECT_EQ(Ids(model), (std::vector<uint32_t>{1, 2}));

    // Every switch off: none of the instance's submeshes draws.
    system.SetInstanceAllSwitches(0, vis, 1, false, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_FALSE(model.kit.IsSwitchOn(0, 0));
    // The records are checked by instance id and not by count, since instance 2 may still draw.
    for (const ModelVisDrawRecord& record : model.draws)
        EXPECT_NE(record.instanceId, 1u);
}

// These messages name no instance and must reach each one. They are posted in the same frame as
// the additions and after them, so the new instances already exist when the messages apply.
TEST_F(ModelVisTest, WholeVisMessages)
{
    VisHandle* vis = Make();
    AddRoots(vis, {Root(one, 1), Root(one, 2)});
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    system.SetInstanceData(0, vis, data, VIS_SOURCE_LOCATION);
    system.SetInstanceScalar(0, vis, 0.5f, VIS_SOURCE_LOCATION);
    system.SetVisOptions(0, vis, 0x5, true, VIS_SOURCE_LOCATION);
    // Options are set and cleared bit by bit in posting order: 0x5 on, then 0x4 off leaves 0x1.
    // The bit that remains is the one that makes the time set below win over the frame's 2.0.
    system.SetVisOptions(0, vis, 0x4, false, VIS_SOURCE_LOCATION);
    system.SetVisTime(0, vis, 7.5, VIS_SOURCE_LOCATION);
    system.SetMeshMaskAll(0, vis, 0x2, VIS_SOURCE_LOCATION);
    system.SetInstanceState(0, vis, 4, VIS_SOURCE_LOCATION);
    Frame(2.0);
    const ModelVis& model = Vis(vis);
    for (const ModelVisInstance& instance : model.instances)
    {
        EXPECT_EQ(std::memcmp(instance.userData, data, 8), 0);
        EXPECT_FLOAT_EQ(instance.opacity, 0.5f);
        EXPECT_EQ(instance.meshMask, 0x2u);
        EXPECT_EQ(instance.state, 4u);
    }
    EXPECT_EQ(model.options, 0x1u);
    EXPECT_DOUBLE_EQ(model.lastTime, 7.5) << "option bit 0: the vis's own time";

    // Messages to an empty handle do nothing; the posting operations return nothing to fill.
    EXPECT_EQ(system.AddInstances(0, nullptr, 2, VIS_SOURCE_LOCATION), nullptr);
    system.SetInstanceScalar(0, nullptr, 0.0f, VIS_SOURCE_LOCATION);
    system.SetInstanceState(0, nullptr, 1, VIS_SOURCE_LOCATION);
    system.DestroyVis(0, nullptr, VIS_SOURCE_LOCATION);
}

// Vises on the shared clock take its time at each frame, one store for all of them; a vis on
// its own time keeps it, and the rest follow the frame's time.
TEST_F(ModelVisTest, SharedClockTimesEveryVisThatFollowsIt)
{
    VisHandle* shared[2] = {Make(), Make()};
    VisHandle* own = Make();
    VisHandle* world = Make();
    for (VisHandle* vis : {shared[0], shared[1], own, world})
        AddRoots(vis, {Root(one, 1)});
    // Both bits are set for the vises on the shared clock; the vis that keeps a time of its own
    // gets kOwnTime alone, and the last one gets neither.
    for (VisHandle* vis : shared)
        system.SetVisOptions(0, vis, ModelVis::kOwnTime | ModelVis::kSharedClock, true, VIS_SOURCE_LOCATION);
    system.SetVisOptions(0, own, ModelVis::kOwnTime, true, VIS_SOURCE_LOCATION);
    system.SetVisTime(0, own, 7.5, VIS_SOURCE_LOCATION);
    system.SetSharedClock(3.25);
    Frame(2.0);
    // The frame time stays at 2.0 in every pass, so a change in the shared vises can come only
    // from the clock. Two values show that the clock is read at each frame and not just once.
    for (double later : {4.0, 4.5})
    {
        system.SetSharedClock(later);
        Frame(2.0);
        for (VisHandle* vis : shared)
            EXPECT_DOUBLE_EQ(Vis(vis).lastTime, later);
        EXPECT_DOUBLE_EQ(Vis(own).lastTime, 7.5);
        EXPECT_DOUBLE_EQ(Vis(world).lastTime, 2.0);
    }
}

// One parameter an id: a second message replaces it, other ids keep theirs, and the table is
// bounded as the instances are.
TEST_F(ModelVisTest, MaterialParametersAreKeptPerInstanceId)
{
    // No instance is ever added to this vis, so the parameters are stored by id whether or not an
    // instance with that id exists.
    VisHandle* vis = Make();
    const ModelVisMaterialParameter first{11, 12, 0.25f, 8}, second{21, 22, 0.5f, 0}, third{31, 32, 0.75f, 64};
    system.SetMaterialParameter(0, vis, 1, first, VIS_SOURCE_LOCATION);
    system.SetMaterialParameter(0, vis, 2, second, VIS_SOURCE_LOCATION);
    // This is the second message for id 1, so third must replace first, while id 2 keeps its own.
    system.SetMaterialParameter(0, vis, 1, third, VIS_SOURCE_LOCATION);
    Frame();
    const ModelVis& model = Vis(vis);
    ASSERT_NE(model.FindMaterialParameter(1), nullptr);
    EXPECT_EQ(*model.FindMaterialParameter(1), third);
    EXPECT_EQ(*model.FindMaterialParameter(2), second);
    EXPECT_EQ(model.FindMaterialParameter(3), nullptr);
    // Ten ids more than the limit are posted on top of the two already held, so the table has to
    // turn some away; the size below must be the limit exactly.
    for (uint32_t id = 0; id < ModelVis::kMaxInstances + 10; ++id)
        system.SetMaterialParameter(0, vis, 100 + id, first, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_EQ(Vis(vis).materialParameters.size(), size_t{ModelVis::kMaxInstances});
    system.SetMaterialParameter(0, nullptr, 1, first, VIS_SOURCE_LOCATION);
}

TEST_F(ModelVisTest, AnimationRequestsReachTheInstanceAndWhatHangsBelowIt)
{
    VisHandle* vis = Make();
    AddChildren(vis, {Child(one, 1, 1), Child(one, 2, 1), Child(one, 3, 3)});
    ZhqModelFramework::AnimationRequest request;
    request.Init(0xAB, Platform::HashStringConstexpr("ANY"));
    // Instance 2 hangs below 1 and receives the request with the same selector. Instance 3 is a
    // root of its own and receives none.
    system.RequestAnimation(0, vis, 1, request, 4, VIS_SOURCE_LOCATION);
    Frame();
    const ModelVis& model = Vis(vis);
    EXPECT_EQ(model.kit.GetAnimation(0).state, 0xABu);
    EXPECT_EQ(model.kit.GetAnimation(1).selector, 4u);
    EXPECT_EQ(model.kit.GetAnimation(2).requests, 0u);

    // A request to all visits each instance and again passes down to what hangs below. Instance 1
    // goes from 1 to 2 requests. Instance 2 goes from 1 to 3, one for itself and one through its
    // parent.
    system.RequestAnimationAll(0, vis, request, 0, VIS_SOURCE_LOCATION);
    // Posted after the request to all, so it clears the state that request has just given instance
    // 3.
    system.ResetAnimationState(0, vis, 3, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_EQ(model.kit.GetAnimation(0).requests, 2u);
    EXPECT_EQ(model.kit.GetAnimation(1).requests, 3u) << "once for itself, once below its parent";
    EXPECT_EQ(model.kit.GetAnimation(2).state, 0u) << "reset";
}

TEST_F(ModelVisTest, CallersRecordsAndTheirOwnMessages)
{
    struct Own
    {
        uint32_t a;
        uint32_t b;
    };
    // It is static because the callback below captures nothing, and a lambda without captures can
    // still write to a static.
    static uint32_t s_extra;
    const ModelVisSystem::InitCallback init = {nullptr,
                                               [](void*, uint32_t, void* record, const void* data, uint32_t extra) {
                                                   static_cast<Own*>(record)->a = *static_cast<const uint32_t*>(data);
                                                   s_extra = extra;
                                               }};
    const uint32_t seed = 41;
    // The callback runs inside this call, with the address of seed and the extra value 6. The
    // record can therefore be read straight away, without a frame.
    VisHandle* vis = system.CreateVis(0, sizeof(Own), &seed, init, nullptr, 6);
    ASSERT_NE(vis, nullptr);
    EXPECT_EQ(static_cast<const Own*>(ModelVisSystem::FindRecord(vis))->a, 41u);
    EXPECT_EQ(s_extra, 6u);
    // The unary plus at the call below turns this lambda into a plain function pointer. The
    // payload is the 4 bytes that the post returns; the 9 is written there before the frame, and
    // the frame then runs the lambda on the record.
    auto apply = [](uint32_t, void* record, void* payload) {
        static_cast<Own*>(record)->b = *static_cast<uint32_t*>(payload);
    };
    *static_cast<uint32_t*>(system.PostToRecord(0, vis, MakeVisCallbacks(+apply), 4, VIS_SOURCE_LOCATION)) = 9;
    Frame();
    EXPECT_EQ(static_cast<const Own*>(ModelVisSystem::FindRecord(vis))->b, 9u);
    EXPECT_EQ(system.GetVisCount(), 1u);
    // Destruction is a message too, so the frame has to run before the handle finds no vis and the
    // count falls to 0.
    system.DestroyVis(0, vis, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_EQ(ModelVisSystem::FindVis(vis), nullptr);
    EXPECT_EQ(system.GetVisCount(), 0u);
}
} // namespace ModelVisRecordTests
