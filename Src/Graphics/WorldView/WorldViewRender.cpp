// The world view's render: the three render jobs, the cascade and view constants, the
// systems' stream building, the wait, and the submission of every pass of the frame into the
// main command stream in one fixed order (kSubmission), each step with the switches it needs.
#include "Graphics/WorldView/WorldViewRender.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Common/RenderDebugSettings.h"
#include "Graphics/Common/RenderGlobals.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/UnitPreview/UnitPreview.h"
#include "Graphics/WorldView/Overlays/OverlayDrawMask.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewRenderJobs.h"
#include "Graphics/WorldView/WorldViewComposite.h"
#include "Graphics/WorldView/WorldViewRenderTargets.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/Scene/Lighting/TimeOfDay.h"
#include "Graphics/Scene/WorldViewLights.h"
#include "Graphics/Scene/Sky.h"
#include "Graphics/Scene/VisualEffectSystem/JointVisualizer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Overlays/LensModels/LensModelContext.h"
#include "Graphics/WorldView/Overlays/LensModels/WorldViewLensModels.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Graphics/WorldView/Overlays/WorldViewRangeArrows.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/WorldViewWaves.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/WorldViewTerrainRenderer.h"
#include "Graphics/WorldView/Terrain/WorldViewTimeOfDayClock.h"
#include "Graphics/WorldView/Terrain/Water/WaterContext.h"
#include "Graphics/WorldView/Terrain/Water/WorldViewWater.h"
#include "Graphics/WorldView/Terrain/WorldViewAmbientOcclusion.h"
#include "Graphics/WorldView/Terrain/WorldView_AOSystem.h"
#include "Graphics/WorldView/WorldViewWonderMovies.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Graphics/WorldView/WorldViewTimeOfDay.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/ProfileScope.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

using namespace WorldViewInternal;

namespace
{
constexpr double Ms(double milliseconds)
{
    return milliseconds * 1e-3;
}

// The switches and states a step of the submission needs (all of its bits).
enum Condition : uint32_t
{
    kAlways = 0,
    kOverlay = 1u << 0,
    kScreen = 1u << 1, // "ScreenSpaceOverlayEnabled"
    kMips = 1u << 2,
    kAO = 1u << 3,
    kAOCompute = 1u << 4,
    kShadows = 1u << 5,
    kComputeWait = 1u << 6,
    kTerrain = 1u << 7,
    kMeshes = 1u << 8,
    kEffects = 1u << 9,
    kFogMeshes = 1u << 10,
    kSky = 1u << 11,
    kCubemap = 1u << 12,
    kMsaa = 1u << 13,
    kReconstruct = 1u << 14,
    kBloom = 1u << 15,
    kTerrainCompute = 1u << 17,   // the terrain baked this frame on the compute queue
    kShadowDepthShown = 1u << 18, // the console's "toggle shadowdepth"
};

enum class Step : uint8_t
{
    FogMeshes,       // the fog-of-war mesh passes of the step's name
    Waves,           // the coastal waves, one set per map copy
    LensModels,      // the lens models' instances
    RangeArrows,     // the range arrows' arc and head sets, per map copy
    Particles,       // the effects' particles of the step's pass (ParticlePassOfStep)
    ParticleShadows, // the effects' particles into the opacity shadow map (views 4 to 7)
    ClearColor,      // the colour target
    ClearDepth,      // the depth target (1.0, stencil 0)
    Mips,            // the mip chain of the colour target
    FenceSignal,     // "MainComputeFence": the compute queue waits for the graphics queue
    FenceWait,       // and the graphics queue for the compute queue
    ResolveMain,     // resolve the main colour when multisampled, else copy it
    ResolveMsaa,     // resolve it again, only when multisampled
    Reconstruct,     // a texture reconstruction of the main colour
    SubmitAO,        // the ambient-occlusion system's own sets
    TerrainAO,       // the terrain renderer's passes, one set per cascade on its own stream
    TerrainShadows,
    TerrainOverlay,
    TerrainCells,
    SubmitWaterOverlay,   // the water's overlay stream
    SubmitWater,          // the water's main stream
    SubmitOverlays,       // the overlays' streams of the visible overlays
    SubmitOverlayEffects, // with the screen-space overlay: the effect overlay's on its own
    SubmitFogMask,        // the fog of war's mask stream, before every pass that samples it
    SubmitFogDecorations, // its coastlines, sprites and compass lines
    BlendCubes,           // the time of day's environment probes into the game lighting's cube array
    ResolveDepth,         // the linear depth, with the water's refraction input unless its shading is low
    WorldModels,          // a model pass of the world's model vis system, named as the pass
    EffectModels,         // the same of the effects' models
    Sky,                  // the sky around the map, on its own stream
    ShadowDepthDisplay,   // the shadow map in the frame's top-left corner, on its own stream
    Composite,            // the scene graded, with bloom unless it is off, into the frame's output
};

enum Target : uint8_t
{
    kNoTarget,
    kPrimaryOverlay,
    kScreenSpaceOverlay,
    kAODepth,
    kAONormals,
    kShadowDepth,
    kOpacityShadow,
    kMainColor,
    kMainDepth,
    kTargetCount,
};

struct SubmissionStep
{
    Step step;
    const char* name;
    uint32_t when;
    Target colour;
    Target depth;
};

constexpr SubmissionStep kSubmission[] = {
    {Step::BlendCubes, "CubemapBlend", kCubemap, kNoTarget, kNoTarget},
    {Step::SubmitFogMask, "FOWMask", kAlways, kNoTarget, kNoTarget},
    // Overlays into "PrimaryOverlay".
    {Step::ClearColor, "PrimaryOverlay", kOverlay, kPrimaryOverlay, kNoTarget},
    {Step::SubmitOverlays, "Overlays", kOverlay, kPrimaryOverlay, kNoTarget},
    {Step::Mips, "PrimaryOverlay", kOverlay | kMips, kPrimaryOverlay, kNoTarget},
    // The terrain's bakes of this frame ran their compute work after the graphics queue's.
    {Step::FenceSignal, "MainComputeFence", kTerrainCompute, kNoTarget, kNoTarget},
    // Ambient occlusion.
    {Step::ClearDepth, "AO_Occluder_Depth", kAO, kNoTarget, kAODepth},
    {Step::ClearColor, "AO_Receiver_Normals_Depth (Color)", kAO, kAONormals, kNoTarget},
    {Step::TerrainAO, "Terrain AO Depth Pass", kAO | kTerrain, kAONormals, kAODepth},
    {Step::WorldModels, "Models AO Depth", kAO | kMeshes, kAONormals, kAODepth},
    {Step::EffectModels, "Models AO Depth", kAO | kEffects, kAONormals, kAODepth},
    {Step::FenceSignal, "MainComputeFence", kAO | kAOCompute, kNoTarget, kNoTarget},
    {Step::SubmitAO, "AOSystem", kAO, kNoTarget, kNoTarget},
    // Shadows.
    {Step::ClearDepth, "ShadowDepth", kShadows, kNoTarget, kShadowDepth},
    {Step::TerrainShadows, "Terrain Shadow Pass", kShadows | kTerrain, kNoTarget, kShadowDepth},
    {Step::WorldModels, "Models Shadow", kShadows | kMeshes, kNoTarget, kShadowDepth},
    {Step::EffectModels, "Models Shadow", kShadows | kEffects, kNoTarget, kShadowDepth},
    {Step::ClearColor, "OpacityShadowMap", kShadows, kOpacityShadow, kNoTarget},
    {Step::ParticleShadows, "VFX Shadow", kShadows | kEffects, kOpacityShadow, kNoTarget},
    // A system whose switch is off builds nothing: its sort would still hold the last build.
    {Step::WorldModels, "Models OSM", kShadows | kMeshes, kOpacityShadow, kNoTarget},
    {Step::EffectModels, "Models OSM", kShadows | kEffects, kOpacityShadow, kNoTarget},
    {Step::FenceWait, "MainComputeFence", kComputeWait, kNoTarget, kNoTarget},
    // The screen-space overlay.
    {Step::ClearColor, "ScreenSpaceOverlay", kOverlay | kScreen, kScreenSpaceOverlay, kNoTarget},
    {Step::ClearDepth, "ScreenSpaceOverlay Depth", kOverlay | kScreen, kNoTarget, kMainDepth},
    {Step::SubmitWaterOverlay, "Water Overlay", kOverlay | kScreen, kScreenSpaceOverlay, kMainDepth},
    {Step::TerrainOverlay, "Terrain Overlay Render", kOverlay | kScreen | kTerrain, kScreenSpaceOverlay, kMainDepth},
    {Step::ClearColor, "PrimaryOverlay", kOverlay | kScreen, kPrimaryOverlay, kNoTarget},
    {Step::SubmitOverlayEffects, "Overlay Effects", kOverlay | kScreen, kPrimaryOverlay, kNoTarget},
    // The main view.
    {Step::ClearColor, "Main Color", kAlways, kMainColor, kNoTarget},
    {Step::ClearDepth, "Main Depth", kAlways, kNoTarget, kMainDepth},
    {Step::FogMeshes, "FOWMesh Base", kFogMeshes, kMainColor, kMainDepth},
    {Step::WorldModels, "Models Visual", kMeshes, kMainColor, kMainDepth},
    {Step::EffectModels, "Models Visual", kEffects, kMainColor, kMainDepth},
    {Step::TerrainCells, "Terrain Cell Render", kTerrain, kMainColor, kMainDepth},
    {Step::Sky, "Sky", kSky, kMainColor, kMainDepth},
    {Step::ResolveMain, "Main Color", kAlways, kMainColor, kNoTarget},
    {Step::ResolveDepth, "Linear Depth Resolve", kAlways, kMainColor, kMainDepth},
    {Step::SubmitWater, "Water", kAlways, kMainColor, kMainDepth},
    {Step::Waves, "Waves", kAlways, kMainColor, kMainDepth},
    {Step::SubmitFogDecorations, "FOWDecorations", kAlways, kMainColor, kMainDepth},
    // The fins step records the blend passes and the fins and wings of every map copy.
    {Step::FogMeshes, "FOWMeshFins", kFogMeshes, kMainColor, kMainDepth},
    {Step::Particles, "VFX Transparent", kEffects, kMainColor, kMainDepth},
    {Step::WorldModels, "Models Blend", kMeshes, kMainColor, kMainDepth},
    {Step::EffectModels, "Models Blend", kEffects, kMainColor, kMainDepth},
    {Step::Particles, "VFX Late", kEffects, kMainColor, kMainDepth},
    {Step::LensModels, "WorldView LensModels", kAlways, kMainColor, kMainDepth},
    {Step::RangeArrows, "WorldView RangedArrow", kAlways, kMainColor, kMainDepth},
    {Step::Particles, "VFX Final", kEffects, kMainColor, kMainDepth},
    {Step::ResolveMsaa, "Main Color", kMsaa, kMainColor, kNoTarget},
    {Step::Reconstruct, "Main Color", kReconstruct, kMainColor, kNoTarget},
    // Post-processing.
    {Step::ShadowDepthDisplay, "Shadow Depth Display", kShadowDepthShown, kMainColor, kNoTarget},
    {Step::Composite, "Composite", kAlways, kMainColor, kNoTarget},
};

struct FrameTargets
{
    uint16_t handles[kTargetCount] = {};
    uint16_t resolve = 0;
};

FrameTargets GatherTargets(const WorldViewState& state, const RenderView& view)
{
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    const RenderGlobals::Targets& globals = RenderGlobals::AcquireTargets();
    FrameTargets t;
    t.handles[kPrimaryOverlay] = own.primaryOverlay;
    t.handles[kScreenSpaceOverlay] = own.screenSpaceOverlay;
    t.handles[kAODepth] = state.ambientOcclusion.GetOccluderDepthTarget();
    t.handles[kAONormals] = state.ambientOcclusion.GetReceiverTarget();
    // The game lighting's shadow maps (1 x 1 with shadows off).
    const RenderGlobalsLightingHandles lighting = RenderGlobals::GetLightingHandles();
    t.handles[kShadowDepth] = lighting.shadowDepthTarget;
    t.handles[kOpacityShadow] = lighting.opacityShadowMap;
    const ViewTargetDesc& target = view.target;
    const bool own_main = target.colorTarget != 0;
    t.handles[kMainColor] = own_main ? target.colorTarget : globals.mainColor;
    t.handles[kMainDepth] = own_main ? target.depthTarget : globals.mainDepth;
    t.resolve = own_main ? target.resolveTarget : globals.mainResolve;
    return t;
}

bool IsMultisampled(uint16_t texture)
{
    Graphics::TextureRecord record;
    return texture != 0 && Graphics::Renderer::GetTextureRecord(texture, record) && record.sampleCount > 1;
}

// A resolve keeps the target's own format.
uint32_t FormatOf(uint16_t texture)
{
    Graphics::TextureRecord record;
    return texture != 0 && Graphics::Renderer::GetTextureRecord(texture, record) ? record.format : 0u;
}

uint32_t FrameConditions(const WorldViewState& state, const RenderView& view, const FrameTargets& targets)
{
    const uint8_t* s = state.debugSwitches;
    const WorldViewAmbientOcclusion& ao = state.ambientOcclusion;
    uint32_t c = 0;
    c |= s[kSwitchOverlays] ? kOverlay : 0u;
    c |= state.options.screenSpaceOverlayEnabled ? kScreen : 0u;
    c |= state.overlayMips ? kMips : 0u;
    c |= ao.IsOn() ? kAO : 0u;
    c |= ao.IsOn() && ao.IsCompute() ? kAOCompute : 0u;
    c |= RenderGlobals::AreShadowsOn() ? kShadows : 0u;
    c |= s[kSwitchTerrainRender] ? kTerrain : 0u;
    c |= s[kSwitchModels] ? kMeshes : 0u;
    c |= s[kSwitchEffects] ? kEffects : 0u;
    c |= s[kSwitchFogMeshes] ? kFogMeshes : 0u;
    c |= s[kSwitchSkyBox] ? kSky : 0u;
    c |= state.cubemapBlend ? kCubemap : 0u;
    c |= IsMultisampled(targets.handles[kMainColor]) ? kMsaa : 0u;
    c |= (view.flags & RenderView::kFlagReconstruct) ? kReconstruct : 0u;
    c |= state.bloomOff ? 0u : kBloom;
    c |= (c & kAOCompute) ? kComputeWait : 0u;
    c |= GetRenderDebugSettings().shadowDepthShown ? kShadowDepthShown : 0u;
    // The world view's async-compute switch is the "aocompute" one.
    const TerrainContext& terrain = state.terrain;
    c |= ao.IsCompute() && terrain.BakedThisFrame() && terrain.GetAsyncComputeMode() == 2 ? kTerrainCompute : 0u;
    return c;
}

// The shadow map in the top-left corner of the frame, a quarter of its shorter side square.
void ShowShadowDepth(uint16_t colour)
{
    const uint16_t shadowMap = RenderGlobals::GetLightingHandles().shadowMap;
    Graphics::TextureRecord target, source;
    if (colour == 0 || !Graphics::Renderer::GetTextureRecord(colour, target) ||
        !Graphics::Renderer::GetTextureRecord(shadowMap, source))
        return;
    const float side = static_cast<float>(std::max(std::min(target.width, target.height) / 4, 1u));
    const float corner[4] = {0.0f, 0.0f, side, side};
    const float whole[4] = {0.0f, 0.0f, static_cast<float>(source.width), static_cast<float>(source.height)};
    WorldView_GetRenderTargets().shadowDepthDisplay.SubrectBlitUnitExposure(colour, shadowMap, corner, whole);
}

// The overlays draw once per horizontal map copy the view shows.
uint32_t OverlayCopyCount(const RenderView& view)
{
    return std::min(view.GetWrapCopyCount(), OverlayRenderer::kMaxViews);
}
constexpr uint32_t kOverlaysBesideEffects = 0x1FEF;
constexpr uint32_t kOverlayEffectsOnly = 0xFFFFE010u;

void SubmitRecord(Graphics::CommandStream& stream, uint32_t record)
{
    if (record != Graphics::kNoRecord)
        stream.Submit(record);
}

// The world view's model passes by the step's name; every map copy of the view is a view of
// the pass, with the cascade's constants for the depth passes and the frame's otherwise.
void RecordModelPass(Graphics::ModelVisSystem& models, const SubmissionStep& step, uint16_t colour, uint16_t depth,
                     const RenderView& view, uint32_t worker)
{
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    const uint32_t copies = std::min<uint32_t>(view.GetWrapCopyCount(), kMaxWrapCopies);
    uint16_t frameConstants[kMaxWrapCopies];
    for (uint32_t i = 0; i < kMaxWrapCopies; ++i)
        frameConstants[i] = own.viewConstants;
    const Graphics::ModelVisPassTargets targets{colour, depth};
    const std::string_view name = step.name;
    if (name == "Models AO Depth")
        models.RenderAODepth(worker, targets, copies, own.cascadeConstants);
    else if (name == "Models Shadow")
        models.RenderShadow(worker, targets, copies, own.cascadeConstants);
    else if (name == "Models OSM")
        models.RenderOSM(worker, targets, copies, own.cascadeConstants);
    else if (name == "Models Visual")
        models.RenderVisual(worker, targets, copies, frameConstants, nullptr, 0);
    else
        models.RenderBlend(worker, targets, copies, frameConstants, nullptr, 0);
}

// The fog-of-war mesh passes by the step's name: the base passes, or the blend, fin and wing
// passes.
void RecordFogMeshPasses(Graphics::FOWMeshVisSystem& meshes, const SubmissionStep& step, const RenderView& view,
                         uint32_t worker)
{
    const uint16_t* cascades = WorldView_GetRenderTargets().cascadeConstants;
    const std::string_view name = step.name;
    if (name == "FOWMesh Base")
        meshes.RenderBase(worker, view, cascades);
    else if (name == "FOWMeshFins")
    {
        meshes.RenderBlend(worker, view, cascades);
        meshes.RenderFinsAndWings(worker, view, cascades);
    }
}

void BlendEnvironmentCubes(WorldViewState& state, uint32_t worker)
{
    if (state.gameLighting == nullptr)
        return;
    Lighting::LightEnvironment environment;
    state.timeOfDay.EvaluateLighting(environment);
    state.timeOfDay.BlendCubes(state.gameLighting->GetCubes(), environment, worker);
}

// The main depth resolved into a single-sample target of its own (a device cannot read the
// depth it draws into), which the water reads as linear depth; the later passes keep testing
// against the main depth. The refraction variant also writes its mask (a surface nearer than
// the far plane) into the resolved colour's alpha, leaving the colour the water reads.
void ResolveMainDepth(const WorldViewState& state, const FrameTargets& targets, uint16_t colour, uint16_t depth,
                      const RenderView& view)
{
    WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    Graphics::TextureRecord record;
    if (colour == 0 || !Graphics::Renderer::GetTextureRecord(colour, record))
        record = Graphics::TextureRecord{};
    // Without its targets (no renderer's textures behind the handles) the pass binds nothing.
    WorldView_PrepareResolvedDepth(depth, record.width, record.height);
    Lighting::DepthResolver& resolver = own.depthResolver;
    if (state.options.lowQualityWaterShading)
    {
        resolver.ResolveLinearDepth(own.resolvedDepth, own.mainDepthTexture, view.nearValue, view.farValue,
                                    record.sampleCount);
        return;
    }
    const float size[2] = {static_cast<float>(std::max(record.width, 1u)),
                           static_cast<float>(std::max(record.height, 1u))};
    static_assert(sizeof(ZhqMatrixRow) == 16 * sizeof(float), "four rows of four floats");
    float matrix[16];
    std::memcpy(matrix, &view.textureToWorld, sizeof matrix);
    resolver.ResolveLinearDepthRefract(own.resolvedDepth, targets.resolve, own.mainDepthTexture, size, view.nearValue,
                                       view.farValue, record.sampleCount, matrix);
}

// The effects' particle steps by their definitions' pass (0 to 2): the default pass blends
// after the water and the fog, before the transparent models; 1 after those; 2 last, over the
// lens models and the range arrows. No pass draws before the sky and the water: the particles
// blend without writing depth, so those would paint over them.
constexpr struct
{
    const char* step;
    int32_t pass;
} kParticlePasses[] = {{"VFX Transparent", 0}, {"VFX Late", 1}, {"VFX Final", 2}};
constexpr int32_t kLastParticlePass = 2;

int32_t ParticlePassOfStep(const char* name)
{
    for (const auto& entry : kParticlePasses)
        if (std::strcmp(entry.step, name) == 0)
            return entry.pass;
    return 0;
}

// The view drawing into the step's targets, which may be the render globals' own.
RenderView ViewInto(const RenderView& view, uint16_t colour, uint16_t depth)
{
    RenderView into = view;
    into.target.colorTarget = colour;
    into.target.depthTarget = depth;
    return into;
}

// What a frame's steps share beside its targets.
struct FrameSteps
{
    uint32_t conditions = 0;
    uint16_t constants = 0;
    uint32_t worker = 0;
    const WorldViewFrameOutput* output = nullptr;
    bool firstOfGame = false;
};

void RunStep(const SubmissionStep& step, Graphics::CommandStream& stream, WorldViewState& state,
             const FrameTargets& targets, const FrameSteps& frame, const RenderView& view)
{
    const uint32_t conditions = frame.conditions, worker = frame.worker;
    const uint16_t constants = frame.constants;
    const uint16_t* cascadeConstants = WorldView_GetRenderTargets().cascadeConstants;
    const uint16_t colour = targets.handles[step.colour], depth = targets.handles[step.depth];
    static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (step.step)
    {
    case Step::FogMeshes:
        RecordFogMeshPasses(state.fowMeshVis, step, view, worker);
        break;
    case Step::Waves:
    {
        // Every view copy draws with the one view-constant buffer of the frame.
        const uint16_t viewConstants = WorldView_GetRenderTargets().viewConstants;
        const uint16_t perCopy[kMaxWrapCopies] = {viewConstants, viewConstants, viewConstants, viewConstants};
        state.waves.Render(ViewInto(view, colour, depth), perCopy);
        break;
    }
    case Step::LensModels:
        state.lensModels.SubmitInstances(view, stream, colour, depth);
        break;
    case Step::RangeArrows:
    {
        // The arrows record their arc and head sets per map copy from their own stream.
        const uint16_t perCopy[kMaxWrapCopies] = {constants, constants, constants, constants};
        state.rangeArrows.Render(ViewInto(view, colour, depth), perCopy, worker);
        break;
    }
    case Step::Particles:
    {
        const uint16_t handles[2] = {colour, depth};
        const int32_t pass = ParticlePassOfStep(step.name);
        state.effectRender.SubmitParticles(worker, uint32_t(pass), handles, view.GetWrapCopyCount(), -1, nullptr, 0,
                                           &stream);
        // The joint markers draw after the last particle pass.
        if (pass == kLastParticlePass)
            state.effectJoints.Render(state.effects, worker, colour, depth, view.GetWrapCopyCount(),
                                      state.effectRender.FirstTextures());
        break;
    }
    case Step::ParticleShadows:
    {
        const uint16_t handles[2] = {colour, depth};
        state.effectRender.SubmitParticleShadows(worker, handles, view.GetWrapCopyCount(), &stream);
        break;
    }
    case Step::ShadowDepthDisplay:
        ShowShadowDepth(colour);
        break;
    case Step::Sky:
        if (state.sky != nullptr)
            state.sky->Render(ViewInto(view, colour, depth), &constants);
        break;
    case Step::ClearColor:
        SubmitRecord(stream, stream.ClearRT(colour, kClear));
        break;
    case Step::ClearDepth:
        SubmitRecord(stream, stream.ClearDS(depth, 1.0f, 0));
        break;
    case Step::Mips:
        SubmitRecord(stream, stream.GenerateMips(colour));
        break;
    case Step::FenceSignal:
        SubmitRecord(stream, stream.InsertGPUFence(Graphics::kComputeQueue0, Graphics::kGfxQueue, step.name));
        break;
    case Step::FenceWait:
        SubmitRecord(stream, stream.InsertGPUFence(Graphics::kGfxQueue, Graphics::kComputeQueue0, step.name));
        break;
    case Step::ResolveMain:
        if (conditions & kMsaa)
            SubmitRecord(stream, stream.ResolveRenderTexture(colour, targets.resolve, FormatOf(colour)));
        else
            SubmitRecord(stream, stream.CopyRenderTexture(colour, targets.resolve));
        break;
    case Step::ResolveMsaa:
        SubmitRecord(stream, stream.ResolveRenderTexture(colour, targets.resolve, FormatOf(colour)));
        break;
    case Step::Reconstruct:
    {
        Graphics::TextureReconstructDesc desc{};
        desc.target = colour;
        SubmitRecord(stream, stream.TextureReconstruct(desc));
        break;
    }
    case Step::SubmitAO:
        state.ambientOcclusion.Submit();
        break;
    case Step::TerrainAO:
        // Seen from above the map as the AO pass reads the occluder's depth back.
        state.terrainRenderer.RenderAODepth(view, cascadeConstants, state.ambientOcclusion.GetViewProjection(), depth);
        break;
    case Step::TerrainShadows:
        state.terrainRenderer.RenderShadows(view, cascadeConstants, depth);
        break;
    case Step::TerrainOverlay:
        state.terrainRenderer.RenderOverlay(view, cascadeConstants, colour);
        break;
    case Step::TerrainCells:
        state.terrainRenderer.RenderCells(view, cascadeConstants, nullptr, colour, depth);
        break;
    case Step::SubmitWaterOverlay:
        state.water.SubmitOverlay();
        break;
    case Step::SubmitWater:
        state.water.SubmitMain();
        break;
    case Step::SubmitOverlays:
        // The screen-space overlay takes the effect overlay into a submission of its own.
        state.overlayRenderer.Submit(OverlayCopyCount(view),
                                     OverlayDrawMask::Get() & ((conditions & kScreen) ? kOverlaysBesideEffects : ~0u));
        break;
    case Step::SubmitOverlayEffects:
        state.overlayRenderer.Submit(OverlayCopyCount(view), OverlayDrawMask::Get() & kOverlayEffectsOnly);
        break;
    case Step::SubmitFogMask:
        if (state.shared.fog)
            state.shared.fog->SubmitMask();
        break;
    case Step::SubmitFogDecorations:
        if (state.shared.fog)
            state.shared.fog->SubmitDecorations();
        break;
    case Step::BlendCubes:
        BlendEnvironmentCubes(state, worker);
        break;
    case Step::ResolveDepth:
        ResolveMainDepth(state, targets, colour, depth, view);
        break;
    case Step::WorldModels:
        RecordModelPass(state.worldVis, step, colour, depth, view, worker);
        break;
    case Step::Composite:
        // A multisampled scene was resolved after its last pass.
        WorldView_Composite(view, (conditions & kMsaa) ? targets.resolve : colour, *frame.output,
                            (conditions & kBloom) != 0, frame.firstOfGame);
        break;
    case Step::EffectModels:
        RecordModelPass(state.effectVis, step, colour, depth, view, worker);
        break;
    }
}

// The records the AO shaders read, one per map copy of the view.
struct CascadeAORecord
{
    ZhqMatrixRow light;
    float params[4];
    float split[2];
    float projection[2];
    float tuning[4];
};
static_assert(sizeof(CascadeAORecord) == 112, "the AO light record of a cascade");

void WriteCascadeRecords(WorldViewState& state, const RenderView& view)
{
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    WorldViewAmbientOcclusion& ao = state.ambientOcclusion;
    const WorldGrid& grid = state.createInfo.grid;
    const float bounds[4] = {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
    ao.SetBounds(grid.boundsMin.z, grid.boundsMax.z, bounds);
    for (uint32_t i = 0, n = view.GetWrapCopyCount(); i < n; ++i)
    {
        const uint16_t set = own.cascadeConstants[i];
        uint8_t* bytes = set ? Graphics::Renderer::MapBuffer(set) : nullptr;
        if (!bytes)
            continue;
        // The copy's centre: the middle of its view volume.
        ZhqMatrixRow inverse;
        ZhqMatrixRow::Inverse(inverse, view.GetCopyViewProjection(i));
        const ZhqVector3 centre = ZhqMatrixRow::TransformCoordProject(ZhqVector3(0.0f, 0.0f, 0.5f), inverse);
        ZhqMatrixRow translation;
        ZhqMatrixRow::Translation(translation, centre);
        CascadeAORecord record{};
        ZhqMatrixRow::Multiply(record.light, translation, ao.GetView());
        const AOParams params = ao.GetParams();
        std::memcpy(record.params, params.values, sizeof record.params);
        float offset[2];
        view.GetWrapCopyOffset(offset, i);
        record.split[0] = offset[0];
        record.projection[0] = ao.GetProjection().mRow0.x;
        record.projection[1] = ao.GetProjection().mRow1.y;
        const AOTuning& tuning = ao.GetTuning();
        record.tuning[0] = tuning.power;
        record.tuning[1] = tuning.scale;
        record.tuning[2] = tuning.bias;
        record.tuning[3] = tuning.min;
        std::memcpy(bytes, &record, sizeof record);
    }
}

// The fog's rows of the view record: the mask covers the view's visible ground (as the fog's
// render record projects it), the look's hatch and parchment values from the scene block.
void FillFogRows(WorldViewViewRecord& record, const SceneConstants& scene, const RenderView& view)
{
    const ViewRegion& visible = view.visibleRegion;
    const float spanX = visible.maxX > visible.minX ? visible.maxX - visible.minX : 1.0f;
    const float spanY = visible.maxY > visible.minY ? visible.maxY - visible.minY : 1.0f;
    const float mask[4] = {visible.minX, visible.minY, 1.0f / spanX, 1.0f / spanY};
    std::memcpy(record.fogMask, mask, sizeof mask);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&scene);
    std::memcpy(record.fogHatchColour, bytes + 0x400, 16); // colour, then count
    std::memcpy(record.fogHatchUV, bytes + 0x410, 16);
    std::memcpy(record.fogParchmentUV, scene.g_FOWFullFogParchmentUVTransform, 16);
    std::memcpy(record.fogCoastStripes, bytes + 0x3D0, 16); // colour, then thickness: the stripes' count
}

void WriteViewConstants(WorldViewState& state, const RenderView& view)
{
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    SceneConstants scene{};
    view.FillViewConstants(scene);
    static_assert(DynLightContext::kGridConstantSlot == kSceneConstantGridRow);
    float rows[kSceneConstantGridRow + 1][4];
    state.dynLights.GetGridConstants(rows);
    std::memcpy(scene.g_vDynLightingGridInfo, rows[kSceneConstantGridRow], sizeof scene.g_vDynLightingGridInfo);
    WorldViewViewRecord record{};
    record.viewProjection = view.viewProjection;
    record.inverseViewProjection = view.inverseViewProjection;
    record.time[0] = static_cast<float>(view.totalTime);
    record.time[1] = view.frameTime;
    record.light[0] = view.lighting.sunColor.x;
    record.light[1] = view.lighting.sunColor.y;
    record.light[2] = view.lighting.sunColor.z;
    record.light[3] = view.lighting.sceneExposure;
    if (state.shared.fog)
    {
        state.shared.fog->FillSceneConstants(reinterpret_cast<uint8_t*>(&scene), sizeof scene);
        FillFogRows(record, scene, view);
    }
    if (uint8_t* bytes = own.sceneConstants ? Graphics::Renderer::MapBuffer(own.sceneConstants) : nullptr)
        std::memcpy(bytes, &scene, sizeof scene);
    if (uint8_t* bytes = own.viewConstants ? Graphics::Renderer::MapBuffer(own.viewConstants) : nullptr)
        std::memcpy(bytes, &record, sizeof record);
}

uint32_t OverlayLayerMask(const WorldViewState& state, const RenderView& view)
{
    return OverlayCallerMask((view.flags & RenderView::kFlagGrid) != 0, state.wonderMovies.IsPlaying(),
                             OverlayDrawMask::Get());
}

// The map's box the overlay target covers, and its extent (1 where it has none).
struct OverlayBox
{
    float rect[4];
    float spanX, spanY;
};
OverlayBox OverlayBoxOf(const WorldGrid& grid)
{
    OverlayBox box{{grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y}, 1.0f, 1.0f};
    box.spanX = box.rect[2] > box.rect[0] ? box.rect[2] - box.rect[0] : 1.0f;
    box.spanY = box.rect[3] > box.rect[1] ? box.rect[3] - box.rect[1] : 1.0f;
    return box;
}

// The overlays see the map's whole box projected onto the overlay target, once per map
// copy: a copy's offset brings what lies past a seam back over the map.
void RenderOverlays(WorldViewState& state, uint32_t worker, const RenderView& view)
{
    const WorldGrid& grid = state.createInfo.grid;
    const OverlayBox box = OverlayBoxOf(grid);
    const float(&rect)[4] = box.rect;
    const float spanX = box.spanX, spanY = box.spanY;
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    projection.mRow0 = {2.0f / spanX, 0.0f, 0.0f, 0.0f};
    projection.mRow1 = {0.0f, 2.0f / spanY, 0.0f, 0.0f};
    projection.mRow3 = {-(rect[0] + rect[2]) / spanX, -(rect[1] + rect[3]) / spanY, 0.0f, 1.0f};
    const uint32_t copies = OverlayCopyCount(view);
    float offsets[OverlayRenderer::kMaxViews][2] = {};
    for (uint32_t i = 0; i < copies; ++i)
        view.GetWrapCopyOffset(offsets[i], i);
    const uint32_t size = static_cast<uint32_t>(std::max(state.options.overlayResolution, 1));
    const OverlayTarget target{size, size, WorldView_GetRenderTargets().primaryOverlay};
    state.overlayRenderer.Render(static_cast<int32_t>(worker), target, grid.hexToWorld, grid.worldToHex, copies,
                                 offsets, projection, rect, OverlayLayerMask(state, view), view.frameTime);
}

void BuildSystemStreams(WorldViewState& state, uint32_t worker, const RenderView& view)
{
    const uint8_t* s = state.debugSwitches;
    if (s[kSwitchModels])
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_Models", Ms(0.05));
        state.worldVis.BuildCommandStreams(worker, static_cast<double>(state.wonderMovies.elapsed), view, 0);
    }
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_VFX", Ms(0.05));
        state.effects.SetJointsShown((state.renderFlags & kRenderFlagJoints) != 0);
        UpdateEffects(state, worker, view);
        Graphics::VFXViewSetup setup;
        Graphics::BuildViewSetup(view, setup);
        state.effectRender.SetupRender(worker, setup, Graphics::VFXTextureRecord{}, Graphics::VFXTextureRecord{}, 0, 0);
        state.effectVis.UpdateVises();
        // Blended back to front, whatever their height.
        if (s[kSwitchEffects])
            state.effectVis.BuildCommandStreamsOrdered(worker, view.totalTime, view, 0,
                                                       Graphics::GetEffectModelOrder());
    }
    state.dynLights.Update(worker, view);
    if (s[kSwitchFogMeshes])
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_FOWMesh", Ms(0.05));
        state.fowMeshVis.BuildCommandStreams(worker, view);
    }
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_Water", Ms(0.05));
        const FrameTargets targets = GatherTargets(state, view);
        RenderWorldWater(state, view, targets.handles[kMainColor], targets.handles[kMainDepth], worker,
                         s[kSwitchOverlays] && state.options.screenSpaceOverlayEnabled);
    }
    if (s[kSwitchOverlays])
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_Overlays", Ms(0.05));
        RenderOverlays(state, worker, view);
    }
    state.lensModels.RenderInstances(worker, view);
}

// The fog's mask sees the view's visible ground; its passes draw into the main view.
void FillFogRecord(WorldViewFogRenderRecord& record, const WorldViewState& state, const RenderView& view)
{
    record.view = &view;
    const ViewRegion& visible = view.visibleRegion;
    record.visibleMin[0] = visible.minX;
    record.visibleMin[1] = visible.minY;
    record.visibleMax[0] = visible.maxX;
    record.visibleMax[1] = visible.maxY;
    const float spanX = visible.maxX > visible.minX ? visible.maxX - visible.minX : 1.0f;
    const float spanY = visible.maxY > visible.minY ? visible.maxY - visible.minY : 1.0f;
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
    projection.mRow0 = {2.0f / spanX, 0.0f, 0.0f, 0.0f};
    projection.mRow1 = {0.0f, 2.0f / spanY, 0.0f, 0.0f};
    projection.mRow3 = {-(visible.minX + visible.maxX) / spanX, -(visible.minY + visible.maxY) / spanY, 0.0f, 1.0f};
    record.maskProjection = projection;
    record.wraps = (view.flags & RenderView::kFlagNoWrap) == 0 && state.createInfo.mode == 1;
    record.copyCount = std::min(view.GetWrapCopyCount(), WorldViewFogRenderRecord::kMaxCopies);
    for (uint32_t i = 0; i < record.copyCount; ++i)
        view.GetWrapCopyOffset(record.copyOffsets[i], i);
    const FrameTargets targets = GatherTargets(state, view);
    record.colourTarget = targets.handles[kMainColor];
    record.depthTarget = targets.handles[kMainDepth];
    record.viewConstants = WorldView_GetRenderTargets().viewConstants;
}

WorldViewRenderFrameInfo& LastInfo()
{
    static WorldViewRenderFrameInfo info;
    return info;
}
} // namespace

const WorldViewRenderFrameInfo& WorldView_GetLastRenderInfo()
{
    return LastInfo();
}

namespace
{

// True for the first frame of each game (a frame before the world is created is none).
bool CountFrameOfGame(const WorldViewState& state)
{
    static uint32_t s_FramesOfWorld = 0;
    if (!state.created)
    {
        s_FramesOfWorld = 0;
        return false;
    }
    return ++s_FramesOfWorld == 1;
}

// The first frame of each game says in "Renderer.log" what it submitted.
void LogFirstFrame(const Graphics::CommandStream& stream)
{
    if (stream.GetSetCount() == 0)
        return;
    const Graphics::CommandSet* sets = stream.GetSets();
    const uint32_t count = stream.GetSetCount();
    Platform::LogLinePrintf(u"Renderer.log",
                            "World view: the game's first frame submitted %u sets, \"%s\" to \"%s\"\r\n", count,
                            sets[0].name ? sets[0].name : "", sets[count - 1].name ? sets[count - 1].name : "");
}
} // namespace

void WorldView_Render(uint32_t worker, const RenderView& view, const WorldGrid& grid,
                      const WorldViewFrameOutput& output)
{
    (void)grid;
    WorldViewRenderFrameInfo& info = LastInfo();
    info = WorldViewRenderFrameInfo{};
    WorldViewState& state = GetWorldViewState();
    PLATFORM_PROFILE_SCOPE("WorldView_Render", Ms(0.1));
    const WorldViewRenderTargets& own = WorldView_GetRenderTargets();
    // The render globals' wireframe draw states: the model, terrain and effect passes.
    const uint32_t* wireframe = GetRenderDebugSettings().wireframeStates;
    state.worldVis.SetCommandSetFlags(wireframe[0]);
    state.terrainRenderer.SetDrawStateFlags(wireframe[1]);
    if (state.shared.fog)
    {
        uint16_t parchment = 0, hatches = 0;
        state.shared.fog->GetLookTextures(parchment, hatches);
        state.terrainRenderer.SetFogTextures(own.fowMask, parchment, hatches);
    }
    // On this device no lit pass samples the shadow map or the screen-space overlay, and the
    // ambient occlusion is computed without reading the occluder depth: the terrain's cells go
    // into the shadow map only when the frame shows it, into the others not at all (filling a
    // 4,096-texel shadow map, the occluder depth and the overlay took the headless run's frames
    // half as long again, for texels nothing read).
    state.terrainRenderer.SetPassesRead(GetRenderDebugSettings().shadowDepthShown, false, false);
    {
        // The screen-space overlay's cells read the overlay target where the overlays drew the
        // map's box: u across it from its west edge, v down from its north edge.
        const OverlayBox box = OverlayBoxOf(state.createInfo.grid);
        const float rows[2][4] = {{1.0f / box.spanX, 0.0f, -box.rect[0] / box.spanX, 0.0f},
                                  {0.0f, -1.0f / box.spanY, box.rect[3] / box.spanY, 0.0f}};
        state.terrainRenderer.SetOverlaySource(own.primaryOverlay, rows);
    }
    state.effectVis.SetCommandSetFlags(wireframe[2]);

    WorldViewRenderJob terrainJob(WorldViewRenderJob::kTerrain, view);
    terrainJob.m_nAOTarget = state.ambientOcclusion.IsOn() ? state.ambientOcclusion.GetReceiverTarget() : 1;
    WorldViewRenderJob aoJob(WorldViewRenderJob::kAmbientOcclusion, view);
    WorldViewRenderJob fogJob(WorldViewRenderJob::kFog, view);
    FillFogRecord(fogJob.m_Fog, state, view);
    const auto submit = [&state](WorldViewRenderJob& job) {
        Platform::JobManager::AddJob(&job, &state.jobSet,
                                     {WorldViewRenderJob::GetName(job.m_eKind), WorldViewRenderJob::kDescriptorWord});
    };
    submit(terrainJob);
    WriteCascadeRecords(state, view);
    submit(aoJob);
    WriteViewConstants(state, view);
    submit(fogJob);
    BuildSystemStreams(state, worker, view);
    info.overlayMask = OverlayLayerMask(state, view);
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_JobSetWait", Ms(0.05));
        Platform::JobManager::Wait(&state.jobSet);
    }
    info.fogWorker = fogJob.m_Fog.worker;

    if (Graphics::CommandStream* stream = own.mainStream)
    {
        PLATFORM_PROFILE_SCOPE("WorldView_Render_Submission", Ms(0.025));
        const FrameTargets targets = GatherTargets(state, view);
        FrameSteps frame;
        frame.conditions = FrameConditions(state, view, targets);
        frame.constants = own.sceneConstants;
        frame.worker = worker;
        frame.output = &output;
        frame.firstOfGame = CountFrameOfGame(state);
        info.submitted = true;
        info.frame = Graphics::Renderer::GetFrameCounter();
        // The model passes take their places in the frame's one stream.
        state.worldVis.SetPassStream(stream);
        state.effectVis.SetPassStream(stream);
        state.fowMeshVis.SetPassStream(stream);
        for (const SubmissionStep& step : kSubmission)
            if ((frame.conditions & step.when) == step.when)
                RunStep(step, *stream, state, targets, frame, view);
        if (frame.firstOfGame)
            LogFirstFrame(*stream);
    }

    // The previewer's pass: it draws with the frame's lighting (the sun is the fourth to sixth
    // floats).
    Graphics::UnitPreviewLighting lighting;
    const ZhqVector3 sun = WorldView_GetSunDirection();
    float* lightingFloats = &lighting.vectors[0][0];
    lightingFloats[3] = sun.x;
    lightingFloats[4] = sun.y;
    lightingFloats[5] = sun.z;
    Graphics::UnitPreview_CaptureFrame(view.frameTime, Graphics::UnitPreviewFrameTargets{}, lighting);
}

void WorldView_CompleteRenderView(RenderView& view)
{
    const WorldViewState& state = GetWorldViewState();
    if (state.disabled || !state.loaded)
        return;
    WorldViewInternal::FillViewLighting(state.timeOfDay, view.lighting);
}
