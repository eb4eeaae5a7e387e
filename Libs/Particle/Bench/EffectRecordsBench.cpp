// Creating and releasing effect instances against plain heap allocations of their record's size,
// in the same run: 512 CreateEffect calls then one ReleaseAllEffects, against 512 malloc then 512
// free. Goal: at most 3x the allocations.
#include <cstdlib>
#include <vector>

#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "ParticleKit/Tests/BlobFixture.h"

#include <benchmark/benchmark.h>

namespace
{
// Shared by both benchmarks, so one iteration on each side stands for the same 512 records and the
// two times compare directly.
constexpr int kEffects = 512;

void BM_CreateAndReleaseEffects(benchmark::State& state)
{
    BlobFixture::Blob blob = BlobFixture::Write(R"({"chunks": [{"type": 0, "name": "E", "emitter": {"rate": 8}}]})");
    Particle::ParticleSystemSettings settings;
    settings.maxDefinitions = 1;
    settings.maxEffects = kEffects;
    // The blob holds one emitter, so 512 effects need 512 emitters; a lower limit would leave no
    // room for the last ones.
    settings.maxEmitters = kEffects;
    settings.maxParticles = 1024;
    settings.allGroupsActive = 1;
    Particle::ParticleSystem system;
    // The checks run left to right and stop at the first failure, so registration is reached only
    // with a prepared blob.
    if (!system.Initialize(settings, 0) || !Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 1) ||
        !system.RegisterDefinition("E", blob.Data(), blob.Size(), 1))
    {
        state.SkipWithError("no particle system");
        return;
    }
    Particle::ParticleEffectParams params;
    params.assetKey = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < kEffects; ++i)
        {
            int32_t index = -1;
            system.CreateEffect(params, index);
            benchmark::DoNotOptimize(index);
        }
        // Part of the timed work, and needed by the next iteration: maxEffects is exactly 512, so
        // effects left over would take the room of new ones.
        system.ReleaseAllEffects();
    }
    system.Shutdown();
}

void BM_MallocAndFreeRecords(benchmark::State& state)
{
    // Sized before timing starts, so the vector's own allocation isn't measured.
    std::vector<void*> records(kEffects);
    for (auto _ : state)
    {
        for (void*& record : records)
        {
            record = std::malloc(sizeof(Particle::ParticleEffectRecord));
            // Lets the pointer escape; otherwise the compiler could remove a malloc and free pair
            // whose memory is never used.
            benchmark::DoNotOptimize(record);
        }
        for (void* record : records)
            std::free(record);
    }
}
} // namespace

BENCHMARK(BM_CreateAndReleaseEffects);
BENCHMARK(BM_MallocAndFreeRecords);
