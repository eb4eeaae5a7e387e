// The render hand-off with 500 live effects over 4 map copies against the particle frame it
// drives, in the same state (goal: the hand-off costs at most 2x the frame).
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Platform/TextHash.h"

#include <benchmark/benchmark.h>

namespace
{
// Used three times: as the first limit given to Configure, as the number of PlayVFX calls, and as
// the live count Build demands.
constexpr uint32_t kEffects = 500;

// Answers each lookup with the same record, whatever key is asked for. It keeps only a reference,
// so the record must outlive it; Scene declares asset before registry, which makes the registry go
// first on destruction.
class OneEffect final : public Graphics::VFXEffectRegistry
{
public:
    explicit OneEffect(const VFXEffectRecord& record) : m_Record(record) {}
    const VFXEffectRecord* FindEffect(uint32_t) const override { return &m_Record; }
    const VFXEffectRecord* DefaultEffect() const override { return &m_Record; }

private:
    const VFXEffectRecord& m_Record;
};

// At namespace scope because Definitions is a plain function and its argument goes unused. Build
// overwrites it for each Scene.
BlobFixture::Blob g_Blob;

// Hands out pointers into g_Blob, not a copy of its bytes, so Build has to write the blob before
// this is called, and the blob must stay unchanged while the definitions are in use.
std::vector<Graphics::VFXDefinitionBlob> Definitions(void*)
{
    return {{"E", g_Blob.Data(), g_Blob.Size(), 1, nullptr}};
}

// A view over 4 map copies with the effects spread across them.
RenderView FourCopies()
{
    RenderView view;
    ZhqMatrixRow::Translation(view.view, 0.0f, 0.0f, -100.0f);
    // A scale without perspective: x and y of 500 land on 1, and with the view's shift of -100 a
    // point at z = 0 gets depth -100 * -0.005 = 0.5.
    ZhqMatrixRow scale = ZhqMatrixRow::Identity();
    scale.mRow0.x = 0.002f;
    scale.mRow1.y = 0.002f;
    scale.mRow2.z = -0.005f;
    view.viewProjection = ZhqMatrixRow::Multiply(view.view, scale);
    view.lightMatrix = view.viewProjection;
    view.overlayViewProjection = view.viewProjection;
    view.target.width = 1280;
    view.target.height = 720;
    view.frameTime = 0.001f;
    // Both ends count: -2, -1, 0 and 1 make the four copies, each 1000 units wide.
    view.firstCopy = -2;
    view.lastCopy = 1;
    view.wrapWidth = 1000.0f;
    view.lightDirection = ZhqVector3{0.3f, 0.0f, 1.0f};
    view.sceneMin = ZhqVector3{-2000, -500, -10};
    return view;
}

// Member order matters: start is built on particles and render on effects, so each must follow
// what it refers to. Destruction runs the other way round.
struct Scene
{
    Particle::ParticleSystem particles;
    Graphics::ParticleSystemEffects start{particles};
    Graphics::VisualEffectSystem effects;
    Graphics::VFXRender render{effects};
    Graphics::VFXArtDefConsumer consumer;
    VFXEffectRecord asset;
    VFXBlobName names[1];
    std::unique_ptr<OneEffect> registry;
    Graphics::VFXViewSetup setup;
    RenderView view = FourCopies();

    // Wires the whole chain from blob to live effects, then plays them. On false the benchmark
    // skips its run, and the destructor still runs over whatever was set up.
    bool Build()
    {
        Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, 112);
        g_Blob = BlobFixture::Write(
            R"({"chunks": [{"type": 0, "name": "E", "emitter": {"burst": 8, "renderType": 1, "extents": [1, 1, 0, 0], "floats": {"108": 1000, "112": 2, "116": 30}}}]})");
        if (g_Blob.bytes.empty() || !Particle::PrepareDefinitionBlob(g_Blob.Data(), g_Blob.Size(), 1))
            return false;
        names[0].nKey = 1;
        asset.pBlobNames = names;
        asset.nBlobNames = 1;
        asset.nTimeOfDayHash = Platform::HashString("All");
        asset.bApplyLocalOrientation = 0;
        asset.fVisibilityRadius = 4.0f;
        registry = std::make_unique<OneEffect>(asset);
        consumer.SetRegistries(registry.get(), nullptr);
        consumer.Load(&effects);
        start.SetStartSource(nullptr, &Definitions);
        start.SetRender(&render);
        effects.SetParticles(&start);
        effects.Configure(Graphics::VFXSettings{kEffects, 1024, 17500, 512});
        render.SetParticleSystem(&particles);
        effects.SetMap(ZhqMatrixRow::Identity(), 0, 0, false, 64);
        for (uint32_t i = 0; i < kEffects; ++i)
        {
            // Two rows of 250, 16 units apart: effect 0 stands at (-2000, 0) and effect 499 at
            // (1984, 8), so the x range spans four wrap widths. The position sits in elements 12
            // to 14.
            float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, float(i % 250) * 16.0f - 2000.0f, float(i / 250) * 8.0f,
                           0, 1};
            // The loop index is part of the key, so no two effects share one.
            effects.PlayVFX(Graphics::VFXKey(1, i, 0, 0), 1, m, 1.0f, false);
        }
        effects.VFX_Update(0, view);
        Graphics::BuildViewSetup(view, setup);
        // Fewer live effects would measure a lighter load under the same benchmark name, so that
        // counts as failure.
        return effects.GetLiveCount() == kEffects;
    }
    ~Scene()
    {
        effects.Release();
        consumer.Teardown(&effects);
        // names is declared after asset and so is destroyed before it; clearing the pointer keeps
        // the record from referring to a dead array.
        asset.pBlobNames = nullptr;
        Graphics::Renderer::FlushResources();
    }
};

void BM_SetupRender500Effects4Copies(benchmark::State& state)
{
    Scene scene;
    if (!scene.Build())
    {
        state.SkipWithError("no effects");
        return;
    }
    for (auto _ : state)
        scene.render.SetupRender(0, scene.setup, Graphics::VFXTextureRecord{}, Graphics::VFXTextureRecord{}, 0, 0);
    state.counters["particles"] = double(scene.particles.Statistics().kitParticles);
    state.counters["copies"] = double(scene.setup.copyCount);
}

// The frame alone, with the same views and effects.
void BM_ParticleFrame500Effects4Copies(benchmark::State& state)
{
    Scene scene;
    if (!scene.Build())
    {
        state.SkipWithError("no effects");
        return;
    }
    // Done once outside the timed loop, so the particle system has its views before Update is
    // measured.
    scene.render.SetupRender(0, scene.setup, Graphics::VFXTextureRecord{}, Graphics::VFXTextureRecord{}, 0, 0);
    for (auto _ : state)
        scene.particles.Update(0.001f);
    state.counters["particles"] = double(scene.particles.Statistics().kitParticles);
}
} // namespace

BENCHMARK(BM_SetupRender500Effects4Copies);
BENCHMARK(BM_ParticleFrame500Effects4Copies);
