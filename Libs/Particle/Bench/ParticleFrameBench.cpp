// Writing the vertices of 10,000 camera-facing particles against a plain loop writing as many
// vertices of the same size (goal: at most 3x), and the whole frame (simulation and submission
// of 20 effects of 500 particles) on 1 and on 4 workers (goal: 4 workers 1.5x faster).
#include <cstring>
#include <vector>

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

namespace
{
// Also the particle limit of the frame benchmark, where 20 effects with a burst of 500 make
// exactly 10,000.
constexpr uint32_t kParticles = 10000;

void BM_WriteCameraFacingVertices(benchmark::State& state)
{
    Particle::ParticleDrawContext context;
    context.drawType = 1;
    context.extentsWH[0] = context.extentsWH[1] = 1.0f;
    Particle::ChooseDrawFunctions(context, false);
    // The matrix has no rotation and a translation of -10 along z, so the camera, its inverse
    // translation, must be at +10. Change the two together.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    const float camera[3] = {0, 0, 10};
    Particle::SetDrawContextView(context, 0, view, camera);
    std::vector<Particle::GatheredParticle> particles(kParticles);
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        particles[i].position[0] = float(i);
        particles[i].values[0] = 1.0f;
        particles[i].rect[2] = particles[i].rect[3] = 1.0f;
    }
    // Four corners per particle give 40,000 vertices, or 4,480,000 bytes. They are allocated once,
    // outside the timed loop.
    std::vector<Particle::ParticleVertex> vertices(kParticles * 4);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            Particle::WriteRun(context, particles.data(), kParticles, vertices.data(), 0, kParticles * 4, nullptr));
        // Makes the compiler treat the vertex memory as read here, so the writes of one iteration
        // can't be dropped because the next overwrites them.
        benchmark::ClobberMemory();
    }
}

// The same number of 112-byte vertices: a template copied, corner and position set.
void BM_PlainVertexLoop(benchmark::State& state)
{
    std::vector<Particle::GatheredParticle> particles(kParticles);
    std::vector<Particle::ParticleVertex> vertices(kParticles * 4);
    Particle::ParticleVertex base{};
    const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kParticles; ++i)
            for (uint32_t c = 0; c < 4; ++c)
            {
                Particle::ParticleVertex& v = vertices[i * 4 + c];
                v = base;
                // Copies 16 bytes, four floats, which fills the whole group and not just x, y and
                // z.
                std::memcpy(v.group[3], particles[i].position, 16);
                v.group[1][0] = corners[c][0];
                v.group[1][1] = corners[c][1];
            }
        benchmark::ClobberMemory();
    }
}

void BM_FrameOnWorkers(benchmark::State& state)
{
    const int32_t workers = int32_t(state.range(0));
    // The job manager must run before the system and its jobs exist, and it is shut down last on
    // both exits, since the next Arg calls Init again with another worker count.
    Platform::JobManager::Init(workers);
    // 112 is sizeof(ParticleVertex), seven groups of four floats; the render buffer creates its
    // vertex buffers with this format.
    Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, 112);
    BlobFixture::Blob blob = BlobFixture::Write(
        R"({"chunks": [{"type": 0, "name": "E", "emitter": {"burst": 500, "renderType": 1, "extents": [1, 1, 0, 0], "floats": {"108": 1000, "112": 2, "116": 30}}}]})");
    Particle::ParticleSystemSettings settings;
    settings.maxDefinitions = 1;
    settings.maxEffects = 20;
    settings.maxEmitters = 20;
    settings.maxParticles = kParticles;
    settings.jobCount = uint32_t(workers);
    settings.allGroupsActive = 1;
    Particle::ParticleSystem system;
    if (!system.Initialize(settings, 0) || !Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 1) ||
        !system.RegisterDefinition("E", blob.Data(), blob.Size(), 1))
    {
        state.SkipWithError("no particle system");
        Platform::JobManager::Shutdown();
        return;
    }
    // One view sees them.
    system.SetVisibilityQuery(
        [](void*, uint32_t, uint32_t view, const Particle::ParticleVisibilityQuery&) { return uint8_t(view == 0); });
    for (int e = 0; e < 20; ++e)
    {
        Particle::ParticleEffectParams params;
        params.assetKey = 1;
        // Element 12 is the x translation, so the effects stand at x = 0 to 19 rather than all in
        // one place.
        params.matrix[12] = float(e);
        int32_t index = -1;
        system.CreateEffect(params, index);
    }
    // One untimed frame first, so whatever the first update has to set up stays out of the
    // measured ones.
    system.Update(0.01f);
    for (auto _ : state)
        system.Update(0.001f);
    // Read before Shutdown. It shows how many particles the last frame really submitted, so a fast
    // result from an empty frame would be noticed.
    state.counters["particles"] = double(system.Statistics().submittedParticles);
    // The system goes first, then the renderer's resources are flushed, and the workers stop last.
    system.Shutdown();
    Graphics::Renderer::FlushResources();
    Platform::JobManager::Shutdown();
}
} // namespace

BENCHMARK(BM_WriteCameraFacingVertices);
BENCHMARK(BM_PlainVertexLoop);
// Wall time is what counts here: by default the library goes by the CPU time of the main thread,
// which leaves out the work done on the workers.
BENCHMARK(BM_FrameOnWorkers)->Arg(1)->Arg(4)->UseRealTime();
