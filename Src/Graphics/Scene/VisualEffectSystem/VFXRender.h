#pragma once
// The hand-off between the visual effect system, its particle system and the world view's
// passes. Each frame, on the render thread after VFX_Update, SetupRender builds the twelve
// culling views (camera, shadow casters and overlay, one per map copy), hands the particle
// system its view matrices and time step, runs its frame and posts the effect models' sort
// keys; the passes then submit the particles of their views. Without a particle system (or one
// that failed to start) the views and sort keys are still built and nothing is drawn.
//
// Choices where the behaviour is left open:
// - The view pairs: camera (view, view-projection), shadow light (look-at, light matrix),
//   overlay (translation, view-projection); the shadow casters stand on the scene's floor.
// - The renderer has no constant-buffer clones: a view whose resource pair names no buffer
//   (high 16 bits 0) gets no constants; the 144 bytes are what FillViewConstants gives.
// - The draw state of a particle batch: its buffers, range, primitive and the five resources.
// - A submission draws into the pass's colour and depth targets, and submits the command sets
//   it records (one per run of batches with the same pipeline) with the frame's others; the
//   overlay's, recorded into the overlay's stream, are submitted with the overlays' streams.
#include <cstdint>
#include <vector>

#include "Graphics/Scene/CullingVolumeSet.h"

struct RenderView;
struct ViewTargetDesc;

namespace ParticleKit
{
struct Particle;
}

namespace Particle
{
class ParticleSystem;
struct ParticleVisibilityQuery;
struct MeshParticleRecord;
} // namespace Particle

namespace Graphics
{
class CommandStream;
class VisualEffectSystem;
class VFXModelVisHost;

// A base handle, then one per map copy.
struct VFXTextureRecord
{
    uint16_t base = 0;
    uint16_t copies[4] = {};
};

struct VFXViewSetup
{
    static constexpr uint32_t kViews = 12;
    uint32_t copyCount = 0;
    float frameTime = 0.0f;
    float shadowFloor = 0.0f;
    float lightDirection[3] = {};
    float fadeOrigin[3] = {};
    float fadeRange = 1.0f;
    float targetA[4] = {}; // the light or overlay target
    float targetB[4] = {}; // the view's own
    float matrixA[kViews][16] = {};
    float matrixB[kViews][16] = {}; // the culling volume comes from this one
};

void BuildViewSetup(const RenderView& view, VFXViewSetup& out);
// Target A from the given target.
void BuildViewSetupWithTarget(const RenderView& view, const ViewTargetDesc& target, VFXViewSetup& out);
// The twelve culling views of a set-up: camera, shadow casters and overlay per copy, with their
// kinds (0 for a copy that does not exist). The render set-up and the effects' own culling share it.
void BuildCullingViews(const VFXViewSetup& setup, CullingVolumeSet& volumes, uint8_t kinds[VFXViewSetup::kViews]);

// The particle render path's state values and pipelines per view (world and preview tables).
uint16_t VFXViewStateQuery(uint32_t slot, uint32_t view, uint8_t stateByte);
uint16_t VFXPreviewViewStateQuery(uint32_t slot, uint32_t view, uint8_t stateByte);
uint16_t VFXViewPipelineQuery(uint32_t slot, uint32_t view, uint8_t pipelineByte);

class VFXRender
{
public:
    static constexpr uint8_t kCameraKind = 1;
    static constexpr uint8_t kShadowKind = 2;
    static constexpr uint8_t kOverlayKind = 4;
    static constexpr uint32_t kConstantBytes = 144;
    static constexpr uint32_t kWireframe = 0x20;

    explicit VFXRender(VisualEffectSystem& effects) : m_Effects(effects) {}
    // Null: no particles; the system must be started to be drawn (checked per call).
    void SetParticleSystem(Particle::ParticleSystem* system) { m_pParticles = system; }
    void SetEffectModels(VFXModelVisHost* models) { m_pModels = models; }
    void SetWireframe(bool on) { m_uDrawFlags = on ? kWireframe : 0; }

    void SetupRender(uint32_t worker, const VFXViewSetup& setup, const VFXTextureRecord& first,
                     const VFXTextureRecord& second, uint16_t depth, uint16_t shadow);
    // The views drawn (each copy that had a view to draw); 0 without a ready particle system.
    // Into the given stream, or the particle system's own when none is given; the pass's handles
    // are its colour and depth targets (the overlay's one handle its target); the viewport (six
    // floats) a region of them, null for the whole.
    uint32_t SubmitParticles(uint32_t worker, uint32_t passKind, const uint16_t handles[2], uint32_t copyCount,
                             int32_t passValue, const float* matrix, uint8_t option, CommandStream* stream = nullptr,
                             const float* viewport = nullptr);
    uint32_t SubmitParticleShadows(uint32_t worker, const uint16_t handles[2], uint32_t copyCount,
                                   CommandStream* stream = nullptr);
    uint32_t SubmitParticleOverlay(uint32_t worker, uint32_t copy, uint16_t handle, const float* matrix,
                                   int64_t passValue, CommandStream* stream = nullptr);

    uint8_t ViewKind(uint32_t view) const { return view < VFXViewSetup::kViews ? m_Kinds[view] : 0; }
    const CullingVolumeSet& Volumes() const { return m_Volumes; }
    const float* SortMatrix() const { return m_SortMatrix; }
    const VFXViewSetup& LastSetup() const { return m_Setup; }
    const VFXTextureRecord& FirstTextures() const { return m_First; }
    uint32_t GetFramesRun() const { return m_uFramesRun; }
    // Whether the particle system is there and started.
    bool ParticlesReady() const;

    // An emitter is seen by a view of its draw kind whose volume its sphere touches.
    bool IsVisible(uint32_t view, const Particle::ParticleVisibilityQuery& query) const;
    static uint8_t VisibilityQuery(void* owner, uint32_t slot, uint32_t view,
                                   const Particle::ParticleVisibilityQuery& query);
    // The mesh particles listed lose their instances (keyed by the particle), and so their models.
    static int MeshEmissionNotice(void* owner, const ParticleKit::Particle* const* particles, uint32_t count);
    // A mesh particle as an effect instance keyed by the particle: made on first sight, moved
    // every later call, its age the particle's (a spawned instance). A particle naming no asset
    // makes nothing; one naming an asset the effects lack makes nothing either, told once per
    // name in "Renderer.log".
    static void MeshParticleDrawer(void* ownerData, uint32_t slot, uint32_t view,
                                   const Particle::MeshParticleRecord& record);

    // The 144 bytes of a view: second matrix, view matrix, target A (overlay views) or B.
    void FillViewConstants(uint32_t view, const float* viewMatrix, const float* secondMatrix, float out[36]) const;

private:
    // Target: the pass's colour target (null or 0: none), depth its depth target.
    uint32_t Submit(uint32_t worker, uint32_t view, int32_t passKind, const VFXTextureRecord& textures, uint32_t copy,
                    int32_t passValue, const uint16_t* target, uint16_t depth, CommandStream* stream, bool submitSets,
                    const float* viewport = nullptr);

    VisualEffectSystem& m_Effects;
    Particle::ParticleSystem* m_pParticles = nullptr;
    VFXModelVisHost* m_pModels = nullptr;
    CullingVolumeSet m_Volumes;
    uint8_t m_Kinds[VFXViewSetup::kViews] = {};
    VFXViewSetup m_Setup;
    VFXTextureRecord m_First;
    VFXTextureRecord m_Second;
    uint16_t m_uDepth = 0;
    uint16_t m_uShadow = 0;
    uint32_t m_uDrawFlags = 0;
    uint32_t m_uFramesRun = 0;
    std::vector<uint32_t> m_MissingMeshAssets; // told once each
    float m_SortMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
} // namespace Graphics
