// One frame of the leader scene: each actor's camera, animation and constants, then the
// passes in their fixed order and the composite.
#include "Graphics/CommandStream.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/ColorKeySystem.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/LeaderSceneCommon.h"
#include "Types/Math/TinyMT.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace LeaderSceneKinds;
using namespace LeaderSceneDetail;

// One bone is three rows of four floats, 3 * 4 * 4 = 48 bytes.
constexpr uint32_t kBoneRowBytes = 48;
// 54 rows of 16 bytes; the last write in FillConstants, the grain offset at byte 856, ends exactly
// at 864.
constexpr uint32_t kViewSetBytes = 864;
constexpr uint32_t kFilmGrainPower = 10;
// Degrees in one radian, 180 / pi; dividing by it turns degrees into radians.
constexpr float kDegrees = 57.29577951f;

// Advances the instance and writes the bone buffer: bones, then hair bones, then one
// identity row set. Poses of the state graphs arrive with the model runtime's evaluation;
// until then every bone rests.
void Animate(LeaderActor& actor)
{
    for (uint32_t l = 0; l < actor.layerCount; ++l)
    {
        LeaderAnimationLayer& layer = actor.layers[l];
        // State 0 marks a layer with nothing playing, so its position stands still.
        if (layer.state == 0)
            continue;
        layer.position += actor.timeStep;
        // The remainder keeps the overshoot, so a loop does not lose time: with a duration of 2.0,
        // a position of 1.9 and a step of 0.3, 2.2 becomes 0.2. Layers that do not loop run on
        // past their duration.
        if (layer.loop && layer.duration > 0.0f && layer.position > layer.duration)
            layer.position = std::fmod(layer.position, layer.duration);
    }
    // Resting rows never change: once written they hold for every later frame, and the buffer
    // is not mapped again (a map hands out its next copy).
    if (actor.boneBuffer == 0 || actor.boneRowsAtRest)
        return;
    uint8_t* bytes = Graphics::Renderer::MapBufferTexture(actor.boneBuffer);
    // The rest flag is still false here, so a failed map is tried again on the next frame.
    if (bytes == nullptr)
        return;
    const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    // The extra row set is the closing identity: 60 bones and 20 hair bones write 81 sets, 3888
    // bytes. The buffer must have been created at least that large.
    const uint32_t rows = actor.boneCount + actor.hairBoneCount + 1;
    for (uint32_t i = 0; i < rows; ++i)
        std::memcpy(bytes + size_t(i) * kBoneRowBytes, identity, sizeof identity);
    actor.boneRowsAtRest = true;
}

// The actor's camera and its off-centre projection; only actor 0 takes the screen offset.
void PrepareCamera(LeaderActor& actor, const LeaderSceneRenderer& renderer, const LeaderFrameRecord& frame,
                   LeaderCamera& camera, bool useEntryCamera, bool offset)
{
    // A zero size becomes 1, since both values are divisors below.
    const uint32_t width = frame.width ? frame.width : 1, height = frame.height ? frame.height : 1;
    float tanHalf = 0.0f;
    if (useEntryCamera)
    {
        const LeaderActor::EntryCamera& entryCamera = actor.entryCamera;
        camera.fovDegrees = entryCamera.fovDegrees;
        camera.aspect = float(width) / float(height);
        camera.nearDistance = entryCamera.nearDistance;
        camera.farDistance = 10000.0f;
        camera.view = entryCamera.view;
        // Both branches set the actor's transform, so shadow fitting and the constants, which read
        // it, have to come after this call.
        actor.transform = entryCamera.rotation;
        tanHalf = entryCamera.tanHalfFov;
    }
    else
    {
        actor.transform = frame.transform;
        tanHalf = std::tan(camera.fovDegrees / kDegrees / 2.0f);
    }
    // Half the height and half the width of the near plane. With tanHalf 0.5, a near distance of
    // 10 and an aspect of 2, h is 5 and w is 10.
    const float h = tanHalf * camera.nearDistance;
    const float w = h * camera.aspect;
    // The offset is in pixels and is converted to near-plane units, the full plane being 2w wide.
    // With w = 10, a width of 1000 and an offset of 50, ox is 1 and the window runs from -9 to 11.
    const float ox = offset ? 2.0f * w * renderer.offset[0] / float(width) : 0.0f;
    const float oy = offset ? 2.0f * h * renderer.offset[1] / float(height) : 0.0f;
    ZhqMatrixRow::PerspectiveOffCenter(actor.projection, ox - w, ox + w, oy - h, oy + h, camera.nearDistance,
                                       camera.farDistance);
    // The off-centre perspective (rows (a 0 0 0), (0 b 0 0), (c d e -1), (0 0 f 0)) inverts in
    // closed form: rows (1/a 0 0 0), (0 1/b 0 0), (0 0 0 1/f), (c/a d/b -1 e/f).
    const ZhqMatrixRow& p = actor.projection;
    // This closed form depends on the exact zero pattern of the projection above; a projection
    // with other non-zero terms would need a general inverse.
    ZhqMatrixRow& inverse = actor.inverseProjection;
    inverse.mRow0 = ZhqVector4{1.0f / p.mRow0.x, 0.0f, 0.0f, 0.0f};
    inverse.mRow1 = ZhqVector4{0.0f, 1.0f / p.mRow1.y, 0.0f, 0.0f};
    inverse.mRow2 = ZhqVector4{0.0f, 0.0f, 0.0f, 1.0f / p.mRow3.z};
    inverse.mRow3 = ZhqVector4{p.mRow2.x / p.mRow0.x, p.mRow2.y / p.mRow1.y, -1.0f, p.mRow2.z / p.mRow3.z};
    // Vectors are rows here, so the view on the left is applied first.
    actor.viewProjection = camera.view * actor.projection;
}

void PutRows(uint8_t* set, uint32_t row, const ZhqMatrixRow& m)
{
    // Rows are 16 bytes and a matrix fills four of them: row 8 covers bytes 128 to 191.
    std::memcpy(set + 16 * row, &m, sizeof m);
}

// Maps and writes the set only when what it should hold differs from what it last received.
void WriteSet(uint16_t set, const uint8_t* bytes, uint32_t size, LeaderActor::SetContents& last)
{
    if (set == 0 || size > LeaderActor::SetContents::kMaxBytes)
        return;
    // The handle is part of the test, so a set recreated under another handle is written even if
    // the bytes are the same. Callers must fill every byte they pass, or stray values would defeat
    // the comparison.
    if (last.handle == set && last.size == size && std::memcmp(last.bytes, bytes, size) == 0)
        return;
    uint8_t* mapped = Graphics::Renderer::MapBuffer(set);
    if (mapped == nullptr)
    {
        // The set handle is not 0 at this point, so a remembered 0 cannot match and the next call
        // writes again.
        last.handle = 0;
        return;
    }
    std::memcpy(mapped, bytes, size);
    last.handle = set;
    last.size = uint16_t(size);
    std::memcpy(last.bytes, bytes, size);
}

// first and second: the frame's two draws of the generator seeded with the frame number + 17;
// shadowSize the shadow texture's width (0 when it has no record).
void FillConstants(LeaderActor& actor, const LeaderSceneRenderer& renderer, const LeaderFrameRecord& frame,
                   const LeaderCamera& camera, bool useEntryCamera, float first, float second, uint32_t shadowSize)
{
    const float width = float(frame.width ? frame.width : 1), height = float(frame.height ? frame.height : 1);
    float letterbox[2] = {0.0f, 1.0f};
    const LeaderHeadPackageEntry::CamInfo& info = actor.entry->m_CamInfo;
    if (useEntryCamera && info.film_gate_height != 0.0f)
    {
        // The bar at the top and bottom as a share of the height, from the ratio of gate aspect to
        // screen aspect. A gate of 1.5 on a screen of 2.0 gives (1 - 0.75) / 2 = 0.125, so the
        // picture spans 0.125 to 0.875. Without an entry camera or a gate height it spans 0 to 1.
        const float l = (1.0f - (info.film_gate_width / info.film_gate_height) / (width / height)) / 2.0f;
        letterbox[0] = l;
        letterbox[1] = 1.0f - l;
    }
    const LeaderLightRig* rig = renderer.rig;
    // No rig counts as zero lights, which keeps the loops below from touching a null rig. The
    // upper limit keeps i inside the actor's per-light arrays.
    const uint32_t lights =
        rig ? (rig->lightCount < LeaderLightRig::kMaxLights ? rig->lightCount : LeaderLightRig::kMaxLights) : 0;
    // Only the leader casts shadows: the light and shadow sets of the background are never bound.
    const bool casts = &actor == renderer.actors[0];
    for (uint32_t i = 0; casts && i < lights; ++i)
    {
        // Rows 0-3, 8-11, 12, 14 and 22-25; the rest stays zero.
        uint8_t set[LeaderActor::SetContents::kMaxBytes] = {};
        const LeaderLight& light = rig->lights[i];
        // These matrices are ready only after PrepareCamera and FitShadows have run for this
        // frame.
        PutRows(set, 0, actor.transform);
        PutRows(set, 8, light.shadowMatrix);
        std::memcpy(set + 192, &light.shadowPosition, 12);
        std::memcpy(set + 224, light.shadowSize, 8);
        PutRows(set, 22, actor.viewProjection);
        WriteSet(actor.lightSets[i], set, sizeof set, actor.lightContents[i]);
        // The shadow pass views the shadow nodes through the light's matrix.
        if (uint8_t* block = actor.lightBlocks[i] ? Graphics::Renderer::MapBuffer(actor.lightBlocks[i]) : nullptr)
            PutRows(block, 0, light.shadowMatrix);
    }
    if (uint8_t* set = actor.viewSet ? Graphics::Renderer::MapBuffer(actor.viewSet) : nullptr)
    {
        // The rows are written piecemeal below, so the gaps between them are zeroed first.
        std::memset(set, 0, kViewSetBytes);
        PutRows(set, 0, actor.transform);
        PutRows(set, 8, actor.viewProjection);
        // BuildEntryCamera has already worked out the entry camera's position. For a given camera
        // it is the translation row of the inverted view.
        ZhqVector3 position = actor.entryCamera.position;
        if (!useEntryCamera)
        {
            ZhqMatrixRow cameraWorld;
            ZhqMatrixRow::Inverse(cameraWorld, camera.view);
            position = ZhqVector3{cameraWorld.mRow3.x, cameraWorld.mRow3.y, cameraWorld.mRow3.z};
        }
        std::memcpy(set + 192, &position, 12);
        const float row13[4] = {0, 0, 1, 1};
        std::memcpy(set + 16 * 13, row13, sizeof row13);
        // Byte 232 is the second half of row 14; the exposure after it starts row 15.
        std::memcpy(set + 232, letterbox, sizeof letterbox);
        std::memcpy(set + 240, &camera.exposureScale, 4);
        // The rows are spaced for three lights: intensities in 16 to 18, directions in 19 to 21,
        // shadow matrices in 26 to 37 and their inverses in 38 to 49. Light 1 uses rows 17, 20, 30
        // to 33 and 42 to 45. A fourth light would overwrite its neighbours' rows.
        for (uint32_t i = 0; i < lights; ++i)
        {
            const LeaderLight& light = rig->lights[i];
            std::memcpy(set + 16 * (16 + i), &light.intensity, 12);
            std::memcpy(set + 16 * (19 + i), &light.direction, 12);
            PutRows(set, 26 + 4 * i, light.shadowMatrix);
            PutRows(set, 38 + 4 * i, light.shadowInverse);
        }
        PutRows(set, 22, actor.viewProjection);
        // Offset and size of each light's quarter of the shadow map, in texture units. They must
        // agree with the viewports ShadowPass draws into: light 2 lies at (0, 0.5) in both.
        const float atlas[3][4] = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 0.5f, 0.5f}, {0, 0.5f, 0.5f, 0.5f}};
        std::memcpy(set + 16 * 50, atlas, sizeof atlas);
        // Row 53 starts at byte 848 and holds two integers, followed by the two floats of the
        // grain offset.
        const uint32_t counts[2] = {lights, actor.entry->m_bHasFilmGrain ? 1u : 0u};
        std::memcpy(set + 848, counts, sizeof counts);
        // The draws are scaled to pixels, so the grain moves to another place as the frame's
        // random pair changes.
        const float grain[2] = {second * width, first * height};
        std::memcpy(set + 856, grain, sizeof grain);
    }
    // The device's model path views the nodes through a block of the view-projection alone.
    if (uint8_t* block = actor.viewBlock ? Graphics::Renderer::MapBuffer(actor.viewBlock) : nullptr)
        PutRows(block, 0, actor.viewProjection);
    if (actor.screenSet != 0)
    {
        const float tanHalf =
            useEntryCamera ? actor.entryCamera.tanHalfFov : std::tan(camera.fovDegrees / kDegrees / 2.0f);
        // The third value is the height of one pixel at distance 1: tanHalf 0.5 on 1000 lines
        // gives 0.001.
        const float values[3] = {width, height, 2.0f * tanHalf / height};
        const uint32_t samples = SampleCount(frame.sampleCount);
        uint8_t set[16];
        std::memcpy(set, values, sizeof values);
        std::memcpy(set + 12, &samples, 4);
        WriteSet(actor.screenSet, set, sizeof set, actor.screenContents);
    }
    if (casts && actor.shadowSet != 0)
    {
        // Half the map is the side of one light's quarter, 1024 for a map of 2048. An unknown map
        // gives 0.
        const float half = float(shadowSize) / 2.0f;
        const float values[2] = {half, half};
        const uint32_t words[2] = {0, 1};
        uint8_t set[16];
        std::memcpy(set, values, sizeof values);
        std::memcpy(set + 8, words, sizeof words);
        WriteSet(actor.shadowSet, set, sizeof set, actor.shadowContents);
    }
}

uint32_t DrawMode(const LeaderFrameRecord& frame)
{
    // The force flag wins over the level, and levels above 2 count as 2: level 5 gives 2, level 1
    // stays 1.
    return frame.forceDetailTwo == 1 ? 2u : frame.detailLevel > 2 ? 2u : frame.detailLevel;
}
} // namespace

// Draws and submits one frame, stage by stage, on the renderer's stream. Actor 0 is the leader and
// actor 1 the background; either can be null, and the passes called with a null actor return at
// once. The stages depend on each other's textures and matrices, so the order of submission
// matters.
void LeaderScene_Render(LeaderSceneRenderer* renderer, const float clearColor[4], const LeaderFrameRecord& frame,
                        const LeaderCamera& givenCamera, const BloomMipChain* bloom, bool ownTargets, bool environment,
                        bool useEntryCamera, bool bloomDisabled)
{
    if (renderer == nullptr || renderer->stream == nullptr)
        return;
    Graphics::CommandStream* stream = renderer->stream;
    // The renderer's own targets are used only once they exist; otherwise the request falls back
    // to the targets of the frame record.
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

    // 1, 2: depth at the far plane (the background's pre-pass tests against it), and the shadow
    // map's size. The map is the game lighting's, 1 x 1 while the options have shadows off:
    // then there is nothing to draw shadows into.
    SubmitSingle(stream, stream->ClearDS(mainDepth, 1.0f, 0));
    Graphics::TextureRecord shadowRecord;
    const bool shadowKnown = Graphics::Renderer::GetTextureRecord(Shared().shadowTexture, shadowRecord);
    // An unknown map reports size 0, which reaches the constants; the passes themselves are held
    // back by skipShadows.
    const uint32_t shadowSize = shadowKnown ? shadowRecord.width : 0;
    const bool skipShadows = !shadowKnown || shadowRecord.height == 1;

    // 3: actor 0 first, then the rig's shadows around it, then actor 1.
    LeaderCamera camera = givenCamera;
    // The leader's exposure applies to both actors, and its reciprocal goes to the composite.
    // Without a leader the scale is 1.
    camera.exposureScale = leader ? leader->exposureScale : 1.0f;
    LeaderCamera leaderCamera = camera, backgroundCamera = camera;
    // Seeding with the frame counter makes the pair repeatable for a given frame, and both actors
    // receive the same one.
    Math::TinyMT constantsRandom(Graphics::Renderer::GetFrameCounter() + 17);
    const float first = constantsRandom.NextFloat(), second = constantsRandom.NextFloat();
    if (leader != nullptr)
    {
        // The order matters: this sets the transform that FitShadows reads and the matrices that
        // FillConstants copies.
        PrepareCamera(*leader, *renderer, frame, leaderCamera, useEntryCamera, true);
        Animate(*leader);
        LeaderLightRig* rig = renderer->rig;
        // The same figure in the same place casts the same shadows: fitted again only on a change.
        if (rig != nullptr && (rig->fittedEntry != leader->entry ||
                               std::memcmp(&rig->fittedTransform, &leader->transform, sizeof leader->transform) != 0))
        {
            // The fit has to finish before FillConstants, which copies each light's matrix,
            // inverse and position into the sets.
            LeaderPasses::FitShadows(*rig, leader->entry->m_pBoundingVerts, leader->entry->m_nBoundingVerts,
                                     leader->transform);
            rig->fittedEntry = leader->entry;
            rig->fittedTransform = leader->transform;
        }
        FillConstants(*leader, *renderer, frame, leaderCamera, useEntryCamera, first, second, shadowSize);
    }
    if (background != nullptr)
    {
        // The background follows the fit because its view set carries the rig's shadow matrices
        // too. It keeps a camera copy of its own, as PrepareCamera changes the one it is given.
        PrepareCamera(*background, *renderer, frame, backgroundCamera, useEntryCamera, false);
        Animate(*background);
        FillConstants(*background, *renderer, frame, backgroundCamera, useEntryCamera, first, second, shadowSize);
    }

    // 4: hair control points.
    if (leader != nullptr && leader->entry->m_hStrandBuffer != 0)
        LeaderPasses::HairPointTransform(*renderer, leader);

    // 5: the main colour: the background UI (held by the resolve target) in linear light.
    if (own)
    {
        // The colour is brought to the scene's exposure and alpha is left alone: 0.3 at a scale of
        // 2 is cleared as 0.6, and the composite receives 0.5 as its factor.
        const float scaled[4] = {clearColor[0] * camera.exposureScale, clearColor[1] * camera.exposureScale,
                                 clearColor[2] * camera.exposureScale, clearColor[3]};
        SubmitSingle(stream, stream->ClearRT(mainColor, scaled));
    }
    else if (leader != nullptr)
    {
        // Another seed than the constants use, so this grain offset is drawn independently. The
        // inner first and second hide the outer pair within this block.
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
        // Twelve triangles are the six faces of a box. The pass below binds no depth target, so
        // the box leaves no depth behind and figures drawn later cover it.
        Graphics::DrawState box = {};
        box.shaderPackage = kShaderSet;
        box.primitiveCount = 12;
        box.vertexBuffer = renderer->boxVertices;
        box.indexBuffer = renderer->boxIndices;
        box.textureCount = kTextureSlots;
        // Without a rig the built-in black cube keeps the slot filled.
        box.textures[3] = renderer->rig ? renderer->rig->environmentCube : kBuiltInBlackCube;
        box.textures[24] =
            leader->entry->m_bHasFilmGrain && leader->entry->m_hFilmGrain ? leader->entry->m_hFilmGrain : kBuiltInWhite;
        const uint32_t state = stream->AddStateRecord(box);
        if (stream->BeginCommandSet(kEnvironmentDisplay, 1, &mainColor, 0, nullptr, 0, "Leader Environment Display",
                                    0) != Graphics::kNoRecord)
        {
            stream->SetResource(kViewSlot, leader->viewSet);
            stream->SetResource(kScreenSlot, leader->screenSet);
            stream->Draw(state, renderer->shaderInstance, kEnvironmentMethod);
            SubmitSingle(stream, stream->EndCommandSet());
        }
    }

    // The background and the leader share these targets and the draw mode, so their depth and
    // colour passes pick matching hair methods.
    const LeaderPasses::Targets main{mainColor, mainDepth, DrawMode(frame)};
    // 8: the background figure, which the cleared depth then keeps from hiding the leader.
    LeaderPasses::DepthPrePass(*renderer, background, main);
    LeaderPasses::MainPasses(*renderer, background, main);

    // 9, 10.
    if (stream->BeginCommandSet(kMainPass, 1, &mainColor, mainDepth, nullptr, 0, "Leader Clear Backbuffer",
                                Graphics::kSetClearDepth) != Graphics::kNoRecord)
    {
        // The set holds no draws and exists for its clear. Because the depth starts afresh here,
        // the depth resolved for the occlusion further down holds the leader without the
        // background.
        const float none[4] = {};
        stream->SetClearValues(Graphics::kSetClearDepth, none, 1.0f, 0);
        SubmitSingle(stream, stream->EndCommandSet());
    }
    if (stream->BeginCommandSet(kShadowPass, 0, nullptr, Shared().shadowDepth, nullptr, 0, "Leader Shadow Clear",
                                Graphics::kSetClearDepth | Graphics::kSetClearStencil) != Graphics::kNoRecord)
    {
        // The whole map is cleared once for all lights. ShadowPass opens its sets without clear
        // flags, so the hair shadows add to the solid ones instead of erasing them.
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
        // By now the leader's nodes and hair are in the main depth, so both are seen by the
        // occlusion. The occlusion reads the single-sample copy, hence the resolve comes first.
        renderer->resolver.ResolveDepth(singleDepth, mainDepthView, samples);
        renderer->ambientOcclusion.Run(singleDepthView, leader->projection, leader->inverseProjection,
                                       leader->entry->m_AOParams);
        // The unwrap draws fill the skin targets that the next call works from, and the leader's
        // main pass follows both.
        LeaderPasses::SkinPasses(*renderer, leader);
        renderer->skin.Run();
    }

    // 12, 13.
    LeaderPasses::MainPasses(*renderer, leader, main);
    // A multisampled colour target needs a resolve, a single-sample one a plain copy. When the
    // frame's targets are in use, this overwrites the image that stage 5 read from the same
    // texture, so it cannot move ahead of that stage.
    if (samples > 1)
        SubmitSingle(stream, stream->ResolveRenderTexture(mainColor, resolve, kBackBufferFormat));
    else
        SubmitSingle(stream, stream->CopyRenderTexture(mainColor, resolve));

    // 14: the composite waits for the first animation request after the leader was set.
    const bool animated = (renderer->flags & LeaderSceneRenderer::kAnimated) != 0;
    // Drops all flags but kAnimated; kReady is raised again at the end of the function.
    renderer->flags &= LeaderSceneRenderer::kAnimated;
    if (animated && hadLeader)
    {
        // An override other than 0 takes the place of the renderer's own colour key.
        const uint16_t key = renderer->colorKeyOverride != 0 ? ColorKeySystem_GetTexture(renderer->colorKeyOverride)
                                                             : renderer->colorKey;
        const float weight = 1.0f;
        // Undoes the scale applied to the scene: a scale of 4 gives 0.25.
        const float exposure = 1.0f / camera.exposureScale;
        if (bloomDisabled)
            renderer->blitter.ApplyColorKeys(frame.finalOutput, resolve, 1, &key, &weight, exposure);
        else
        {
            // The leader can be dereferenced here because hadLeader was tested above. An entry
            // without film grain passes a strength of 0.
            const LeaderHeadEntry& entry = *leader->entry;
            renderer->blitter.RenderBloom(frame.finalOutput, resolve, 1, &key, &weight, exposure, 1.0f,
                                          leader->bloomStrength, leader->bloomThreshold, false, bloom,
                                          entry.m_hFilmGrain,
                                          entry.m_bHasFilmGrain ? entry.m_fFilmGrainStrength : 0.0f);
        }
    }
    // 15.
    renderer->flags |= LeaderSceneRenderer::kReady;
}

// Derives the camera that PrepareCamera and FillConstants use when the entry camera is asked for.
// They read the stored result without recomputing it, so this has to run after the actor's entry
// is set.
void LeaderSceneDetail::BuildEntryCamera(LeaderActor& actor)
{
    const LeaderHeadPackageEntry::CamInfo& info = actor.entry->m_CamInfo;
    LeaderActor::EntryCamera& camera = actor.entryCamera;
    // A missing focal length becomes 1, since the next line divides by it.
    const float focal = info.focal_len != 0.0f ? info.focal_len : 1.0f;
    // The usual lens relation: a gate height of 24 with a focal length of 24 gives 2 * atan(0.5),
    // about 53.13 degrees, and a half-angle tangent of 0.5.
    camera.fovDegrees = 2.0f * std::atan(info.film_gate_height / (2.0f * focal)) * kDegrees;
    camera.tanHalfFov = std::tan(camera.fovDegrees / kDegrees / 2.0f);
    // Chosen so that the near plane is 5 units high at any field of view: with a tangent of 0.5
    // the distance is 5, and 2 * 5 * 0.5 = 5.
    camera.nearDistance = 5.0f / (2.0f * camera.tanHalfFov);
    ZhqMatrixRow::RotationYawPitchRoll(camera.rotation, info.env_rotation_y, info.env_rotation_x, info.env_rotation_z);
    // The entry's matrix is applied first, then the rotation. PrepareCamera also makes this
    // rotation the actor's transform.
    camera.view = info.mat * camera.rotation;
    ZhqMatrixRow cameraWorld;
    ZhqMatrixRow::Inverse(cameraWorld, camera.view);
    // The translation row of the camera's world matrix is its position, kept here so that the view
    // set needs no inverse each frame.
    camera.position = ZhqVector3{cameraWorld.mRow3.x, cameraWorld.mRow3.y, cameraWorld.mRow3.z};
}
