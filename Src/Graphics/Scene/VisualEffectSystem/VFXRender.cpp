/*
 * Turns a scene view into twelve effect views and draws particles through them: 0 to 3 are the
 * camera's wrap copies, 4 to 7 the shadow views, 8 to 11 the overlays. BuildViewSetup fills the
 * matrices, and SetupRender then derives culling volumes and kinds, advances the particles once
 * and stores the textures. The Submit calls come after that, since they read this stored state and
 * skip a view whose kind is 0. Static callbacks answer the particle system's questions about
 * visibility, states, pipelines and mesh particles, reaching the object through an owner pointer.
 */
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"

#include "Graphics/CommandRecords.h"
#include "Graphics/CommandStream.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/RenderViewCulling.h"
#include "Graphics/Scene/VisualEffectSystem/VFXModelVis.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "Particle/Particle_SDK/ParticleVertices.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Graphics
{
namespace
{
constexpr float kMaxFrameTime = 0.05f;
constexpr float kUnboundedRadius = 65535.0f;
// The view groups start at 0, 4 and 8, and many lines here write those offsets as literals. This
// value cannot change without them.
constexpr uint32_t kMaxCopies = 4;
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void Store(float out[16], const ZhqMatrixRow& m)
{
    // The copy below takes all 16 floats from the struct's address, so padding or an extra member
    // would break it.
    static_assert(sizeof(ZhqMatrixRow) == 16 * sizeof(float));
    std::memcpy(out, &m, 16 * sizeof(float));
}

ZhqMatrixRow Load(const float m[16])
{
    ZhqMatrixRow out;
    std::memcpy(&out, m, sizeof out);
    return out;
}

void FillMatrices(const RenderView& view, VFXViewSetup& out)
{
    // Rows are the groups in view order: camera, light, overlay. In each row the first matrix
    // feeds matrixA and the second feeds matrixB.
    const ZhqMatrixRow* pairs[3][2] = {{&view.view, &view.viewProjection},
                                       {&view.lightLookAt, &view.lightMatrix},
                                       {&view.overlayTranslation, &view.overlayViewProjection}};
    for (uint32_t g = 0; g < 3; ++g)
        for (uint32_t i = 0; i < kMaxCopies; ++i)
        {
            // Group 1 (light) with copy 2 gives view 1 * 4 + 2 = 6.
            const uint32_t v = g * kMaxCopies + i;
            if (i >= out.copyCount)
            {
                // Copies beyond the count still get defined matrices. BuildCullingViews leaves
                // their kind at 0, so no pass draws them.
                std::memcpy(out.matrixA[v], kIdentity, sizeof kIdentity);
                std::memcpy(out.matrixB[v], kIdentity, sizeof kIdentity);
                continue;
            }
            // The same wrap translation goes into both products, as the left factor, so A and B of
            // one view describe the same shifted copy of the map.
            ZhqMatrixRow wrap;
            view.GetWrapTranslation(wrap, i);
            Store(out.matrixA[v], ZhqMatrixRow::Multiply(wrap, *pairs[g][0]));
            Store(out.matrixB[v], ZhqMatrixRow::Multiply(wrap, *pairs[g][1]));
        }
}

// The particle system's per-view constants, written into the view's buffer.
void WriteViewResource(void*, uint32_t pair, const float* viewMatrix, const float* secondMatrix, uint32_t,
                       uint32_t view, void* argument)
{
    // The argument is the VFXRender that SetupRender passed to ForEachViewResource.
    const auto* render = static_cast<const VFXRender*>(argument);
    // The pair packs two 16-bit handles, with the view's own buffer in the upper half: 0x00120005
    // writes buffer 0x0012. A zero there means there is nothing to write.
    const uint16_t buffer = uint16_t(pair >> 16);
    if (!render || buffer == 0 || view >= VFXViewSetup::kViews || render->ViewKind(view) == 0)
        return;
    uint8_t* mapped = Renderer::MapBuffer(buffer);
    if (!mapped)
        return;
    // 36 floats are 144 bytes, the size kViewConstantBytes states for a view's constants.
    float block[36];
    render->FillViewConstants(view, viewMatrix, secondMatrix, block);
    std::memcpy(mapped, block, sizeof block);
}

struct SubmitData
{
    const VFXTextureRecord* textures;
    uint32_t copy;
    bool constants;
};

// Submit installs this as the block callback. It copies one particle block's geometry and its five
// resources into the renderer's draw state, and returns true for every block.
bool FillDrawState(void*, const Particle::ParticleBlockDraw& draw, DrawState& state)
{
    state.primitiveType = draw.primitiveMode;
    state.primitiveCount = draw.triangleCount;
    state.firstIndex = draw.firstIndex;
    state.indexBuffer = draw.indexBuffer;
    state.vertexBuffer = draw.vertexBuffer;
    state.textureCount = 5;
    for (uint32_t i = 0; i < 5 && draw.resources; ++i)
        state.textures[i] = draw.resources[i];
    return true;
}
} // namespace

// Uses the view's own target for both sets of dimensions, so targetA and targetB come out equal.
void BuildViewSetup(const RenderView& view, VFXViewSetup& out)
{
    BuildViewSetupWithTarget(view, view.target, out);
}

// The separate target changes only targetA, which FillViewConstants hands to views 8 and up.
// Matrices, light, eye and targetB still come from the view.
void BuildViewSetupWithTarget(const RenderView& view, const ViewTargetDesc& target, VFXViewSetup& out)
{
    // The reset comes first, and copyCount must be set before FillMatrices, which reads it to
    // decide which copies get real matrices.
    out = VFXViewSetup{};
    out.copyCount = std::min(view.GetWrapCopyCount(), kMaxCopies);
    out.frameTime = view.frameTime;
    out.shadowFloor = view.sceneMin.z;
    out.lightDirection[0] = view.lightDirection.x;
    out.lightDirection[1] = view.lightDirection.y;
    out.lightDirection[2] = view.lightDirection.z;
    const ZhqVector3 eye = view.GetEyePosition();
    out.fadeOrigin[0] = eye.x;
    out.fadeOrigin[1] = eye.y;
    out.fadeOrigin[2] = eye.z;
    out.fadeRange = 1.0f;
    target.GetDimensions(out.targetA);
    view.target.GetDimensions(out.targetB);
    FillMatrices(view, out);
}

// Each wrap copy i fills three volumes: i, 4 + i and 8 + i. With a copyCount of 2, views 0, 1, 4,
// 5, 8 and 9 get a kind and the rest stay 0, which later code takes as unused.
void BuildCullingViews(const VFXViewSetup& setup, CullingVolumeSet& volumes, uint8_t kinds[VFXViewSetup::kViews])
{
    std::memset(kinds, 0, VFXViewSetup::kViews);
    volumes.Reset();
    const ZhqVector3 light{setup.lightDirection[0], setup.lightDirection[1], setup.lightDirection[2]};
    for (uint32_t i = 0; i < std::min(setup.copyCount, kMaxCopies); ++i)
    {
        const ZhqMatrixRow camera = Load(setup.matrixB[i]);
        volumes.SetFromMatrix(i, camera);
        kinds[i] = VFXRender::kCameraKind;
        ZhqPlane planes[RenderViewCulling::kMaxPlanes];
        // The caster volume combines the light's matrix with the camera matrix of the same copy,
        // so shadow view 4 + i belongs to camera view i.
        const uint32_t n = RenderViewCulling::BuildShadowCasterVolume(planes, Load(setup.matrixB[4 + i]), light,
                                                                      &camera, setup.shadowFloor);
        volumes.SetPlanes(4 + i, planes, n);
        kinds[4 + i] = VFXRender::kShadowKind;
        volumes.SetFromMatrix(8 + i, Load(setup.matrixB[8 + i]));
        kinds[8 + i] = VFXRender::kOverlayKind;
    }
}

// The three groups get separate ranges. For b = 2 a camera view answers 3, a shadow view 0 and an
// overlay view 6.
uint16_t VFXViewStateQuery(uint32_t, uint32_t view, uint8_t b)
{
    if (view < 4)
        return uint16_t(b + 1);
    if (view < 8)
        return 0;
    return uint16_t(b + 4);
}

// Only the camera views differ from the normal table: b = 2 gives 9 here instead of 3.
uint16_t VFXPreviewViewStateQuery(uint32_t slot, uint32_t view, uint8_t b)
{
    return view < 4 ? uint16_t(b + 7) : VFXViewStateQuery(slot, view, b);
}

// Camera views take the even numbers 2 to 16 and overlays the odd ones 3 to 17, while all shadow
// views share 18. For k = 3 that is 8, 9 and 18. The range check on k comes first, so k = 8 gives
// 99 even for a shadow view.
uint16_t VFXViewPipelineQuery(uint32_t, uint32_t view, uint8_t k)
{
    if (k > 7)
        return 99;
    if (view <= 3)
        return uint16_t(2 + 2 * k);
    if (view <= 7)
        return 18;
    return uint16_t(3 + 2 * k);
}

// The public submit calls test this before reaching Submit, which uses m_pParticles without a null
// check of its own.
bool VFXRender::ParticlesReady() const
{
    return m_pParticles && m_pParticles->IsInitialized() &&
           (m_Effects.GetFlags() & VisualEffectSystem::kParticlesReady) != 0;
}

// Runs before the frame's submits. The culling views come first because the particle step sets
// matrices only for views that have a kind, and WriteViewResource checks the kind too.
void VFXRender::SetupRender(uint32_t worker, const VFXViewSetup& setup, const VFXTextureRecord& first,
                            const VFXTextureRecord& second, uint16_t depth, uint16_t shadow)
{
    m_Setup = setup;
    // The clamp keeps i, 4 + i and 8 + i inside their own groups; a fifth copy would land on the
    // first shadow view.
    m_Setup.copyCount = std::min(setup.copyCount, kMaxCopies);

    // 1. The culling views.
    BuildCullingViews(m_Setup, m_Volumes, m_Kinds);

    // 2. What the passes bind.
    m_First = first;
    m_Second = second;
    m_uDepth = depth;
    m_uShadow = shadow;

    // 3. The sort matrix: matrix A of view 0 with its third row zeroed, so height leaves depth alone.
    std::memcpy(m_SortMatrix, m_Setup.matrixA[0], sizeof m_SortMatrix);
    m_SortMatrix[8] = m_SortMatrix[9] = m_SortMatrix[10] = m_SortMatrix[11] = 0.0f;

    // 4. The particle frame.
    if (ParticlesReady())
    {
        Particle::ParticleRenderBuffer& buffer = m_pParticles->RenderBuffer();
        for (uint32_t v = 0; v < VFXViewSetup::kViews; ++v)
            if (m_Kinds[v] != 0)
            {
                buffer.SetViewMatrix(0, v, m_Setup.matrixA[v]);
                buffer.SetSecondViewMatrix(0, v, m_Setup.matrixB[v]);
            }
        // Follows the matrix loop, because the callback is handed each view's matrices and writes
        // them into that view's buffer.
        buffer.ForEachViewResource(0, this, &WriteViewResource);
        float dt = setup.frameTime;
        // With the flag set, 0.2 becomes 0.05 and a negative time becomes 0. The finite test is
        // needed since std::clamp would hand a NaN straight back. Without the flag the time passes
        // unchanged.
        if (m_Effects.GetFlags() & VisualEffectSystem::kClampFrameTime)
            dt = std::isfinite(dt) ? std::clamp(dt, 0.0f, kMaxFrameTime) : 0.0f;
        m_pParticles->SetDistanceFade(setup.fadeOrigin, setup.fadeRange);
        m_pParticles->SetDrawLightParticles((m_Effects.GetFlags() & VisualEffectSystem::kLightsOn) != 0);
        m_pParticles->Update(dt);
        ++m_uFramesRun;
    }

    // 5. The effect models' sort keys.
    if (m_pModels)
        m_pModels->PostSortKeys(worker, m_SortMatrix);
}

// The block holds the second matrix in floats 0 to 15, the view matrix in 16 to 31 and the target
// dimensions in 32 to 35, so the matrices sit in the reverse of the parameter order. A null matrix
// is written as identity.
void VFXRender::FillViewConstants(uint32_t view, const float* viewMatrix, const float* secondMatrix,
                                  float out[36]) const
{
    std::memcpy(out, secondMatrix ? secondMatrix : kIdentity, 16 * sizeof(float));
    std::memcpy(out + 16, viewMatrix ? viewMatrix : kIdentity, 16 * sizeof(float));
    std::memcpy(out + 32, view >= 8 ? m_Setup.targetA : m_Setup.targetB, 4 * sizeof(float));
}

bool VFXRender::IsVisible(uint32_t view, const Particle::ParticleVisibilityQuery& query) const
{
    // The range test must precede the array read. Kinds are bit masks: a view passes when it
    // shares a bit with the query's drawKind, which a view of kind 0 never does.
    if (view >= VFXViewSetup::kViews || (m_Kinds[view] & query.drawKind) == 0)
        return false;
    // The key carries the bits of a float, so it is copied rather than converted: 0x40000000 reads
    // as 2.0. Zero, negative, NaN and infinite values become 65535, so an unusable radius widens
    // the test instead of hiding the particle.
    float radius;
    std::memcpy(&radius, &query.visibilityKey, sizeof radius);
    if (!(radius > 0.0f) || !std::isfinite(radius))
        radius = kUnboundedRadius;
    return m_Volumes.TestSphereInVolume(view, ZhqVector3{query.position[0], query.position[1], query.position[2]},
                                        radius);
}

// Forwards to IsVisible; without an owner everything is reported as not visible.
uint8_t VFXRender::VisibilityQuery(void* owner, uint32_t, uint32_t view, const Particle::ParticleVisibilityQuery& query)
{
    const auto* render = static_cast<const VFXRender*>(owner);
    return render && render->IsVisible(view, query) ? 1 : 0;
}

// Destroys the effects MeshParticleDrawer made, found by the same key: the particle's address with
// three zeros. A later particle at that address would have an equal key, so the old effect has to
// be gone by then. Returns how many were destroyed.
int VFXRender::MeshEmissionNotice(void* owner, const ParticleKit::Particle* const* particles, uint32_t count)
{
    auto* render = static_cast<VFXRender*>(owner);
    if (!render || !particles)
        return 0;
    int destroyed = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (particles[i] && render->m_Effects.DestroyKeyed(VFXKey(reinterpret_cast<uintptr_t>(particles[i]), 0, 0, 0)))
            ++destroyed;
    return destroyed;
}

// Turns one mesh particle into an effect request. The owner is taken from the record, not from the
// first parameter.
void VFXRender::MeshParticleDrawer(void*, uint32_t, uint32_t, const Particle::MeshParticleRecord& record)
{
    auto* render = static_cast<VFXRender*>(record.owner);
    if (!render || !record.particle || record.meshAsset == 0)
        return;
    const auto name = static_cast<uint32_t>(record.meshAsset);
    const VFXEffectRecord* asset = render->m_Effects.FindNamedEffect(name);
    if (!asset)
    {
        // Mod art may name a model it does not ship: told once, the particle draws nothing.
        if (std::find(render->m_MissingMeshAssets.begin(), render->m_MissingMeshAssets.end(), name) ==
            render->m_MissingMeshAssets.end())
        {
            render->m_MissingMeshAssets.push_back(name);
            Platform::LogLinePrintf(u"Renderer.log",
                                    "Visual effects: a mesh emitter names effect asset %08x, which is not loaded; its "
                                    "particles draw nothing\r\n",
                                    name);
        }
        return;
    }
    Particle::ParticlePlacement placement;
    std::memcpy(placement.position, record.position, sizeof placement.position);
    std::memcpy(placement.angles, record.angles, sizeof placement.angles);
    ZhqMatrixRow placed;
    Particle::BuildPlacementMatrix(placement, placed);
    // Unit axes: the scale is the request's own.
    for (ZhqVector4* row : {&placed.mRow0, &placed.mRow1, &placed.mRow2})
    {
        // Divides each axis by its length, so (0, 3, 4, 0) becomes (0, 0.6, 0.8, 0). A zero row is
        // left alone, which avoids dividing by zero.
        const float length = std::sqrt(row->x * row->x + row->y * row->y + row->z * row->z + row->w * row->w);
        if (length > 0.0f)
            *row = ZhqVector4(row->x / length, row->y / length, row->z / length, row->w / length);
    }
    float transform[16];
    std::memcpy(transform, &placed, sizeof transform);
    // MeshEmissionNotice rebuilds exactly this key to find the effect again, so the two must
    // change together.
    const VFXKey key(reinterpret_cast<uintptr_t>(record.particle), 0, 0, 0);
    VFXRequest request = VFXRequest::Build(key, asset, record.scale, transform, false, false, record.passThrough != 0);
    request.startTime = record.age;
    request.duration = record.life;
    // The values' bytes are copied as they are, with no numeric conversion.
    std::memcpy(&request.parameterA, &record.values[0], sizeof request.parameterA);
    std::memcpy(&request.parameterB, &record.values[1], sizeof request.parameterB);
    // The particle's colour scales the definition's per channel: 0.5 and 0.8 give 0.4.
    for (int c = 0; c < 3; ++c)
        request.tint[c] = record.color[c] * record.definitionColor[c];
    // Added with an OR, so the flags Build set are kept.
    request.flags |= VFXRequestFlags::kEffect | VFXRequestFlags::kSpawned;
    render->m_Effects.ApplyMeshParticle(request);
}

// Records one view's particles. It returns 0 only for a view that is out of range or has no kind
// this frame; a 1 does not say that anything was drawn.
uint32_t VFXRender::Submit(uint32_t, uint32_t view, int32_t passKind, const VFXTextureRecord& textures, uint32_t copy,
                           int32_t passValue, const uint16_t* target, uint16_t depth, CommandStream* stream,
                           bool submitSets, const float* viewport)
{
    if (view >= VFXViewSetup::kViews || m_Kinds[view] == 0)
        return 0;
    Particle::ParticleDrawParams params;
    params.passFilter = passKind;
    params.stateOverride = -1;
    (void)passValue;
    // The parameters keep pointers to these two arrays, so they have to stay alive until Render
    // returns.
    const uint16_t slots[2] = {0, 1};
    // Slot 0 gets the base texture and slot 1 the one for this wrap copy. With no base texture,
    // neither is bound.
    const uint16_t handles[2] = {textures.base, textures.copies[copy < kMaxCopies ? copy : 0]};
    if (textures.base != 0)
    {
        params.extraBindingCount = 2;
        params.extraBindingSlots = slots;
        params.extraBindingHandles = handles;
    }
    params.callerResources[0] = m_uDepth;
    params.callerResources[1] = m_uShadow;
    // The pass's own targets: a command set without them draws nowhere.
    params.targetCount = target && *target != 0 ? 1 : 0;
    params.targets = params.targetCount ? target : nullptr;
    params.depthTarget = depth;
    params.viewport = viewport;
    Particle::ParticleDrawCallbacks callbacks;
    callbacks.callerData = this;
    callbacks.block = &FillDrawState;
    // Without a caller's stream the commands go into the particle system's own.
    CommandStream* into = stream ? stream : m_pParticles->OwnStream();
    if (!into)
        return 1;
    // Taken before Render so that only the sets it appends are submitted: if the count grows from
    // 5 to 8, sets 5, 6 and 7 go out and the caller's earlier ones are left alone.
    const uint32_t firstSet = into->GetSetCount();
    m_pParticles->Render(0, view, params, callbacks, *into);
    if (!submitSets)
        return 1;
    // The view's command sets join the frame's submissions, as every pass's sets do.
    for (uint32_t set = firstSet; set < into->GetSetCount(); ++set)
        into->Submit(set);
    return 1;
}

// handles[0] is the colour target and handles[1] the depth target; a null array means neither. The
// result is the number of views Submit accepted, not of particles.
uint32_t VFXRender::SubmitParticles(uint32_t worker, uint32_t passKind, const uint16_t handles[2], uint32_t copyCount,
                                    int32_t passValue, const float*, uint8_t, CommandStream* stream,
                                    const float* viewport)
{
    if (!ParticlesReady())
        return 0;
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < std::min(copyCount, kMaxCopies); ++i)
        drawn += Submit(worker, i, int32_t(passKind), m_First, i, passValue, handles, handles ? handles[1] : 0, stream,
                        true, viewport);
    return drawn;
}

// Copy i draws into shadow view 4 + i with the second texture record and a pass filter of -1.
uint32_t VFXRender::SubmitParticleShadows(uint32_t worker, const uint16_t handles[2], uint32_t copyCount,
                                          CommandStream* stream)
{
    if (!ParticlesReady())
        return 0;
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < std::min(copyCount, kMaxCopies); ++i)
        drawn += Submit(worker, 4 + i, -1, m_Second, i, -1, handles, handles ? handles[1] : 0, stream, true);
    return drawn;
}

// Draws a single copy. The sets are submitted here only when the particle system's own stream is
// used; the handle's address is needed only during the call.
uint32_t VFXRender::SubmitParticleOverlay(uint32_t worker, uint32_t copy, uint16_t handle, const float*,
                                          int64_t passValue, CommandStream* stream)
{
    // Rejects copies from 4 up, as 8 + copy would pass the last overlay view, 11.
    if (!ParticlesReady() || copy >= kMaxCopies)
        return 0;
    // The overlay renderer submits the overlay's stream with the other overlays'.
    return Submit(worker, 8 + copy, -1, m_First, copy, int32_t(passValue), &handle, 0, stream, stream == nullptr);
}
} // namespace Graphics
