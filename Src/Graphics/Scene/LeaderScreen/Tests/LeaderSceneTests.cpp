// The leader scene renderer on the software device: the frame's order and composite, the
// light rig, the screen offset, the shadow passes, the material kinds of the geometry passes,
// the ambient occlusion, the skin program and the shared buffers.
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"

#include "BLP/Package/Hash.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/LeaderScreen/Tests/LeaderFixture.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cmath>
#include <cstring>
#include <vector>

namespace LeaderSceneTests
{
using LeaderTest::FixtureLeader;
using LeaderTest::FixtureRig;
using LeaderTest::IndexOf;
using LeaderTest::Named;
using LeaderTest::RecordedSet;

// A small frame keeps the expected numbers easy to follow: its centre is (32, 24), and the offset
// test derives its pixel and clip-space values from these two sizes.
constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 48;

// Opaque: aniso, skin, glass and an unknown kind; transparent: glass and cloth; one unwrap,
// one shadow node and two wig passes.
FixtureLeader MakeLeader()
{
    // The counts and their order are what other tests index by: four opaque nodes, two transparent
    // ones and two wig passes give six main draws and seven depth draws. Changing an entry here
    // shifts the expected method lists. The entry holds a raw pointer to bounds kept by the
    // fixture, so the fixture has to outlive every render that uses it.
    return FixtureLeader({{0}, {4}, {8}, {32}}, {{8}, {2}}, {{26}}, {{20}}, 2);
}

// GoogleTest builds a new fixture object for each test, so changes a test makes to the frame, the
// camera or the renderer's stage do not carry over. State held by singletons does, and a test that
// touches one has to put it back itself.
class LeaderSceneTest : public WorldViewRendererTest, protected LeaderTest::LeaderStage
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the stage is created on the device it starts. If
        // the assertion below fails, GoogleTest skips the test body but still runs TearDown.
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(CreateStage(kWidth, kHeight, 256, {"main", "resolve", "final"}));
        // Both sizes are converted before dividing: integer division of 64 by 48 would give 1
        // instead of 1.333 and quietly change the projection.
        camera.aspect = float(kWidth) / float(kHeight);
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, while the base's renderer is still up.
        ReleaseStage();
        WorldViewRendererTest::TearDown();
    }
    // One frame's submitted sets; the frame is ended afterwards.
    std::vector<RecordedSet> Render(bool bloomDisabled = true, bool useEntryCamera = false)
    {
        const float clear[4] = {1.3f, 0.3f, 0.3f, 1.0f};
        LeaderScene_Render(renderer, clear, frame, camera, nullptr, false, false, useEntryCamera, bloomDisabled);
        // The submitted sets are taken before EndFrame and returned by value. Callers keep the
        // vector in a local, because the entries that Named picks out refer to its elements.
        std::vector<RecordedSet> sets = LeaderTest::Submitted();
        EndFrame();
        return sets;
    }
    // States are passed by hash, so a misspelt name would still compile and simply be another
    // state. For the leader in slot 0 the request also has a second effect that several tests rely
    // on: it lets the scene be composited.
    void Request(uint32_t slot, const char* state)
    {
        ZhqModelFramework::AnimationRequest request = {};
        request.Init(BLP::HashName(state), BLP::HashName("ANY"));
        LeaderScene_RequestAnimation(renderer, slot, request);
    }

    LeaderCamera camera;
};

TEST_F(LeaderSceneTest, TheSceneIsCompositedOnlyAfterTheFirstRequestFollowingTheLeader)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 11);
    // Cleared after the actor is set, so that the readiness and the composite seen below can only
    // come from the frames and the request that follow.
    LeaderScene_ClearFlags(renderer);
    EXPECT_FALSE(LeaderScene_IsReady(renderer));
    // The first frame already makes the scene ready, yet neither frame composites. The second
    // shows that waiting another frame is not enough: only the request opens the composite.
    for (int frameNumber = 0; frameNumber < 2; ++frameNumber)
    {
        const std::vector<RecordedSet> sets = Render();
        EXPECT_TRUE(Named(sets, "ColorKey").empty()) << "frame " << frameNumber << " keeps the cleared output";
        EXPECT_NE(IndexOf(sets, "Leader Main Pass"), -1) << "the scene is still drawn";
        EXPECT_TRUE(LeaderScene_IsReady(renderer));
    }
    Request(0, "GREETING");
    const std::vector<RecordedSet> sets = Render();
    const auto keys = Named(sets, "ColorKey");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->target, frame.finalOutput);
    // IndexOf gives the first match, and exactly one exists, so equality with the last index means
    // nothing is submitted after it.
    EXPECT_EQ(IndexOf(sets, "ColorKey"), int(sets.size()) - 1) << "the composite ends the frame";

    // With bloom the composite runs through the bloom chain instead.
    const std::vector<RecordedSet> bloomed = Render(false);
    EXPECT_TRUE(Named(bloomed, "ColorKey").empty());
    EXPECT_FALSE(Named(bloomed, "Bloom Downsample").empty());
}

TEST_F(LeaderSceneTest, TheColourKeyIsTheLeadersUnlessAnOverrideNamesOne)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 11);
    struct Case
    {
        uint32_t overrideHash;
        uint16_t key;
    };
    // No colour key carries this name: the built-in "no key" texture.
    const Case cases[] = {{0, 11}, {BLP::HashName("NO_SUCH_KEY"), 7}, {0, 11}};
    for (const Case& c : cases)
    {
        LeaderScene_SetColorKeyOverride(renderer, c.overrideHash);
        // Without a request the first pass through the loop would record no ColorKey set, and
        // there would be no draw to inspect.
        Request(0, "IDLE");
        const std::vector<RecordedSet> sets = Render();
        const auto keys = Named(sets, "ColorKey");
        ASSERT_EQ(keys.size(), 1u);
        ASSERT_EQ(keys[0]->draws.size(), 1u);
        // The composite reads the colour key from texture slot 7 and the resolved scene from slot
        // 0. The override may change only the former.
        EXPECT_EQ(keys[0]->draws[0].description.textures[7], c.key) << c.overrideHash;
        EXPECT_EQ(keys[0]->draws[0].description.textures[0], frame.resolveTarget);
        EXPECT_EQ(renderer->colorKeyOverride, c.overrideHash);
    }
}

TEST_F(LeaderSceneTest, TheBackgroundDrawsBeforeTheDepthIsClearedForTheLeader)
{
    FixtureLeader leader = MakeLeader();
    FixtureLeader background({{6}}, {}, {}, {}, 0);
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    LeaderScene_SetActor(renderer, &background.entry, 1, 7);
    const std::vector<RecordedSet> sets = Render();
    const int clear = IndexOf(sets, "Leader Clear Backbuffer");
    ASSERT_NE(clear, -1);
    // The search for the second pass starts one past the first. Were there only one main pass, or
    // none, secondMain would be -1 and the assertion would stop the test before sets is indexed
    // with firstMain.
    const int firstMain = IndexOf(sets, "Leader Main Pass");
    const int secondMain = IndexOf(sets, "Leader Main Pass", firstMain + 1);
    ASSERT_NE(secondMain, -1);
    EXPECT_LT(IndexOf(sets, "Leader Z-Prime Pass"), clear);
    EXPECT_LT(firstMain, clear) << "the background's main pass";
    EXPECT_GT(secondMain, clear) << "the leader's main pass";
    // The draw count tells whose pass it is: the background has a single node, while the leader
    // from MakeLeader would record six draws.
    EXPECT_EQ(sets[firstMain].draws.size(), 1u) << "one node of the background";
    EXPECT_EQ(sets[clear].depth, frame.mainDepth);
    // The depth starts at the far plane, so the background's own nodes hide each other, and the
    // clear set puts it there again for the leader.
    EXPECT_EQ(sets[0].kind, Graphics::CommandKind::ClearDS);
    // For a depth clear the recorded value sits in the first colour channel.
    EXPECT_EQ(sets[0].clearColor[0], 1.0f);
}

TEST_F(LeaderSceneTest, ARigUsesTheLastThreeLightsOfItsEntryInReverse)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    FixtureRig rig(5);
    LeaderScene_SetLightRig(renderer, &rig.entry);
    ASSERT_NE(renderer->rig, nullptr);
    // The rig keeps the full count of five; the limit of three applies only when shadows are drawn
    // and the view set is filled, as the checks below show.
    ASSERT_EQ(renderer->rig->lightCount, 5u);
    const std::vector<RecordedSet> sets = Render();
    EXPECT_EQ(Named(sets, "Leader Shadow Pass").size(), 3u) << "lights past the third cast nothing";
    EXPECT_EQ(Named(sets, "Leader Hair Shadow Pass").size(), 3u);
    const uint8_t* view = Graphics::Renderer::MapBuffer(renderer->actors[0]->viewSet);
    ASSERT_NE(view, nullptr);
    // Mapping gives this frame's bytes: render again to fill them, then read.
    const float clear[4] = {};
    // Called directly instead of through Render(), which ends the frame: the buffer has to be
    // mapped in the same frame that wrote it.
    LeaderScene_Render(renderer, clear, frame, camera, nullptr, false, false, false, true);
    view = Graphics::Renderer::MapBuffer(renderer->actors[0]->viewSet);
    // The intensities are the first components of rows 16, 17 and 18, at bytes 256, 272 and 288.
    // With five lights the values 5, 4, 3 show that the entry's last light comes first.
    float intensities[3];
    for (int i = 0; i < 3; ++i)
        std::memcpy(&intensities[i], view + 16 * (16 + i), 4);
    EXPECT_EQ(intensities[0], 5.0f);
    EXPECT_EQ(intensities[1], 4.0f);
    EXPECT_EQ(intensities[2], 3.0f);
    uint32_t count = 0;
    // The light count is an integer at byte 848, the start of row 53. It holds 3, the number of
    // lights used, not the rig's 5.
    std::memcpy(&count, view + 848, 4);
    EXPECT_EQ(count, 3u);
    float direction[3];
    // Row 19, at byte 304, follows directly after the three intensity rows and holds the first
    // light's direction.
    std::memcpy(direction, view + 16 * 19, 12);
    EXPECT_FLOAT_EQ(direction[1], -1.0f) << "directions are normalised";
}

TEST_F(LeaderSceneTest, OddRigsLightNothingAndAreRefusedWhenTheyLie)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    FixtureRig none(0);
    LeaderScene_SetLightRig(renderer, &none.entry);
    std::vector<RecordedSet> sets = Render();
    EXPECT_TRUE(Named(sets, "Leader Shadow Pass").empty());
    // The clear has to run even with no light, otherwise the map would keep the depths of an
    // earlier frame.
    EXPECT_EQ(Named(sets, "Leader Shadow Clear").size(), 1u);

    FixtureRig lying(2);
    lying.entry.m_nLightCount = 9; // more than its array holds
    LeaderScene_SetLightRig(renderer, &lying.entry);
    ASSERT_NE(renderer->rig, nullptr);
    // A count that cannot be true drops all the lights rather than clamping to the two that exist.
    // The rig itself stays, so its cubes still light the nodes and only the shadow passes
    // disappear.
    EXPECT_EQ(renderer->rig->lightCount, 0u);
    EXPECT_EQ(renderer->rig->environmentCube, 4u) << "the cubes are kept";
    sets = Render();
    EXPECT_TRUE(Named(sets, "Leader Shadow Pass").empty());

    // Without a rig the built-in black cube lights the nodes.
    LeaderScene_DropLightRig(renderer);
    // The actor is set again once the rig is gone, so the state block read below belongs to an
    // actor placed without any rig.
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    Graphics::DrawState state;
    ASSERT_TRUE(
        Graphics::Renderer::CopyStateBlock(renderer->actors[0]->lists[LeaderActor::kOpaque].items[0].state, state));
    // Slots 1 and 3 hold the built-in cube 3 here, as opposed to cube 4, which the fixture's rig
    // supplied above.
    EXPECT_EQ(state.textures[1], 3u);
    EXPECT_EQ(state.textures[3], 3u);
    EXPECT_EQ(state.textures[0], 2u) << "the node's own texture stays";
    EXPECT_EQ(state.textures[21], renderer->actors[0]->boneBuffer);
}

TEST_F(LeaderSceneTest, TheScreenOffsetMovesOnlyTheLeadersWindow)
{
    FixtureLeader leader = MakeLeader();
    FixtureLeader background({{6}}, {}, {}, {}, 0);
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    LeaderScene_SetActor(renderer, &background.entry, 1, 7);
    Render();
    // A copy, not a reference: the next Render writes the actor's projection again, and the
    // centred values would be lost. The two references below are meant to see the new ones.
    const ZhqMatrixRow centred = renderer->actors[0]->projection;
    // The y offset is counted from the middle of the frame: 30 - 48 / 2 = 6. The x position 16
    // lies halfway between the left edge and the centre at 32, so its distance is 16 from either.
    LeaderScene_SetPosition(renderer, 16.0f, 30.0f); // offset (16, 6) pixels
    EXPECT_EQ(renderer->offset[0], 16.0f);
    EXPECT_EQ(renderer->offset[1], 6.0f);
    Render();
    const ZhqMatrixRow& moved = renderer->actors[0]->projection;
    const ZhqMatrixRow& still = renderer->actors[1]->projection;
    EXPECT_FLOAT_EQ(moved.mRow0.x, centred.mRow0.x) << "the same perspective";
    EXPECT_FLOAT_EQ(moved.mRow1.y, centred.mRow1.y);
    EXPECT_NE(moved.mRow2.x, centred.mRow2.x) << "a shifted window";
    EXPECT_NE(moved.mRow2.y, centred.mRow2.y);
    // The background can be compared with the leader's centred projection because both actors are
    // drawn with the same camera and frame size.
    EXPECT_FLOAT_EQ(still.mRow2.x, centred.mRow2.x) << "the background stays centred";
    EXPECT_FLOAT_EQ(still.mRow2.y, centred.mRow2.y);
    // 16 of the 32 pixels of a half width: the image moves half of it.
    EXPECT_NEAR(std::fabs(moved.mRow2.x), 2.0f * 16.0f / float(kWidth), 1e-5f);
    // 6 of the 24 pixels of a half height give 0.25. The absolute value leaves the sign, which
    // depends on the axis direction, out of the check.
    EXPECT_NEAR(std::fabs(moved.mRow2.y), 2.0f * 6.0f / float(kHeight), 1e-5f);
}

TEST_F(LeaderSceneTest, APlaceholderShadowMapSkipsBothShadowPassesButStillClears)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    FixtureRig rig(1);
    LeaderScene_SetLightRig(renderer, &rig.entry);
    std::vector<RecordedSet> sets = Render();
    const auto shadow = Named(sets, "Leader Shadow Pass");
    ASSERT_EQ(shadow.size(), 1u);
    // One light: only the top-left quadrant of the 256-texel map.
    EXPECT_EQ(shadow[0]->viewport[0], 0.0f);
    EXPECT_EQ(shadow[0]->viewport[1], 0.0f);
    EXPECT_EQ(shadow[0]->viewport[2], 128.0f);
    EXPECT_EQ(shadow[0]->viewport[3], 128.0f);
    EXPECT_EQ(shadow[0]->depth, shadowDepth);
    EXPECT_EQ(shadow[0]->draws.size(), 1u);
    EXPECT_EQ(shadow[0]->draws[0].method, 20u) << "shadow nodes draw with their own kind";
    EXPECT_EQ(Named(sets, "Leader Hair Shadow Pass").size(), 1u);

    // A map one texel high is a placeholder.
    Graphics::DepthTargetDesc flat;
    flat.width = 256;
    flat.height = 1;
    flat.format = 55;
    const uint16_t flatDepth = Graphics::Renderer::CreateDepthTarget(flat, 0);
    const uint16_t flatTexture = Graphics::Renderer::CreateTextureFromDepthTarget(flatDepth, "flat");
    // The maps are swapped while the actor and the rig stay in place, so the next frame has to
    // judge the new map by itself. The shared resources are destroyed before they are created
    // again with other handles.
    LeaderScene_DestroySharedResources();
    LeaderScene_CreateSharedResources(0, flatTexture, flatDepth, false);
    sets = Render();
    EXPECT_TRUE(Named(sets, "Leader Shadow Pass").empty());
    EXPECT_TRUE(Named(sets, "Leader Hair Shadow Pass").empty());
    EXPECT_EQ(Named(sets, "Leader Shadow Clear").size(), 1u);
    // Only the light's passes are skipped; the hair still goes into the camera's depth.
    EXPECT_NE(IndexOf(sets, "Leader Z-Prime Hair Pass"), -1);
    // The stage's own map is put back before the flat one is released, so the shared resources
    // never refer to a released handle. The texture goes before the depth target it was made from.
    LeaderScene_DestroySharedResources();
    LeaderScene_CreateSharedResources(0, shadowTexture, shadowDepth, false);
    Graphics::Renderer::ReleaseTexture(flatTexture);
    Graphics::Renderer::ReleaseDepthTarget(flatDepth);
}

// The leader draws its shadows into the game lighting's shadow map: the options' shadows on
// record both passes, off (the map 1 x 1, the same handles) skip them and keep the clear.
TEST_F(LeaderSceneTest, TheGameLightingsShadowSwitchDecidesTheShadowPasses)
{
    Lighting::GameLighting& lighting = Lighting::GameLighting::Get();
    ASSERT_TRUE(lighting.Setup("", true, 256, 55));
    const uint16_t texture = lighting.GetShadowMapTexture(), depth = lighting.GetShadowDepthTarget();
    // From here the shared resources hold the lighting's handles, and they are not created again
    // inside the loop. The renderer therefore has to notice the switch through the map behind the
    // same handles.
    LeaderScene_DestroySharedResources();
    LeaderScene_CreateSharedResources(0, texture, depth, false);
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    FixtureRig rig(1);
    LeaderScene_SetLightRig(renderer, &rig.entry);
    const struct
    {
        bool shadows;
        size_t passes;
    } cases[] = {{true, 1}, {false, 0}, {true, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shadows ? "shadows on" : "shadows off");
        lighting.SetShadowsEnabled(c.shadows);
        // The switch alone is followed by a resize, which gives the map its new size. The
        // assertions after it make sure that the handles survived, as the shared resources still
        // use them.
        lighting.ResizeShadowMaps();
        ASSERT_EQ(lighting.GetShadowMapTexture(), texture);
        ASSERT_EQ(lighting.GetShadowDepthTarget(), depth);
        const std::vector<RecordedSet> sets = Render();
        const auto shadow = Named(sets, "Leader Shadow Pass");
        EXPECT_EQ(shadow.size(), c.passes);
        EXPECT_EQ(Named(sets, "Leader Hair Shadow Pass").size(), c.passes);
        const auto clear = Named(sets, "Leader Shadow Clear");
        ASSERT_EQ(clear.size(), 1u);
        EXPECT_EQ(clear[0]->depth, depth);
        if (!shadow.empty())
        {
            EXPECT_EQ(shadow[0]->depth, depth);
        }
    }
    // The order matters: the shared resources go back to the stage's map before Shutdown ends the
    // lighting that owns the other one. The lighting is a singleton, so its switch is also turned
    // off for the tests that follow.
    LeaderScene_DestroySharedResources();
    LeaderScene_CreateSharedResources(0, shadowTexture, shadowDepth, false);
    lighting.Shutdown();
    lighting.SetShadowsEnabled(false);
}

TEST_F(LeaderSceneTest, MaterialKindsChooseTheirPassesAndMethods)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    struct Case
    {
        uint32_t detail;
        uint32_t force;
        std::vector<uint16_t> main; // opaque aniso, skin, glass, unknown, then two wig passes
        uint16_t additive;
        uint16_t hairDepth;
    };
    const Case cases[] = {
        {0, 0, {13, 17, 8, 32, 18, 18}, 19, 25},
        {1, 0, {0, 4, 8, 32, 7, 7}, 8, 24},
        {2, 0, {9, 4, 8, 32, 7, 7}, 8, 24},
        {0, 1, {9, 4, 8, 32, 7, 7}, 8, 24}, // forced to detail level 2
    };
    for (const Case& c : cases)
    {
        // Only the frame record changes between cases. The actor is set once, so the methods have
        // to be chosen at each render and not when the actor is placed.
        frame.detailLevel = c.detail;
        frame.forceDetailTwo = c.force;
        const std::vector<RecordedSet> sets = Render();
        const auto main = Named(sets, "Leader Main Pass");
        ASSERT_EQ(main.size(), 1u);
        std::vector<uint16_t> methods;
        for (const auto& draw : main[0]->draws)
            methods.push_back(draw.method);
        EXPECT_EQ(methods, c.main) << "detail " << c.detail;
        EXPECT_EQ(main[0]->pipeline, 31u);

        // Only the transparent glass node draws additively.
        const auto additive = Named(sets, "Leader Transparent Pass - Additive");
        ASSERT_EQ(additive.size(), 1u);
        // MakeLeader also has a glass node in its opaque list, but that one is drawn in the main
        // pass with method 8 at every detail level. The transparent cloth node must not appear
        // here.
        ASSERT_EQ(additive[0]->draws.size(), 1u);
        EXPECT_EQ(additive[0]->draws[0].method, c.additive);
        EXPECT_EQ(additive[0]->pipeline, 32u);

        // Depth: opaque nodes last to first, the hair, then the transparent nodes but glass.
        const auto depth = Named(sets, "Leader Z-Prime Pass");
        ASSERT_EQ(depth.size(), 1u);
        // Seven draws: indices 0 to 3 are the opaque nodes, 4 and 5 the two wig passes, and 6 the
        // transparent cloth node. The transparent glass node is left out.
        ASSERT_EQ(depth[0]->draws.size(), 4u + 2u + 1u);
        EXPECT_EQ(depth[0]->draws[0].method, 23u);
        EXPECT_EQ(depth[0]->draws[4].method, c.hairDepth);
        EXPECT_EQ(depth[0]->draws[4].instances, 4u) << "the last wig pass first: its strands as instances";
        EXPECT_EQ(depth[0]->draws[6].method, 23u);
        EXPECT_EQ(depth[0]->target, 0u);
        EXPECT_EQ(depth[0]->pipeline, 35u);
    }
}

TEST_F(LeaderSceneTest, MainMethodsFollowTheKindAndTheDrawMode)
{
    struct Case
    {
        uint16_t kind;
        bool force;
        uint16_t methods[3];
    };
    // The three methods are for draw modes 0, 1 and 2. The force flag matters only in mode 0: kind
    // 1 gives 14 with it and 13 without, kind 3 gives 16 and 15. Kinds 6, 8 and 32 keep their own
    // number in every mode.
    const Case cases[] = {{0, false, {13, 0, 9}},  {1, true, {14, 1, 10}}, {1, false, {13, 1, 10}},
                          {2, false, {15, 2, 11}}, {3, true, {16, 3, 12}}, {3, false, {15, 3, 12}},
                          {4, true, {17, 4, 4}},   {6, false, {6, 6, 6}},  {8, false, {8, 8, 8}},
                          {32, true, {32, 32, 32}}};
    for (const Case& c : cases)
        for (uint32_t d = 0; d < 3; ++d)
            EXPECT_EQ(LeaderPasses::MainMethod(c.kind, c.force, d), c.methods[d]) << c.kind << " at " << d;
    // A name that is not known maps to 32, the same kind MakeLeader uses for its unknown node, and
    // MainMethod passes it through unchanged.
    EXPECT_EQ(LeaderHead::MethodFromHash(Graphics::Renderer::HashName("no such method")), 32u);
    EXPECT_EQ(LeaderHead::MethodFromHash(Graphics::Renderer::HashName("glass")), 8u);
}

TEST_F(LeaderSceneTest, NodeAndHairConstantsSitWhereTheShadersReadThem)
{
    // The 9 is the node's bone index, read back from its constants below. The single wig pass
    // makes the second draw of the main pass.
    FixtureLeader leader({{6, false, 9}}, {}, {}, {}, 1);
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    const std::vector<RecordedSet> sets = Render();
    const auto main = Named(sets, "Leader Main Pass");
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(main[0]->draws.size(), 2u);
    const std::vector<uint8_t>& node = main[0]->draws[0].constants;
    ASSERT_EQ(node.size(), 144u);
    float translucency[3];
    uint32_t bone = 0;
    // The translucency fills the first three components of row 7, at byte 112, and the bone index
    // takes the fourth, at byte 124. The index is copied as an integer, since reading it as a
    // float would give another value.
    std::memcpy(translucency, &node[112], 12);
    std::memcpy(&bone, &node[124], 4);
    EXPECT_EQ(translucency[2], 0.75f);
    EXPECT_EQ(bone, 9u);
    const std::vector<uint8_t>& hair = main[0]->draws[1].constants;
    ASSERT_EQ(hair.size(), 144u);
    uint32_t words[5];
    std::memcpy(words, &hair[16], sizeof words);
    EXPECT_EQ(words[0], 1024u) << "random lookup entries";
    EXPECT_EQ(words[1], 3u);
    EXPECT_EQ(words[2], 4u);
    float gloss = 0.0f;
    std::memcpy(&gloss, &hair[108], 4);
    EXPECT_EQ(gloss, 9.0f);
    uint32_t hairBone = 0, total = 0;
    // The hair block keeps its bone index at byte 124, the same place as in the node block, so
    // both layouts have to move together.
    std::memcpy(&hairBone, &hair[124], 4);
    std::memcpy(&total, &hair[128], 4);
    EXPECT_EQ(hairBone, 7u);
    EXPECT_EQ(total, 30u);
    EXPECT_EQ(main[0]->draws[1].instances, 3u);
    // The hair control points are moved first.
    EXPECT_NE(IndexOf(sets, "Leader Hair CP Transform"), -1);
    EXPECT_LT(IndexOf(sets, "Leader Hair CP Transform"), IndexOf(sets, "Leader Main Pass"));
}

TEST_F(LeaderSceneTest, AmbientOcclusionOffReadsOneAndSkipsTheFilters)
{
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    // Off the centre, so the projection's window terms are not zero.
    LeaderScene_SetPosition(renderer, 10.0f, 40.0f);
    std::vector<RecordedSet> sets = Render();
    EXPECT_EQ(Named(sets, "LeaderAOGen").size(), 1u);
    EXPECT_EQ(Named(sets, "LeaderAODeinterleave1").size(), 1u);
    EXPECT_EQ(Named(sets, "LeaderAODeinterleave2").size(), 1u);
    EXPECT_EQ(Named(sets, "LeaderAOGen")[0]->target, renderer->ambientOcclusion.first);
    // Recorded in the default state, with the occlusion on; the toggle further down starts from
    // here.
    EXPECT_EQ(Named(sets, "LeaderAOGen")[0]->pipeline, 68u);
    // The occlusion's constants: the leader's projection and its inverse.
    ASSERT_EQ(Named(sets, "LeaderAOGen")[0]->draws.size(), 1u);
    const std::vector<uint8_t>& constants = Named(sets, "LeaderAOGen")[0]->draws[0].constants;
    ASSERT_GE(constants.size(), 128u);
    ZhqMatrixRow projection, inverse;
    std::memcpy(&projection, constants.data(), 64);
    std::memcpy(&inverse, constants.data() + 64, 64);
    // Compared byte for byte, as the projection is expected to be copied unchanged. The inverse is
    // computed, so it is checked through the product with a tolerance instead.
    EXPECT_EQ(std::memcmp(&projection, &renderer->actors[0]->projection, 64), 0);
    EXPECT_NE(projection.mRow2.x, 0.0f);
    const ZhqMatrixRow product = projection * inverse;
    const float* m = &product.mRow0.x;
    // The pointer walks all 16 floats across the four rows, which lie one after another. The
    // indices 0, 5, 10 and 15, where i % 5 is 0, form the diagonal of the identity.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-4f) << i;

    // The toggle returns the new state, so false means the occlusion is now off.
    EXPECT_FALSE(LeaderScene_ToggleAmbientOcclusion(renderer));
    sets = Render();
    EXPECT_TRUE(Named(sets, "LeaderAOGen").empty());
    EXPECT_TRUE(Named(sets, "LeaderAODeinterleave1").empty());
    bool cleared = false;
    // With the filters skipped, the target still has to be cleared to 1 in every channel.
    // Otherwise later passes would read the occlusion left by an earlier frame.
    for (const RecordedSet& set : sets)
        if (set.kind == Graphics::CommandKind::ClearRT && set.target == renderer->ambientOcclusion.first)
        {
            cleared = true;
            for (float channel : set.clearColor)
                EXPECT_EQ(channel, 1.0f);
        }
    EXPECT_TRUE(cleared);
    EXPECT_TRUE(LeaderScene_ToggleAmbientOcclusion(renderer)) << "twice restores it";
}

TEST_F(LeaderSceneTest, TheSkinProgramBlursBySuccessiveVarianceDifferences)
{
    const LeaderSkinRenderer& skin = renderer->skin;
    // One opening accumulation and five groups of three make 16 steps. Step 1 thus starts the
    // first Gaussian and step 13 the fifth.
    ASSERT_EQ(skin.stepCount, 16u);
    EXPECT_EQ(skin.steps[0].operation, LeaderSkinRenderer::kAccumulate);
    EXPECT_EQ(skin.steps[0].method, 31u);
    EXPECT_EQ(skin.steps[1].operation, LeaderSkinRenderer::kHorizontalBlur);
    EXPECT_EQ(skin.steps[1].method, 29u);
    EXPECT_EQ(skin.steps[2].operation, LeaderSkinRenderer::kVerticalBlur);
    EXPECT_EQ(skin.steps[2].kind, 28u);
    EXPECT_EQ(skin.steps[3].kind, 29u);
    float values[4];
    skin.StepConstants(skin.steps[1], values); // Gaussian 1
    // Each blur works on the result of the one before, and the variances of successive Gaussians
    // add up. Going from 0.0064 to 0.0484 needs only the difference 0.042, a width of about 0.205;
    // from 1.99 to 7.41 it is 5.42, about 2.328.
    EXPECT_FLOAT_EQ(values[0], std::sqrt(0.0484f - 0.0064f));
    skin.StepConstants(skin.steps[13], values); // Gaussian 5
    EXPECT_FLOAT_EQ(values[0], std::sqrt(7.41f - 1.99f));
    skin.StepConstants(skin.steps[15], values);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_FLOAT_EQ(values[1], 0.078f);

    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    const std::vector<RecordedSet> sets = Render();
    const auto steps = Named(sets, "Skin Pass");
    ASSERT_EQ(steps.size(), 16u);
    ASSERT_EQ(steps[1]->draws.size(), 1u);
    // The 16 bytes are the four floats of StepConstants, so the width checked on the program above
    // is followed here into the recorded draw.
    ASSERT_EQ(steps[1]->draws[0].constants.size(), 16u);
    float width = 0.0f;
    std::memcpy(&width, steps[1]->draws[0].constants.data(), 4);
    EXPECT_FLOAT_EQ(width, std::sqrt(0.0484f - 0.0064f));
    // The blur cannot read and write one texture at once: the initial render fills texture 0, and
    // the horizontal step reads on from there into texture 1.
    EXPECT_EQ(steps[1]->target, skin.skinTargets[1]) << "the horizontal blur writes texture 1";
    EXPECT_EQ(steps[0]->target, skin.accumulation);
    const auto initial = Named(sets, "Leader Skin Initial Offscreen Render");
    ASSERT_EQ(initial.size(), 1u);
    EXPECT_EQ(initial[0]->target, skin.skinTargets[0]);
    // The skin is rendered at its own size of 1024, not at the frame's 64 by 48.
    EXPECT_EQ(initial[0]->viewport[2], 1024.0f);
    // One draw, because the kind 4 node is the only skin among the leader's nodes.
    ASSERT_EQ(initial[0]->draws.size(), 1u);
    EXPECT_EQ(initial[0]->draws[0].method, 26u);
    EXPECT_EQ(Named(sets, "Leader Skin Blur Width")[0]->draws[0].method, 27u);
}

// The shadows are fitted to the leader where it stands: moved, or another leader in its place
// (even at the same address), they are fitted again; the same frame again keeps them.
TEST_F(LeaderSceneTest, ShadowsAreFittedAgainWhenTheLeaderMovesOrChanges)
{
    FixtureRig rig(1);
    LeaderScene_SetLightRig(renderer, &rig.entry);
    // The shadow position a fit of these points in this transform gives the rig's one light.
    auto expected = [&](const FixtureLeader& figure, const ZhqMatrixRow& transform) {
        // The reference fit uses a fresh light that takes over only the direction, so nothing from
        // an earlier fit in the renderer's rig can slip into the expected position.
        LeaderLight light;
        light.direction = renderer->rig->lights[0].direction;
        LeaderLightRig alone;
        alone.lights = &light;
        alone.lightCount = 1;
        LeaderPasses::FitShadows(alone, figure.entry.m_pBoundingVerts, figure.entry.m_nBoundingVerts, transform);
        // The light lives on the stack, so the rig is detached from it before going out of scope
        // and never treats it as an array of its own.
        alone.lights = nullptr;
        return light.shadowPosition;
    };
    auto expectAt = [&](const ZhqVector3& wanted, const char* what) {
        const ZhqVector3& got = renderer->rig->lights[0].shadowPosition;
        EXPECT_NEAR(got.x, wanted.x, 1e-5f) << what;
        EXPECT_NEAR(got.y, wanted.y, 1e-5f) << what;
        EXPECT_NEAR(got.z, wanted.z, 1e-5f) << what;
    };
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    Render();
    expectAt(expected(leader, frame.transform), "placed");
    ZhqMatrixRow::Translation(frame.transform, 0.0f, 0.0f, 4.0f);
    Render();
    expectAt(expected(leader, frame.transform), "moved up");
    // Nothing has changed since the last frame, so the position has to stay the one fitted for the
    // raised leader.
    Render();
    expectAt(expected(leader, frame.transform), "the same frame again");
    // Another figure, twice as wide, in the same memory.
    leader.bounds = {ZhqVector3{-2.0f, 0.0f, 0.0f}, ZhqVector3{2.0f, 0.0f, 2.0f}};
    // Assigning the vector may have moved its storage, so the entry's pointer is set again. The
    // entry itself keeps its address, which means that comparing addresses could not reveal the
    // new figure.
    leader.entry.m_pBoundingVerts = leader.bounds.data();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    Render();
    expectAt(expected(leader, frame.transform), "another leader");
    // The farthest point, (2, 0, 2), is 2 across and 1 up from the centre, which gives a radius of
    // sqrt(5) and a size of about 4.472.
    EXPECT_FLOAT_EQ(renderer->rig->lights[0].shadowSize[0], 2.0f * std::sqrt(5.0f)) << "from the centre (0, 0, 1)";
}

// The light and screen sets are written only when what they hold changes: moving the leader or
// resizing the frame reaches them in the very frame it happens (read back in that frame).
TEST_F(LeaderSceneTest, LightAndScreenSetsTakeEveryChangeInItsFrame)
{
    FixtureRig rig(1);
    LeaderScene_SetLightRig(renderer, &rig.entry);
    FixtureLeader leader = MakeLeader();
    LeaderScene_SetActor(renderer, &leader.entry, 0, 7);
    const LeaderActor& actor = *renderer->actors[0];
    const float clear[4] = {1.3f, 0.3f, 0.3f, 1.0f};
    auto renderAndRead = [&](uint16_t set, uint32_t bytes) {
        LeaderScene_Render(renderer, clear, frame, camera, nullptr, false, false, false, true);
        // Mapped between the render and EndFrame, so these are the bytes this frame uses. They are
        // copied out because the mapping is not used past the end of the frame.
        const uint8_t* mapped = Graphics::Renderer::MapBuffer(set);
        // A null mapping gives an empty vector, which the callers' size assertions then catch
        // before anything is read from it.
        std::vector<uint8_t> held(mapped, mapped != nullptr ? mapped + bytes : mapped);
        EndFrame();
        return held;
    };
    const struct
    {
        float lift;
        // The first two steps are equal, so the second must keep the contents without a change.
        // After that only the lift or only the width changes at a time, which shows that neither
        // relies on the other to be noticed.
        uint32_t width;
    } steps[] = {{0.0f, kWidth}, {0.0f, kWidth}, {4.0f, kWidth}, {4.0f, kWidth / 2}, {-2.0f, kWidth / 2}};
    for (const auto& step : steps)
    {
        ZhqMatrixRow::Translation(frame.transform, 0.0f, 0.0f, step.lift);
        frame.width = step.width;
        const std::vector<uint8_t> light = renderAndRead(actor.lightSets[0], 64);
        ASSERT_EQ(light.size(), 64u);
        EXPECT_EQ(std::memcmp(light.data(), &frame.transform, 64), 0) << "rows 0-3 at lift " << step.lift;
        const std::vector<uint8_t> screen = renderAndRead(actor.screenSet, 4);
        ASSERT_EQ(screen.size(), 4u);
        float width = 0.0f;
        std::memcpy(&width, screen.data(), 4);
        EXPECT_EQ(width, float(step.width));
    }
}

TEST(LeaderShadowFit, EachLightSeesTheWholeFigureInItsClipBox)
{
    // The centre is the mean of the points, not the middle of their box: z is (0 + 0 + 3) / 3 = 1,
    // where the box would give 1.5. The lift adds 5 to y.
    const ZhqVector3 points[3] = {{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}};
    ZhqMatrixRow lift;
    ZhqMatrixRow::Translation(lift, 0.0f, 5.0f, 0.0f);
    for (const ZhqVector3& direction :
         {ZhqVector3{0.0f, -1.0f, 0.0f}, ZhqVector3{0.0f, 0.0f, 1.0f}, ZhqVector3{0.6f, 0.0f, 0.8f}})
    {
        LeaderLight light;
        light.direction = direction;
        LeaderLightRig rig;
        rig.lights = &light;
        rig.lightCount = 1;
        LeaderPasses::FitShadows(rig, points, 3, lift);
        rig.lights = nullptr;
        // Centre (0, 5, 1), radius the largest distance: sqrt(1 + 1) from the side points.
        const float radius = std::sqrt(2.0f) > 2.0f ? std::sqrt(2.0f) : 2.0f;
        EXPECT_FLOAT_EQ(light.shadowSize[0], 2.0f * radius);
        // The light stands one radius from the centre along its direction: for (0, -1, 0) its y is
        // 5 - 2 = 3.
        EXPECT_NEAR(light.shadowPosition.y, 5.0f + direction.y * radius, 1e-5f);
        for (const ZhqVector3& point : points)
        {
            const ZhqVector3 clip =
                ZhqMatrixRow::TransformCoord(ZhqMatrixRow::TransformCoord(point, lift), light.shadowMatrix);
            EXPECT_LE(std::fabs(clip.x), 1.0001f);
            EXPECT_LE(std::fabs(clip.y), 1.0001f);
            EXPECT_GE(clip.z, -1e-5f) << "in front of the light";
            EXPECT_LE(clip.z, 1.0001f);
        }
        const ZhqVector3 centre = ZhqMatrixRow::TransformCoord(ZhqVector3{0.0f, 5.0f, 1.0f}, light.shadowMatrix);
        // The centre is one radius from the light and the depth range covers two, so it lands
        // halfway, at 0.5.
        EXPECT_NEAR(centre.z, 0.5f, 1e-5f);
        const ZhqMatrixRow product = light.shadowMatrix * light.shadowInverse;
        const float* m = &product.mRow0.x;
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
    }
}

TEST(LeaderSharedBuffers, ClumpsSpreadOverTheDiscAndMasksHoldTheirBitCounts)
{
    float clumps[300][4];
    LeaderScene_BuildClumpPositions(clumps, 300);
    EXPECT_EQ(clumps[0][0], 0.0f);
    EXPECT_EQ(clumps[1][0], 1.0f);
    EXPECT_EQ(clumps[1][1], 1.0f) << "entry 1 lies outside the disc";
    float meanX = 0.0f;
    // The loop starts at 2 because the first two entries are fixed, and entry 1 with its squared
    // length of 2 would fail the disc check. That leaves 298 entries for the mean, which stays
    // near 0 only if the clumps do not gather on one side.
    for (int i = 2; i < 300; ++i)
    {
        EXPECT_LE(clumps[i][0] * clumps[i][0] + clumps[i][1] * clumps[i][1], 1.0001f);
        meanX += clumps[i][0];
    }
    EXPECT_NEAR(meanX / 298.0f, 0.0f, 0.1f);

    for (uint32_t samples : {1u, 4u, 8u})
    {
        // One row of 32 masks for each possible count of covered samples, from none to all: 4
        // samples need 5 rows, 160 masks.
        std::vector<uint32_t> masks((samples + 1) * 32);
        LeaderScene_BuildCoverageMasks(masks.data(), samples);
        for (uint32_t row = 0; row <= samples; ++row)
            for (uint32_t m = 0; m < 32; ++m)
            {
                const uint32_t mask = masks[row * 32 + m];
                EXPECT_EQ(std::bitset<32>(mask).count(), row) << samples << " samples, row " << row;
                // No bit may lie above the last sample. In row 0 every mask is therefore 0, and in
                // the last row every mask has exactly its lowest bits set, 15 for 4 samples.
                EXPECT_EQ(mask >> samples, 0u);
            }
    }
}

// A plain TEST without the fixture, so no device is started: each call has to return before it
// touches one.
TEST(LeaderNullRenderer, EveryOperationOnNoRendererDoesNothing)
{
    FixtureLeader leader = MakeLeader();
    FixtureRig rig(2);
    LeaderSceneRenderer* none = nullptr;
    LeaderScene_SetActor(none, &leader.entry, 0, 7);
    LeaderScene_ReleaseActor(none, 0);
    LeaderScene_SetLightRig(none, &rig.entry);
    LeaderScene_DropLightRig(none);
    ZhqModelFramework::AnimationRequest request = {};
    request.Init(1, 2);
    LeaderScene_RequestAnimation(none, 0, request);
    LeaderScene_ClearFlags(none);
    LeaderScene_SetTimeStep(none, 0.5f);
    LeaderScene_SetPosition(none, 1.0f, 2.0f);
    LeaderScene_SetColorKeyOverride(none, 3);
    LeaderScene_Resize(none, true, true, nullptr, 10, 10, false);
    const float clear[4] = {};
    LeaderScene_Render(none, clear, LeaderFrameRecord{}, LeaderCamera{}, nullptr, false, true, true, false);
    // The calls that return something give an empty answer: false, a null entry or an inactive
    // animation state. For the others, the test passes if they return at all.
    EXPECT_FALSE(LeaderScene_IsReady(none));
    EXPECT_FALSE(LeaderScene_ToggleAmbientOcclusion(none));
    EXPECT_EQ(LeaderScene_GetActorEntry(none, 0), nullptr);
    EXPECT_FALSE(LeaderScene_GetAnimationState(none).active);
    LeaderScene_Destroy(none);
}
} // namespace LeaderSceneTests
