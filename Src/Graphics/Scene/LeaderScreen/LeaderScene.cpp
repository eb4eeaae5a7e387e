#include "Graphics/Scene/LeaderScreen/LeaderScene.h"

#include "BLP/Package/Hash.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/LeaderScreen/LeaderQuads.h"
#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Types/Math/TinyMT.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
using namespace LeaderSceneKinds;

constexpr uint32_t kBackBufferFormat = 24;
constexpr uint32_t kDepthFormat = 45;
constexpr uint32_t kShadowFormat = 55;
constexpr uint32_t kCoverageFormat = 42;
constexpr uint32_t kBoxVertexFormat = 20;
constexpr float kBoxHalfSize = 2000.0f;
constexpr uint32_t kBoneRowBytes = 48;
constexpr uint32_t kLightSetBytes = 864; // rows 0-3, 8-12, 14 and 22-25 are written
constexpr uint32_t kViewSetBytes = 864;
constexpr uint32_t kSmallSetBytes = 16;
constexpr uint32_t kFilmGrainPower = 10;
constexpr float kDegrees = 57.29577951f;

LeaderSharedResources& Shared()
{
    static LeaderSharedResources s_Shared;
    return s_Shared;
}

LeaderStateQuery& StateQuery()
{
    static LeaderStateQuery s_Query;
    return s_Query;
}

void ReleaseTexture(uint16_t& texture)
{
    if (texture != 0)
        Graphics::Renderer::ReleaseTexture(texture);
    texture = 0;
}

void ReleaseSet(uint16_t& set)
{
    if (set != 0)
        Graphics::Renderer::ReleaseConstantSet(set);
    set = 0;
}

void SubmitSingle(Graphics::CommandStream* stream, uint32_t set)
{
    if (stream != nullptr && set != Graphics::kNoRecord)
        stream->Submit(set);
}

// The largest sample count of the back-buffer format.
uint32_t MaxSamples()
{
    const uint32_t samples = Graphics::Renderer::GetMaxMSAASampleCount(kBackBufferFormat);
    return samples == 0 ? 1 : samples;
}

uint32_t SampleCount(int32_t given)
{
    return given < 0 ? MaxSamples() : given == 0 ? 1u : uint32_t(given);
}

// Render-node state block: the node's description with the scene's textures in its slots.
uint32_t NodeState(const LeaderRenderNode& node, bool shadow, const LeaderSceneRenderer& renderer,
                   uint16_t boneBuffer)
{
    Graphics::DrawState state = node.m_State;
    const LeaderLightRig* rig = renderer.rig;
    if (shadow)
    {
        state.textures[1] = state.textures[3] = state.textures[8] = 0;
    }
    else
    {
        state.textures[1] = rig ? rig->irradianceCube : kBuiltInBlackCube;
        state.textures[3] = rig ? rig->environmentCube : kBuiltInBlackCube;
        state.textures[4] = renderer.skin.accumulation;
        state.textures[8] = Shared().shadowTexture;
        state.textures[9] = renderer.ambientOcclusion.first;
    }
    state.textures[21] = boneBuffer;
    if (state.textureCount < 22)
        state.textureCount = 22;
    return Graphics::Renderer::CreateStateBlock(state);
}

void FreeList(LeaderActor::NodeList& list)
{
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.items[i].state != 0)
            Graphics::Renderer::ReleaseStateBlock(list.items[i].state);
    delete[] list.items;
    list = LeaderActor::NodeList{};
}

void BuildNodeList(LeaderActor::NodeList& list, const LeaderHeadEntry& entry, LeaderHeadEntry::Group group,
                   const LeaderSceneRenderer& renderer, uint16_t boneBuffer)
{
    const uint32_t count = entry.m_pGroups[group] ? entry.m_nGroupCounts[group] : 0;
    list.items = count ? new (std::nothrow) LeaderActor::NodeState[count] : nullptr;
    list.count = list.items ? count : 0;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        const LeaderRenderNode& node = entry.m_pGroups[group][i];
        list.items[i].node = &node;
        list.items[i].state = NodeState(node, group == LeaderHeadEntry::kShadow, renderer, boneBuffer);
    }
}

// The hair draws of each wig pass: no vertex or index buffer, two triangles per segment of
// every hair of a clump; the lit form adds the strand cube, shadows, occlusion and grain.
void BuildHairStates(LeaderActor& actor, const LeaderSceneRenderer& renderer)
{
    FreeList(actor.lists[LeaderActor::kHairUnlit]);
    FreeList(actor.lists[LeaderActor::kHair]);
    delete[] actor.hairConstants;
    actor.hairConstants = nullptr;
    const LeaderHeadEntry& entry = *actor.entry;
    const uint32_t count = entry.m_pHairs ? entry.m_nHairCount : 0;
    if (count == 0)
        return;
    LeaderActor::NodeList& unlit = actor.lists[LeaderActor::kHairUnlit];
    LeaderActor::NodeList& lit = actor.lists[LeaderActor::kHair];
    unlit.items = new (std::nothrow) LeaderActor::NodeState[count];
    lit.items = new (std::nothrow) LeaderActor::NodeState[count];
    if (!unlit.items || !lit.items)
    {
        delete[] unlit.items;
        delete[] lit.items;
        unlit = lit = LeaderActor::NodeList{};
        return;
    }
    unlit.count = lit.count = count;
    actor.hairConstants = new (std::nothrow) uint8_t[count][144];
    const LeaderLightRig* rig = renderer.rig;
    for (uint32_t i = 0; i < count; ++i)
    {
        const LeaderHair& hair = entry.m_pHairs[i];
        Graphics::DrawState state = {};
        state.shaderPackage = kShaderSet;
        state.primitiveCount = uint32_t(uint64_t(hair.nSegments) * hair.nHairsPerClump * 2 & 0xFFFFFFFFu);
        state.textureCount = kTextureSlots;
        state.textures[3] = rig ? rig->environmentCube : kBuiltInBlackCube;
        state.textures[17] = Shared().hairPoints;
        state.textures[18] = Shared().clumpPositions;
        state.textures[19] = hair.hClumpProfile;
        state.textures[20] = Shared().randomMap;
        state.textures[21] = actor.boneBuffer;
        unlit.items[i] = {Graphics::Renderer::CreateStateBlock(state), &hair};
        state.textures[2] = rig ? rig->strandIrradianceCube : kBuiltInBlackCube;
        state.textures[8] = Shared().shadowTexture;
        state.textures[9] = renderer.ambientOcclusion.first;
        state.textures[24] = entry.m_bHasFilmGrain && entry.m_hFilmGrain ? entry.m_hFilmGrain : kBuiltInWhite;
        lit.items[i] = {Graphics::Renderer::CreateStateBlock(state), &hair};
    }
}

void EnsureHairPoints(uint32_t points)
{
    LeaderSharedResources& shared = Shared();
    if (points <= shared.hairPointCount && shared.hairPoints != 0)
        return;
    if (shared.hairPoints == 0)
        shared.hairPoints = Graphics::Renderer::CreateStructuredBuffer(3, LeaderSharedResources::kHairPointStride,
                                                                       points, nullptr, 0);
    else if (!Graphics::Renderer::RecreateStructuredBuffer(shared.hairPoints, 3,
                                                           LeaderSharedResources::kHairPointStride, points,
                                                           nullptr, 0))
        return;
    if (shared.hairPoints != 0)
        shared.hairPointCount = points;
}

void ReleaseActorResources(LeaderActor& actor)
{
    actor.entry = nullptr;
    for (LeaderActor::NodeList& list : actor.lists)
        FreeList(list);
    ReleaseSet(actor.viewSet);
    for (uint16_t& set : actor.lightSets)
        ReleaseSet(set);
    ReleaseSet(actor.screenSet);
    ReleaseSet(actor.shadowSet);
    delete[] actor.hairBoneIndices;
    actor.hairBoneIndices = nullptr;
    delete[] actor.hairConstants;
    actor.hairConstants = nullptr;
    ReleaseTexture(actor.boneBuffer);
    actor.scratch.Release();
}

void FreeRig(LeaderSceneRenderer& renderer)
{
    if (renderer.rig == nullptr)
        return;
    delete[] renderer.rig->lights;
    delete renderer.rig;
    renderer.rig = nullptr;
}

// Advances the instance and writes the bone buffer: bones, then hair bones, then one
// identity row set. Poses of the state graphs arrive with the model runtime's evaluation;
// until then every bone rests.
void Animate(LeaderActor& actor)
{
    for (uint32_t l = 0; l < actor.layerCount; ++l)
    {
        LeaderAnimationLayer& layer = actor.layers[l];
        if (layer.state == 0)
            continue;
        layer.position += actor.timeStep;
        if (layer.loop && layer.duration > 0.0f && layer.position > layer.duration)
            layer.position = std::fmod(layer.position, layer.duration);
    }
    if (actor.boneBuffer == 0)
        return;
    uint8_t* bytes = Graphics::Renderer::MapBufferTexture(actor.boneBuffer);
    if (bytes == nullptr)
        return;
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const uint32_t rows = actor.boneCount + actor.hairBoneCount + 1;
    for (uint32_t i = 0; i < rows; ++i)
        std::memcpy(bytes + size_t(i) * kBoneRowBytes, identity, sizeof identity);
}

// The actor's camera and its off-centre projection; only actor 0 takes the screen offset.
void PrepareCamera(LeaderActor& actor, const LeaderSceneRenderer& renderer, const LeaderFrameRecord& frame,
                   LeaderCamera& camera, bool useEntryCamera, bool offset)
{
    const uint32_t width = frame.width ? frame.width : 1, height = frame.height ? frame.height : 1;
    if (useEntryCamera)
    {
        const LeaderHeadPackageEntry::CamInfo& info = actor.entry->m_CamInfo;
        const float focal = info.focal_len != 0.0f ? info.focal_len : 1.0f;
        camera.fovDegrees = 2.0f * std::atan(info.film_gate_height / (2.0f * focal)) * kDegrees;
        camera.aspect = float(width) / float(height);
        camera.nearDistance = 5.0f / (2.0f * std::tan(camera.fovDegrees / kDegrees / 2.0f));
        camera.farDistance = 10000.0f;
        ZhqMatrixRow rotation;
        ZhqMatrixRow::RotationYawPitchRoll(rotation, info.env_rotation_y, info.env_rotation_x, info.env_rotation_z);
        camera.view = info.mat * rotation;
        actor.transform = rotation;
    }
    else
    {
        actor.transform = frame.transform;
    }
    const float h = std::tan(camera.fovDegrees / kDegrees / 2.0f) * camera.nearDistance;
    const float w = h * camera.aspect;
    const float ox = offset ? 2.0f * w * renderer.offset[0] / float(width) : 0.0f;
    const float oy = offset ? 2.0f * h * renderer.offset[1] / float(height) : 0.0f;
    ZhqMatrixRow::PerspectiveOffCenter(actor.projection, ox - w, ox + w, oy - h, oy + h, camera.nearDistance,
                                       camera.farDistance);
    actor.viewProjection = camera.view * actor.projection;
}

void PutRows(uint8_t* set, uint32_t row, const ZhqMatrixRow& m)
{
    std::memcpy(set + 16 * row, &m, sizeof m);
}

// first and second: the frame's two draws of the generator seeded with the frame number + 17.
void FillConstants(LeaderActor& actor, const LeaderSceneRenderer& renderer, const LeaderFrameRecord& frame,
                   const LeaderCamera& camera, bool useEntryCamera, float first, float second)
{
    const float width = float(frame.width ? frame.width : 1), height = float(frame.height ? frame.height : 1);
    for (uint32_t i = 0; actor.hairConstants && i < actor.lists[LeaderActor::kHair].count; ++i)
        LeaderPasses::FillHairConstants(actor.hairConstants[i], actor.entry->m_pHairs[i], actor.randomCount,
                                        actor.entry->m_nStrandBufferSize);
    float letterbox[2] = {0.0f, 1.0f};
    const LeaderHeadPackageEntry::CamInfo& info = actor.entry->m_CamInfo;
    if (useEntryCamera && info.film_gate_height != 0.0f)
    {
        const float l = (1.0f - (info.film_gate_width / info.film_gate_height) / (width / height)) / 2.0f;
        letterbox[0] = l;
        letterbox[1] = 1.0f - l;
    }
    const LeaderLightRig* rig = renderer.rig;
    const uint32_t lights = rig ? (rig->lightCount < LeaderLightRig::kMaxLights ? rig->lightCount
                                                                                : LeaderLightRig::kMaxLights)
                                : 0;
    // Only the leader casts shadows: the light and shadow sets of the background are never bound.
    const bool casts = &actor == renderer.actors[0];
    for (uint32_t i = 0; casts && i < lights; ++i)
    {
        uint8_t* set = actor.lightSets[i] ? Graphics::Renderer::MapBuffer(actor.lightSets[i]) : nullptr;
        if (set == nullptr)
            continue;
        const LeaderLight& light = rig->lights[i];
        PutRows(set, 0, actor.transform);
        PutRows(set, 8, light.shadowMatrix);
        std::memcpy(set + 192, &light.shadowPosition, 12);
        std::memcpy(set + 224, light.shadowSize, 8);
        PutRows(set, 22, actor.viewProjection);
    }
    if (uint8_t* set = actor.viewSet ? Graphics::Renderer::MapBuffer(actor.viewSet) : nullptr)
    {
        std::memset(set, 0, kViewSetBytes);
        PutRows(set, 0, actor.transform);
        PutRows(set, 8, actor.viewProjection);
        ZhqMatrixRow cameraWorld;
        ZhqMatrixRow::Inverse(cameraWorld, camera.view);
        const float position[3] = {cameraWorld.mRow3.x, cameraWorld.mRow3.y, cameraWorld.mRow3.z};
        std::memcpy(set + 192, position, sizeof position);
        const float row13[4] = {0, 0, 1, 1};
        std::memcpy(set + 16 * 13, row13, sizeof row13);
        std::memcpy(set + 232, letterbox, sizeof letterbox);
        std::memcpy(set + 240, &camera.exposureScale, 4);
        for (uint32_t i = 0; i < lights; ++i)
        {
            const LeaderLight& light = rig->lights[i];
            std::memcpy(set + 16 * (16 + i), &light.intensity, 12);
            std::memcpy(set + 16 * (19 + i), &light.direction, 12);
            PutRows(set, 26 + 4 * i, light.shadowMatrix);
            PutRows(set, 38 + 4 * i, light.shadowInverse);
        }
        PutRows(set, 22, actor.viewProjection);
        const float atlas[3][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}};
        std::memcpy(set + 16 * 50, atlas, sizeof atlas);
        const uint32_t counts[2] = {lights, actor.entry->m_bHasFilmGrain ? 1u : 0u};
        std::memcpy(set + 848, counts, sizeof counts);
        const float grain[2] = {second * width, first * height};
        std::memcpy(set + 856, grain, sizeof grain);
    }
    if (uint8_t* set = actor.screenSet ? Graphics::Renderer::MapBuffer(actor.screenSet) : nullptr)
    {
        const float values[3] = {width, height, 2.0f * std::tan(camera.fovDegrees / kDegrees / 2.0f) / height};
        const uint32_t samples = SampleCount(frame.sampleCount);
        std::memcpy(set, values, sizeof values);
        std::memcpy(set + 12, &samples, 4);
    }
    if (uint8_t* set = casts && actor.shadowSet ? Graphics::Renderer::MapBuffer(actor.shadowSet) : nullptr)
    {
        Graphics::TextureRecord shadow;
        const float half = Graphics::Renderer::GetTextureRecord(Shared().shadowTexture, shadow)
                               ? float(shadow.width) / 2.0f
                               : 0.0f;
        const float values[2] = {half, half};
        const uint32_t words[2] = {0, 1};
        std::memcpy(set, values, sizeof values);
        std::memcpy(set + 8, words, sizeof words);
    }
}

uint32_t DrawMode(const LeaderFrameRecord& frame)
{
    return frame.forceDetailTwo == 1 ? 2u : frame.detailLevel > 2 ? 2u : frame.detailLevel;
}
} // namespace

// ---- shared resources

const LeaderSharedResources& LeaderScene_GetSharedResources()
{
    return Shared();
}

void LeaderScene_SetStateQuery(const LeaderStateQuery* query)
{
    StateQuery() = query ? *query : LeaderStateQuery{};
}

void LeaderScene_BuildClumpPositions(float (*out)[4], uint32_t count)
{
    Math::TinyMT random(0);
    for (uint32_t i = 0; i < count; ++i)
    {
        out[i][2] = out[i][3] = 0.0f;
        if (i < 2)
        {
            out[i][0] = out[i][1] = float(i);
            continue;
        }
        const float u = random.NextFloat();
        const float v = random.NextFloat();
        const float a = 6.2831853f * v;
        out[i][0] = std::cos(a) * std::sqrt(u);
        out[i][1] = std::sin(a) * std::sqrt(u);
    }
}

void LeaderScene_BuildCoverageMasks(uint32_t* out, uint32_t samples)
{
    if (samples == 0 || samples > 32)
        return;
    Math::TinyMT random(0);
    for (uint32_t row = 0; row <= samples; ++row)
        for (uint32_t m = 0; m < 32; ++m)
        {
            uint32_t mask = 0;
            for (uint32_t bit = 0; bit < row; ++bit)
            {
                uint32_t drawn = random.NextUInt() % samples;
                while (mask & (1u << drawn))
                    drawn = random.NextUInt() % samples;
                mask |= 1u << drawn;
            }
            out[row * 32 + m] = mask;
        }
}

void LeaderScene_CreateSharedResources(uint32_t, uint16_t shadowTexture, uint16_t shadowDepth, bool ownShadowMap)
{
    LeaderScene_DestroySharedResources();
    LeaderSharedResources& shared = Shared();
    shared.ownShadowMap = ownShadowMap;
    if (ownShadowMap)
    {
        Graphics::DepthTargetDesc desc;
        desc.width = desc.height = LeaderSharedResources::kShadowMapSize;
        desc.format = kShadowFormat;
        shared.shadowDepth = Graphics::Renderer::CreateDepthTarget(desc, 0);
        shared.shadowTexture = shared.shadowDepth
                                   ? Graphics::Renderer::CreateTextureFromDepthTarget(shared.shadowDepth,
                                                                                     "Shadowmap bindable texture")
                                   : 0;
    }
    else
    {
        shared.shadowTexture = shadowTexture;
        shared.shadowDepth = shadowDepth;
    }
    float random[LeaderSharedResources::kRandomCount];
    for (uint32_t i = LeaderSharedResources::kRandomCount; i-- > 0;)
        random[i] = float(std::rand()) * (1.0f / 32767.0f);
    shared.randomMap =
        Graphics::Renderer::CreateStructuredBuffer(0, 4, LeaderSharedResources::kRandomCount, random, 0);
    shared.hairPoints =
        Graphics::Renderer::CreateStructuredBuffer(3, LeaderSharedResources::kHairPointStride, 1024, nullptr, 0);
    shared.hairPointCount = shared.hairPoints ? 1024 : 0;
    float clumps[LeaderSharedResources::kClumpCount][4];
    LeaderScene_BuildClumpPositions(clumps, LeaderSharedResources::kClumpCount);
    shared.clumpPositions =
        Graphics::Renderer::CreateStructuredBuffer(0, 16, LeaderSharedResources::kClumpCount, clumps, 0);
    shared.coverageSamples = MaxSamples() > 32 ? 32 : MaxSamples();
    uint32_t masks[33 * 32] = {};
    LeaderScene_BuildCoverageMasks(masks, shared.coverageSamples);
    shared.coverageMasks =
        Graphics::Renderer::CreateTypedBuffer(0, kCoverageFormat, (shared.coverageSamples + 1) * 32, masks, 0);
}

void LeaderScene_DestroySharedResources()
{
    LeaderSharedResources& shared = Shared();
    ReleaseTexture(shared.coverageMasks);
    ReleaseTexture(shared.randomMap);
    ReleaseTexture(shared.hairPoints);
    ReleaseTexture(shared.clumpPositions);
    if (shared.ownShadowMap)
    {
        ReleaseTexture(shared.shadowTexture);
        if (shared.shadowDepth != 0)
            Graphics::Renderer::ReleaseDepthTarget(shared.shadowDepth);
    }
    shared = LeaderSharedResources{};
}

// ---- own targets

bool LeaderSystemTargets::Create(uint32_t w, uint32_t h)
{
    Release();
    samples = MaxSamples();
    const uint32_t colorQuality = Graphics::Renderer::GetMSAAQualityLevels(kBackBufferFormat, samples);
    const uint32_t depthQuality = Graphics::Renderer::GetMSAAQualityLevels(kDepthFormat, samples);
    const uint32_t levels = colorQuality < depthQuality ? colorQuality : depthQuality;
    const uint32_t quality = levels > 0 ? levels - 1 : 0;
    Graphics::RenderTextureDesc color;
    color.width = w;
    color.height = h;
    color.samples = samples;
    color.quality = quality;
    color.format = kBackBufferFormat;
    backBuffer = Graphics::Renderer::CreateRenderTexture(color, "Leader System Backbuffer", 0);
    color.samples = 1;
    color.quality = 0;
    resolved = Graphics::Renderer::CreateRenderTexture(color, "Leader System Resolved Buffer", 0);
    Graphics::DepthTargetDesc depth;
    depth.width = w;
    depth.height = h;
    depth.samples = samples;
    depth.quality = quality;
    depth.format = kDepthFormat;
    primaryDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    primaryDepthView = primaryDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(primaryDepth, "PrimaryDepth") : 0;
    depth.samples = 1;
    depth.quality = 0;
    secondaryDepth = Graphics::Renderer::CreateDepthTarget(depth, 0);
    secondaryDepthView =
        secondaryDepth ? Graphics::Renderer::CreateTextureFromDepthTarget(secondaryDepth, "SecondaryDepth") : 0;
    width = w;
    height = h;
    created = backBuffer && resolved && primaryDepth && secondaryDepth;
    return created;
}

void LeaderSystemTargets::Release()
{
    ReleaseTexture(backBuffer);
    ReleaseTexture(resolved);
    ReleaseTexture(primaryDepthView);
    ReleaseTexture(secondaryDepthView);
    if (primaryDepth != 0)
        Graphics::Renderer::ReleaseDepthTarget(primaryDepth);
    if (secondaryDepth != 0)
        Graphics::Renderer::ReleaseDepthTarget(secondaryDepth);
    *this = LeaderSystemTargets{};
}

// ---- the renderer

LeaderSceneRenderer* LeaderScene_Create(uint32_t width, uint32_t height, bool ownTargets)
{
    auto* renderer = new (std::nothrow) LeaderSceneRenderer();
    if (renderer == nullptr)
        return nullptr;
    Graphics::CommandStreamDesc desc = {};
    desc.nodeDraws = 1024;
    desc.nodeConstantBudget = 295024;
    desc.commandSets = 48;
    desc.dispatchRecords = 1;
    desc.stateRecords = 10;
    desc.dispatchDescs = 1;
    renderer->stream = Graphics::CommandStream::Create(desc, 0);
    renderer->shaderInstance = Graphics::Renderer::CreateShaderPackageInstance(nullptr, 0, kShaderSet);
    renderer->handleSet = renderer->shaderInstance
                              ? Graphics::Renderer::CreateHandleSet(kHandleSetKind, renderer->shaderInstance, nullptr, 0)
                              : 0;
    renderer->computeInstance = Graphics::Renderer::CreateComputePackageInstance(nullptr, 0, kComputeKind);
    renderer->computeBinding = renderer->computeInstance;
    renderer->skin.Create();
    const float h = kBoxHalfSize;
    const float corners[24] = {-h, -h, -h, h, -h, -h, h, h, -h, -h, h, -h, -h, -h, h, h, -h, h, h, h, h, -h, h, h};
    renderer->boxVertices = LeaderQuads::CreateVertices(kBoxVertexFormat, corners, 8, 3);
    const uint16_t boxIndices[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                     1, 5, 6, 1, 6, 2, 2, 6, 7, 2, 7, 3, 3, 7, 4, 3, 4, 0};
    renderer->boxIndices = Graphics::Renderer::CreateIndexBuffer(0, 0, 36, boxIndices, 0, 0);
    if (ownTargets)
        renderer->targets.Create(width, height);
    renderer->colorKey = kNoColorKey;
    renderer->colorKeyOverride = 0;
    renderer->ambientOcclusion.Create(width, height);
    renderer->blitter.Create(32);
    renderer->resolver.Create(1);
    renderer->width = width;
    renderer->height = height;
    renderer->flags = LeaderSceneRenderer::kReady | LeaderSceneRenderer::kAnimated;
    return renderer;
}

void LeaderScene_Destroy(LeaderSceneRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    LeaderScene_DropLightRig(renderer);
    LeaderScene_ReleaseActor(renderer, 0);
    LeaderScene_ReleaseActor(renderer, 1);
    renderer->blitter.Destroy();
    renderer->resolver.Destroy();
    renderer->ambientOcclusion.Destroy();
    renderer->skin.Destroy();
    renderer->targets.Release();
    if (renderer->boxVertices != 0)
        Graphics::Renderer::ReleaseVertexBuffer(renderer->boxVertices);
    if (renderer->boxIndices != 0)
        Graphics::Renderer::ReleaseIndexBuffer(renderer->boxIndices);
    if (renderer->handleSet != 0)
        Graphics::Renderer::ReleaseHandleSet(renderer->handleSet);
    if (renderer->shaderInstance != 0)
        Graphics::Renderer::ReleaseShaderPackageInstance(renderer->shaderInstance);
    if (renderer->computeInstance != 0)
        Graphics::Renderer::ReleaseComputePackageInstance(renderer->computeInstance);
    if (renderer->stream != nullptr)
        Graphics::CommandStream::Destroy(renderer->stream);
    delete renderer;
}

void LeaderScene_SetActor(LeaderSceneRenderer* renderer, const LeaderHeadEntry* entry, uint32_t slot,
                          uint16_t colorKey)
{
    if (renderer == nullptr || entry == nullptr || slot > 1)
        return;
    LeaderScene_ReleaseActor(renderer, slot);
    auto* actor = new (std::nothrow) LeaderActor();
    if (actor == nullptr)
        return;
    actor->entry = entry;
    actor->layerCount = StateQuery().layers == 0 ? 1
                        : StateQuery().layers > LeaderActor::kMaxLayers ? LeaderActor::kMaxLayers
                                                                        : StateQuery().layers;
    actor->boneCount = entry->m_Binding.GetTransformElementCount() / 3;
    for (uint32_t i = 0; entry->m_pHairs && i < entry->m_nHairCount; ++i)
        if (entry->m_pHairs[i].nBoneTransformCount > actor->hairBoneCount)
            actor->hairBoneCount = entry->m_pHairs[i].nBoneTransformCount;
    if (actor->hairBoneCount > 0)
    {
        actor->hairBoneIndices = new (std::nothrow) uint32_t[actor->hairBoneCount];
        for (uint32_t i = 0; actor->hairBoneIndices && i < actor->hairBoneCount; ++i)
            actor->hairBoneIndices[i] = i;
    }
    actor->scratch.Init();
    actor->boneBuffer = Graphics::Renderer::CreateStructuredBuffer(1, kBoneRowBytes,
                                                                   actor->boneCount + actor->hairBoneCount + 1,
                                                                   nullptr, 0);
    actor->randomCount = LeaderSharedResources::kRandomCount;
    EnsureHairPoints(entry->m_nStrandBufferSize);
    BuildNodeList(actor->lists[LeaderActor::kOpaque], *entry, LeaderHeadEntry::kRender, *renderer, actor->boneBuffer);
    BuildNodeList(actor->lists[LeaderActor::kShadow], *entry, LeaderHeadEntry::kShadow, *renderer, actor->boneBuffer);
    BuildNodeList(actor->lists[LeaderActor::kUnwrap], *entry, LeaderHeadEntry::kUnwrap, *renderer, actor->boneBuffer);
    BuildNodeList(actor->lists[LeaderActor::kTransparent], *entry, LeaderHeadEntry::kTransparent, *renderer,
                  actor->boneBuffer);
    actor->viewSet = Graphics::Renderer::CreateConstantSet(2, kViewSetBytes);
    for (uint16_t& set : actor->lightSets)
        set = Graphics::Renderer::CreateConstantSet(2, kLightSetBytes);
    actor->screenSet = Graphics::Renderer::CreateConstantSet(2, kSmallSetBytes);
    actor->shadowSet = Graphics::Renderer::CreateConstantSet(2, kSmallSetBytes);
    actor->bloomStrength = entry->m_fBloomStrength;
    actor->bloomThreshold = entry->m_fBloomThreshold;
    actor->exposureScale = 1.0f / std::exp2(entry->m_fExtraExposureRange);
    renderer->actors[slot] = actor;
    if (slot == 0)
        renderer->colorKey = colorKey;
    BuildHairStates(*actor, *renderer);
}

void LeaderScene_ReleaseActor(LeaderSceneRenderer* renderer, uint32_t slot)
{
    if (renderer == nullptr || slot > 1 || renderer->actors[slot] == nullptr)
        return;
    ReleaseActorResources(*renderer->actors[slot]);
    delete renderer->actors[slot];
    renderer->actors[slot] = nullptr;
}

const LeaderHeadEntry* LeaderScene_GetActorEntry(const LeaderSceneRenderer* renderer, uint32_t slot)
{
    return renderer && slot < 2 && renderer->actors[slot] ? renderer->actors[slot]->entry : nullptr;
}

void LeaderScene_SetLightRig(LeaderSceneRenderer* renderer, const LeaderLightRigEntry* entry)
{
    if (renderer == nullptr)
        return;
    FreeRig(*renderer);
    auto* rig = new (std::nothrow) LeaderLightRig();
    if (rig == nullptr)
        return;
    renderer->rig = rig;
    if (entry == nullptr)
        return;
    rig->environmentCube = entry->m_hEnvironmentCube;
    rig->irradianceCube = entry->m_hIrradianceCube;
    rig->strandIrradianceCube = entry->m_hStrandIrradianceCube;
    if (entry->m_nLightCount > entry->m_nLightCapacity || (entry->m_nLightCount > 0 && entry->m_pLights == nullptr))
    {
        Platform::LogPrintf(u"Graphics.log", "Leader light rig: %u lights but %u stored; lit by none.\r\n",
                            entry->m_nLightCount, entry->m_nLightCapacity);
        return;
    }
    if (entry->m_nLightCount == 0)
        return;
    rig->lights = new (std::nothrow) LeaderLight[entry->m_nLightCount];
    if (rig->lights == nullptr)
        return;
    rig->lightCount = entry->m_nLightCount;
    for (uint32_t i = 0; i < rig->lightCount; ++i)
    {
        const LeaderLightRigEntry::Light& source = entry->m_pLights[rig->lightCount - 1 - i];
        LeaderLight& light = rig->lights[i];
        light.intensity = source.intensity;
        const float length = source.dir.Length();
        light.direction = length > 0.0f ? ZhqVector3{source.dir.x / length, source.dir.y / length,
                                                     source.dir.z / length}
                                         : ZhqVector3{0.0f, 0.0f, 1.0f};
        light.castsShadows = source.casts_shadows ? 1 : 0;
    }
}

void LeaderScene_DropLightRig(LeaderSceneRenderer* renderer)
{
    if (renderer != nullptr)
        FreeRig(*renderer);
}

void LeaderScene_RequestAnimation(LeaderSceneRenderer* renderer, uint32_t slot,
                                  const ZhqModelFramework::AnimationRequest& request)
{
    if (renderer == nullptr)
        return;
    renderer->flags |= LeaderSceneRenderer::kAnimated;
    LeaderActor* actor = slot < 2 ? renderer->actors[slot] : nullptr;
    if (actor == nullptr)
        return;
    static const uint32_t kAny = BLP::HashName("ANY");
    const LeaderStateQuery& query = StateQuery();
    for (uint32_t l = 0; l < actor->layerCount; ++l)
    {
        float duration = 0.0f;
        bool found = true; // without state graphs every state is reached
        if (query.findTransition != nullptr)
            found = query.findTransition(actor->entry, l, request.nCurrentStateHash, request.nTargetStateHash,
                                         duration) ||
                    query.findTransition(actor->entry, l, kAny, request.nTargetStateHash, duration);
        if (!found)
            continue;
        LeaderAnimationLayer& layer = actor->layers[l];
        layer.state = request.nTargetStateHash;
        layer.duration = duration;
        layer.position = 0.0f;
        layer.loop = (request.nFlags & ZhqModelFramework::ModelPlayRequest::kOwnLoop) &&
                     (request.nFlags & ZhqModelFramework::ModelPlayRequest::kLoop);
    }
}

void LeaderScene_ClearFlags(LeaderSceneRenderer* renderer)
{
    if (renderer != nullptr)
        renderer->flags &= ~(LeaderSceneRenderer::kReady | LeaderSceneRenderer::kAnimated);
}

bool LeaderScene_IsReady(const LeaderSceneRenderer* renderer)
{
    return renderer != nullptr && (renderer->flags & LeaderSceneRenderer::kReady) != 0;
}

void LeaderScene_SetTimeStep(LeaderSceneRenderer* renderer, float timeStep)
{
    if (renderer == nullptr)
        return;
    for (LeaderActor* actor : renderer->actors)
        if (actor != nullptr)
        {
            actor->previousTimeStep = actor->timeStep;
            actor->timeStep = timeStep;
        }
}

LeaderActorAnimation LeaderScene_GetAnimationState(const LeaderSceneRenderer* renderer)
{
    LeaderActorAnimation state;
    const LeaderActor* actor = renderer ? renderer->actors[0] : nullptr;
    if (actor == nullptr || actor->layers[0].state == 0)
        return state;
    state.active = true;
    state.duration = actor->layers[0].duration;
    state.position = actor->layers[0].position;
    return state;
}

void LeaderScene_SetPosition(LeaderSceneRenderer* renderer, float x, float y)
{
    if (renderer == nullptr)
        return;
    renderer->offset[0] = -(x - float(renderer->width) / 2.0f);
    renderer->offset[1] = y - float(renderer->height) / 2.0f;
}

void LeaderScene_SetColorKeyOverride(LeaderSceneRenderer* renderer, uint32_t nameHash)
{
    if (renderer != nullptr)
        renderer->colorKeyOverride = nameHash;
}

bool LeaderScene_ToggleAmbientOcclusion(LeaderSceneRenderer* renderer)
{
    if (renderer == nullptr)
        return false;
    renderer->ambientOcclusion.enabled = !renderer->ambientOcclusion.enabled;
    return renderer->ambientOcclusion.enabled;
}

void LeaderScene_Resize(LeaderSceneRenderer* renderer, bool skin, bool targets, const LeaderFrameRecord*,
                        uint32_t width, uint32_t height, bool ownTargets)
{
    if (renderer == nullptr)
        return;
    if (targets)
    {
        renderer->targets.Release();
        if (ownTargets)
            renderer->targets.Create(width, height);
        renderer->ambientOcclusion.Resize(width, height);
        renderer->width = width;
        renderer->height = height;
    }
    if (skin)
        renderer->skin.Create();
    // The state blocks name the occlusion and skin textures: rebuild them.
    for (uint32_t slot = 0; slot < 2 && (skin || targets); ++slot)
        if (LeaderActor* actor = renderer->actors[slot])
        {
            const LeaderHeadEntry* entry = actor->entry;
            const uint16_t key = renderer->colorKey;
            LeaderActor saved = {};
            std::memcpy(saved.layers, actor->layers, sizeof saved.layers);
            LeaderScene_SetActor(renderer, entry, slot, key);
            if (renderer->actors[slot])
                std::memcpy(renderer->actors[slot]->layers, saved.layers, sizeof saved.layers);
        }
}

void LeaderScene_Render(LeaderSceneRenderer* renderer, const float clearColor[4], const LeaderFrameRecord& frame,
                        const LeaderCamera& givenCamera, const BloomMipChain* bloom, bool ownTargets,
                        bool environment, bool useEntryCamera, bool bloomDisabled)
{
    if (renderer == nullptr || renderer->stream == nullptr)
        return;
    Graphics::CommandStream* stream = renderer->stream;
    const bool own = ownTargets && renderer->targets.created;
    const uint16_t mainColor = own ? renderer->targets.backBuffer : frame.mainColor;
    const uint16_t mainDepth = own ? renderer->targets.primaryDepth : frame.mainDepth;
    const uint16_t mainDepthView = own ? renderer->targets.primaryDepthView : frame.mainDepthView;
    const uint16_t singleDepth = own ? renderer->targets.secondaryDepth : frame.singleDepth;
    const uint16_t singleDepthView = own ? renderer->targets.secondaryDepthView : frame.singleDepthView;
    const uint16_t resolve = own ? renderer->targets.resolved : frame.resolveTarget;
    const uint32_t samples = own ? renderer->targets.samples : SampleCount(frame.sampleCount);
    LeaderActor* leader = renderer->actors[0];
    LeaderActor* background = renderer->actors[1];
    const bool hadLeader = leader != nullptr;

    // 1, 2: depth at 0, and the shadow map's size (a height of 1 is a placeholder).
    SubmitSingle(stream, stream->ClearDS(mainDepth, 0.0f, 0));
    Graphics::TextureRecord shadowRecord;
    const bool shadowKnown = Graphics::Renderer::GetTextureRecord(Shared().shadowTexture, shadowRecord);
    const uint32_t shadowSize = shadowKnown ? shadowRecord.width : 0;
    const bool skipShadows = !shadowKnown || shadowRecord.height == 1;

    // 3: actor 0 first, then the rig's shadows around it, then actor 1.
    LeaderCamera camera = givenCamera;
    camera.exposureScale = leader ? leader->exposureScale : 1.0f;
    LeaderCamera leaderCamera = camera, backgroundCamera = camera;
    Math::TinyMT constantsRandom(Graphics::Renderer::GetFrameCounter() + 17);
    const float first = constantsRandom.NextFloat(), second = constantsRandom.NextFloat();
    if (leader != nullptr)
    {
        PrepareCamera(*leader, *renderer, frame, leaderCamera, useEntryCamera, true);
        Animate(*leader);
        if (renderer->rig != nullptr)
            LeaderPasses::FitShadows(*renderer->rig, leader->entry->m_pBoundingVerts, leader->entry->m_nBoundingVerts,
                                     leader->transform);
        FillConstants(*leader, *renderer, frame, leaderCamera, useEntryCamera, first, second);
    }
    if (background != nullptr)
    {
        PrepareCamera(*background, *renderer, frame, backgroundCamera, useEntryCamera, false);
        Animate(*background);
        FillConstants(*background, *renderer, frame, backgroundCamera, useEntryCamera, first, second);
    }

    // 4: hair control points.
    if (leader != nullptr && leader->entry->m_hStrandBuffer != 0)
        LeaderPasses::HairPointTransform(*renderer, leader);

    // 5: the main colour: the background UI (held by the resolve target) in linear light.
    if (own)
    {
        const float scaled[4] = {clearColor[0] * camera.exposureScale, clearColor[1] * camera.exposureScale,
                                 clearColor[2] * camera.exposureScale, clearColor[3]};
        SubmitSingle(stream, stream->ClearRT(mainColor, scaled));
    }
    else if (leader != nullptr)
    {
        Math::TinyMT random(Graphics::Renderer::GetFrameCounter() + 13);
        const float first = random.NextFloat(), second = random.NextFloat();
        const float grainOffset[2] = {second * float(frame.width), first * float(frame.height)};
        const uint16_t grain = leader->entry->m_bHasFilmGrain ? leader->entry->m_hFilmGrain : 0;
        renderer->blitter.BlitToLinear(mainColor, resolve, camera.exposureScale, true, grain, grainOffset,
                                       kFilmGrainPower);
    }
    else
    {
        const float none[2] = {0.0f, 0.0f};
        renderer->blitter.BlitToLinear(mainColor, resolve, camera.exposureScale, false, 0, none, 0);
    }

    // 6: the skin targets.
    renderer->skin.ClearTargets();

    // 7: the environment box.
    if (environment && leader != nullptr)
    {
        Graphics::DrawState box = {};
        box.shaderPackage = kShaderSet;
        box.primitiveCount = 12;
        box.vertexBuffer = renderer->boxVertices;
        box.indexBuffer = renderer->boxIndices;
        box.textureCount = kTextureSlots;
        box.textures[3] = renderer->rig ? renderer->rig->environmentCube : kBuiltInBlackCube;
        box.textures[24] = leader->entry->m_bHasFilmGrain && leader->entry->m_hFilmGrain ? leader->entry->m_hFilmGrain
                                                                                       : kBuiltInWhite;
        const uint32_t state = stream->AddStateRecord(box);
        if (stream->BeginCommandSet(kEnvironmentDisplay, 1, &mainColor, 0, nullptr, 0, "Leader Environment Display",
                                    0) != Graphics::kNoRecord)
        {
            stream->SetResource(kViewSlot, leader->viewSet);
            stream->SetResource(kScreenSlot, leader->screenSet);
            stream->Draw(state, renderer->handleSet, kEnvironmentMethod);
            SubmitSingle(stream, stream->EndCommandSet());
        }
    }

    const LeaderPasses::Targets main{mainColor, mainDepth, DrawMode(frame)};
    // 8: the background figure, which the cleared depth then keeps from hiding the leader.
    LeaderPasses::DepthPrePass(*renderer, background, main);
    LeaderPasses::MainPasses(*renderer, background, main);

    // 9, 10.
    if (stream->BeginCommandSet(kMainPass, 1, &mainColor, mainDepth, nullptr, 0, "Leader Clear Backbuffer",
                                Graphics::kSetClearDepth) != Graphics::kNoRecord)
    {
        const float none[4] = {};
        stream->SetClearValues(Graphics::kSetClearDepth, none, 1.0f, 0);
        SubmitSingle(stream, stream->EndCommandSet());
    }
    if (stream->BeginCommandSet(kShadowPass, 0, nullptr, Shared().shadowDepth, nullptr, 0, "Leader Shadow Clear",
                                Graphics::kSetClearDepth | Graphics::kSetClearStencil) != Graphics::kNoRecord)
    {
        const float none[4] = {};
        stream->SetClearValues(Graphics::kSetClearDepth | Graphics::kSetClearStencil, none, 1.0f, 0);
        SubmitSingle(stream, stream->EndCommandSet());
    }

    // 11: the leader's depth, shadows, occlusion and skin.
    if (leader != nullptr)
    {
        if (!skipShadows)
            LeaderPasses::ShadowPass(*renderer, leader, shadowSize, false);
        LeaderPasses::DepthPrePass(*renderer, leader, main);
        if (!skipShadows)
            LeaderPasses::ShadowPass(*renderer, leader, shadowSize, true);
        LeaderPasses::HairDepthPass(*renderer, leader, main);
        renderer->resolver.ResolveDepth(singleDepth, mainDepthView, samples);
        renderer->ambientOcclusion.Run(singleDepthView, leader->projection, leader->entry->m_AOParams);
        LeaderPasses::SkinPasses(*renderer, leader);
        renderer->skin.Run();
    }

    // 12, 13.
    LeaderPasses::MainPasses(*renderer, leader, main);
    if (samples > 1)
        SubmitSingle(stream, stream->ResolveRenderTexture(mainColor, resolve, kBackBufferFormat));
    else
        SubmitSingle(stream, stream->CopyRenderTexture(mainColor, resolve));

    // 14: the composite waits for the first animation request after the leader was set.
    const bool animated = (renderer->flags & LeaderSceneRenderer::kAnimated) != 0;
    renderer->flags &= LeaderSceneRenderer::kAnimated;
    if (animated && hadLeader)
    {
        const uint16_t key =
            renderer->colorKeyOverride != 0 ? ColorKeySystem_GetTexture(renderer->colorKeyOverride) : renderer->colorKey;
        const float weight = 1.0f;
        const float exposure = 1.0f / camera.exposureScale;
        if (bloomDisabled)
            renderer->blitter.ApplyColorKeys(frame.finalOutput, resolve, 1, &key, &weight, exposure);
        else
        {
            const LeaderHeadEntry& entry = *leader->entry;
            renderer->blitter.RenderBloom(frame.finalOutput, resolve, 1, &key, &weight, exposure, 1.0f,
                                          leader->bloomStrength, leader->bloomThreshold, false, bloom,
                                          entry.m_hFilmGrain, entry.m_bHasFilmGrain ? entry.m_fFilmGrainStrength : 0.0f);
        }
    }
    // 15.
    renderer->flags |= LeaderSceneRenderer::kReady;
}
