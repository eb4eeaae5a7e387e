/*
 * Tests the effect renderer's view setup and its link between mesh particles and effects.
 * BuildViewSetup turns a RenderView into matrices and targets for twelve views, in three groups of
 * four with one view per map copy. SetupRender takes that setup, and ViewKind, IsVisible and
 * FillViewConstants then answer from it. The mesh-particle tests call the renderer's static
 * callbacks, which make, move and remove effect instances keyed by the particle's address.
 */
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Particle/Particle_SDK/ParticleVertices.h"
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace VFXRenderTests
{
using namespace Graphics;

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A view looking straight down on the origin from 100 units up, no map copies beyond the one.
RenderView DownView(int32_t firstCopy = 0, int32_t lastCopy = 0)
{
    RenderView view;
    ZhqMatrixRow::Translation(view.view, 0.0f, 0.0f, -100.0f);
    // An orthographic box of 200 x 200 x 200 around the eye's line.
    ZhqMatrixRow scale = ZhqMatrixRow::Identity();
    // Maps x and y from -100..100 to -1..1. The eye looks along -z, so -0.005 maps 0 to 200 units
    // below it to depths 0 to 1; the origin, at view z -100, lands at 0.5.
    scale.mRow0.x = 0.01f;
    scale.mRow1.y = 0.01f;
    scale.mRow2.z = -0.005f;
    scale.mRow3.z = 0.0f;
    view.viewProjection = ZhqMatrixRow::Multiply(view.view, scale);
    // The light and overlay views share the camera's matrix, so one emitter lies equally inside
    // all three groups and differences in visibility come from the draw kind.
    view.lightMatrix = view.viewProjection;
    view.overlayViewProjection = view.viewProjection;
    view.target.width = 640;
    view.target.height = 320;
    view.frameTime = 0.2f;
    view.firstCopy = firstCopy;
    view.lastCopy = lastCopy;
    // Neighbouring map copies are 1000 units apart, far wider than the 200-unit box, so a point
    // seen by one copy is outside the others.
    view.wrapWidth = 1000.0f;
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};
    view.sceneMin = ZhqVector3{-1000, -1000, -10};
    return view;
}

// In these rows views 0 to 3 give byte + 1 and the preview gives 6 more, so view 3 with byte 5
// gives 6 and 12. Views 4 to 7 give 0 in both tables, and views 8 to 11 give byte + 4 in both, so
// view 8 with byte 2 gives 6. Bytes 8 and 9 give pipeline 99.
TEST(VFXRenderQueries, StateAndPipelineTablesByView)
{
    struct Case
    {
        uint32_t view;
        uint8_t byte;
        uint16_t world;
        uint16_t preview;
        uint16_t pipeline;
    };
    const Case cases[] = {
        {0, 0, 1, 7, 2}, {3, 5, 6, 12, 12},   {4, 5, 0, 0, 18},  {7, 0, 0, 0, 18},
        {8, 2, 6, 6, 7}, {11, 7, 11, 11, 17}, {0, 8, 9, 15, 99}, {9, 9, 13, 13, 99},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "view " << c.view << " byte " << int(c.byte));
        EXPECT_EQ(VFXViewStateQuery(0, c.view, c.byte), c.world);
        EXPECT_EQ(VFXPreviewViewStateQuery(0, c.view, c.byte), c.preview);
        EXPECT_EQ(VFXViewPipelineQuery(0, c.view, c.byte), c.pipeline);
    }
}

TEST(VFXRenderSetup, OneCopyLeavesTheOtherViewsEmptyAndIdentity)
{
    const RenderView view = DownView();
    VFXViewSetup setup;
    BuildViewSetup(view, setup);
    ASSERT_EQ(setup.copyCount, 1u);
    EXPECT_EQ(setup.targetB[0], 640.0f);
    EXPECT_EQ(setup.targetB[3], 1.0f / 320.0f);
    EXPECT_EQ(setup.frameTime, 0.2f);
    EXPECT_EQ(setup.fadeRange, 1.0f);
    // View v belongs to group v / 4 and copy v % 4. With one copy, only views 0, 4 and 8 are
    // built, and the nine others must hold identity matrices.
    for (uint32_t v : {1u, 2u, 3u, 5u, 6u, 7u, 9u, 10u, 11u})
    {
        EXPECT_EQ(std::memcmp(setup.matrixA[v], kIdentity, sizeof kIdentity), 0) << v;
        EXPECT_EQ(std::memcmp(setup.matrixB[v], kIdentity, sizeof kIdentity), 0) << v;
    }

    VisualEffectSystem effects;
    VFXRender render(effects);
    render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
    // The kinds are single bits, one per group, and an emitter's drawKind is a mask over them. 7 =
    // 1 | 2 | 4 matches all three groups, while 1 does not match the kind 2 of view 4.
    const uint8_t kinds[12] = {1, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0};
    for (uint32_t v = 0; v < 12; ++v)
        EXPECT_EQ(render.ViewKind(v), kinds[v]) << v;
    // An index past the last view is answered with kind 0, and the loop below expects such a view
    // to see nothing.
    EXPECT_EQ(render.ViewKind(12), 0u);

    // An emitter of every draw kind in the middle of the view is seen by the three built views only.
    Particle::ParticleVisibilityQuery query;
    query.drawKind = 7;
    float radius = 1.0f;
    // The visibility key carries the bits of a float radius, so the value is copied bit for bit
    // and not converted to an integer.
    std::memcpy(&query.visibilityKey, &radius, sizeof radius);
    for (uint32_t v = 0; v < 13; ++v)
        EXPECT_EQ(render.IsVisible(v, query), v == 0 || v == 4 || v == 8) << v;
    query.drawKind = 1;
    EXPECT_FALSE(render.IsVisible(4, query)) << "a camera-only emitter casts no particle shadow";
    // Far to the side: outside, unless the key is no radius (then it reaches 65,535).
    query.drawKind = 7;
    // With radius 1 this emitter is 4900 units outside the box edge at 100. A key of 0 is not a
    // usable radius and counts as 65,535, which does reach the box.
    query.position[0] = 5000.0f;
    EXPECT_FALSE(render.IsVisible(0, query));
    query.visibilityKey = 0;
    EXPECT_TRUE(render.IsVisible(0, query));
}

// Copy i is shifted by (firstCopy + i) * wrapWidth, which gives -1000, 0 and 1000 here. The shift
// stands in element 12, the x translation of a row-vector matrix.
TEST(VFXRenderSetup, WrapCopiesGetTheirOwnShiftedViews)
{
    const RenderView view = DownView(-1, 1);
    VFXViewSetup setup;
    BuildViewSetup(view, setup);
    ASSERT_EQ(setup.copyCount, 3u);
    // Matrix A of copy i is the copy's translation times the view: a point moves by the offset.
    EXPECT_FLOAT_EQ(setup.matrixA[0][12], -1000.0f);
    EXPECT_FLOAT_EQ(setup.matrixA[1][12], 0.0f);
    EXPECT_FLOAT_EQ(setup.matrixA[2][12], 1000.0f);
    EXPECT_EQ(std::memcmp(setup.matrixA[3], kIdentity, sizeof kIdentity), 0);
    VisualEffectSystem effects;
    VFXRender render(effects);
    render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
    Particle::ParticleVisibilityQuery query;
    query.drawKind = 1;
    // The three copies move this emitter to x = 0, 1000 and 2000, and only the first of these lies
    // within 100 units of the centre.
    query.position[0] = 1000.0f; // moved back by one map width by the first copy
    // 0x3F800000 is the bit pattern of 1.0f, the same radius as in the test above.
    query.visibilityKey = 0x3F800000u;
    EXPECT_TRUE(render.IsVisible(0, query));
    EXPECT_FALSE(render.IsVisible(1, query));
    EXPECT_FALSE(render.IsVisible(2, query));
    EXPECT_EQ(render.ViewKind(3), 0u);
}

// The effect system can run with no particle system attached. The views, textures and sort matrix
// must still be set up, while the frame counter stays at 0 and the submit calls return 0.
TEST(VFXRenderSetup, WithoutParticlesTheViewsAreBuiltAndNothingIsDrawn)
{
    VisualEffectSystem effects;
    effects.Configure(VFXSettings{});
    VFXRender render(effects);
    VFXViewSetup setup;
    BuildViewSetup(DownView(), setup);
    const VFXTextureRecord first{5, {6, 7, 8, 9}};
    render.SetupRender(0, setup, first, VFXTextureRecord{}, 3, 4);
    EXPECT_EQ(render.ViewKind(0), 1u);
    EXPECT_EQ(render.FirstTextures().copies[2], 8u);
    EXPECT_EQ(render.SortMatrix()[10], 0.0f) << "the sort matrix drops the height";
    EXPECT_EQ(render.GetFramesRun(), 0u);
    const uint16_t handles[2] = {1, 2};
    EXPECT_EQ(render.SubmitParticles(0, 0, handles, 1, -1, nullptr, 0), 0u);
    EXPECT_EQ(render.SubmitParticleShadows(0, handles, 1), 0u);
    EXPECT_EQ(render.SubmitParticleOverlay(0, 0, 1, nullptr, -1), 0u);

    // A particle system that never started is not driven either.
    Particle::ParticleSystem idle;
    render.SetParticleSystem(&idle);
    render.SetupRender(0, setup, first, VFXTextureRecord{}, 3, 4);
    EXPECT_EQ(render.GetFramesRun(), 0u);
    EXPECT_EQ(render.SubmitParticles(0, 1, handles, 4, -1, nullptr, 0), 0u);
}

// The light target has its own size, different from the view's 640 x 320, so the test can tell
// which target a view's constants come from.
TEST(VFXRenderSetup, ViewConstantsTakeTheOverlayTargetForTheThirdGroup)
{
    VisualEffectSystem effects;
    VFXRender render(effects);
    VFXViewSetup setup;
    ViewTargetDesc light;
    light.width = 2048;
    light.height = 1024;
    BuildViewSetupWithTarget(DownView(), light, setup);
    EXPECT_EQ(setup.targetA[0], 2048.0f);
    render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
    const float second[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // The block is 36 floats: the second matrix in 0 to 15, the first in 16 to 31 and the target
    // from 32 on. View 8 gets the target passed to BuildViewSetupWithTarget, width 2048, and view
    // 0 the view's own, width 640.
    float block[36];
    render.FillViewConstants(8, kIdentity, second, block);
    EXPECT_EQ(block[0], 2.0f) << "the second matrix first";
    EXPECT_EQ(block[16], 1.0f);
    EXPECT_EQ(block[32], 2048.0f);
    render.FillViewConstants(0, kIdentity, second, block);
    EXPECT_EQ(block[32], 640.0f);
}
} // namespace VFXRenderTests

namespace VFXRenderTests
{
// An effect system over one modelled effect asset of the given name, with fake effect models.
struct ModelledEffects
{
    explicit ModelledEffects(const char* asset)
    {
        registry.effects[VFXTesting::Hash(asset)] = &modelled.record;
        consumer.SetRegistries(&registry, &registry);
        consumer.Load(&effects);
        effects.Configure(VFXSettings{});
        effects.SetEffectModels(&models);
    }
    // The effects are released while the fake models are still attached, so that those are
    // destroyed too. The pointer is then cleared because models, the last member, is destroyed
    // before effects.
    ~ModelledEffects()
    {
        effects.Release();
        effects.SetEffectModels(nullptr);
        consumer.Teardown(&effects);
    }
    VFXTesting::Registry registry;
    VFXTesting::Asset modelled{{}, 1};
    VFXArtDefConsumer consumer;
    VisualEffectSystem effects;
    VFXTesting::FakeModels models;
};

// The particle addresses 0x1000 and 0x2000 are made up and serve purely as keys. The notice must
// look effects up by address and never read through the pointers.
TEST(VFXRenderMeshParticles, EndedMeshParticlesLoseTheirInstancesAndModels)
{
    ModelledEffects world("Banner");
    VisualEffectSystem& effects = world.effects;
    VFXTesting::FakeModels& models = world.models;
    // Two particles' effects, keyed by the particle as the hand-off keys them, and one other.
    const ParticleKit::Particle* particles[3] = {reinterpret_cast<const ParticleKit::Particle*>(0x1000),
                                                 reinterpret_cast<const ParticleKit::Particle*>(0x2000), nullptr};
    float m[16];
    VFXTesting::Place(m, 0, 0, 0);
    for (const ParticleKit::Particle* p : {particles[0], particles[1]})
        effects.PlayVFX(VFXKey(reinterpret_cast<uintptr_t>(p), 0, 0, 0), VFXTesting::Hash("Banner"), m, 1.0f, false);
    effects.PlayVFX(VFXKey(7, 0, 0, 0), VFXTesting::Hash("Banner"), m, 1.0f, false);
    // The three plays are only queued until this update turns them into instances with models.
    effects.VFX_Update(0, RenderView{});
    ASSERT_EQ(effects.GetLiveCount(), 3u);
    ASSERT_EQ(models.live.size(), 3u);

    VFXRender render(effects);
    // The return value counts the effects removed, and they are gone at once, without another
    // update. The effect keyed 7 belongs to neither particle and stays.
    EXPECT_EQ(VFXRender::MeshEmissionNotice(&render, particles, 3), 2) << "a null entry is skipped";
    EXPECT_EQ(effects.GetLiveCount(), 1u);
    EXPECT_EQ(models.live.size(), 1u) << "their models went with them";
    EXPECT_EQ(effects.GetEffectModelCount(), 1u);
    EXPECT_EQ(VFXRender::MeshEmissionNotice(&render, particles, 2), 0) << "already gone";
    EXPECT_EQ(VFXRender::MeshEmissionNotice(nullptr, particles, 2), 0);
}
} // namespace VFXRenderTests

namespace VFXRenderTests
{
// The mesh-particle drawer: a particle naming no asset makes nothing, and one naming an asset
// the effects lack makes nothing with one "Renderer.log" line per name; one naming a loaded
// asset makes a spawned instance keyed by the particle on first sight, whose age follows the
// particle's at every later call, and the mesh-emission notice takes it and its model away.
std::vector<std::string>& MeshDrawerLog()
{
    // The log callback is a plain function without a user pointer, so the lines it catches are
    // kept in a static that both it and the test can reach.
    static std::vector<std::string> lines;
    return lines;
}
void CaptureMeshDrawerLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Other logs are ignored. The text is taken with its given length, so it need not end in a
    // null character.
    if (name != nullptr && std::u16string_view(name) == u"Renderer.log" && text != nullptr)
        MeshDrawerLog().emplace_back(static_cast<const char*>(text), length);
}

TEST(VFXRenderMeshParticles, TheDrawerMakesASpawnedInstancePerParticle)
{
    ModelledEffects world("Splinters");
    VisualEffectSystem& effects = world.effects;
    VFXTesting::FakeModels& models = world.models;
    VFXRender render(effects);

    ParticleKit::Particle particle{};
    particle.position[0] = 10.0f;
    particle.age = 0.25f;
    particle.lifetime = 2.0f;
    particle.size = 3.0f;
    particle.color[0] = particle.color[1] = particle.color[2] = particle.color[3] = 1.0f;
    Particle::MeshParticleRecord record{};
    record.particle = &particle;
    // The drawer is a static function and finds its renderer through this field.
    record.owner = &render;
    std::memcpy(record.position, particle.position, sizeof record.position);
    record.age = particle.age;
    record.life = particle.lifetime;
    record.scale = particle.size;
    record.color[0] = 0.5f, record.color[1] = 1.0f, record.color[2] = 1.0f;
    record.definitionColor[0] = record.definitionColor[1] = record.definitionColor[2] = 1.0f;
    const VFXKey key(reinterpret_cast<uintptr_t>(&particle), 0, 0, 0);

    MeshDrawerLog().clear();
    EXP_SetLogEventCallback(&CaptureMeshDrawerLog);
    // The record was zeroed, so its meshAsset names nothing. This call must not log either, since
    // the test later finds one line in total.
    VFXRender::MeshParticleDrawer(nullptr, 0, 0, record);
    EXPECT_EQ(effects.GetLiveCount(), 0u) << "no asset: nothing";
    record.meshAsset = VFXTesting::Hash("Missing");
    VFXRender::MeshParticleDrawer(nullptr, 0, 0, record);
    // The second call with the same missing name adds no line, so the report is made once per name
    // and not once per call.
    VFXRender::MeshParticleDrawer(nullptr, 0, 1, record);
    EXP_SetLogEventCallback(nullptr);
    EXPECT_EQ(effects.GetLiveCount(), 0u) << "an asset the effects lack: nothing";
    ASSERT_EQ(MeshDrawerLog().size(), 1u) << "told once";
    EXPECT_NE(MeshDrawerLog()[0].find("names effect asset"), std::string::npos) << MeshDrawerLog()[0];

    record.meshAsset = VFXTesting::Hash("Splinters");
    // The instance exists straight after the call, with no VFX_Update in between. Its key is the
    // particle's address with the other parts zero.
    VFXRender::MeshParticleDrawer(nullptr, 0, 0, record);
    ASSERT_EQ(effects.GetLiveCount(), 1u);
    EXPECT_TRUE(effects.HasLiveKey(key));
    EXPECT_EQ(effects.GetSpawnedCount(), 1u);
    const VFXInstance& made = effects.GetInstance(0);
    EXPECT_NE(made.flags & VFXInstanceFlags::kSpawned, 0);
    EXPECT_FLOAT_EQ(made.age, 0.25f) << "its age is the particle's";
    EXPECT_FLOAT_EQ(made.duration, 2.0f);
    EXPECT_FLOAT_EQ(made.position[0], 10.0f);
    ASSERT_EQ(models.live.size(), 1u);

    // Only the record changes; the particle itself keeps age 0.25 and x = 10. The instance must
    // therefore follow the record. The live and spawned counts staying at 1 show that the key
    // found the existing instance.
    record.age = 1.0f;
    record.position[0] = 12.0f;
    VFXRender::MeshParticleDrawer(nullptr, 0, 0, record);
    ASSERT_EQ(effects.GetLiveCount(), 1u) << "moved, not made again";
    EXPECT_EQ(effects.GetSpawnedCount(), 1u);
    EXPECT_FLOAT_EQ(effects.GetInstance(0).age, 1.0f);
    EXPECT_FLOAT_EQ(effects.GetInstance(0).position[0], 12.0f);

    const ParticleKit::Particle* ended[1] = {&particle};
    EXPECT_EQ(VFXRender::MeshEmissionNotice(&render, ended, 1), 1);
    EXPECT_EQ(effects.GetLiveCount(), 0u);
    EXPECT_TRUE(models.live.empty()) << "its model went with it";
}
} // namespace VFXRenderTests
