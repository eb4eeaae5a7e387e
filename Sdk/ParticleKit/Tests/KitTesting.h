#pragma once
// A kit context in its own block with one system, and definitions loaded from writer blobs.
#include <cstdlib>
#include <memory>
#include <vector>

#include "ParticleKit/ParticleKit.h"
#include "ParticleKit/Tests/BlobFixture.h"

#include <gtest/gtest.h>

namespace KitTesting
{
struct Kit
{
    explicit Kit(ParticleKit::Limits limits = {1, 64, 4096, 16, 8})
    {
        size = ParticleKit::QueryMemorySize(limits);
        block = std::aligned_alloc(16, size);
        EXPECT_EQ(ParticleKit::Initialize(block, size, limits, &context), 0);
        EXPECT_EQ(ParticleKit::CreateSystem("ParticleSystem", limits.particles, context, &system), 0);
    }
    ~Kit()
    {
        ParticleKit::Shutdown(context);
        std::free(block);
    }
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // Fixes the blob up and loads it; the blob must outlive the definition.
    ParticleKit::Definition* Load(BlobFixture::Blob& blob)
    {
        const char* why = nullptr;
        EXPECT_TRUE(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), &why)) << (why ? why : "");
        ParticleKit::Definition* definition = nullptr;
        EXPECT_EQ(ParticleKit::LoadDefinition(blob.Data(), blob.Size(), context, &definition), 0);
        return definition;
    }

    ParticleKit::Effect* Start(ParticleKit::Definition* definition, uint64_t seed = 42)
    {
        ParticleKit::Effect* effect = nullptr;
        EXPECT_EQ(ParticleKit::CreateEffect("Effect", definition, context, seed, &effect), 0);
        ParticleKit::AttachEffect(effect, system);
        ParticleKit::StartEffect(effect);
        return effect;
    }

    void Step(float seconds)
    {
        ParticleKit::PreProcess(system, seconds);
        ParticleKit::ProcessParticleRange(system, 0, ParticleKit::ParticleHighWater(system));
        ParticleKit::PostProcess(system, seconds);
    }

    size_t size = 0;
    void* block = nullptr;
    ParticleKit::Context* context = nullptr;
    ParticleKit::System* system = nullptr;
};

// One emitter chunk named "E" with the given emitter JSON.
inline std::string OneEmitter(const std::string& emitter)
{
    return R"({"chunks": [{"type": 0, "name": "E", "emitter": )" + emitter + "}]}";
}
} // namespace KitTesting
