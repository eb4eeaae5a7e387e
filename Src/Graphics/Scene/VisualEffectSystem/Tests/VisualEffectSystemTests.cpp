/*
 * Drives the effect system one frame at a time against the fakes and checks which instances,
 * particle effects, models and lights result. Play, stop, re-key and model calls queue work that
 * the next update applies, so the tests post first, call Update and then look. Results are read
 * from the system's counts and instances and from what the fakes recorded. The fixture gives each
 * test a new system on a wrapping 20 by 10 map with a few named assets, and tests that need
 * another map, settings or light context replace that part themselves.
 */
#include "Graphics/Scene/PlotVisibilityQuery.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/Libraries/LightLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace VFXTesting;
using Graphics::VFXKey;
using Graphics::VisualEffectSystem;

namespace VFXSystemTests
{
// A plot visibility grid of its own size, every plot visible until a test hides one.
struct VFXTestVisibility final : PlotVisibilityQuery
{
    int32_t width = 20;
    int32_t height = 10;
    // Row by row, 2 for visible and 0 for hidden. The size comes from width and height at
    // construction, so they must stay declared above it, and changing them later does not resize
    // the grid.
    std::vector<uint8_t> states = std::vector<uint8_t>(size_t(width) * size_t(height), 2);
    int32_t GetWidth() const override { return width; }
    int32_t GetHeight() const override { return height; }
    uint8_t GetPlotState(int32_t x, int32_t y) const override
    {
        // A hex outside the grid answers 0, the same as a hidden one. That a tested effect off the
        // map still counts as visible is therefore the system's decision, not this grid's.
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : states[size_t(x) + size_t(y) * size_t(width)];
    }
};

constexpr uint64_t kAllVariants = 11; // one emitter in every variant
constexpr uint64_t kNightOnly = 12;   // one emitter, in the Night variant only
constexpr uint64_t kDayOnly = 13;

// Members are destroyed in reverse order, so the system goes first, then the consumer, the
// registry and the fakes, and the assets last. Keep the assets above the registry, which points at
// their records, and the system below what it is given pointers to.
struct VFXSystemTest : ::testing::Test
{
    Asset plain{{kAllVariants}};
    Asset other{{kAllVariants}};
    Asset triple{{kAllVariants, kAllVariants, kAllVariants}};
    Asset nightTagged{{kAllVariants}, 0, "Night"};
    Asset nightEmitters{{kNightOnly}};
    Asset nightEmittersWithModel{{kNightOnly}, 1};
    Asset modelOnly{{}, 1};
    Asset wide{{kAllVariants}, 0, "All", 0.5f};

    FakeParticles particles;
    FakeModels models;
    Registry registry;
    Graphics::VFXArtDefConsumer consumer;
    VisualEffectSystem system;

    void SetUp() override
    {
        // Slot 0 runs in every variant, so this key has one emitter by day and by night. The Night
        // key has 0 emitters in variant 1 and 1 in variant 2, which is what lets a switch to Day
        // leave its effect with nothing to emit.
        particles.emitters[kAllVariants] = {1, 0, 0};
        particles.emitters[kNightOnly] = {0, 0, 1};
        particles.emitters[kDayOnly] = {0, 1, 0};
        registry.effects[Hash("Plain")] = &plain.record;
        registry.effects[Hash("Other")] = &other.record;
        registry.effects[Hash("Triple")] = &triple.record;
        registry.effects[Hash("NightTagged")] = &nightTagged.record;
        registry.effects[Hash("NightEmitters")] = &nightEmitters.record;
        registry.effects[Hash("NightEmittersWithModel")] = &nightEmittersWithModel.record;
        registry.effects[Hash("ModelOnly")] = &modelOnly.record;
        registry.effects[Hash("Wide")] = &wide.record;
        consumer.SetRegistries(&registry, &registry);
        consumer.Load(&system);
        system.Configure(Graphics::VFXSettings{});
        system.SetParticles(&particles);
        system.SetEffectModels(&models);
        ZhqMatrixRow identity = ZhqMatrixRow::Identity();
        // The identity matrix makes world x and y the hex grid's own coordinates. The last
        // argument scales the wrap width: with 20 columns, 10 gives a width of 200.
        system.SetMap(identity, 20, 10, true, 1);
    }
    // Runs while the system and registries still exist, before the fixture's members are
    // destroyed.
    void TearDown() override { consumer.Teardown(&system); }

    // The two calls differ in lifetime: a keep-alive instance stays until it is stopped, replaced
    // or no longer admitted, while a one-shot has to be posted again to stay.
    void Play(const char* name, const VFXKey& key, float x, bool keepAlive, bool fog = false)
    {
        float m[16];
        Place(m, x, 0.0f, 0.0f);
        if (keepAlive)
            system.PlayVFX(key, Hash(name), m, 1.0f, fog);
        else
            system.PlayVFXOnce(key, Hash(name), m, 1.0f, fog);
    }
    void Update(float dt = 0.1f, float lightMapWeight = 0.0f) { system.VFX_Update(0, View(dt, lightMapWeight)); }
    // The pointer leads into the system's own instances, so look it up again after an update
    // instead of holding it across one. A negative index means that no instance has the key.
    const Graphics::VFXInstance* Find(const VFXKey& key) const
    {
        const int32_t index = system.FindInstance(key);
        return index < 0 ? nullptr : &system.GetInstance(uint32_t(index));
    }
};
} // namespace VFXSystemTests

using namespace VFXSystemTests;

// One table of posted frames: each step posts, updates with its dt and checks the live set.
TEST_F(VFXSystemTest, PostedRequestsDriveTheLiveInstances)
{
    // The keys differ in their second part alone, which is enough to name two separate instances.
    const VFXKey a(uint64_t(1), 1, 0, 0);
    const VFXKey b(uint64_t(1), 2, 0, 0);
    struct Step
    {
        const char* what;
        std::function<void()> post;
        float dt;
        uint32_t live;
        std::function<void()> check;
    };
    // The steps run on one system and build on each other. Key a stays live from the first step
    // until the re-key, so a count of 2 means a and b together; inserting or reordering a step
    // changes the counts after it. One-shots show the finest rule: a frame of dt 0 does not use up
    // the first update, so b admitted there survives the next frame of 0.1 and goes at the one
    // after.
    const std::vector<Step> steps = {
        {"a keep-alive instance is made", [&] { Play("Plain", a, 1.0f, true); }, 0.1f, 1u,
         [&] { EXPECT_FLOAT_EQ(Find(a)->position[0], 1.0f); }},
        {"the same key and asset moves it in place", [&] { Play("Plain", a, 2.0f, true); }, 0.1f, 1u,
         [&] {
             EXPECT_FLOAT_EQ(Find(a)->position[0], 2.0f);
             EXPECT_EQ(particles.effects.size(), 1u) << "no new particle effect";
             EXPECT_FLOAT_EQ(particles.effects[0].x, 2.0f);
         }},
        {"another asset under the key replaces it", [&] { Play("Other", a, 3.0f, true); }, 0.1f, 1u,
         [&] {
             EXPECT_EQ(Find(a)->asset, &other.record);
             EXPECT_TRUE(particles.effects[0].ended) << "the old effect was ended";
             EXPECT_EQ(particles.Live(), 1u);
         }},
        {"a one-shot instance lives through its first update", [&] { Play("Plain", b, 0.0f, false); }, 0.1f, 2u, [] {}},
        {"posted again it is kept and moved", [&] { Play("Plain", b, 4.0f, false); }, 0.1f, 2u,
         [&] { EXPECT_FLOAT_EQ(Find(b)->position[0], 4.0f); }},
        {"not posted again it goes", [] {}, 0.1f, 1u, [&] { EXPECT_EQ(Find(b), nullptr); }},
        {"admitted in a frame of dt 0", [&] { Play("Plain", b, 0.0f, false); }, 0.0f, 2u, [] {}},
        {"it lives through the next frame with dt > 0", [] {}, 0.1f, 2u, [] {}},
        {"and goes at the one after", [] {}, 0.1f, 1u, [&] { EXPECT_EQ(Find(b), nullptr); }},
        {"a stop in the frame of its request removes the new instance",
         [&] {
             Play("Plain", b, 0.0f, true);
             system.StopVFX(b);
         },
         0.1f, 1u, [&] { EXPECT_EQ(Find(b), nullptr); }},
        {"a re-key moves the instance to the new key and replaces its holder",
         [&] {
             Play("Plain", b, 5.0f, true);
             system.RekeyVFX(a, b);
         },
         0.1f, 1u,
         [&] {
             EXPECT_EQ(Find(a), nullptr);
             ASSERT_NE(Find(b), nullptr);
             EXPECT_EQ(Find(b)->asset, &other.record);
         }},
        {"a stop of the key removes it", [&] { system.StopVFX(b); }, 0.1f, 0u,
         [&] {
             EXPECT_EQ(particles.Live(), 0u);
             EXPECT_EQ(system.GetFreeLinkCount(), 512u) << "every link came back";
         }},
    };
    // Checks come after the update because posting alone leaves the live set as it was. The trace
    // adds the step's text to a failure, which would otherwise show the same line for every step.
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.post();
        Update(step.dt);
        EXPECT_EQ(system.GetLiveCount(), step.live);
        step.check();
    }
}

TEST_F(VFXSystemTest, LinksBoundTheEffectsWithParticles)
{
    // 512 links, 3 per effect: the 171st is refused with 510 used and 2 left.
    for (uint32_t i = 0; i < 171; ++i)
        Play("Triple", VFXKey(uint64_t(7), i, 0, 0), 0.0f, true);
    Update();
    // 170 x 3 = 510 links are taken, and the 2 left over cannot hold one more effect of 3. Effects
    // are admitted whole or not at all. The particle fake's own limits of 100,000 are far off and
    // play no part.
    EXPECT_EQ(system.GetLiveCount(), 170u);
    EXPECT_EQ(system.GetFreeLinkCount(), 2u);
    EXPECT_EQ(system.GetStats().requestsRefused, 1u);
    EXPECT_EQ(system.GetStats().requestsApplied, 170u);

    // A creation that fails part-way gives back what it made and keeps its links free.
    system.DestroyAll(0);
    // DestroyAll acts at once, with no update in between, unlike RequestDestroyAll, which is
    // checked after the next one.
    EXPECT_EQ(system.GetFreeLinkCount(), 512u);
    // The effect needs three creations: two succeed and the third returns -1, so the system has
    // two particle effects to end before it gives up. The zero from Live() also covers the 510
    // effects destroyed just before.
    particles.failAfter = 2;
    Play("Triple", VFXKey(uint64_t(8), 1, 0, 0), 0.0f, true);
    Update();
    EXPECT_EQ(system.GetLiveCount(), 0u);
    EXPECT_EQ(particles.Live(), 0u) << "the two made effects were ended";
    EXPECT_EQ(system.GetFreeLinkCount(), 512u);
}

TEST_F(VFXSystemTest, TimeOfDayAdmitsAndRemoves)
{
    const float night = 1.0f; // light-map weight above the threshold
    // This asset's emitters run in every variant, so its tag alone decides. The next one is tagged
    // All but has 0 emitters by day and no model, so its emitter counts decide.
    Play("NightTagged", VFXKey(uint64_t(1), 1, 0, 0), 0.0f, true);
    Play("NightEmitters", VFXKey(uint64_t(1), 2, 0, 0), 0.0f, true);
    Update();
    EXPECT_EQ(system.GetLiveCount(), 0u) << "a Night asset and one with only Night emitters are refused by day";

    // A frame without requests makes the switch to Night first, so the requests below meet a
    // system whose tag has already changed.
    Update(0.1f, night);
    EXPECT_EQ(system.GetCurrentTag(), VisualEffectSystem::NightTag());
    Play("NightTagged", VFXKey(uint64_t(1), 1, 0, 0), 0.0f, true);
    Play("NightEmitters", VFXKey(uint64_t(1), 2, 0, 0), 0.0f, true);
    Play("NightEmittersWithModel", VFXKey(uint64_t(1), 3, 0, 0), 0.0f, true);
    Play("Plain", VFXKey(uint64_t(1), 4, 0, 0), 0.0f, true);
    Update(0.1f, night);
    EXPECT_EQ(system.GetLiveCount(), 4u);

    // NightEmitters falls to 0 emitters and has no model, so it goes. NightEmittersWithModel has 0
    // emitters too but keeps its model, and Plain still has 1 + 0 = 1.
    Update(0.1f, 0.0f); // the switch to Day
    EXPECT_EQ(system.GetCurrentTag(), VisualEffectSystem::DayTag());
    EXPECT_EQ(Find(VFXKey(uint64_t(1), 1, 0, 0)), nullptr) << "tagged Night";
    EXPECT_EQ(Find(VFXKey(uint64_t(1), 2, 0, 0)), nullptr) << "no Day emitters and no model";
    EXPECT_NE(Find(VFXKey(uint64_t(1), 3, 0, 0)), nullptr) << "kept by its model";
    EXPECT_NE(Find(VFXKey(uint64_t(1), 4, 0, 0)), nullptr);
    // Ended effects are let through because they keep the variant they last had; those still
    // running must be in variant 1, the Day one.
    for (const FakeParticles::Effect& e : particles.effects)
        EXPECT_TRUE(e.ended || e.variant == 1u) << "the survivors switched to the Day variant";
}

TEST_F(VFXSystemTest, FogTestedEffectsFollowTheVisibleHexes)
{
    VFXTestVisibility fog;
    system.SetVisibilityMap(&fog);
    const VFXKey tested(uint64_t(2), 1, 0, 0);
    const VFXKey untested(uint64_t(2), 2, 0, 0);
    // Both effects stand on the same hex and differ only in the last argument, so hiding that hex
    // separates the tested one from the other.
    Play("Plain", tested, 3.0f, true, true);
    Play("Plain", untested, 3.0f, true, false);
    Update();
    ASSERT_EQ(system.GetLiveCount(), 2u);
    const Graphics::VFXInstance* instance = Find(tested);
    // Copied out now, since the instance is gone after the update that follows the fog change.
    const int32_t column = instance->hex[0];
    const int32_t row = instance->hex[1];

    // Guards the write below: a hex outside the grid would index past the end of the states.
    ASSERT_TRUE(column >= 0 && column < fog.width && row >= 0 && row < fog.height);
    fog.states[size_t(column) + size_t(row) * size_t(fog.width)] = 0;
    Update();
    EXPECT_EQ(system.GetLiveCount(), 2u) << "nothing re-tested without a visibility change";
    // Fog is tested again only when this flag is raised, so changing the grid without the call has
    // no effect. The update clears the flag once it has done the test.
    system.NotifyFogChanged();
    Update();
    EXPECT_EQ(Find(tested), nullptr);
    EXPECT_NE(Find(untested), nullptr);
    EXPECT_EQ(system.GetFlags() & VisualEffectSystem::kFogChanged, 0);

    // Refused while hidden; hexes off the map count as visible.
    Play("Plain", tested, 3.0f, true, true);
    Play("Plain", VFXKey(uint64_t(2), 3, 0, 0), 0.0f, true, true);
    // Requests are applied at the update, so the map set here, without wrapping, is the one in
    // force for those posted before it as well.
    system.SetMap(ZhqMatrixRow::Identity(), 20, 10, false, 1);
    Play("Plain", VFXKey(uint64_t(2), 4, 0, 0), 0.0f, true, true);
    float far[16];
    // Row 500 lies far outside the 10 rows of the map.
    Place(far, 0.0f, 500.0f, 0.0f);
    system.PlayVFX(VFXKey(uint64_t(2), 5, 0, 0), Hash("Plain"), far, 1.0f, true);
    Update();
    EXPECT_EQ(Find(tested), nullptr);
    EXPECT_NE(Find(VFXKey(uint64_t(2), 5, 0, 0)), nullptr);
}

TEST_F(VFXSystemTest, RadiusZeroIsNeverCulledAndItsLightsCount)
{
    DynLightContext lights;
    system.SetDynamicLights(&lights);
    LightPointParams point{1.0f, 0.5f, 0.25f, 10.0f, 1.0f};
    LightPointParams black{};
    LightEntry lamp;
    lamp.m_pPointLight = &point;
    lamp.m_nTimeOfDayHash = VisualEffectSystem::AllTag();
    LightEntry dark;
    dark.m_pPointLight = &black;
    dark.m_nTimeOfDayHash = VisualEffectSystem::AllTag();
    registry.lights[Hash("Lamp")] = &lamp;
    registry.lights[Hash("Dark")] = &dark;

    float nearOrigin[16];
    Place(nearOrigin, 0.0f, 0.0f, 0.5f);
    float farAway[16];
    Place(farAway, 1.0e5f, 0.0f, 0.5f);
    system.PlayVFX(VFXKey(uint64_t(3), 1, 0, 0), Hash("Plain"), farAway, 1.0f, false);   // radius 0
    // Wide has a radius of 0.5 and so is tested against the views, while Plain with radius 0 skips
    // the test and is seen at the same distant place.
    system.PlayVFX(VFXKey(uint64_t(3), 2, 0, 0), Hash("Wide"), farAway, 1.0f, false);    // culled
    system.PlayVFX(VFXKey(uint64_t(3), 3, 0, 0), Hash("Wide"), nearOrigin, 1.0f, false); // seen
    system.PlayLightVFX(VFXKey(uint64_t(3), 4, 0, 0), Hash("Lamp"), nearOrigin, 1.0f, false);
    system.PlayLightVFX(VFXKey(uint64_t(3), 5, 0, 0), Hash("Dark"), nearOrigin, 1.0f, false);
    Update();
    // Culling hides an instance and does not remove it, so all five are live, the distant Wide one
    // included.
    ASSERT_EQ(system.GetLiveCount(), 5u);
    EXPECT_EQ(Find(VFXKey(uint64_t(3), 1, 0, 0))->view, 0u);
    EXPECT_EQ(Find(VFXKey(uint64_t(3), 2, 0, 0))->view, VisualEffectSystem::kNoView);
    EXPECT_EQ(Find(VFXKey(uint64_t(3), 3, 0, 0))->view, 0u);
    // The fake lists effects in the order they were created, which follows the posting order: 0 is
    // the distant Plain and 1 the distant Wide.
    EXPECT_EQ(particles.effects[0].visible, 1);
    EXPECT_EQ(particles.effects[1].visible, 0) << "told when it left every view";
    EXPECT_EQ(system.GetStats().evaluatedLights, 2);
    EXPECT_EQ(system.GetStats().submittedLights, 1) << "a black light is evaluated, not submitted";
    // The light context is local to this test and is destroyed before TearDown, which still works
    // with the system, so the pointer has to be cleared here.
    system.SetDynamicLights(nullptr);
}

// Instances are culled by the render set-up's twelve views: the first view that sees one names it,
// the overlay views count, and each map copy has its own views.
TEST_F(VFXSystemTest, CulledByTheTwelveViewsOfTheRenderSetup)
{
    RenderView view = View(0.1f);
    // Lowers the world by 100, so the ground at z 0 lies at -100 in view space and the box below
    // maps it to a depth of -100 x -0.005 = 0.5, the middle of its range.
    ZhqMatrixRow::Translation(view.view, 0.0f, 0.0f, -100.0f);
    ZhqMatrixRow box = ZhqMatrixRow::Identity(); // 200 x 200 x 200 around the eye's line
    // A scale of 0.01 takes x from -100 to 100 onto -1 to 1, so each view sees 100 units to either
    // side of its centre.
    box.mRow0.x = 0.01f;
    box.mRow1.y = 0.01f;
    box.mRow2.z = -0.005f;
    box.mRow3.z = 0.0f;
    view.viewProjection = ZhqMatrixRow::Multiply(view.view, box);
    view.lightMatrix = view.viewProjection;
    ZhqMatrixRow shift;
    ZhqMatrixRow::Translation(shift, -500.0f, 0.0f, 0.0f); // the overlay looks 500 units east
    // The shift is applied before the view, as matrices multiply from the left here: x 500 becomes
    // 0 and lands at the centre of the overlay's box.
    view.overlayViewProjection = ZhqMatrixRow::Multiply(shift, view.viewProjection);
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};
    view.sceneMin = ZhqVector3{-1000.0f, -1000.0f, -10.0f};
    view.wrapWidth = 1000.0f;
    view.firstCopy = 0;
    view.lastCopy = 1; // copy 1 is shifted one map width east

    struct Case
    {
        float x;
        uint32_t view;
    };
    // Copy 1 adds the wrap width of 1000. So x -1000 reaches 0 in the main view of that copy, view
    // 1; 500 is the overlay's centre in copy 0, view 8; -500 becomes 500 in copy 1, view 9; and
    // 5000 or 6000 is outside them all. At x 0 the light's view matches too, since it has the same
    // matrix, but view 0 comes first.
    const Case cases[] = {
        {0.0f, 0}, {-1000.0f, 1}, {500.0f, 8}, {-500.0f, 9}, {5000.0f, VisualEffectSystem::kNoView},
    };
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        float m[16];
        Place(m, cases[i].x, 0.0f, 0.0f);
        system.PlayVFX(VFXKey(uint64_t(9), i, 0, 0), Hash("Wide"), m, 1.0f, false);
    }
    system.VFX_Update(0, view);
    for (uint32_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(testing::Message() << "x " << cases[i].x);
        const Graphics::VFXInstance* instance = Find(VFXKey(uint64_t(9), i, 0, 0));
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->view, cases[i].view);
    }
}

TEST_F(VFXSystemTest, ModelsOnlyEffectsAndTheModelLimit)
{
    // Without particles an effect is its model alone.
    system.SetParticles(nullptr);
    // This asset has emitters and no model, so without particles nothing of it is left to show and
    // it is refused.
    Play("Plain", VFXKey(uint64_t(4), 1, 0, 0), 0.0f, true);
    Play("ModelOnly", VFXKey(uint64_t(4), 2, 0, 0), 0.0f, true);
    Update();
    EXPECT_EQ(system.GetLiveCount(), 1u);
    EXPECT_EQ(system.GetEffectModelCount(), 1u);
    EXPECT_EQ(models.live.size(), 1u);

    Graphics::VFXSettings small;
    small.maxEffectModels = 2;
    system.Configure(small);
    EXPECT_TRUE(models.live.empty()) << "configuring again destroyed the old instances";
    // Each request has its own key, as a repeated one would update the same instance and never
    // reach the limit of 2.
    for (uint32_t i = 0; i < 3; ++i)
        Play("ModelOnly", VFXKey(uint64_t(4), 10 + i, 0, 0), 0.0f, true);
    Update();
    EXPECT_EQ(system.GetLiveCount(), 2u);
    // Only raises the request; the instances and their models go during the update below.
    system.RequestDestroyAll();
    Update();
    EXPECT_EQ(system.GetLiveCount(), 0u);
    EXPECT_EQ(system.GetEffectModelCount(), 0u);
    EXPECT_TRUE(models.live.empty());
}

TEST_F(VFXSystemTest, AJumpAcrossTheSeamShiftsTheParticles)
{
    system.SetMap(ZhqMatrixRow::Identity(), 20, 10, true, 10); // wrap width 200
    const VFXKey key(uint64_t(5), 1, 0, 0);
    Play("Plain", key, 99.0f, true);
    Update();
    // The seam lies at 100, so from 99 to -99 is a move of 2 units, not 198. Shifting the
    // particles by -200 takes those at 99 to -101, 2 units from the new position.
    Play("Plain", key, -99.0f, true);
    Update();
    ASSERT_EQ(particles.shifts.size(), 1u);
    EXPECT_FLOAT_EQ(particles.shifts[0].second, -200.0f) << "the particles stay beside the effect across the seam";
    Play("Plain", key, -98.0f, true);
    Update();
    EXPECT_EQ(particles.shifts.size(), 1u) << "a short move shifts nothing";
}

TEST_F(VFXSystemTest, HexesOfPositions)
{
    struct Case
    {
        float x, y;
        bool wraps;
        int32_t column, row;
    };
    // The identity world-to-grid makes (x, y) the fractional cube coordinates.
    const Case cases[] = {
        {0.0f, 0.0f, true, 0, 0},    {3.2f, 0.0f, true, 3, 0}, {-1.0f, 0.0f, true, 19, 0},
        {-1.0f, 0.0f, false, -1, 0}, {0.0f, 3.0f, true, 1, 3}, {1.0e30f, 0.0f, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        system.SetMap(ZhqMatrixRow::Identity(), 20, 10, c.wraps, 1);
        const float position[3] = {c.x, c.y, 0.0f};
        // Starts at a value that no case expects, so an output left unwritten shows up as a
        // failure.
        int32_t column = -7, row = -7;
        system.GetHex(position, column, row);
        // Neighbouring floats of this size lie much further apart than the map is wide, so no
        // single column is the right one. The test asks just for a column from 0 to 19, which a
        // plain conversion to an integer could not promise.
        if (c.x > 1.0e20f)
        {
            EXPECT_GE(column, 0) << "a far position still names a column on a wrapped map";
            EXPECT_LT(column, 20);
            continue;
        }
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    }
    // An empty map has no column count to wrap by, and both outputs must still be written, as 0.
    system.SetMap(ZhqMatrixRow::Identity(), 0, 0, true, 1);
    const float anywhere[3] = {5.0f, 5.0f, 0.0f};
    int32_t column = -7, row = -7;
    system.GetHex(anywhere, column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
}

TEST_F(VFXSystemTest, HostileRequestsAreDroppedOrBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float bad[16];
    Place(bad, nan, 0.0f, 0.0f);
    system.PlayVFX(VFXKey(uint64_t(6), 1, 0, 0), Hash("Plain"), bad, 1.0f, false);
    float flat[16];
    // Dropped at the update and counted with the requests that hold a value that is not a number.
    Place(flat, 1.0f, 0.0f, 0.0f, 0.0f); // axes of length 0
    system.PlayVFX(VFXKey(uint64_t(6), 2, 0, 0), Hash("Plain"), flat, 1.0f, false);
    float ok[16];
    Place(ok, 1.0f, 0.0f, 0.0f);
    system.PlayVFX(VFXKey(uint64_t(6), 3, 0, 0), Hash("Plain"), ok, nan, false);
    system.PlayVFX(VFXKey(uint64_t(6), 4, 0, 0), Hash("NoSuchEffect"), ok, 1.0f, false);
    // Bad numbers are still queued and are sorted out at the update, while an unknown name is
    // turned away when it is posted. That is why four calls leave three requests.
    EXPECT_EQ(system.GetPendingRequests(), 3u) << "an unknown name without a default posts nothing";
    Update();
    EXPECT_EQ(system.GetLiveCount(), 0u);
    EXPECT_EQ(system.GetStats().requestsNonFinite, 3u);

    // 100,000 anonymous requests in one frame: bounded by the links.
    for (uint32_t i = 0; i < 100000; ++i)
        system.PlayImpactVFXAnonymous(Hash("Nothing"), ok, 0, 0, 1.0f, false);
    EXPECT_EQ(system.GetPendingRequests(), 0u) << "no impact and no default asset";
    registry.defaultEffect = &plain.record;
    // Anonymous requests share no key, so they do not replace one another, and each takes one link
    // for its single emitter definition. The 512 links therefore cap the live count at 512, and
    // the rest are refused.
    for (uint32_t i = 0; i < 100000; ++i)
        system.PlayImpactVFXAnonymous(Hash("Nothing"), ok, 0, 0, 1.0f, false);
    Update();
    EXPECT_EQ(system.GetLiveCount(), 512u);
    EXPECT_EQ(system.GetFreeLinkCount(), 0u);
    Update();
    EXPECT_EQ(system.GetLiveCount(), 0u) << "anonymous one-shots go after their first update";
    EXPECT_EQ(system.GetFreeLinkCount(), 512u);
}

// Caller-driven models (a combat's shot models): their commands wait for the next frame step
// and apply in posting order; a move of a key that has no model, or to a place that is not a
// number, changes nothing.
TEST_F(VFXSystemTest, ProjectileModelsFollowTheirCommandsAtTheNextStep)
{
    const VFXKey shot(uint64_t(0x10001), 7, 1, 2);
    const VFXKey other(uint64_t(0x10001), 8, 1, 2);
    float at[16];
    Place(at, 10.0f, 20.0f, 30.0f);
    system.AddProjectileModel(Graphics::VFXModelReference{3, 4, 5}, shot);
    system.MoveProjectileModel(0, shot, 2, at, 1.5f);
    // This key was never added. Its move is queued like the others and finds no model when it is
    // applied.
    system.MoveProjectileModel(0, other, 2, at, 1.5f);
    EXPECT_EQ(system.PeekModelCommands().size(), 3u);
    EXPECT_EQ(system.GetProjectileModelCount(), 0u) << "nothing before the frame step";
    Update();
    EXPECT_TRUE(system.PeekModelCommands().empty());
    ASSERT_EQ(system.GetProjectileModelCount(), 1u);
    const Graphics::VFXProjectileModel* model = system.FindProjectileModel(shot);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(system.FindProjectileModel(other), nullptr) << "a move makes no model";
    EXPECT_EQ(model->model.count, 3u);
    EXPECT_EQ(model->model.first, 4u);
    EXPECT_EQ(model->model.second, 5u);
    EXPECT_TRUE(model->placed);
    EXPECT_EQ(model->modelIndex, 2);
    EXPECT_FLOAT_EQ(model->transform[12], 10.0f);
    EXPECT_FLOAT_EQ(model->transform[14], 30.0f);
    EXPECT_FLOAT_EQ(model->scale, 1.5f);

    // Not a number: dropped and counted, the model stays where it was.
    const uint32_t dropped = system.GetStats().requestsNonFinite;
    float nowhere[16];
    Place(nowhere, std::nanf(""), 0.0f, 0.0f);
    system.MoveProjectileModel(0, shot, 2, nowhere, 1.0f);
    // The position is valid here and the scale is infinite: one bad value drops the whole move.
    system.MoveProjectileModel(0, shot, 2, at, std::numeric_limits<float>::infinity());
    Update();
    EXPECT_EQ(system.GetStats().requestsNonFinite, dropped + 2);
    model = system.FindProjectileModel(shot);
    ASSERT_NE(model, nullptr);
    EXPECT_FLOAT_EQ(model->transform[12], 10.0f);

    // Added again under its key: one model, the new one, not placed yet; removed: gone, and a
    // second remove does nothing.
    system.AddProjectileModel(Graphics::VFXModelReference{9, 0, 0}, shot);
    system.AddProjectileModel(Graphics::VFXModelReference{1, 0, 0}, other);
    Update();
    ASSERT_EQ(system.GetProjectileModelCount(), 2u);
    // The new count of 9 and the cleared placement show that adding again replaces the model and
    // does not keep the earlier position.
    EXPECT_EQ(system.FindProjectileModel(shot)->model.count, 9u);
    EXPECT_FALSE(system.FindProjectileModel(shot)->placed);
    system.RemoveProjectileModel(0, shot);
    system.RemoveProjectileModel(0, shot);
    Update();
    EXPECT_EQ(system.GetProjectileModelCount(), 1u);
    EXPECT_EQ(system.FindProjectileModel(shot), nullptr);
    // Moves find their models in any order, not only the order they were added in.
    const VFXKey keys[] = {VFXKey(uint64_t(9), 1, 0, 0), VFXKey(uint64_t(9), 2, 0, 0), VFXKey(uint64_t(9), 3, 0, 0)};
    for (const VFXKey& key : keys)
        system.AddProjectileModel(Graphics::VFXModelReference{1, 0, 0}, key);
    Update();
    for (int i = 2; i >= 0; --i)
    {
        Place(at, float(i), 0.0f, 0.0f);
        system.MoveProjectileModel(0, keys[i], 0, at, 1.0f);
    }
    // The buffer still holds x 0 from the loop's last pass, so this later move takes key 1 from x
    // 1 to x 0. Key 2 ending at x 2 shows that each move copies the transform when it is posted,
    // as the buffer has been overwritten since.
    system.MoveProjectileModel(0, keys[1], 0, at, 1.0f);
    Update();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_NE(system.FindProjectileModel(keys[i]), nullptr);
        EXPECT_TRUE(system.FindProjectileModel(keys[i])->placed) << i;
    }
    EXPECT_FLOAT_EQ(system.FindProjectileModel(keys[2])->transform[12], 2.0f);
    EXPECT_FLOAT_EQ(system.FindProjectileModel(keys[1])->transform[12], 0.0f) << "the later move holds";
    for (const VFXKey& key : keys)
        system.RemoveProjectileModel(0, key);
    Update();
    // Destroying everything (the local player changed) takes the caller's models too.
    system.AddProjectileModel(Graphics::VFXModelReference{2, 0, 0}, shot);
    // Called while the add above is still waiting. The count of 0 after the update means that the
    // queued command brought no model back, and that the model under the other key, live until
    // now, went too.
    system.DestroyAll(0);
    Update();
    EXPECT_EQ(system.GetProjectileModelCount(), 0u);
}

// The terrain under a point (the variant of a terrain impact) and the class of a collection.
TEST_F(VFXSystemTest, TerrainUnderAPointAndEffectCollectionClasses)
{
    // Encodes the plot in the answer: column 3 and row 3 give 3 x 100 + 3 + 1 = 304. The added 1
    // keeps plot (0, 0) apart from 0, the answer for no terrain.
    const auto lookup = [](int32_t column, int32_t row) -> uint32_t { return uint32_t(column * 100 + row + 1); };
    struct Case
    {
        const char* name;
        float x, y;
        bool wraps;
        bool withLookup;
        uint32_t terrain;
    };
    const float nan = std::nanf("");
    // The point (2.1, 3.2) rounds to row 3 and column 2 + 1 = 3. West of the seam, -1 wraps to 19
    // and gives 1901. Without wrapping, and for row 12 of 10, there is no plot and the answer is
    // 0.
    const Case cases[] = {
        {"the plot under the point", 2.1f, 3.2f, true, true, 304},
        {"west of the seam on a wrapping map", -1.0f, 0.0f, true, true, 1901},
        {"west of the map that does not wrap", -1.0f, 0.0f, false, true, 0},
        {"north of the last row", 0.0f, 12.0f, true, true, 0},
        {"not a number", nan, 0.0f, true, true, 0},
        {"no lookup", 2.1f, 3.2f, true, false, 0},
    };
    for (const Case& c : cases)
    {
        system.SetMap(ZhqMatrixRow::Identity(), 20, 10, c.wraps, 1);
        // The plus turns the lambda into a plain function pointer, which works only while it
        // captures nothing.
        system.SetTerrainHashLookup(c.withLookup ? +lookup : nullptr);
        const float position[3] = {c.x, c.y, 0.0f};
        EXPECT_EQ(system.GetTerrainHashAt(position), c.terrain) << c.name;
    }
    system.SetTerrainHashLookup(+lookup);
    // GetHex names column 0 and row 0 on an empty map, for which the lookup would answer 1. The
    // expected 0 shows that the map size is checked as well.
    system.SetMap(ZhqMatrixRow::Identity(), 0, 0, true, 1);
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(system.GetTerrainHashAt(origin), 0u) << "no map, no plot";

    EXPECT_EQ(Graphics::EffectCollectionClass(Hash("WeaponVFX")), 1u);
    EXPECT_EQ(Graphics::EffectCollectionClass(Hash("TerrainVFX")), 2u);
    EXPECT_EQ(Graphics::EffectCollectionClass(Hash("MaterialVFX")), 3u);
    // A name outside the three classes gives 0, and so does the hash 0.
    EXPECT_EQ(Graphics::EffectCollectionClass(Hash("NormalVFX")), 0u);
    EXPECT_EQ(Graphics::EffectCollectionClass(0), 0u);
}
