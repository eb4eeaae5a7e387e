/*
 * Checks how the effect system is sized, started, reconfigured and emptied, and how particle
 * definitions are registered. The fixture wires fake particles, models and art assets into a real
 * VisualEffectSystem. Tests queue requests with Play, turn them into live instances with Update,
 * then read counts, links and statistics. Counters in the particle wrapper show how often a
 * Configure or an art change started or shut down the particles. The last test uses a real
 * particle system instead, feeding it good and unusable blobs.
 */
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"

#include <gtest/gtest.h>

namespace VFXSetupTests
{
using namespace Graphics;
using VFXTesting::Hash;

// Particles whose start can fail and whose figures are fixed.
class StartingParticles final : public VFXParticles
{
public:
    // Keeps a reference only, so the inner fake must outlive this object.
    explicit StartingParticles(VFXTesting::FakeParticles& inner) : m_Inner(inner) {}
    // Read inside Start, so a test must set it before the Configure that should fail.
    bool startSucceeds = true;
    bool started = false;
    uint32_t starts = 0;
    uint32_t shutdowns = 0;

    bool Start(uint32_t, const VFXSettings&) override
    {
        // Counted before the outcome is known, so a failed start is included.
        ++starts;
        started = startSucceeds;
        return started;
    }
    void Shutdown() override
    {
        ++shutdowns;
        started = false;
    }
    bool IsStarted() const override { return started; }
    // Succeeds with the same figures whether started or not. Zero statistics after a failed start
    // therefore show that the system itself withheld them. The values differ from one another so
    // that a mixed-up field is noticed.
    bool GetFigures(VFXParticleFigures& out) const override
    {
        out.statistics.liveEffects = 3;
        out.statistics.liveEmitters = 5;
        out.statistics.kitParticles = 700;
        out.statistics.processMs = 1.5;
        out.definitions = 4;
        out.heapBytes = 1u << 20;
        out.threads = 2;
        return true;
    }
    // From here on calls go straight to the inner fake without checking started, so anything the
    // system asks for after a failed start would leave a trace there.
    bool CanCreateEffects(uint32_t count) const override { return m_Inner.CanCreateEffects(count); }
    bool CanCreateEmitters(uint32_t count) const override { return m_Inner.CanCreateEmitters(count); }
    bool IsDefinitionRegistered(uint64_t key) const override { return m_Inner.IsDefinitionRegistered(key); }
    uint32_t GetEmitterCount(uint64_t key, uint32_t variant) const override
    {
        return m_Inner.GetEmitterCount(key, variant);
    }
    void CreateEffect(const Particle::ParticleEffectParams& params, int32_t& index) override
    {
        m_Inner.CreateEffect(params, index);
    }
    void UpdateEffect(int32_t index, float seconds) override { m_Inner.UpdateEffect(index, seconds); }
    void SetEffectVisible(int32_t index, uint8_t visible) override { m_Inner.SetEffectVisible(index, visible); }
    void SetEffectVariant(int32_t index, uint32_t variant) override { m_Inner.SetEffectVariant(index, variant); }
    void SetEffectTransform(int32_t index, const Particle::ParticleEffectParams& params) override
    {
        m_Inner.SetEffectTransform(index, params);
    }
    void SetEffectPassThrough(int32_t index, uint8_t passThrough) override
    {
        m_Inner.SetEffectPassThrough(index, passThrough);
    }
    void TranslateEffect(int32_t index, const float delta[3]) override { m_Inner.TranslateEffect(index, delta); }
    void ReleaseAllEffects() override { m_Inner.ReleaseAllEffects(); }

private:
    VFXTesting::FakeParticles& m_Inner;
};

// Levels are clamped to 0 and 1: -7 gives the limits of 0, and 9 gives those of 1. INT32_MIN
// covers the lowest value the parameter can hold.
TEST(VFXSetup, DetailLevelsGiveTheirLimitsAndOutOfRangeTakesTheNearer)
{
    struct Case
    {
        int32_t level;
        VFXSettings expected;
    };
    const Case cases[] = {{0, {512, 512, 10000, 512}},
                          {1, {512, 1024, 17500, 1024}},
                          {-7, {512, 512, 10000, 512}},
                          {9, {512, 1024, 17500, 1024}},
                          {INT32_MIN, {512, 512, 10000, 512}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        const VFXSettings s = VFXSettingsForDetailLevel(c.level);
        EXPECT_EQ(s.maxEffects, c.expected.maxEffects);
        EXPECT_EQ(s.maxEmitters, c.expected.maxEmitters);
        EXPECT_EQ(s.maxParticles, c.expected.maxParticles);
        EXPECT_EQ(s.maxEffectModels, c.expected.maxEffectModels);
    }
}

TEST(VFXSetup, HexOperationsFollowTheMapSize)
{
    VisualEffectSystem system;
    // Filled with 9 so that a conversion that returns without writing its output cannot pass for
    // the origin.
    int32_t cube[3] = {9, 9, 9};
    const int32_t hex[2] = {5, 3};
    system.HexToCube(hex, cube);
    EXPECT_EQ(cube[0], 0) << "no map: the origin";
    EXPECT_EQ(cube[2], 0);
    // The map is 10 columns wide, which is the stride of the hex index.
    system.SetMap(ZhqMatrixRow::Identity(), 10, 6, false, 64);
    struct Case
    {
        int32_t column, row;
        int32_t cube[3];
        int32_t index;
    };
    // The cube's x is the column less half the row rounded down, y is the row, and z brings the
    // sum to 0. For column 5, row 3: 5 - 1 = 4, then 3 and -7, with index 3 * 10 + 5 = 35. Row -1
    // shows the rounding: its half is -1, not 0, so x is 3 + 1 = 4. The index is not clamped
    // there: -10 + 3 = -7.
    const Case cases[] = {
        {5, 3, {4, 3, -7}, 35}, {0, 0, {0, 0, 0}, 0}, {4, 4, {2, 4, -6}, 44}, {3, -1, {4, -1, -3}, -7}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        const int32_t h[2] = {c.column, c.row};
        system.HexToCube(h, cube);
        EXPECT_EQ(cube[0], c.cube[0]);
        EXPECT_EQ(cube[1], c.cube[1]);
        EXPECT_EQ(cube[2], c.cube[2]);
        EXPECT_EQ(system.HexIndex(h), c.index);
    }
}

class VFXSetupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both assets name particle definition 1. With this entry a playing Sparks takes one
        // emitter link, which the free link counts below rely on.
        inner.emitters[1] = {1, 0, 0};
        registry.effects[Hash("Sparks")] = &sparks.record;
        registry.effects[Hash("Banner")] = &banner.record;
        // One registry object fills both roles.
        consumer.SetRegistries(&registry, &registry);
        consumer.Load(&system);
        system.SetParticles(&particles);
        system.SetEffectModels(&models);
        system.SetMap(ZhqMatrixRow::Identity(), 20, 10, true, 1);
    }
    void TearDown() override
    {
        // Released while the fakes and the consumer it was wired to still exist.
        system.Release();
        consumer.Teardown(&system);
    }
    // Only queues a request; nothing is live until Update. The id is the part of the key that
    // varies, so different ids give separate instances even for the same effect.
    void Play(const char* name, uint32_t id)
    {
        float m[16];
        VFXTesting::Place(m, 0.0f, 0.0f, 0.0f);
        system.PlayVFX(VFXKey(1, id, 0, 0), Hash(name), m, 1.0f, false);
    }
    void Update() { system.VFX_Update(0, view); }

    // Declaration order matters: particles binds to inner, and system points at the fakes above
    // it. Members are destroyed in reverse, so the system goes before what it uses.
    VFXTesting::FakeParticles inner;
    StartingParticles particles{inner};
    VFXTesting::FakeModels models;
    VFXTesting::Registry registry;
    VFXTesting::Asset sparks{{1}};
    VFXTesting::Asset banner{{1}, 2}; // particles and two models
    VFXArtDefConsumer consumer;
    VisualEffectSystem system;
    RenderView view;
};

TEST_F(VFXSetupTest, ASecondConfigureOfTheSameSizeKeepsTheLinksAndChainsThemAgain)
{
    // The first setting sizes the link pool: 8 here, and 3 in the last Configure below.
    system.Configure(VFXSettings{8, 16, 100, 8});
    ASSERT_TRUE(system.IsConfigured());
    const EmitterLink* links = system.GetLinks();
    Play("Sparks", 1);
    Play("Sparks", 2);
    Update();
    // Two effects with one emitter each: 8 - 2 = 6.
    ASSERT_EQ(system.GetFreeLinkCount(), 6u);
    system.Configure(VFXSettings{8, 16, 100, 8});
    EXPECT_EQ(system.GetLinks(), links) << "kept";
    EXPECT_EQ(system.GetLiveCount(), 0u) << "the instances went first";
    EXPECT_EQ(system.GetFreeLinkCount(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
    {
        // The free list runs in index order again, 0 to 1 and so on up to 7, which ends it with
        // -1. Reading through the old pointer is valid because the array was kept.
        EXPECT_EQ(links[i].next, i + 1 < 8 ? int32_t(i + 1) : -1) << i;
        EXPECT_EQ(links[i].effect, -1) << i;
    }
    // A different size may replace the array, so the saved pointer is not used after this.
    system.Configure(VFXSettings{3, 16, 100, 8});
    EXPECT_EQ(system.GetLinkCapacity(), 3u);
    EXPECT_EQ(system.GetFreeLinkCount(), 3u);
    // Three starts but two shutdowns: the first Configure found nothing running to stop.
    EXPECT_EQ(particles.shutdowns, 2u) << "each re-configuration shut the particles down first";
    EXPECT_EQ(particles.starts, 3u);
}

TEST_F(VFXSetupTest, ArtChangesReconfigureOnlyAConfiguredSystem)
{
    Play("Sparks", 1);
    system.OnArtDefinitionsChanged(0);
    EXPECT_FALSE(system.IsConfigured());
    EXPECT_EQ(particles.starts, 0u) << "not configured: nothing";
    // The queued request survives an art change on an unconfigured system.
    EXPECT_EQ(system.GetPendingRequests(), 1u);

    system.Configure(VFXSettings{});
    // The same key as the request made before Configure, and one live instance is expected, not
    // two.
    Play("Sparks", 1);
    Update();
    ASSERT_EQ(system.GetLiveCount(), 1u);
    system.OnArtDefinitionsChanged(0);
    EXPECT_TRUE(system.IsConfigured());
    EXPECT_EQ(system.GetLiveCount(), 0u) << "instances may name art that is gone";
    EXPECT_EQ(particles.starts, 2u) << "the particles start over with the new definitions";
    // The art change passes no settings, so the limits from the earlier Configure must be used
    // again.
    EXPECT_EQ(system.GetSettings().maxEmitters, VFXSettings{}.maxEmitters);
}

TEST_F(VFXSetupTest, AFailedParticleStartLeavesModelsAloneAndOnlyTheirCounts)
{
    particles.startSucceeds = false;
    system.Configure(VFXSettings{});
    EXPECT_EQ(system.GetFlags() & VisualEffectSystem::kParticlesReady, 0u);
    Play("Sparks", 1); // particles only: nothing to show
    Play("Banner", 2); // its models alone
    Update();
    // Of the two requests only Banner becomes an instance, so index 0 below is Banner.
    ASSERT_EQ(system.GetLiveCount(), 1u);
    // -1 marks an empty chain: no emitter link was taken for the particles it could not start.
    EXPECT_EQ(system.GetInstance(0).emitterChain, -1);
    EXPECT_NE(system.GetInstance(0).modelVis, nullptr);
    EXPECT_TRUE(inner.effects.empty()) << "the missing particle system was never asked";
    VisualEffectStats stats;
    system.GetStats(stats);
    EXPECT_EQ(stats.allocatedVFXs, 1);
    EXPECT_EQ(stats.allocatedVFXModels, 1);
    EXPECT_EQ(stats.simulatedParticles, 0);
    EXPECT_EQ(stats.simulatedEffects, 0);
    EXPECT_EQ(stats.maxPSBs, 0);
    EXPECT_EQ(stats.maxEffects, 0);
    EXPECT_EQ(stats.heapBytes, 0u);
    EXPECT_EQ(stats.processMs, 0.0f);

    // The hand-off draws nothing for it either.
    VFXRender render(system);
    VFXViewSetup setup;
    BuildViewSetup(view, setup);
    render.SetupRender(0, setup, VFXTextureRecord{}, VFXTextureRecord{}, 0, 0);
    const uint16_t handles[2] = {};
    // One map copy is asked for, yet no command set is submitted because the particles are not
    // ready.
    EXPECT_EQ(render.SubmitParticles(0, 0, handles, 1, -1, nullptr, 0), 0u);

    // Switched before Configure, whose new call to Start reads it. The same system then recovers
    // without being rebuilt.
    particles.startSucceeds = true;
    system.Release();
    system.Configure(VFXSettings{});
    Update();
    system.GetStats(stats);
    // The live counts, definitions, heap and threads come from the wrapper's figures, while 512
    // and 17500 are the default settings' limits, which the wrapper does not report.
    EXPECT_EQ(stats.simulatedParticles, 700);
    EXPECT_EQ(stats.simulatedEmitters, 5);
    EXPECT_EQ(stats.maxPSBs, 4);
    EXPECT_EQ(stats.maxEffects, 512);
    EXPECT_EQ(stats.maxParticles, 17500);
    EXPECT_EQ(stats.heapBytes, 1u << 20);
    EXPECT_EQ(stats.maxSimulationThreads, 2);
    EXPECT_EQ(stats.processMs, 1.5f);
}

TEST(VFXParticleDefinitions, OnlyBlobsOfTheCurrentVersionAreRegisteredOnce)
{
    BlobFixture::Blob good = BlobFixture::Write(R"({"chunks": [{"type": 0, "name": "E", "emitter": {}}]})");
    BlobFixture::Blob old = BlobFixture::Write("117");
    ASSERT_FALSE(good.bytes.empty());
    ASSERT_FALSE(old.bytes.empty());
    std::vector<uint8_t> garbage(300, 0xA5);
    // Prepared under key 1, the same key its list entries carry below. The old blob gets no such
    // step.
    ASSERT_TRUE(Particle::PrepareDefinitionBlob(good.Data(), good.Size(), 1));

    Particle::ParticleSystem system;
    Particle::ParticleSystemSettings settings;
    settings.maxDefinitions = 8;
    settings.maxEffects = 4;
    settings.maxEmitters = 8;
    settings.maxParticles = 64;
    ASSERT_TRUE(system.Initialize(settings, 0));
    // One entry for each outcome: usable, old version, random bytes, null with size 0, and a
    // repeat of the first blob under the same key. Only the first counts, so the result is 1, and
    // a bad entry does not stop the rest.
    const std::vector<VFXDefinitionBlob> blobs = {
        {"Good", good.Data(), good.Size(), 1, nullptr},          {"Old", old.Data(), old.Size(), 2, nullptr},
        {"Garbage", garbage.data(), garbage.size(), 3, nullptr}, {"Empty", nullptr, 0, 4, nullptr},
        {"GoodAgain", good.Data(), good.Size(), 1, nullptr},
    };
    EXPECT_EQ(RegisterParticleDefinitions(system, blobs), 1u);
    EXPECT_TRUE(system.IsDefinitionRegistered(1));
    EXPECT_FALSE(system.IsDefinitionRegistered(2));
    EXPECT_FALSE(system.IsDefinitionRegistered(3));

    // A package whose blobs are all corrupt registers nothing and the start still succeeds.
    ParticleSystemEffects effects(system);
    // Static, so the lambda below can name it without a capture.
    static std::vector<VFXDefinitionBlob> corrupt;
    corrupt = {{"Garbage", garbage.data(), garbage.size(), 3, nullptr}, {"Old", old.Data(), old.Size(), 2, nullptr}};
    effects.SetStartSource(nullptr, [](void*) { return corrupt; });
    // Starts on the system that still holds definition 1 from the direct registration above, which
    // lets the check below show that a start clears it.
    ASSERT_TRUE(effects.Start(0, VFXSettings{4, 8, 64, 4}));
    EXPECT_TRUE(effects.IsStarted());
    VFXParticleFigures figures;
    ASSERT_TRUE(effects.GetFigures(figures));
    EXPECT_EQ(figures.definitions, 0u);
    EXPECT_FALSE(system.IsDefinitionRegistered(1)) << "a start begins with an empty registry";
    effects.Shutdown();
    EXPECT_FALSE(effects.IsStarted());
    // Unlike the wrapper above, the real class refuses figures once it is shut down.
    EXPECT_FALSE(effects.GetFigures(figures));
}
} // namespace VFXSetupTests
