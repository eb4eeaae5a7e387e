#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Events/Events_Base.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ShaderBlob.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RendererTextures.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Graphics/Scene/Blitter.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDrawDataModels.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisKit.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/StateSort.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/FarmArtDefinitions.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Routes/RouteArtConsumer.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Graphics/WorldView/Units/UnitArtDefinitions.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Graphics/WorldView/WorldViewComposite.h"
#include "Graphics/WorldView/WorldViewRender.h"
#include "Graphics/WorldView/WorldViewRenderJobs.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Landmarks/WorldViewFarms.h"
#include "Graphics/WorldView/Overlays/Overlay.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/RangeArrows.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Platform/Jobs/JobManager.h"
#include "KilnUI/Events/UIEventPayloads.h"
#include "KilnUI/Core/UIText.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

constexpr uint32_t kRenderTestShadowSide = 16;

class WorldViewRenderTest : public WorldViewCoreTest
{
protected:
    void SetUp() override
    {
        WorldViewCoreTest::SetUp();
        m_Renderer.Start();
        // The composite's passes draw with the screen passes' package.
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(WORLD_VIEW_SHADER_PACKAGE_DIR));
        ASSERT_TRUE(m_BloomChain.Create(64, 64));
        Platform::JobManager::Init(3);
        // The frame's shadow maps are the game lighting's, here small and with shadows on.
        ASSERT_TRUE(Lighting::GameLighting::Get().Setup("", true, kRenderTestShadowSide, 40));
        m_Settings.screenSpaceOverlayEnabled = true;
        m_Settings.aoEnabled = true;
        m_Settings.bloomEnabled = true;
        m_Settings.overlayResolution = 64;
        m_Settings.fowMaskResolution = 32;
        ResetSwitches();
        Sky::Get().Setup();
    }
    static void ResetSwitches()
    {
        for (uint8_t& on : State().debugSwitches)
            on = 1;
        State().cubemapBlend = State().overlayMips = true;
    }
    void TearDown() override
    {
        Graphics::SubmissionList::EndFrame();
        m_BloomChain.Release();
        Sky::Get().Shutdown();
        WorldViewCoreTest::TearDown();
        Platform::JobManager::Shutdown();
        Lighting::GameLighting::Get().Shutdown();
        Lighting::GameLighting::Get().SetShadowsEnabled(false);
        ResetSwitches();
        m_Renderer.Stop();
    }

    // One frame's submitted sets: passes by name, single commands by kind and target.
    Lines RenderFrame(const RenderView& view)
    {
        Graphics::SubmissionList::EndFrame();
        if (Graphics::CommandStream* stream = WorldView_GetRenderTargets().mainStream)
            stream->Reset();
        if (Graphics::CommandStream* stream = State().ambientOcclusion.GetCommandStream())
            stream->Reset();
        if (Graphics::CommandStream* stream = WorldView_GetRenderTargets().depthResolver.GetStream())
            stream->Reset();
        if (Graphics::CommandStream* stream = State().timeOfDay.GetBlender().GetStream())
            stream->Reset();
        if (Graphics::CommandStream* stream = Sky::Get().GetRenderer().GetStream())
            stream->Reset();
        if (Graphics::CommandStream* stream = State().rangeArrows.System().GetStream())
            stream->Reset();
        if (Graphics::CommandStream* stream = WorldView_GetRenderTargets().shadowDepthDisplay.GetStream())
            stream->Reset();
        if (Graphics::CommandStream* stream = WorldView_GetCompositeStream())
            stream->Reset();
        Platform::StandInTrace::Take();
        WorldView_Render(0, view, WorldGrid{}, WorldViewFrameOutput{&m_BloomChain, 0});
        const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
        const RenderGlobals::Targets& globals = RenderGlobals::AcquireTargets();
        std::map<uint16_t, std::string> colour = {
            {own.primaryOverlay, "PrimaryOverlay"},
            {own.screenSpaceOverlay, "ScreenSpaceOverlay"},
            {State().ambientOcclusion.GetReceiverTarget(), "AONormals"},
            {RenderGlobals::GetLightingHandles().opacityShadowMap, "OpacityShadow"},
            {view.target.colorTarget ? view.target.colorTarget : globals.mainColor, "Main"}};
        std::map<uint16_t, std::string> depth = {
            {State().ambientOcclusion.GetOccluderDepthTarget(), "AODepth"},
            {RenderGlobals::GetLightingHandles().shadowDepthTarget, "ShadowDepth"},
            {view.target.depthTarget ? view.target.depthTarget : globals.mainDepth, "Main"}};
        Lines lines;
        const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
        for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
        {
            const Graphics::CommandSet& set = *entries[i].set;
            switch (set.Kind())
            {
            case Graphics::CommandKind::ClearRT:
                lines.push_back("ClearRT " + colour[set.clearRT.target]);
                break;
            case Graphics::CommandKind::ClearDS:
                lines.push_back("ClearDS " + depth[set.clearDS.target]);
                break;
            case Graphics::CommandKind::GenerateMips:
                lines.push_back("Mips " + colour[set.mips.texture]);
                break;
            case Graphics::CommandKind::GPUFence:
                lines.push_back("Fence wait " + std::to_string(set.fence.waitQueue) + " signal " +
                                std::to_string(set.fence.signalQueue));
                break;
            case Graphics::CommandKind::Resolve:
                lines.push_back("Resolve");
                break;
            case Graphics::CommandKind::CopyRenderTexture:
                lines.push_back("Copy");
                break;
            case Graphics::CommandKind::ReconstructResource:
                lines.push_back("Reconstruct");
                break;
            default:
                lines.push_back(set.name ? set.name : "?");
            }
        }
        return lines;
    }

    static RenderView FrameView()
    {
        // A far view over a wrapping map: four map copies.
        RenderView view;
        view.frameTime = 0.25f;
        view.lastCopy = 3;
        return view;
    }

    WorldViewTestRenderer m_Renderer;
    BloomMipChain m_BloomChain;
};

// The terrain renderer records each of its passes once, every map copy's entries placed by
// their records (the view has four copies); the overlays draw once per copy. A
// model pass line stands for one model vis system's pass: a set per row of the pass (plain,
// then mirrored) for each map copy.
Lines PerMapCopy(const Lines& lines)
{
    static const std::vector<Lines> kModelPasses = {
        {"Models AO Depth", "Models AO Depth"},
        {"Models Shadow", "Models Shadow"},
        {"Models OSM", "Models OSM"},
        {"Models Visual", "Models Visual"},
        {"Models Blend ZPrime", "Models Blend ZPrime", "Models Blend", "Models Blend Mirrored"},
        // The overlays drawn into the overlay target, in list order: the highlights, the
        // culture borders, the path markers and the four one-turn borders (their mask bits are on).
        {"HexHighlightOverlay", "WorldView CultureBorders", "PathOverlay", "WorldView OneTurnBorder",
         "WorldView OneTurnBorder", "WorldView OneTurnBorder", "WorldView OneTurnBorder"},
        // The range arrows: an arc and a head set per map copy.
        {"WorldView RangedArrow", "WorldView RangedArrowHead"}};
    // The fog-of-war mesh passes, each row per map copy, after the step they join.
    static const std::vector<std::pair<std::string, Lines>> kFogMeshPasses = {
        {"FOWMesh Base passes", {"FOWMesh Base", "FOWMesh Base"}},
        {"FOWMesh Blend passes",
         {"FOWMesh Blend ZPrime", "FOWMesh Blend ZPrime Mirrored", "FOWMesh Blend", "FOWMesh Blend Mirrored"}},
        {"FOWMesh Fin and wing passes", {"FOWMeshFins", "FOWMeshWings", "FOWMeshWingsMirrored"}}};
    Lines out;
    for (const std::string& line : lines)
    {
        const auto fog = std::find_if(kFogMeshPasses.begin(), kFogMeshPasses.end(),
                                      [&](const auto& passes) { return passes.first == line; });
        if (fog != kFogMeshPasses.end())
        {
            for (uint32_t copy = 0; copy < kMaxWrapCopies; ++copy)
                out.insert(out.end(), fog->second.begin(), fog->second.end());
            continue;
        }
        const auto model =
            std::find_if(kModelPasses.begin(), kModelPasses.end(), [&](const Lines& rows) { return rows[0] == line; });
        if (model != kModelPasses.end())
        {
            for (uint32_t copy = 0; copy < kMaxWrapCopies; ++copy)
                out.insert(out.end(), model->begin(), model->end());
            continue;
        }
        out.push_back(line);
    }
    return out;
}

// The frame with every switch on, in the order of the submission: the cube blend first, one
// dispatch per level of the game lighting's array, which the fixture sets up as a game does.
Lines AfterTheCubeBlend(Lines frame)
{
    frame.insert(frame.begin(), 3, "CubeMap Blend CS");
    return frame;
}
const Lines kEverythingOn = AfterTheCubeBlend(PerMapCopy({"ClearRT PrimaryOverlay",
                                                          "HexHighlightOverlay",
                                                          "Mips PrimaryOverlay",
                                                          "ClearDS AODepth",
                                                          "ClearRT AONormals",
                                                          "Terrain AO Depth Pass",
                                                          "Models AO Depth",
                                                          "Models AO Depth",
                                                          "Fence wait 2 signal 0",
                                                          "AO Generation",
                                                          "AO Filter",
                                                          "ClearDS ShadowDepth",
                                                          "Terrain Shadow Pass",
                                                          "Models Shadow",
                                                          "Models Shadow",
                                                          "ClearRT OpacityShadow",
                                                          "Models OSM",
                                                          "Models OSM",
                                                          "Fence wait 0 signal 2",
                                                          "ClearRT ScreenSpaceOverlay",
                                                          "ClearDS Main",
                                                          "Terrain Overlay Render",
                                                          "ClearRT PrimaryOverlay",
                                                          "ClearRT Main",
                                                          "ClearDS Main",
                                                          "FOWMesh Base passes",
                                                          "Models Visual",
                                                          "Models Visual",
                                                          "Terrain Cell Render",
                                                          "SkyPlane",
                                                          "Copy",
                                                          "Linear Depth Resolve",
                                                          "FOWMesh Blend passes",
                                                          "FOWMesh Fin and wing passes",
                                                          "Models Blend ZPrime",
                                                          "Models Blend ZPrime",
                                                          "WorldView RangedArrow",
                                                          "Bloom Downsample",
                                                          "Bloom Downsample",
                                                          "Bloom Downsample",
                                                          "Bloom Downsample",
                                                          "Bloom Downsample",
                                                          "Bloom Upsample",
                                                          "Bloom Upsample",
                                                          "Bloom Upsample",
                                                          "Bloom Upsample",
                                                          "Fullscreen Blit To sRGB"}));

// The composite of a frame with bloom: five downsamples, four upsamples and the composite.
const Lines kBloomComposite = {"Bloom Downsample", "Bloom Downsample",       "Bloom Downsample", "Bloom Downsample",
                               "Bloom Downsample", "Bloom Upsample",         "Bloom Upsample",   "Bloom Upsample",
                               "Bloom Upsample",   "Fullscreen Blit To sRGB"};

// The lines with one contiguous run taken out.
Lines Without(Lines lines, const Lines& run)
{
    const auto at = std::search(lines.begin(), lines.end(), run.begin(), run.end());
    EXPECT_NE(at, lines.end());
    if (at != lines.end())
        lines.erase(at, at + static_cast<std::ptrdiff_t>(run.size()));
    return lines;
}

TEST_F(WorldViewRenderTest, OverlaysAreRecordedAndSubmittedOncePerMapCopy)
{
    LoadAndCreate();
    RenderView view = FrameView();
    view.firstCopy = -1;
    view.lastCopy = 1;
    view.wrapWidth = 640.0f;
    const Lines frame = RenderFrame(view);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "WorldView CultureBorders"), 3);
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "PathOverlay"), 3);
    // More copies than a view draws are cut to four.
    view.firstCopy = -3;
    view.lastCopy = 3;
    const Lines wide = RenderFrame(view);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), "WorldView CultureBorders"), 4);
}

// An overlay in the effect overlay's place that records one named set a view.
class RecordingEffectOverlay final : public Overlay
{
public:
    const char* GetName() const override { return "TestEffects"; }
    Graphics::CommandStream* CreateCommandStream() override
    {
        Graphics::CommandStreamDesc desc = {};
        desc.commandSets = 1;
        return Graphics::CommandStream::Create(desc, 0);
    }
    uint32_t Render(const OverlayRenderContext& context) override
    {
        Graphics::CommandSetDesc desc = {};
        desc.targetCount = 1;
        desc.targets = &context.target;
        context.stream->BeginCommandSet(desc, "Test Effects");
        return context.stream->EndCommandSet();
    }
    void ConfigureArt(const AssetObjects::ArtDefCollection&) override {}
};

// The world view's particle system restarted over one test definition, and one effect of it at
// the origin: its emitters burst into long-lived particles of one colour, filling the view.
namespace RenderParticles
{
constexpr uint64_t kKey = 7;
BlobFixture::Blob g_Blob; // the particle system reads it in place while it runs
std::vector<Graphics::VFXDefinitionBlob> Definitions(void*)
{
    return {{"Effect", g_Blob.Data(), g_Blob.Size(), kKey, nullptr}};
}

struct Emitter
{
    uint32_t pass;
    uint32_t flags3; // 2: also casts shadows; 0x100: drawn in the overlay views only
};

std::string EmitterJson(const Emitter& emitter, uint32_t index)
{
    return R"({"type": 0, "name": "E)" + std::to_string(index) +
           R"(", "emitter": {"burst": 4, "renderType": 1, "extents": [8, 8, 0, 0], "colour": [1, 1, 1, 1],)"
           R"( "parameter0": [1, 0.5, 0.25, 1], "parameter1": [1, 0.5, 0.25, 1],)"
           R"( "parameter2": [1, 0.5, 0.25, 1], "parameter3": [1, 0.5, 0.25, 1], "floats": {"108": 100},)"
           R"( "pass": )" +
           std::to_string(emitter.pass) + R"(, "flags3": )" + std::to_string(emitter.flags3) + "}}";
}

bool Start(WorldViewInternal::WorldViewState& state, const std::vector<Emitter>& emitters)
{
    // The running system reads the last blob until it is released.
    state.effects.Release();
    std::string chunks;
    for (uint32_t i = 0; i < emitters.size(); ++i)
        chunks += (i ? ", " : "") + EmitterJson(emitters[i], i);
    g_Blob = BlobFixture::Write(R"({"chunks": [)" + chunks + "]}");
    if (g_Blob.bytes.empty() || !Particle::PrepareDefinitionBlob(g_Blob.Data(), g_Blob.Size(), kKey))
        return false;
    state.particleEffects.SetStartSource(nullptr, &Definitions);
    state.effects.Configure(Graphics::VFXSettingsForDetailLevel(state.options.vfxDetailLevel));
    if (!state.effectRender.ParticlesReady())
        return false;
    Particle::ParticleEffectParams params;
    params.assetKey = kKey;
    params.scale = 1.0f;
    int32_t index = -1;
    state.particles.CreateEffect(params, index);
    return index >= 0;
}
} // namespace RenderParticles

// Each particle draws once a frame, in the effects' step of its definition's pass, one set per
// map copy; a shadow caster also draws into the opacity shadow map (its views 4 to 7).
TEST_F(WorldViewRenderTest, EachEffectStepDrawsTheParticlesOfItsPassOnce)
{
    using RenderParticles::Emitter;
    // The steps' places: the lines each one's particle sets stand between.
    const struct
    {
        const char* step;
        const char* after;
        const char* before;
    } steps[] = {{"VFX Shadow", "ClearRT OpacityShadow", "Models OSM"},
                 {"VFX Transparent", "FOWMeshWingsMirrored", "Models Blend ZPrime"},
                 {"VFX Late", "Models Blend Mirrored", "WorldView RangedArrow"},
                 {"VFX Final", "WorldView RangedArrowHead", "Bloom Downsample"}};
    const struct
    {
        const char* what;
        std::vector<Emitter> emitters;
        uint32_t sets[4]; // per copy, by step
    } cases[] = {
        {"pass 0", {{0, 0}}, {0, 1, 0, 0}},
        {"pass 1", {{1, 0}}, {0, 0, 1, 0}},
        {"pass 2", {{2, 0}}, {0, 0, 0, 1}},
        {"one of each pass", {{0, 0}, {1, 0}, {2, 0}}, {0, 1, 1, 1}},
        {"a shadow caster of pass 0", {{0, 2}}, {1, 1, 0, 0}},
        {"an overlay emitter", {{0, 0x100}}, {0, 0, 0, 0}},
    };
    LoadAndCreate();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(RenderParticles::Start(State(), c.emitters));
        Lines frame;
        for (int i = 0; i < 3; ++i)
        {
            frame = RenderFrame(FrameView());
            Graphics::Renderer::SubmitFrame();
            Graphics::Renderer::IncFrame();
        }
        uint32_t total = 0, expected = 0;
        for (uint32_t s = 0; s < std::size(steps); ++s)
        {
            const auto from = std::find(frame.rbegin(), frame.rend(), steps[s].after).base();
            const auto to = std::find(from, frame.end(), steps[s].before);
            ASSERT_NE(to, frame.end()) << steps[s].step;
            const auto drawn = uint32_t(std::count(from, to, "Particles"));
            EXPECT_EQ(drawn, c.sets[s] * kMaxWrapCopies) << steps[s].step;
            EXPECT_EQ(uint32_t(to - from), drawn) << steps[s].step << ": nothing else between its neighbours";
            total += drawn;
            expected += c.sets[s] * kMaxWrapCopies;
        }
        const uint32_t everywhere = uint32_t(std::count(frame.begin(), frame.end(), "Particles"));
        // The overlay emitter's sets are the effect overlay's (below).
        if (c.emitters[0].flags3 != 0x100)
        {
            EXPECT_EQ(everywhere, expected) << "no particle drawn twice";
        }
        EXPECT_EQ(total, expected);
        for (const std::string& error : D3D12Test::TakeDeviceErrors())
            ADD_FAILURE() << error;
    }
}

// The listed effect overlay hands every map copy's render to the effect system, which draws its
// overlay views' particles into "PrimaryOverlay": one set of draws per copy, submitted once, with
// the overlay effects after the screen-space overlay; the particles' colour read back from it.
TEST_F(WorldViewRenderTest, TheEffectOverlayDrawsTheOverlayParticlesOncePerMapCopy)
{
    LoadAndCreate();
    ASSERT_TRUE(RenderParticles::Start(State(), {{0, 0x100}}));
    const uint16_t overlay = WorldView_GetRenderTargets().primaryOverlay;
    // The overlay views look down on the map as a game's do: the burst at the middle of a
    // region 32 units wide, the camera high above it (the particles fade out near the eye).
    RenderView view = FrameView();
    view.camera.mRow3 = {0.0f, 0.0f, 500.0f, 1.0f};
    ZhqMatrixRow::Translation(view.overlayTranslation, 0.0f, 0.0f, -2.0f);
    ZhqMatrixRow ortho;
    ZhqMatrixRow::Ortho(ortho, 32.0f, 32.0f, 1.0f, 5000.0f);
    ZhqMatrixRow::Multiply(view.overlayViewProjection, view.overlayTranslation, ortho);
    Lines frame;
    std::vector<uint16_t> targets;
    for (int i = 0; i < 3; ++i)
    {
        frame = RenderFrame(view);
        targets.clear();
        const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
        for (uint32_t e = 0; e < Graphics::SubmissionList::GetCount(); ++e)
            if (entries[e].set->name && std::strcmp(entries[e].set->name, "Particles") == 0)
            {
                targets.push_back(entries[e].set->surface.targets[0]);
                EXPECT_GT(entries[e].set->surface.endRange, entries[e].set->surface.firstRange) << "a set with draws";
            }
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    ASSERT_EQ(targets.size(), size_t{kMaxWrapCopies});
    for (uint16_t target : targets)
        EXPECT_EQ(target, overlay);
    const auto screen = std::find(frame.rbegin(), frame.rend(), "ClearRT PrimaryOverlay");
    EXPECT_EQ(std::count(frame.begin(), screen.base(), "Particles"), 0) << "after the overlay's second clear";

    // The burst covers the middle of the overlay in its colour (the target keeps sRGB bytes).
    D3D12Test::FlushQueues();
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(overlay, record));
    ID3D12Resource* resource = Graphics::Internal::AcquireTextureResource(overlay);
    ASSERT_NE(resource, nullptr);
    std::vector<uint32_t> texels(size_t{record.width} * record.height);
    EXPECT_TRUE(D3D12Test::ReadResourceBytes(resource, 0, texels.data(), texels.size() * 4));
    resource->Release();
    const uint32_t centre = texels[(record.height / 2) * record.width + record.width / 2];
    // (1, 0.5, 0.25) in sRGB bytes.
    const int expected[4] = {0xFF, 0xBC, 0x89, 0xFF};
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(int((centre >> (8 * c)) & 0xFF), expected[c], 2) << std::hex << centre;
    EXPECT_EQ(texels[0], 0u) << "the corner beyond the burst keeps the clear";
    for (const std::string& error : D3D12Test::TakeDeviceErrors())
        ADD_FAILURE() << error;
}

// The coastal waves draw at their step, after the water, into the frame's main targets: one set
// per map copy. (They were submitted while the systems built their streams, before the frame's
// clears, into the render view's own target, which is none when the frame draws into the render
// globals' targets.)
TEST_F(WorldViewRenderTest, TheCoastalWavesDrawAtTheirStepIntoTheFramesTargets)
{
    LoadAndCreate();
    CoastalWaves::CoastalWaveSystem& waves = State().waves.System();
    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(1024));
    lines.BeginLine(CoastalWaves::CoastalWaveSystem::kCoastlineKind, 0);
    for (int i = 0; i < 67; ++i)
    {
        const float p[2] = {10.0f * static_cast<float>(i), 0.0f};
        lines.AddPoint(p, 2);
    }
    CoastalWaves::WaveSettingsEntry settings;
    settings.waveLength = 160.0f;
    settings.waveWidth = 8.0f;
    settings.cycleTimeMin = settings.cycleTimeMax = 4.0f;
    settings.crestPagesU = settings.crestPagesV = settings.crestPagesInUse = 1;
    waves.SetSettings({settings});
    ASSERT_TRUE(waves.Load());
    ASSERT_TRUE(waves.Create(&lines, nullptr, nullptr, nullptr, 7, {-1.0e9f, 1.0e9f, 1.0e9f}));
    ASSERT_GT(waves.GetWaveCount(), 0u);

    RenderView view = FrameView();
    view.visibleRegion = {-100.0f, -100.0f, 800.0f, 100.0f};
    const Lines frame = RenderFrame(view);
    const auto first = std::find(frame.begin(), frame.end(), "Waves");
    ASSERT_NE(first, frame.end());
    EXPECT_EQ(std::count(first, frame.end(), "Waves"), kMaxWrapCopies);
    EXPECT_EQ(*(first - 1), "Linear Depth Resolve") << "after the depth resolve and the water";
    const uint16_t main = RenderGlobals::AcquireTargets().mainColor;
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
        if (entries[i].set->name && std::strcmp(entries[i].set->name, "Waves") == 0)
        {
            EXPECT_EQ(entries[i].set->surface.targets[0], main);
            EXPECT_EQ(entries[i].set->surface.depthTarget, RenderGlobals::AcquireTargets().mainDepth);
        }
    // The world view's waves go back to the fixture's: no settings, nothing placed.
    waves.Shutdown();
    waves.ClearSettings();
}

TEST_F(WorldViewRenderTest, TheEffectOverlayIsSubmittedOnItsOwnAfterTheScreenSpaceOverlay)
{
    LoadAndCreate();
    WorldViewInternal::WorldViewState& state = State();
    RecordingEffectOverlay effects;
    Overlay* kept[13];
    Overlay* list[13];
    for (uint32_t i = 0; i < 13; ++i)
    {
        kept[i] = state.overlayList.Get(i);
        list[i] = i == 4 ? &effects : kept[i];
    }
    state.overlayRenderer.Release();
    state.overlayList.Register(list, 13);
    state.overlayRenderer.Init(&state.overlayList, 8191, OverlayRenderer::kMaxViews);
    // With the screen-space overlay: after the second clear of the overlay target.
    Lines frame = RenderFrame(FrameView());
    auto second = std::find(frame.begin(), frame.end(), "ClearRT ScreenSpaceOverlay");
    EXPECT_EQ(std::count(frame.begin(), frame.end(), "Test Effects"), kMaxWrapCopies);
    EXPECT_LT(second, std::find(frame.begin(), frame.end(), "Test Effects"));
    // Without it, with the other overlays.
    state.options.screenSpaceOverlayEnabled = false;
    frame = RenderFrame(FrameView());
    const auto effectsAt = std::find(frame.begin(), frame.end(), "Test Effects");
    ASSERT_NE(effectsAt, frame.end());
    EXPECT_EQ(*(effectsAt - 1), "PathOverlay");
    state.options.screenSpaceOverlayEnabled = true;
    state.overlayRenderer.Release();
    state.overlayList.Register(kept, 13);
    state.overlayRenderer.Init(&state.overlayList, 8191, OverlayRenderer::kMaxViews);
}

// The frame draws its shadows into the game lighting's two maps. An options change re-creates
// both at the new size under the same handles; shadows off leaves them 1 x 1 and the frame
// without its shadow passes.
TEST_F(WorldViewRenderTest, ShadowOptionsResizeTheGameLightingsMapsTheFrameDrawsInto)
{
    LoadAndCreate();
    const RenderGlobalsLightingHandles handles = RenderGlobals::GetLightingHandles();
    ASSERT_NE(handles.shadowDepthTarget, 0);
    ASSERT_NE(handles.opacityShadowMap, 0);
    const auto sides = [&] {
        Graphics::TextureRecord depth, opacity;
        EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(handles.shadowMap, depth));
        EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(handles.opacityShadowMap, opacity));
        EXPECT_EQ(depth.height, depth.width);
        EXPECT_EQ(opacity.width, depth.width);
        EXPECT_EQ(opacity.height, depth.width);
        return depth.width;
    };
    EXPECT_EQ(sides(), kRenderTestShadowSide);
    const WorldGrid gate;
    const struct
    {
        bool shadows;
        int32_t resolution;
        uint32_t side;
    } cases[] = {{true, 32, 32}, {false, 32, 1}, {true, 8, 8}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.side);
        GraphicsOptions before = State().options, after = before;
        after.shadowsEnabled = c.shadows;
        after.shadowmapResolution = c.resolution;
        WorldView_UpdateGraphicsOptions(&before, &after, &gate);
        EXPECT_EQ(sides(), c.side);
        const RenderGlobalsLightingHandles now = RenderGlobals::GetLightingHandles();
        EXPECT_EQ(now.shadowMap, handles.shadowMap);
        EXPECT_EQ(now.opacityShadowMap, handles.opacityShadowMap);
        EXPECT_EQ(now.shadowDepthTarget, handles.shadowDepthTarget);
        EXPECT_EQ(RenderGlobals::AreShadowsOn(), c.shadows);
        const Lines frame = RenderFrame(FrameView());
        for (const char* pass : {"ClearDS ShadowDepth", "Terrain Shadow Pass", "ClearRT OpacityShadow"})
            EXPECT_EQ(std::count(frame.begin(), frame.end(), pass) != 0, c.shadows) << pass;
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

// The options and the console resize the overlay targets in place.
TEST_F(WorldViewRenderTest, OptionsAndTheConsoleResizeTheOverlayTargets)
{
    LoadAndCreate();
    const WorldViewRenderTargets& t = WorldView_GetRenderTargets();
    const uint16_t overlay = t.primaryOverlay, screen = t.screenSpaceOverlay;
    const auto size = [](uint16_t texture) {
        Graphics::TextureRecord record;
        EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(texture, record));
        return std::pair<uint32_t, uint32_t>{record.width, record.height};
    };
    const WorldGrid gate;
    GraphicsOptions before = State().options, after = before;
    after.overlayResolution = 128;
    after.screenSpaceOverlayEnabled = !before.screenSpaceOverlayEnabled;
    WorldView_UpdateGraphicsOptions(&before, &after, &gate);
    EXPECT_EQ(size(overlay), (std::pair<uint32_t, uint32_t>{128, 128}));
    EXPECT_EQ(size(screen), (std::pair<uint32_t, uint32_t>{1, 1})) << "off";
    int32_t width = 0, height = 0;
    WorldView_GetHost().GetRenderSize(width, height);
    const std::pair<uint32_t, uint32_t> full{uint32_t(width), uint32_t(height)};
    for (const std::pair<uint32_t, uint32_t>& expected : {full, std::pair<uint32_t, uint32_t>{1, 1}})
    {
        UIEvent::UIE_DebugConsoleInputData record{};
        KilnUI::SplitWords(record.m_uWordCount, record.m_szText, sizeof record.m_szText, "toggle ssoverlay");
        WorldView_OnDebugConsoleCommand(&record);
        EXPECT_EQ(size(screen), expected);
    }
    EXPECT_EQ(t.primaryOverlay, overlay);
    EXPECT_EQ(t.screenSpaceOverlay, screen);
}

// The console's wireframe is three render-globals draw states: the model passes, the terrain's
// colour passes and the effect models draw with them (command-set flag 0x20), and only then.
TEST_F(WorldViewRenderTest, TheWireframeDrawStatesReachTheModelTerrainAndEffectPasses)
{
    LoadAndCreate();
    const auto wireframeSets = [&] {
        RenderFrame(FrameView());
        std::map<std::string, uint32_t> sets;
        const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
        for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
        {
            const Graphics::CommandSet& set = *entries[i].set;
            if (set.Kind() == Graphics::CommandKind::SurfaceSet && (set.Flags() & 0x20) && set.name)
                ++sets[set.name];
        }
        return sets;
    };
    RenderDebugSettings& debug = GetRenderDebugSettings();
    EXPECT_TRUE(wireframeSets().empty());
    const struct
    {
        uint32_t states[3];
        std::vector<std::string> drawn;
    } cases[] = {
        {{32, 0, 0}, {"Models Visual"}},
        {{0, 32, 0}, {"Terrain Cell Render"}},
        {{32, 32, 32}, {"Models Visual", "Terrain Cell Render"}},
    };
    for (const auto& c : cases)
    {
        std::copy(std::begin(c.states), std::end(c.states), debug.wireframeStates);
        const std::map<std::string, uint32_t> sets = wireframeSets();
        for (const std::string& name : c.drawn)
            EXPECT_EQ(sets.count(name), 1u) << name << " " << c.states[0] << c.states[1] << c.states[2];
        if (!c.states[0] && !c.states[2])
        {
            EXPECT_EQ(sets.count("Models Visual"), 0u);
        }
        if (!c.states[1])
        {
            EXPECT_EQ(sets.count("Terrain Cell Render"), 0u);
        }
        EXPECT_EQ(sets.count("Terrain Shadow Pass"), 0u) << "only the colour passes";
        EXPECT_EQ(sets.count("Terrain Overlay Render"), 0u);
    }
    // The effect models take the third.
    debug.wireframeStates[0] = debug.wireframeStates[1] = 0;
    wireframeSets();
    EXPECT_EQ(State().effectVis.GetCommandSetFlags(), 32u);
    EXPECT_EQ(State().worldVis.GetCommandSetFlags(), 0u);
    EXPECT_EQ(State().terrainRenderer.GetDrawStateFlags(), 0u);
    debug = RenderDebugSettings{};
}

// "toggle shadowdepth" shows the game lighting's shadow map in the frame's corner: one copy
// into the main colour just before the composite takes the scene to the frame's output, each
// frame while the flag is set.
TEST_F(WorldViewRenderTest, TheShadowDepthDisplayCopiesTheShadowMapIntoTheFrame)
{
    LoadAndCreate();
    RenderDebugSettings& debug = GetRenderDebugSettings();
    const RenderView view = FrameView();
    const uint16_t main = view.target.colorTarget ? view.target.colorTarget : RenderGlobals::AcquireTargets().mainColor;
    for (const bool shown : {true, true, false})
    {
        debug.shadowDepthShown = shown;
        Lines expected = kEverythingOn;
        if (shown)
            expected.insert(expected.end() - static_cast<std::ptrdiff_t>(kBloomComposite.size()), "Subrect Blit");
        EXPECT_EQ(RenderFrame(view), expected);
        const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
        const uint32_t count = Graphics::SubmissionList::GetCount();
        ASSERT_GT(count, static_cast<uint32_t>(kBloomComposite.size()));
        const Graphics::CommandSet& display = *entries[count - 1 - kBloomComposite.size()].set;
        if (shown)
        {
            EXPECT_EQ(display.surface.targets[0], main);
            EXPECT_EQ(display.surface.targetCount, 1u);
        }
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
}

TEST_F(WorldViewRenderTest, EachSwitchRowSubmitsThePassesInTheFixedOrder)
{
    LoadAndCreate();
    EXPECT_EQ(RenderFrame(FrameView()), kEverythingOn);
    EXPECT_TRUE(WorldView_GetLastRenderInfo().submitted);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    for (const std::string& error : D3D12Test::TakeDeviceErrors())
        ADD_FAILURE() << error;

    // The screen-space overlay off: overlays draw into "PrimaryOverlay" only.
    State().options.screenSpaceOverlayEnabled = false;
    EXPECT_EQ(RenderFrame(FrameView()),
              Without(kEverythingOn, PerMapCopy({"ClearRT ScreenSpaceOverlay", "ClearDS Main", "Terrain Overlay Render",
                                                 "ClearRT PrimaryOverlay"})));
    State().options.screenSpaceOverlayEnabled = true;

    // Bloom off: the colour-key pass instead, which without a key is the plain sRGB blit.
    State().bloomOff = true;
    Lines colourKey = Without(kEverythingOn, kBloomComposite);
    colourKey.insert(colourKey.end(), {"Fullscreen Blit To sRGB"});
    EXPECT_EQ(RenderFrame(FrameView()), colourKey);
    State().bloomOff = false;

    // Ambient-occlusion compute off: no fences (nor does the fog of war ask for one).
    State().ambientOcclusion.SetCompute(false);
    const Lines pixelAO = RenderFrame(FrameView());
    EXPECT_EQ(std::count(pixelAO.begin(), pixelAO.end(), "Fence wait 2 signal 0"), 0);
    EXPECT_EQ(std::count(pixelAO.begin(), pixelAO.end(), "Fence wait 0 signal 2"), 0);
    State().ambientOcclusion.SetCompute(true);

    // A frame whose single bake ran in async-compute mode 2 signals the compute queue first;
    // mode 0 or the compute switch off does not.
    const Lines fence = {"Fence wait 2 signal 0"};
    const struct
    {
        int16_t mode;
        bool compute;
        bool fenced;
    } fenceCases[] = {{2, false, false}, {2, true, true}, {0, true, false}};
    for (const auto& c : fenceCases)
    {
        while (State().terrain.GetAsyncComputeMode() != c.mode)
            State().terrain.CycleAsyncComputeMode();
        State().ambientOcclusion.SetCompute(c.compute);
        WorldView_Update(0, FrameView());
        ASSERT_TRUE(State().terrain.BakedThisFrame()) << c.mode;
        const Lines frame = RenderFrame(FrameView());
        const auto first = std::find(frame.begin(), frame.end(), "ClearDS AODepth");
        EXPECT_EQ(std::count(frame.begin(), first, fence[0]), c.fenced ? 1 : 0) << c.mode << c.compute;
    }
    State().ambientOcclusion.SetCompute(true);

    // Every debug switch off: targets still cleared, the post-processing still submitted; no
    // model pass.
    for (uint8_t& on : State().debugSwitches)
        on = 0;
    State().cubemapBlend = State().overlayMips = false;
    State().ambientOcclusion.SetOn(false);
    Lines bare = PerMapCopy({"ClearDS ShadowDepth", "ClearRT OpacityShadow", "ClearRT Main", "ClearDS Main", "Copy",
                             "Linear Depth Resolve", "WorldView RangedArrow"});
    bare.insert(bare.end(), kBloomComposite.begin(), kBloomComposite.end());
    EXPECT_EQ(RenderFrame(FrameView()), bare);
    EXPECT_EQ(Take("TerrainRenderer"), Lines{}); // the terrain job recorded nothing
    while (State().terrain.GetAsyncComputeMode() != 2)
        State().terrain.CycleAsyncComputeMode();
}

// The cube blend opens the frame, one dispatch per level of the game lighting's array; the
// depth resolve follows the main colour's copy, its variant chosen by the water's shading.
// The composite's keys: the console's one alone at weight 1, else the time of day's top two (a
// count past two is cut); the frame without bloom ends in the one-key pass while the console's
// key is set, and in the plain blit again once "colorkey" alone resets it.
TEST_F(WorldViewRenderTest, TheCompositeTakesTheConsolesKeyAloneElseTheTimeOfDaysKeys)
{
    ViewLighting lighting;
    lighting.colorKeyCount = 2;
    lighting.colorKeyTextures[0] = 20;
    lighting.colorKeyTextures[1] = 21;
    lighting.colorKeyWeights[0] = 0.6f;
    lighting.colorKeyWeights[1] = 0.3f;
    ViewLighting bogus = lighting;
    bogus.colorKeyCount = 5;
    struct Case
    {
        const char* what;
        const ViewLighting* lighting;
        uint16_t console;
        WorldViewCompositeKeys expected;
    };
    const ViewLighting none;
    const Case cases[] = {
        {"the time of day's two", &lighting, 0, {2, {20, 21}, {0.6f, 0.3f}}},
        {"the console's over them", &lighting, 33, {1, {33, 0}, {1.0f, 0.0f}}},
        {"a count past two cut", &bogus, 0, {2, {20, 21}, {0.6f, 0.3f}}},
        {"none", &none, 0, {0, {0, 0}, {0.0f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const WorldViewCompositeKeys keys = WorldView_CompositeKeys(*c.lighting, c.console);
        ASSERT_EQ(keys.count, c.expected.count);
        for (uint32_t i = 0; i < keys.count; ++i)
        {
            EXPECT_EQ(keys.textures[i], c.expected.textures[i]);
            EXPECT_EQ(keys.weights[i], c.expected.weights[i]);
        }
    }

    LoadAndCreate();
    // Each of the composite's sets draws its pass.
    const Lines frame = RenderFrame(FrameView());
    ASSERT_TRUE(std::equal(kBloomComposite.rbegin(), kBloomComposite.rend(), frame.rbegin()));
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    const uint32_t count = Graphics::SubmissionList::GetCount();
    for (uint32_t i = count - static_cast<uint32_t>(kBloomComposite.size()); i < count; ++i)
        EXPECT_GT(entries[i].set->surface.endRange, entries[i].set->surface.firstRange) << entries[i].set->name;
    State().bloomOff = true;
    RenderDebugSettings& debug = GetRenderDebugSettings();
    debug.activeColorKey = Blitter::kBuiltInNoColorKey;
    EXPECT_EQ(RenderFrame(FrameView()).back(), "ColorKey");
    debug.activeColorKey = 0; // what "colorkey" alone leaves
    EXPECT_EQ(RenderFrame(FrameView()).back(), "Fullscreen Blit To sRGB");
    State().bloomOff = false;
}

TEST_F(WorldViewRenderTest, EachFrameBlendsTheCubesFirstAndResolvesTheDepthAfterTheOpaquePasses)
{
    const Lighting::GameLighting& lighting = Lighting::GameLighting::Get();
    LoadAndCreate();
    const Lighting::EnvironmentCubeArray& cubes = lighting.GetCubes();
    ASSERT_EQ(cubes.levelCount, 3u);
    const uint16_t mainDepth = RenderGlobals::AcquireTargets().mainDepth;
    const uint16_t mainResolve = RenderGlobals::AcquireTargets().mainResolve;
    RenderView view = FrameView();
    view.nearValue = 1.0f;
    view.farValue = 101.0f;
    for (uint32_t i = 0; i < 16; ++i)
        (&view.textureToWorld.mRow0.x)[i] = static_cast<float>(i) + 0.25f;
    const Graphics::CommandStream& blends = *State().timeOfDay.GetBlender().GetStream();
    const Graphics::CommandStream& resolves = *WorldView_GetRenderTargets().depthResolver.GetStream();

    const Lines blended = kEverythingOn;
    Lines refracted = blended;
    *std::find(refracted.begin(), refracted.end(), "Linear Depth Resolve") = "Linear Depth Resolve+Refract";
    const struct
    {
        bool lowQualityWater;
        const Lines& frame;
    } cases[] = {{true, blended}, {true, blended}, {false, refracted}};
    for (const auto& c : cases)
    {
        State().options.lowQualityWaterShading = c.lowQualityWater;
        EXPECT_EQ(RenderFrame(view), c.frame) << c.lowQualityWater;
        ASSERT_EQ(blends.GetDispatchDescCount(), 3u);
        for (uint32_t level = 0; level < 3; ++level)
        {
            const Graphics::DispatchDesc& desc = blends.GetDispatchDescs()[level];
            EXPECT_EQ(desc.uavs[0], cubes.levelViews[level]);
            EXPECT_EQ(desc.groups[0], (32u >> level) >> 3);
            EXPECT_EQ(desc.groups[2], 6 * Lighting::GameLighting::kCubeCount);
        }
        ASSERT_EQ(resolves.GetSetCount(), 1u);
        const Graphics::CommandSet& set = resolves.GetSets()[0];
        // A target of its own: a device cannot read the depth it draws into, and the later
        // passes test against the main depth.
        const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
        EXPECT_NE(own.resolvedDepth, 0);
        EXPECT_NE(own.resolvedDepth, mainDepth);
        EXPECT_EQ(set.surface.depthTarget, own.resolvedDepth);
        EXPECT_EQ(own.resolvedFor, mainDepth);
        EXPECT_NE(own.mainDepthTexture, 0);
        EXPECT_EQ(set.surface.targetCount, c.lowQualityWater ? 0 : 1);
        if (!c.lowQualityWater)
        {
            EXPECT_EQ(set.surface.targets[0], mainResolve);
        }
        // The view's clip range; the refraction's matrix from byte 16.
        const uint8_t* constants = resolves.GetLastConstants();
        ASSERT_NE(constants, nullptr);
        float range[2];
        std::memcpy(range, constants, sizeof range);
        EXPECT_FLOAT_EQ(range[0], 51.0f);
        EXPECT_FLOAT_EQ(range[1], 50.0f);
        if (!c.lowQualityWater)
        {
            EXPECT_EQ(std::memcmp(constants + 16, &view.textureToWorld, 64), 0);
        }
    }
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());

    // The switch off: no blend, the resolve still.
    State().options.lowQualityWaterShading = true;
    State().cubemapBlend = false;
    EXPECT_EQ(RenderFrame(view), Without(kEverythingOn, Lines(3, "CubeMap Blend CS")));
    EXPECT_EQ(blends.GetDispatchDescCount(), 0u);
    EXPECT_EQ(resolves.GetSetCount(), 1u);
}

// The draw keys the sort's lists hold, with the view mask of each.
std::vector<std::pair<uint32_t, uint32_t>> SortedDraws(const Graphics::ModelVisSystem& models)
{
    std::vector<std::pair<uint32_t, uint32_t>> draws;
    Graphics::StateSort* sort = models.GetSort();
    sort->Wait();
    for (uint32_t slot = 0; slot < sort->GetSlotCount(); ++slot)
        for (const Graphics::DrawList* list = sort->GetSlot(slot).head; list; list = list->m_next)
            for (uint32_t i = 0; i < list->GetDrawCount(); ++i)
                draws.emplace_back(list->GetDraws()[i].state, list->GetDraws()[i].maskB);
    return draws;
}

namespace
{
// A model of one submesh drawing the one template.
struct OneDrawModel
{
    Graphics::ModelDrawTemplate item;
    Graphics::ModelSubmeshDesc submesh{};
    Graphics::ModelVisModel model;
    Graphics::ModelVisBinding binding;
    explicit OneDrawModel(const Graphics::ModelDrawTemplate& draw) : item(draw)
    {
        submesh.meshMask = ~0u;
        submesh.templateCount = 1;
        submesh.opacityModes = 3;
        model.submeshes = &submesh;
        model.submeshCount = 1;
        model.templates = &item;
        model.templateCount = 1;
        binding.model = &model;
    }
    OneDrawModel(const OneDrawModel&) = delete;
    OneDrawModel& operator=(const OneDrawModel&) = delete;
};
} // namespace

// The world's vises are applied by the update and built by the render; the effects' are both
// applied and built by the render. Each system's items reach only its own sort.
TEST_F(WorldViewRenderTest, BothModelVisSystemsBuildTheirVisesInTheFrame)
{
    LoadAndCreate();
    const OneDrawModel world({11, 1, 0, 3, 1, 0}), effect({12, 1, 0, 3, 1, 0});
    const auto add = [](Graphics::ModelVisSystem& models, const OneDrawModel& m) {
        Graphics::VisHandle* vis = models.CreateVis(0, 0, nullptr, {}, nullptr);
        ASSERT_NE(vis, nullptr);
        models.AddInstance(0, vis, {&m.model, &m.binding, 1, ~0u, 0, 0}, VIS_SOURCE_LOCATION);
    };
    add(State().worldVis, world);
    add(State().effectVis, effect);
    WorldView_Update(0, FrameView());
    RenderFrame(FrameView());
    EXPECT_EQ(SortedDraws(State().worldVis), (std::vector<std::pair<uint32_t, uint32_t>>{{11u, ~0u}}));
    EXPECT_EQ(SortedDraws(State().effectVis), (std::vector<std::pair<uint32_t, uint32_t>>{{12u, ~0u}}));
    State().worldVis.DestroyAll();
    State().effectVis.DestroyAll();
}

// The world draws into the application's frame targets: its 10-bit "PrimaryColor" and depth,
// resolving into "AuxColor". Every pass that draws into them has a format configuration for
// them (without one a set draws into the targets bound before it).
TEST_F(WorldViewRenderTest, EveryPassDrawingIntoTheFramesTenBitTargetsHasAFormatConfiguration)
{
    LoadAndCreate();
    const RenderGlobals::Targets& frame = RenderGlobals::AcquireTargets();
    ASSERT_EQ(frame.mainColor, m_Renderer.primaryColor);
    ASSERT_EQ(frame.mainDepth, m_Renderer.primaryDepth);
    ASSERT_EQ(frame.mainResolve, m_Renderer.auxColor);
    RenderFrame(FrameView());
    std::set<std::string> checked;
    const Graphics::SubmissionEntry* entries = Graphics::SubmissionList::GetEntries();
    for (uint32_t i = 0; i < Graphics::SubmissionList::GetCount(); ++i)
    {
        const Graphics::CommandSet& set = *entries[i].set;
        const Graphics::SurfaceSetFields& surface = set.surface;
        if (set.Kind() != Graphics::CommandKind::SurfaceSet || surface.firstRange == surface.endRange)
            continue;
        uint32_t formats[Graphics::kMaxSetTargets] = {};
        bool intoFrame = false;
        for (uint32_t t = 0; t < surface.targetCount && t < Graphics::kMaxSetTargets; ++t)
        {
            intoFrame = intoFrame || surface.targets[t] == frame.mainColor || surface.targets[t] == frame.mainResolve;
            formats[t] = Graphics::GetTextureRecord(surface.targets[t]).format;
        }
        if (!intoFrame)
            continue;
        const std::string name = set.name ? set.name : "?";
        const uint32_t depth = surface.depthTarget ? Graphics::GetDepthRecord(surface.depthTarget).depthFormat : 0;
        const Graphics::Internal::PipelineTemplate* pipeline =
            Graphics::Internal::GetPipelineTemplate(surface.pipelineTemplate);
        ASSERT_NE(pipeline, nullptr) << name;
        EXPECT_GE(Graphics::FindFormatConfig(*pipeline, surface.targetCount, formats, depth, 1), 0)
            << name << " on pipeline " << surface.pipelineTemplate;
        checked.insert(name);
    }
    // The fixture's frame draws its sky, terrain cells and models.
    for (const char* name : {"SkyPlane", "Terrain Cell Render", "Models Visual", "Models Blend"})
        EXPECT_EQ(checked.count(name), 1u) << name;
}

TEST_F(WorldViewRenderTest, MultisampledMainTargetIsResolvedTwiceSingleSampledCopied)
{
    const D3D12Test::MultisampledAdapter multisampled; // targets of more than one sample
    // The pipelines are made for the sample counts the device draws at when the package loads.
    ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(WORLD_VIEW_SHADER_PACKAGE_DIR));
    LoadAndCreate();
    Graphics::RenderTextureDesc desc;
    desc.width = 64;
    desc.height = 48;
    desc.samples = 4;
    RenderView view = FrameView();
    view.target.colorTarget = Graphics::Renderer::CreateRenderTexture(desc, "Test Main", 0);
    desc.samples = 1;
    view.target.resolveTarget = Graphics::Renderer::CreateRenderTexture(desc, "Test Resolved", 0);
    Graphics::DepthTargetDesc depth;
    depth.width = 64;
    depth.height = 48;
    depth.samples = 4;
    view.target.depthTarget = Graphics::Renderer::CreateDepthTarget(depth, 0);
    ASSERT_NE(view.target.colorTarget, 0);
    Lines expected = kEverythingOn;
    *std::find(expected.begin(), expected.end(), "Copy") = "Resolve";
    expected.insert(std::find(expected.begin(), expected.end(), "Bloom Downsample"), "Resolve");
    const Lines frame = RenderFrame(view);
    EXPECT_EQ(frame, expected);
    // The device runs the frame (clears, resolves, fences) without an error.
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    EXPECT_TRUE(D3D12Test::TakeDeviceErrors().empty());
    // Asked for, a reconstruction follows the second resolve.
    view.flags |= RenderView::kFlagReconstruct;
    const Lines reconstructed = RenderFrame(view);
    const auto at = std::find(reconstructed.begin(), reconstructed.end(), "Reconstruct");
    ASSERT_NE(at, reconstructed.end());
    EXPECT_EQ(*(at - 1), "Resolve");
    Graphics::SubmissionList::EndFrame();
    Graphics::Renderer::ReleaseTexture(view.target.colorTarget);
    Graphics::Renderer::ReleaseTexture(view.target.resolveTarget);
    Graphics::Renderer::ReleaseDepthTarget(view.target.depthTarget);
}

TEST_F(WorldViewRenderTest, OverlayLayerMaskFollowsTheWonderMovieAndTheGrid)
{
    LoadAndCreate();
    const struct
    {
        uint32_t drawMask;
        bool movie;
        bool grid;
        uint32_t mask;
    } cases[] = {{0xFFFFFFFFu, true, true, 0x1438u},
                 {0xFFFFFFFFu, false, false, 0x1FFDu},
                 // The grid flag asks for the grid; the visible mask still hides it.
                 {0x1C3Du, false, true, 0x1C3Du},
                 {0x1C3Fu, false, true, 0x1C3Fu},
                 {0x1C3Fu, false, false, 0x1C3Du}};
    for (const auto& c : cases)
    {
        OverlayDrawMask::Set(c.drawMask);
        State().wonderMovies.playing = c.movie;
        RenderView view = FrameView();
        view.flags = c.grid ? RenderView::kFlagGrid : 0u;
        RenderFrame(view);
        EXPECT_EQ(WorldView_GetLastRenderInfo().overlayMask, c.mask) << c.drawMask << c.movie << c.grid;
    }
    OverlayDrawMask::Set(OverlayDrawMask::kInitial);
    State().wonderMovies.playing = false;
}

TEST_F(WorldViewRenderTest, JobsRecordOnlyWhatTheirSwitchesAllow)
{
    LoadAndCreate();
    const RenderView view = FrameView();
    Take();
    // A renderer listed anew has culled nothing yet.
    State().terrainRenderer.DetachFrom(State().terrain);
    ASSERT_TRUE(State().terrainRenderer.AttachTo(State().terrain, TerrainRenderSettings{}));
    State().debugSwitches[WorldViewInternal::kSwitchTerrainRender] = 0;
    WorldViewRenderJob terrain(WorldViewRenderJob::kTerrain, view);
    terrain.Execute(2);
    EXPECT_EQ(State().terrainRenderer.GetTestedCells(), 0u);
    State().debugSwitches[WorldViewInternal::kSwitchTerrainRender] = 1;
    terrain.Execute(2);
    // Every cell with a mesh is culled once for all cascades.
    ASSERT_TRUE(State().terrain.IsBuilt());
    uint32_t meshes = 0;
    for (uint32_t i = 0; i < State().terrain.GetCellGrid().GetCellCount(); ++i)
        meshes += State().terrain.GetCellGrid().GetCells()[i].renderMesh.triangleCount != 0 ? 1u : 0u;
    EXPECT_GT(meshes, 0u);
    EXPECT_EQ(State().terrainRenderer.GetTestedCells(), meshes);

    Graphics::CommandStream& ao = *State().ambientOcclusion.GetCommandStream();
    ao.Reset();
    State().ambientOcclusion.SetOn(false);
    WorldViewRenderJob occlusion(WorldViewRenderJob::kAmbientOcclusion, view);
    occlusion.Execute(1);
    EXPECT_EQ(ao.GetSetCount(), 0u);
    State().ambientOcclusion.SetOn(true);
    occlusion.Execute(1);
    EXPECT_GT(ao.GetSetCount(), 0u);
    ao.Reset();

    WorldViewRenderJob fog(WorldViewRenderJob::kFog, view);
    fog.Execute(3);
    EXPECT_EQ(fog.m_Fog.worker, 3);
    EXPECT_EQ(m_Fog.renderWorker, 3) << "the fog renders on the job's worker";
    EXPECT_EQ(WorldViewRenderJob::GetName(WorldViewRenderJob::kFog), std::string("FOW Render"));
}

// The load shares one set of draw settings with every model-drawing consumer: the run's
// lighting, fog and overlay targets, the lighting grid, the fog's model hatches and parchment and
// the reduced-texture option. A consumer with a library of its own hands them on to it, so the
// models it compiles bind them; the farms, walls and route doodads draw landmark models.
TEST_F(WorldViewRenderTest, EveryModelConsumerDrawsWithTheRunsTargets)
{
    m_Settings.reducedAssetTextures = true;
    Load();
    using S = ModelDrawSettings;
    const WorldViewRenderTargets& targets = WorldView_GetRenderTargets();
    const RenderGlobalsLightingHandles lighting = RenderGlobals::GetLightingHandles();
    ASSERT_NE(targets.fowMask, 0);
    ASSERT_NE(targets.primaryOverlay, 0);
    ASSERT_NE(targets.screenSpaceOverlay, 0);
    ASSERT_NE(State().dynLights.GridTexture(), 0);
    ASSERT_NE(lighting.shadowMap, 0);
    S expected;
    expected.handles[S::kEnvironmentCubes] = State().gameLighting->GetCubes().texture;
    expected.handles[S::kBeckmanLUT] = lighting.beckmanLUT;
    expected.handles[S::kGGXLUT] = lighting.ggxLUT;
    expected.handles[S::kShadowMap] = lighting.shadowMap;
    expected.handles[S::kOpacityShadowMap] = lighting.opacityShadowMap;
    expected.handles[S::kFogMeshHandleSet] = State().fowMeshVis.GetHandleSet();
    expected.handles[S::kFogMask] = targets.fowMask;
    expected.handles[S::kLightIndexRanges] = State().dynLights.GridTexture();
    expected.handles[S::kFlattenedLightInfo] = State().dynLights.LightBuffer();
    expected.handles[S::kPrimaryOverlay] = targets.primaryOverlay;
    expected.handles[S::kScreenSpaceOverlay] = targets.screenSpaceOverlay;
    expected.handles[S::kModelHatches] = FakeWorldViewFog::kModelHatches;
    expected.handles[S::kModelParchment] = FakeWorldViewFog::kModelParchment;
    expected.reducedAssetTextures = true;

    ModelLibrary& landmarks = State().landmarkArt.Models();
    struct Row
    {
        const char* consumer;
        const ModelDrawSettingsHolder& holder;
        const ModelLibrary* library; // the one its models compile in
    };
    const Row rows[] = {
        {"Units", UnitArtDefinitions::Get(), &UnitArtDefinitions::Get().Models()},
        {"Clutter", State().clutter.Definitions(), State().clutter.Definitions().GetModelLibrary()},
        {"Landmarks", State().landmarkArt, &landmarks},
        {"Farms", State().farms.ArtDefinitions(), &landmarks},
        {"WonderMovie", State().wonderMovies.art, &WonderMovieLibrary::Get()},
        {"VFX", State().effectArt, &VFXLibrary::Get()},
        {"WorldViewRoutes", State().routes.ArtConsumer(), &landmarks},
        {"DynamicGeometry", State().dynamicGeometry.ArtConsumer(), &landmarks},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.consumer);
        EXPECT_TRUE(row.holder.GetDrawSettings() == expected);
        ASSERT_NE(row.library, nullptr);
        const S compiled = row.library->GetDrawSettings();
        for (uint32_t i = 0; i < S::kHandleCount; ++i)
            EXPECT_EQ(compiled.handles[i], expected.handles[i]) << "handle " << i;
        EXPECT_TRUE(compiled.reducedAssetTextures);
    }
}

TEST_F(WorldViewRenderTest, TargetsFollowTheSetUpAndTheWindowAndAllGoAtUnload)
{
    const uint32_t before = Graphics::Renderer::GetLiveHandleCount();
    const struct
    {
        int32_t size;
        uint32_t side;
    } sizes[] = {{0, 1}, {1, 1}, {2, 2}};
    for (const auto& s : sizes)
    {
        m_Settings.overlayResolution = m_Settings.fowMaskResolution = s.size;
        m_Settings.screenSpaceOverlayEnabled = false;
        Load();
        const WorldViewRenderTargets& t = WorldView_GetRenderTargets();
        Graphics::TextureRecord record;
        for (const uint16_t texture : {t.primaryOverlay, t.fowMask, t.terrainHeightMask})
        {
            ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture, record));
            EXPECT_EQ(record.width, s.side) << s.size;
            EXPECT_EQ(record.height, s.side) << s.size;
        }
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(t.primaryOverlay, record));
        EXPECT_EQ(record.format, WorldViewRenderTargets::kOverlayFormat);
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(t.terrainHeightMask, record));
        EXPECT_EQ(record.format, WorldViewRenderTargets::kHeightMaskFormat);
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(t.screenSpaceOverlay, record));
        EXPECT_EQ(record.width, 1u);
        for (const uint16_t derived : t.derived)
            EXPECT_NE(derived, 0);
        // The render globals' shared textures at the sizes their roles need: the water's slices
        // (five, four mips), its environment and the lighting fallback.
        const RenderGlobals::Targets& globals = RenderGlobals::AcquireTargets();
        const struct
        {
            uint16_t texture;
            uint32_t side, slices, mips;
        } shared[] = {{globals.shared[0], 8, 5, 4}, {globals.shared[1], 1, 1, 1}, {globals.shared[2], 1, 1, 1}};
        for (const auto& texture : shared)
        {
            ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(texture.texture, record));
            EXPECT_EQ(record.width, texture.side);
            EXPECT_EQ(record.height, texture.side);
            EXPECT_EQ(record.arrayLayers, texture.slices);
            EXPECT_EQ(record.mipCount, texture.mips);
        }

        // An overlay-size option change rebuilds "PrimaryOverlay" with its full chain.
        WorldView_ResizePrimaryOverlay(16);
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(t.primaryOverlay, record));
        EXPECT_EQ(record.width, 16u);
        EXPECT_EQ(record.mipCount, 5u);

        // A resolution change sizes the screen-space overlay whatever the option.
        LocalMachineEvent::ResolutionChanged::Data resized{0, 800, 600};
        WorldView_OnResolutionChanged(&resized);
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(t.screenSpaceOverlay, record));
        EXPECT_EQ(record.width, 800u);
        EXPECT_EQ(record.height, 600u);

        WorldView_Unload();
        EXPECT_EQ(t.primaryOverlay, 0);
        EXPECT_EQ(t.mainStream, nullptr);
        RenderGlobals::ReleaseTargets();
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before) << s.size;
        // The frame's targets are the application's: still there, and still the render globals'.
        for (const uint16_t frame : {m_Renderer.primaryColor, m_Renderer.auxColor})
            EXPECT_TRUE(Graphics::Renderer::GetTextureRecord(frame, record));
        EXPECT_EQ(RenderGlobals::AcquireTargets().mainColor, m_Renderer.primaryColor);
    }
}
} // namespace

namespace
{
// A model standing on the map for the census: one coloured triangle of world corners, drawn
// with a model package's opaque method by the visual pass, the ambient-occlusion depth and
// shadow passes, the opacity shadow map's and the blended models' depth pre-pass.
struct CensusModel
{
    static constexpr uint16_t kPackage = 51;       // a plain rigid model's package
    static constexpr uint32_t kColouredFormat = 6; // VF_Coloured
    static constexpr uint32_t kPasses = 1 | 4 | 32 | 256;
    struct Vertex
    {
        float position[3];
        float normal[3];
        uint32_t colour0, colour1;
        float uv[2];
    };

    CensusModel(float x, float y, float size)
    {
        const uint32_t rgba = 0xFF2040E0u;
        const Vertex vertices[3] = {{{x - size, y - size, 1.0f}, {0, 0, 1}, rgba, rgba, {0, 0}},
                                    {{x + size, y - size, 1.0f}, {0, 0, 1}, rgba, rgba, {0, 0}},
                                    {{x, y + size, 1.0f}, {0, 0, 1}, rgba, rgba, {0, 0}}};
        const uint16_t indices[3] = {0, 1, 2};
        vertexBuffer = Graphics::Renderer::CreateVertexBuffer(0, kColouredFormat, 3, vertices, 0, 0);
        indexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, 3, indices, 0, 0);
        Graphics::DrawState state{};
        state.shaderPackage = kPackage;
        state.primitiveCount = 1;
        state.indexBuffer = indexBuffer;
        state.vertexBuffer = vertexBuffer;
        stateBlock = Graphics::Renderer::CreateStateBlock(state);
        instance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kPackage);
        drawn.item = {stateBlock, instance, 0, kPasses, 0, 0};
        definition = Graphics::ModelVisDefinition::Default();
        definition.drawSetups.fill(&Graphics::ModelVisDrawSetup::WriteObjectToWorld);
    }
    ~CensusModel()
    {
        Graphics::Renderer::ReleaseShaderPackageInstance(instance);
        Graphics::Renderer::ReleaseStateBlock(stateBlock);
        Graphics::Renderer::ReleaseVertexBuffer(vertexBuffer);
        Graphics::Renderer::ReleaseIndexBuffer(indexBuffer);
    }
    bool Ready() const { return vertexBuffer != 0 && indexBuffer != 0 && stateBlock != 0 && instance != 0; }

    uint32_t vertexBuffer = 0, indexBuffer = 0, stateBlock = 0;
    uint16_t instance = 0;
    OneDrawModel drawn{Graphics::ModelDrawTemplate{}};
    Graphics::ModelVisDefinition definition;
};
} // namespace

// The census of a world frame with every pass on: the software device ran a reference
// behaviour for each of its draws (none drawn by a pipeline without one, none the reference
// path could not run).
TEST_F(WorldViewRenderTest, EveryDrawOfAWorldFrameRunsAReferenceBehaviour)
{
    LoadAndCreate();
    const WorldGrid& grid = State().createInfo.grid;
    const float x0 = grid.boundsMin.x, y0 = grid.boundsMin.y, x1 = grid.boundsMax.x, y1 = grid.boundsMax.y;
    CensusModel standing(0.5f * (x0 + x1), 0.5f * (y0 + y1), 0.1f * (x1 - x0));
    ASSERT_TRUE(standing.Ready());
    Graphics::VisHandle* vis = State().worldVis.CreateVis(0, 0, nullptr, {}, &standing.definition);
    ASSERT_NE(vis, nullptr);
    State().worldVis.AddInstance(0, vis, {&standing.drawn.model, &standing.drawn.binding, 1, ~0u, 0, 0},
                                 VIS_SOURCE_LOCATION);
    const uint64_t undrawn = D3D12Test::GetUndrawnReferenceCount();
    const uint64_t unreferenced = D3D12Test::GetDrawsWithoutReferenceCount();
    (void)D3D12Test::TakeDrawLog();
    // A view with a clip range, as the game camera's: the linear depth resolve reads it. It looks
    // straight down on the map, lit from straight above: the terrain's cells draw in each of its
    // passes, the sky around them.
    RenderView view = FrameView();
    view.nearValue = 10.0f;
    view.farValue = 10000.0f;
    view.viewProjection.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    view.viewProjection.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    view.viewProjection.mRow2 = {0.0f, 0.0f, -0.001f, 0.0f};
    view.viewProjection.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    view.lightMatrix = view.viewProjection;
    view.flags |= RenderView::kFlagShadows;
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};
    // The model's vis takes its instance before the frame.
    State().worldVis.UpdateVises();
    EXPECT_EQ(RenderFrame(view), kEverythingOn);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    D3D12Test::FlushQueues();
    const std::vector<D3D12Test::DrawLogEntry> draws = D3D12Test::TakeDrawLog();
    State().worldVis.DestroyAll();
    EXPECT_GT(draws.size(), 0u);
    // The draws by behaviour: the terrain's cells in their colour form (the fog's under the
    // fixture's fog), the sky round them, the model in its passes (the terrain's depth and
    // overlay passes draw only for a frame that reads their targets).
    std::map<uint32_t, uint32_t> behaviours;
    for (const D3D12Test::DrawLogEntry& draw : draws)
        ++behaviours[draw.behaviour];
    for (const uint32_t behaviour :
         {D3D12ShaderBlob::kWorldMeshFogged, D3D12ShaderBlob::kSkyFullScreen, D3D12ShaderBlob::kWorldModel})
        EXPECT_GT(behaviours[behaviour], 0u) << "behaviour " << behaviour;
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn);
    EXPECT_EQ(D3D12Test::GetDrawsWithoutReferenceCount(), unreferenced) << "of " << draws.size() << " draws";
    // The draws without one, by the package, method and template of their pipeline.
    std::map<std::string, uint32_t> without;
    for (const D3D12Test::DrawLogEntry& draw : draws)
    {
        if (draw.behaviour != 0 || draw.kind == D3D12Test::DrawLogEntry::Dispatch)
            continue;
        std::string name = "a pipeline of no index";
        for (uint32_t i = 1; i < Graphics::Internal::GetGraphicsPipelineCount(); ++i)
            if (Graphics::Internal::GetGraphicsPipeline(i) == draw.pipeline)
            {
                const uint64_t key = Graphics::Internal::GetPipelineKey(i);
                name = "SP " + std::to_string(key & 0x3FF) + " SM " + std::to_string(key >> 10 & 0x3F) + " template " +
                       std::to_string(key >> 16 & 0xFFFF);
                break;
            }
        ++without[name];
    }
    for (const auto& [name, count] : without)
        ADD_FAILURE() << count << " draws of " << name << " ran no reference behaviour";
    for (const std::string& error : D3D12Test::TakeDeviceErrors())
        ADD_FAILURE() << error;
}
