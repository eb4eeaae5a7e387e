/*
 * Follows instances from the messages that add them to the tables a frame builds from them: the
 * depth-first group table, the draw records and the requests raised by timed triggers. Messages
 * are posted first and show their effect after the next frame, so each test posts, runs a frame
 * and then reads the vis. The trigger test also sets up an effect system of its own and
 * initialises the model system with it. It takes these apart in a fixed order, because they point
 * at each other and at locals.
 */
#include "Graphics/Scene/ModelVisSystem/Tests/ModelVisTestSupport.h"

#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Platform/StandInTrace.h"

#include <bit>

namespace ModelVisGroupTests
{
using namespace ModelVisTesting;

// Turns each group entry into a plain list of id, subtree size and instance index, the order in
// which the cases below write them.
std::vector<std::vector<uint32_t>> Entries(const ModelVis& vis)
{
    std::vector<std::vector<uint32_t>> entries;
    for (const ModelVisGroupEntry& entry : vis.groups)
        entries.push_back({entry.id, entry.subtreeSize, entry.instanceIndex});
    return entries;
}

// The subtree size counts the entry itself, so adding it to an entry's position leads past its
// whole tree. In the second case id 1 has 2, 3 and 5 below it and size 4, and position 0 + 4 holds
// the next root, id 4. Siblings keep the order they were added in (5, 7, 6 in the first case), and
// the instance index still names the slot in the message, which is why id 5 sits before id 4 but
// has index 4.
TEST_F(ModelVisTest, GroupTablesListTreesDepthFirst)
{
    struct Case
    {
        const char* name;
        std::vector<ModelVisAttachedInput> inputs;
        std::vector<std::vector<uint32_t>> entries; // id, subtree size, instance index
    };
    const Case cases[] = {
        {"one root, two children",
         {Child(one, 5, 5), Child(one, 7, 5), Child(one, 6, 5)},
         {{5, 3, 0}, {7, 1, 1}, {6, 1, 2}}},
        {"two levels and a second root",
         {Child(one, 1, 1), Child(one, 2, 1), Child(one, 3, 2), Child(one, 4, 4), Child(one, 5, 1)},
         {{1, 4, 0}, {2, 2, 1}, {3, 1, 2}, {5, 1, 4}, {4, 1, 3}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VisHandle* vis = Make();
        ModelVisAttachedInput* out =
            system.AddAttachedInstances(0, vis, static_cast<uint32_t>(c.inputs.size()), VIS_SOURCE_LOCATION);
        // The returned array is the message's own storage and has to be filled before the frame
        // applies it.
        std::copy(c.inputs.begin(), c.inputs.end(), out);
        Frame();
        EXPECT_EQ(Entries(Vis(vis)), c.entries);
    }
}

TEST_F(ModelVisTest, DrawRecordsFollowMasksAndSwitches)
{
    VisHandle* vis = Make();
    AddRoots(vis, {Root(one, 1, 0x1 | 0x4), Root(one, 2, 0x8), Root(other, 3, 0x2)});
    system.SetInstanceSwitch(0, vis, 3, 0x00010001, false, VIS_SOURCE_LOCATION);
    Frame();
    const ModelVis& model = Vis(vis);
    // Both records come from instance 1, whose mask 0x1 | 0x4 picks two submeshes. Instance 2 has
    // only bit 0x8, which no submesh carries, and the switch of instance 3 is off.
    ASSERT_EQ(model.draws.size(), 2u) << "a mask sharing no bit and a switch off draw nothing";
    const ModelVisDrawRecord& first = model.draws[0];
    EXPECT_EQ(first.templates, &one.templates[0]);
    EXPECT_EQ(first.templateCount, 2u);
    EXPECT_EQ(first.constantSource, nullptr);
    EXPECT_EQ(first.constantWord, 100u);
    EXPECT_EQ(first.lightIndex, 0u);
    const ModelVisDrawRecord& second = model.draws[1];
    EXPECT_EQ(second.constantSource, one.constants + 16);
    EXPECT_EQ(second.vectorIndex, 1u) << "the instance's vector base plus the submesh's offset";
    EXPECT_EQ(second.setupKind, 2u);

    // Turning the switch back on adds the third record. Its light index is 2 although instance 2
    // draws nothing, so the index follows the instance and not the record.
    system.SetInstanceSwitch(0, vis, 3, 0x00010001, true, VIS_SOURCE_LOCATION);
    Frame();
    ASSERT_EQ(model.draws.size(), 3u);
    EXPECT_EQ(model.draws[2].lightIndex, 2u) << "the third root";
    EXPECT_EQ(model.draws[2].vectorIndex, 4u + 1u);

    // With the last instance gone, the groups, the draws and the kit must all be empty, with
    // nothing left from the frame before.
    system.RemoveInstance(0, vis, 1, VIS_SOURCE_LOCATION);
    system.RemoveInstance(0, vis, 2, VIS_SOURCE_LOCATION);
    system.RemoveInstance(0, vis, 3, VIS_SOURCE_LOCATION);
    Frame();
    EXPECT_TRUE(model.groups.empty());
    EXPECT_TRUE(model.draws.empty());
    EXPECT_EQ(model.kit.GetInstanceCount(), 0u);
}

TEST_F(ModelVisTest, DefaultTriggersAskTheEffectSystem)
{
    VFXTesting::Registry registry;
    VFXTesting::Asset spark{{1}};
    LightPointParams point{1, 1, 1, 4, 1};
    LightEntry lamp;
    lamp.m_pPointLight = &point;
    registry.defaultEffect = &spark.record;
    // The light trigger below names 0x60, so a light has to be registered under that key for its
    // request to be made.
    registry.lights[0x60] = &lamp;
    VFXArtDefConsumer consumer;
    consumer.SetRegistries(&registry, &registry);
    VisualEffectSystem effects;
    consumer.Load(&effects);
    DynLightContext lights;
    effects.SetDynamicLights(&lights);
    const ModelVisSystemDesc desc = SmallDesc(1);
    ASSERT_TRUE(system.Init(&effects, nullptr, &desc));
    // The first number of each record picks the trigger handler. All are timed at 0.5 s, so the
    // step from frame 0.0 to frame 1.0 passes every one of them at once, and they fire in list
    // order.
    const ModelTimedTrigger triggers[] = {
        {0.5f, {3, 1, 0, 0, 0, 0x30, 0}}, {0.5f, {1, 1, 7, 0, 0, 0x10, 0}},
        {0.5f, {2, 1, 0, 0, 0, 0x20, 0}}, {0.5f, {5, 1, 7, 0xA, 0xB, 0, 0}},
        {0.5f, {6, 1, 7, 0, 0, 0x60, 0}}, {0.5f, {4, 1, 0, 0, std::bit_cast<uint32_t>(2.0f), 0x44, 0}},
        {0.5f, {9, 1, 0, 0, 0, 0x90, 0}},
    };
    one.model.triggers = triggers;
    one.model.triggerCount = std::size(triggers);
    VisHandle* vis = Make();
    AddChildren(vis, {Child(one, 1, 1), Child(one, 2, 1), Child(one, 3, 3)});
    Frame(0.0);
    Frame(1.0);
    // Three instances, one request per effect kind each; kinds 3 and 9 do nothing. The placed
    // instances carry no light and the joint markers are off, so the update job posts nothing.
    using namespace VFXRequestFlags;
    std::vector<uint8_t> kinds;
    for (const VFXRequest& request : effects.PeekRequests())
    {
        // Only the four kind bits are kept, so other flags on a request do not disturb the
        // comparison.
        kinds.push_back(request.flags & (kEffect | kLight | kSound | kJointMarker));
        if (request.flags & kEffect)
        {
            EXPECT_EQ(request.key.owner, reinterpret_cast<uintptr_t>(&Vis(vis))) << "keyed by the vis";
        }
    }
    // In list order these come from the triggers of kinds 1, 2, 5 and 6. Kind 4 asks for an
    // animation and leaves no effect request. Three instances make 3 * 4 = 12 requests.
    const std::vector<uint8_t> once = {kEffect, kSound, kEffect, kLight};
    std::vector<uint8_t> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(kinds, expected);
    // The animation trigger asked for parent id 1 with bone key 0: the root 1 itself and the
    // instance attached to it.
    Frame(1.0);
    EXPECT_EQ(Vis(vis).kit.GetAnimation(0).state, 0x44u);
    EXPECT_EQ(Vis(vis).kit.GetAnimation(1).state, 0x44u);
    EXPECT_EQ(Vis(vis).kit.GetAnimation(2).state, 0u) << "a root of its own";
    // The model system lets go of the effect system first. The lights are detached next, because
    // they are declared after the effect system and so are destroyed before it.
    system.Reset();
    effects.SetDynamicLights(nullptr);
    consumer.Teardown(&effects);
}
} // namespace ModelVisGroupTests
