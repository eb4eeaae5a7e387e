// Headless: the effect system over the particle system with one fixture definition, a scripted
// list of requests over a small map seen through four map copies, 300 frames of 1/30 s. Prints
// per frame, as CSV, the live instances, the particles drawn per culling view and the
// statistics the debug overlay shows; with a second argument, the last frame's particles as a
// PNG drawn on the software device (VfxPicture.h).
//
//   VfxDemo <definition blob file> [<last frame PNG>]
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Platform/TextHash.h"
#include "VfxPicture.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
constexpr uint32_t kFrames = 300;
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr uint64_t kKey = 1;

std::vector<uint8_t> g_Blob;

std::vector<Graphics::VFXDefinitionBlob> Definitions(void*)
{
    return {{"Sparks", g_Blob.data(), g_Blob.size(), kKey, nullptr}};
}

class Registry final : public Graphics::VFXEffectRegistry
{
public:
    explicit Registry(const VFXEffectRecord& sparks) : m_Sparks(sparks) {}
    const VFXEffectRecord* FindEffect(uint32_t hash) const override
    {
        return hash == Platform::HashString("Sparks") ? &m_Sparks : nullptr;
    }
    const VFXEffectRecord* DefaultEffect() const override { return nullptr; }

private:
    const VFXEffectRecord& m_Sparks;
};

// Looking down on a map of 8 x 6 hexes of 16 units, wrapping, four copies in view.
RenderView MapView()
{
    RenderView view;
    // The camera 100 units above the map's origin (the particles' distance fade is measured from
    // it), the view its inverse.
    ZhqMatrixRow::Translation(view.camera, 0.0f, 0.0f, 100.0f);
    ZhqMatrixRow::Translation(view.view, 0.0f, 0.0f, -100.0f);
    ZhqMatrixRow scale = ZhqMatrixRow::Identity();
    scale.mRow0.x = 1.0f / 256.0f;
    scale.mRow1.y = 1.0f / 64.0f;
    scale.mRow2.z = -0.005f;
    view.viewProjection = ZhqMatrixRow::Multiply(view.view, scale);
    view.lightMatrix = view.viewProjection;
    view.overlayViewProjection = view.viewProjection;
    view.target.width = 320;
    view.target.height = 80;
    view.frameTime = kFrameTime;
    view.firstCopy = -2;
    view.lastCopy = 1;
    view.wrapWidth = 128.0f;
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};
    view.sceneMin = ZhqVector3{-512, -64, -10};
    return view;
}

void Place(float m[16], float x, float y)
{
    const float placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    std::copy(std::begin(placed), std::end(placed), m);
}

// The camera views' particles of the frame just run, each with its copy's view-projection.
std::vector<VfxPictureView> CameraViews(const Particle::ParticleSystem& particles, const Graphics::VFXViewSetup& setup)
{
    std::vector<VfxPictureView> views(setup.copyCount);
    for (uint32_t copy = 0; copy < setup.copyCount; ++copy)
        std::copy(std::begin(setup.matrixB[copy]), std::end(setup.matrixB[copy]), views[copy].viewProjection);
    // A quad batch's first index is six a quad into the shared pattern, four vertices each.
    constexpr size_t kVertexBytes = sizeof(Particle::ParticleVertex);
    for (const Particle::ParticleBatch& batch : particles.RenderBuffer().Batches())
    {
        if (batch.view >= setup.copyCount || batch.primitiveMode != 0)
            continue;
        const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(batch.vertexBuffer);
        const size_t first = size_t{batch.firstIndex} / 6 * 4 * kVertexBytes;
        const size_t count = size_t{batch.triangleCount} * 2 * kVertexBytes;
        if (first + count <= bytes.size())
            views[batch.view].vertices.insert(views[batch.view].vertices.end(), bytes.begin() + long(first),
                                              bytes.begin() + long(first + count));
    }
    return views;
}

// The frame's script: one-shots, a kept-alive effect that moves and is stopped, a re-key, and a
// last burst whose sparks still fly when the script ends.
void Script(Graphics::VisualEffectSystem& effects, uint32_t frame)
{
    const uint32_t sparks = Platform::HashString("Sparks");
    float m[16];
    if (frame == 0 || frame == 120 || frame == 280)
        for (int i = 0; i < 3; ++i)
        {
            Place(m, -40.0f + 40.0f * float(i), 0.0f);
            effects.PlayVFXOnce(Graphics::VFXKey(1, uint32_t(i), 0, 0), sparks, m, 1.0f, false);
        }
    if (frame >= 30 && frame < 200)
    {
        Place(m, -60.0f + float(frame - 30), 8.0f);
        effects.PlayVFX(Graphics::VFXKey(2, 0, 0, 0), sparks, m, 1.0f, false);
    }
    if (frame == 90)
        effects.RekeyVFX(Graphics::VFXKey(1, 0, 0, 0), Graphics::VFXKey(3, 0, 0, 0));
    if (frame == 200)
        effects.StopVFX(Graphics::VFXKey(2, 0, 0, 0));
    if (frame == 250)
        effects.PlayImpactVFXAnonymous(Platform::HashString("Nothing"), m, 0, 0, 1.0f, false);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: VfxDemo <definition blob file> [<last frame PNG>]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    g_Blob.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (g_Blob.empty() || !Particle::PrepareDefinitionBlob(g_Blob.data(), g_Blob.size(), kKey))
    {
        std::fprintf(stderr, "VfxDemo: '%s' is no particle definition of the current version\n", argv[1]);
        return 3;
    }
    Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, sizeof(Particle::ParticleVertex));

    VFXEffectRecord asset;
    VFXBlobName names[1];
    names[0].nKey = kKey;
    asset.pBlobNames = names;
    asset.nBlobNames = 1;
    asset.nTimeOfDayHash = Platform::HashString("All");
    asset.bApplyLocalOrientation = 0;
    asset.fVisibilityRadius = 8.0f;
    Registry registry(asset);

    int status = 0;
    {
        Particle::ParticleSystem particles;
        Graphics::ParticleSystemEffects start(particles);
        Graphics::VisualEffectSystem effects;
        Graphics::VFXRender render(effects);
        Graphics::VFXArtDefConsumer consumer;
        consumer.SetRegistries(&registry, nullptr);
        consumer.Load(&effects);
        start.SetStartSource(nullptr, &Definitions);
        start.SetRender(&render);
        effects.SetParticles(&start);
        render.SetParticleSystem(&particles);
        ZhqMatrixRow worldToGrid = ZhqMatrixRow::Identity();
        worldToGrid.mRow0.x = worldToGrid.mRow1.y = 1.0f / 16.0f;
        effects.SetMap(worldToGrid, 8, 6, true, 16);
        effects.Configure(Graphics::VFXSettingsForDetailLevel(0));
        if ((effects.GetFlags() & Graphics::VisualEffectSystem::kParticlesReady) == 0)
        {
            std::fprintf(stderr, "VfxDemo: the particle system did not start\n");
            status = 4;
        }

        const RenderView view = MapView();
        Graphics::VFXViewSetup setup;
        Graphics::BuildViewSetup(view, setup);
        std::printf("frame,live,copies");
        for (uint32_t v = 0; v < Graphics::VFXViewSetup::kViews; ++v)
            std::printf(",view%u", v);
        std::printf(",effects,emitters,particles,definitions,applied,refused\n");
        for (uint32_t frame = 0; frame < kFrames && status == 0; ++frame)
        {
            Script(effects, frame);
            effects.VFX_Update(0, view);
            render.SetupRender(0, setup, Graphics::VFXTextureRecord{}, Graphics::VFXTextureRecord{}, 0, 0);
            uint32_t perView[Graphics::VFXViewSetup::kViews] = {};
            for (const Particle::ParticleBatch& batch : particles.RenderBuffer().Batches())
                if (batch.view < Graphics::VFXViewSetup::kViews)
                    perView[batch.view] += batch.triangleCount / 2;
            const Graphics::VisualEffectStats& stats = effects.GetStats();
            std::printf("%u,%u,%u", frame, effects.GetLiveCount(), setup.copyCount);
            for (uint32_t count : perView)
                std::printf(",%u", count);
            std::printf(",%d,%d,%d,%d,%u,%u\n", stats.simulatedEffects, stats.simulatedEmitters,
                        stats.simulatedParticles, stats.maxPSBs, stats.requestsApplied, stats.requestsRefused);
            // Dark ground under the sparks, three pixels a pixel of the view's target.
            if (argc > 2 && frame + 1 == kFrames &&
                !WriteVfxPicture(argv[2], 3 * view.target.width, 3 * view.target.height, 0xFF402010u,
                                 CameraViews(particles, setup)))
                status = 5;
        }
        effects.Release();
        consumer.Teardown(&effects);
    }
    asset.pBlobNames = nullptr;
    Graphics::Renderer::FlushResources();
    return status;
}
