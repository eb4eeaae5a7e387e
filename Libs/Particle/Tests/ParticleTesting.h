/*
 * Runs a real particle system on blobs written from JSON, with test callbacks in place of image
 * loading, variant creation, release notices and logging. The callbacks are free functions, so
 * they report through the static members of Counters, which building a Harness resets. A test
 * builds one Harness, registers definitions through it, creates effects and then reads the
 * counters or the system. The Harness also owns the blobs, since registration leaves pointers into
 * them. Because the counters and the log callback are shared by the whole process, two Harness
 * objects should not be alive at once.
 */
#pragma once
// A particle system over writer blobs: settings small enough to fill, an image loader that
// counts its loads, the notices the owner receives, and the lines sent to the logs.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Graphics/Renderer.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "Particle/Particle_SDK/ParticleSystem.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Texture/ImageDesc.h"

#include <gtest/gtest.h>

namespace ParticleTesting
{
// Static because the callbacks below get no pointer to the test. A new counter also has to be
// cleared in Reset, or its value carries over into the next case.
struct Counters
{
    static inline int imageLoads = 0;
    static inline int factoryCalls[5] = {};
    static inline uint32_t blockBytes[5] = {}; // of the last call of each kind
    static inline std::vector<int32_t> released;
    static inline std::vector<std::string> logLines;

    static void Reset()
    {
        imageLoads = 0;
        for (int& calls : factoryCalls)
            calls = 0;
        for (uint32_t& bytes : blockBytes)
            bytes = 0;
        released.clear();
        logLines.clear();
    }
};

inline const void* LoadImage(void*, const char*, Texture::ImageDesc& image)
{
    // Static, so the pointer handed out stays good after the call. Every texture shares these 64
    // bytes, and TestSystem accordingly sets no release callback.
    static uint8_t pixels[4 * 4 * 4] = {};
    ++Counters::imageLoads;
    image.Init(pixels, Texture::kImage2D, 28, 4, 4, 1, 1);
    return pixels;
}
inline void Factory(uint32_t kind, const uint8_t*, uint32_t blockBytes, Particle::ParticleShaderVariant& variant)
{
    // Kinds above 4 are counted under 0, which keeps the index inside the five entries.
    ++Counters::factoryCalls[kind <= 4 ? kind : 0];
    Counters::blockBytes[kind <= 4 ? kind : 0] = blockBytes;
    // Leaves a mark by which a test can tell which kind built a variant: kind 3 gives 103.
    variant.wordA = 100 + kind;
}
inline void Released(void*, int32_t index)
{
    Counters::released.push_back(index);
}
// A fixed value that does not depend on the name, so a test can recognise it in a reference slot.
inline uint32_t ExternalTexture(void*, const char*, bool)
{
    return 77;
}
inline void CaptureLog(const char16_t*, const void* text, uint32_t length, uint32_t)
{
    // Built from pointer and length, so the text need not end in a zero.
    Counters::logLines.emplace_back(static_cast<const char*>(text), length);
}

// The system with the image callbacks the program's own subclass would give it.
class TestSystem : public Particle::ParticleSystem
{
public:
    TestSystem()
    {
        m_imageLoader = LoadImage;
        m_imageRelease = nullptr;
    }
    uint32_t TextureEntries() const { return uint32_t(m_textures.size()); }
    uint32_t TextureReferences(const char* name) const
    {
        // The map is keyed by the hash of the name, so the name must be given exactly as the
        // system hashed it, without folders. An unknown name gives 0, like a texture with no
        // references.
        for (const auto& [hash, entry] : m_textures)
            if (hash == Platform::HashBytesFNV1a(name, std::strlen(name)))
                return entry.references;
        return 0;
    }
};

inline Particle::ParticleSystemSettings SmallSettings()
{
    Particle::ParticleSystemSettings settings;
    settings.shaderVariantFactory = Factory;
    settings.maxDefinitions = 8;
    settings.maxEffects = 4;
    settings.maxEmitters = 16;
    settings.maxParticles = 512;
    settings.allGroupsActive = 1;
    return settings;
}

struct Harness
{
    explicit Harness(const Particle::ParticleSystemSettings& settings = SmallSettings())
    {
        // Counters are cleared and the log is captured before Initialize, so calls and lines from
        // start-up are counted too.
        Counters::Reset();
        previousLog = EXP_SetLogEventCallback(CaptureLog);
        initialized = system.Initialize(settings, 0);
        system.SetEffectReleasedNotice(Released);
    }
    ~Harness()
    {
        // Shutdown clears slots inside the blobs. The blobs member is declared after the system
        // and so destroyed before it, which means this cannot be left to the system's destructor.
        system.Shutdown();
        // Released memory nodes and buffers come back only at frame ends; tests run none.
        Graphics::Renderer::FlushResources();
        EXP_SetLogEventCallback(previousLog);
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The returned reference stays valid when more blobs are added, because a deque does not move
    // its elements on push_back.
    BlobFixture::Blob& Blob(const std::string& json)
    {
        blobs.push_back(BlobFixture::Write(json));
        EXPECT_FALSE(blobs.back().bytes.empty()) << "the writer ran";
        return blobs.back();
    }
    // Writes, prepares and registers a blob under the key.
    bool Register(const std::string& json, uint64_t key)
    {
        BlobFixture::Blob& blob = Blob(json);
        // Preparation comes first, and a blob it refuses is not passed on to registration. The
        // blob stays in the list either way.
        return Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), key) &&
               system.RegisterDefinition("Effect", blob.Data(), blob.Size(), key);
    }
    int32_t Create(uint64_t key, uint32_t variant = 0, uint8_t timedStart = 0, uint32_t renderSlot = 0)
    {
        Particle::ParticleEffectParams params;
        params.assetKey = key;
        params.variant = variant;
        params.timedStart = timedStart;
        params.renderSlot = renderSlot;
        // A value that differs from both a real index and the -1 of a failed creation, so an index
        // left unwritten shows.
        int32_t index = -2;
        system.CreateEffect(params, index);
        return index;
    }
    ParticleKit::Effect* KitEffect(int32_t index) const { return system.EffectRecords()[uint32_t(index)].effect; }
    uint32_t ActiveEffectRecords() const
    {
        uint32_t n = 0;
        for (uint32_t i = system.EffectRecords().First(); i != Particle::kListEnd; i = system.EffectRecords().Next(i))
            ++n;
        return n;
    }
    uint32_t LogCount(const std::string& prefix) const
    {
        uint32_t n = 0;
        // rfind from position 0 can match only at the start of the line, so this counts prefixes,
        // not occurrences.
        for (const std::string& line : Counters::logLines)
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    TestSystem system;
    bool initialized = false;
    std::deque<BlobFixture::Blob> blobs;
    Platform::LogEventCallback previousLog = nullptr;
};

inline std::string OneEmitter(const std::string& emitter)
{
    return R"({"chunks": [{"type": 0, "name": "E", "emitter": )" + emitter + "}]}";
}
} // namespace ParticleTesting
