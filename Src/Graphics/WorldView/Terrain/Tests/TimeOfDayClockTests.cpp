/*
 * Checks the clock that gives the terrain its hour of day and its sun, using art definitions built
 * in memory. The fixture merges two keyframes into a lighting object, then starts the clock by
 * Init, Load and Create in that order. The tests drive it with Advance in seconds and compare
 * hours read back. Two times matter throughout: the ambient time, which runs on while animating,
 * and the time shown, which a transition takes over until a return to ambient finishes. The last
 * test follows the same transitions through to the blended light.
 */
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Terrain/TimeOfDayClock.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace TimeOfDayClockTests
{
using WorldView::TimeOfDayClock;
using WorldView::TimeOfDayTransition;

// These hash the names given to the keyframes in SetUp. If the spellings differed, the sets would
// name keyframes the art does not have.
constexpr uint32_t kAmbientSet = Platform::HashStringConstexpr("LIGHTING_AMBIENT");
constexpr uint32_t kRevealSet = Platform::HashStringConstexpr("LIGHTING_REVEAL");

// A keyframe of a constant sun: its zenith in degrees and its colour.
std::string Keyframe(const char* name, float zenith, float red, float green, float blue)
{
    using ArtTest::CollectionXml;
    using ArtTest::ElementXml;
    using ArtTest::FloatXml;
    // One key at time 0 makes each curve constant over the day, so a change of light in a test
    // comes from blending keyframes and not from the hour.
    const std::string children =
        CollectionXml("SunZenith", ElementXml("P", FloatXml("Time", 0.0f) + FloatXml("Zenith", zenith))) +
        CollectionXml("SunColor",
                      ElementXml("C", FloatXml("Time", 0.0f) + FloatXml("Red_Intensity", red) +
                                          FloatXml("Green_Intensity", green) + FloatXml("Blue_Intensity", blue)));
    return std::string("<Element><m_ChildCollections>") + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values/></m_Fields></Element>";
}

// The ambient keyframe lights white from straight above, the reveal one warmer from the side.
class TimeOfDayClockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments(
            {ArtTest::ArtDefDocument(
                "GameLighting",
                ArtTest::CollectionXml("TimeOfDay", Keyframe("LIGHTING_AMBIENT", 0.0f, 1, 1, 1) +
                                                        Keyframe("LIGHTING_REVEAL", 90.0f, 1.0f, 0.8f, 0.6f)))},
            set));
        lighting.Configure(set);
        // Stops the test here if the documents did not give both keyframes, before a missing one
        // can look like a blending error.
        ASSERT_EQ(lighting.GetKeyframeCount(), 2u);
    }
    void TearDown() override { clock.Init(); }
    void StartAt(float hours, bool animating)
    {
        // Init clears what an earlier start left, Load hands over the lighting and the configured
        // hour, and Create begins the game at that hour. Tests that call this in a loop rely on
        // the full reset.
        clock.Init();
        clock.Load(&lighting, {animating, hours});
        clock.Create(kAmbientSet);
    }

    // The clock is given the address of this object, so it is declared first and destroyed after
    // the clock.
    Lighting::GameLighting lighting;
    TimeOfDayClock clock;
};

TEST_F(TimeOfDayClockTest, LoadAndCreateTakeTheOptions)
{
    lighting.SetShadowMapSize(4096);
    StartAt(7.5f, true);
    EXPECT_TRUE(clock.IsAnimating());
    // The speed is in hours per minute: 60 s add 1.2 hours, which takes 7.5 to the 8.7 expected
    // below.
    EXPECT_EQ(clock.GetSpeed(), 1.2f);
    EXPECT_EQ(clock.GetConfiguredTime(), 7.5f);
    EXPECT_EQ(clock.GetAmbientTime(), 7.5f);
    EXPECT_EQ(clock.GetCurrentSet(), kAmbientSet);
    EXPECT_EQ(clock.GetShadowMapSize(), 4096u);

    // The configured time changes alone; the next game starts from it.
    clock.Advance(60.0f);
    clock.SetConfiguredTime(20.0f);
    EXPECT_FLOAT_EQ(clock.GetAmbientTime(), 8.7f);
    clock.Create(kRevealSet);
    EXPECT_EQ(clock.GetAmbientTime(), 20.0f);
    EXPECT_EQ(clock.GetCurrentSet(), kRevealSet);

    // Lighting not set up yet has a shadow map of 1.
    lighting.SetShadowMapSize(0);
    clock.Load(&lighting, {false, 12.0f});
    EXPECT_EQ(clock.GetShadowMapSize(), 1u);
}

TEST_F(TimeOfDayClockTest, AmbientTimeAdvancesOnlyWhileAnimatingAndWraps)
{
    StartAt(23.9f, false);
    clock.Advance(10.0f);
    EXPECT_EQ(clock.GetTime(), 23.9f);
    clock.SetAnimating(true);
    // 10 s at 1.2 hours per minute: 0.2 hours.
    clock.Advance(10.0f);
    // 23.9 + 0.2 = 24.1, which wraps to 0.1.
    EXPECT_NEAR(clock.GetTime(), 0.1f, 1e-5f);
    // Backwards and over many days stay within the day.
    clock.SetSpeed(-60.0f);
    clock.Advance(7.0f);
    EXPECT_NEAR(clock.GetTime(), 17.1f, 1e-4f);
    // 4320 hours pass in the minute, exactly 180 days, so the hour comes back to 17.1. The
    // tolerance is wider because floats near 4337 are about 0.0005 apart.
    clock.SetSpeed(24.0f * 60.0f * 3.0f);
    clock.Advance(60.0f);
    EXPECT_NEAR(clock.GetTime(), 17.1f, 1e-2f);
}

TEST_F(TimeOfDayClockTest, NonFiniteInputsLeaveTheClockAsItIs)
{
    StartAt(9.0f, true);
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float value : bad)
    {
        clock.SetAmbientTime(value);
        clock.SetConfiguredTime(value);
        clock.SetSpeed(value);
        clock.Advance(value);
        // A bad target with a good duration, then a good target with a bad speed: either one alone
        // must keep the transition from starting.
        clock.StartTransition(kRevealSet, value, {0, 2.0f, 0});
        clock.StartTransition(kRevealSet, 12.0f, {1, value, 0});
        EXPECT_EQ(clock.GetAmbientTime(), 9.0f);
        EXPECT_EQ(clock.GetConfiguredTime(), 9.0f);
        EXPECT_EQ(clock.GetSpeed(), 1.2f);
        EXPECT_FALSE(clock.IsTransitioning());
    }
    // A non-finite option at load keeps the time configured before.
    clock.Load(&lighting, {false, std::nan("")});
    EXPECT_EQ(clock.GetConfiguredTime(), 9.0f);
    EXPECT_EQ(clock.GetAmbientTime(), 9.0f);
    // 1e300 is a finite double but lies beyond the float range, so it has to be refused like an
    // infinity.
    clock.Load(&lighting, {false, 1e300});
    EXPECT_EQ(clock.GetAmbientTime(), 9.0f);
}

TEST_F(TimeOfDayClockTest, SpeedModeTransitionPassesMidnight)
{
    StartAt(22.0f, true);
    // The first parameter picks the mode: 1 reads the second as hours per second, 0 as seconds in
    // all. From 22 forward to 2 is 4 hours, so 2 hours per second take 2 s.
    clock.StartTransition(kRevealSet, 2.0f, {1, 2.0f, 0});
    EXPECT_EQ(clock.GetDuration(), 2.0f);
    const float expected[] = {23.0f, 0.0f, 1.0f};
    for (float hours : expected)
    {
        clock.Advance(0.5f);
        EXPECT_NEAR(clock.GetTime(), hours, 1e-5f);
    }
    clock.Advance(0.5f);
    // Done, without the return bit: the target holds and the ambient time stood still.
    for (int frame = 0; frame < 3; ++frame)
    {
        EXPECT_TRUE(clock.IsTransitioning());
        EXPECT_EQ(clock.GetTime(), 2.0f);
        clock.Advance(5.0f);
    }
    // 17 s have been advanced by now, which at 1.2 hours per minute would have added 0.34 hours
    // had the ambient time kept running.
    EXPECT_EQ(clock.GetAmbientTime(), 22.0f);

    // Back to the ambient time over 4 s; the clock runs again afterwards.
    clock.ReturnToAmbient({0, 4.0f, 0});
    EXPECT_EQ(clock.GetFlags(), TimeOfDayClock::kTransitionActive | TimeOfDayClock::kReturnWhenDone);
    clock.Advance(2.0f);
    // The way back also runs forward through the day: 2 to 22 is 20 hours, so half the time gives
    // 12. The shorter way over midnight would give 0 here.
    EXPECT_NEAR(clock.GetTime(), 12.0f, 1e-5f);
    clock.Advance(2.0f);
    EXPECT_FALSE(clock.IsTransitioning());
    EXPECT_EQ(clock.GetTime(), 22.0f);
    // 10 s add 0.2 hours to the 22 at which the ambient time was held.
    clock.Advance(10.0f);
    EXPECT_NEAR(clock.GetTime(), 22.2f, 1e-5f);
}

TEST_F(TimeOfDayClockTest, NewTransitionStartsFromTheRunningTarget)
{
    StartAt(6.0f, false);
    clock.StartTransition(kRevealSet, 12.0f, {0, 10.0f, 0});
    clock.Advance(5.0f);
    EXPECT_NEAR(clock.GetTime(), 9.0f, 1e-5f);
    // From the running target 12, not from the current 9 or the ambient 6.
    clock.StartTransition(kAmbientSet, 18.0f, {0, 6.0f, 0});
    EXPECT_NEAR(clock.GetTime(), 12.0f, 1e-5f);
    clock.Advance(3.0f);
    EXPECT_NEAR(clock.GetTime(), 15.0f, 1e-5f);

    // After a return the running target is the ambient time; the return bit is cleared.
    clock.ReturnToAmbient({0, 10.0f, 0});
    clock.StartTransition(kRevealSet, 8.0f, {0, 4.0f, 0});
    EXPECT_EQ(clock.GetFlags(), TimeOfDayClock::kTransitionActive);
    EXPECT_NEAR(clock.GetTime(), 6.0f, 1e-5f);
}

TEST_F(TimeOfDayClockTest, ZeroLengthTransitionsFinishAtOnce)
{
    struct Case
    {
        const char* name;
        TimeOfDayTransition parameters;
    };
    const Case cases[] = {
        {"duration 0", {0, 0.0f, 1}},
        {"speed 0", {1, 0.0f, 0}},
        {"negative speed", {1, -3.0f, 0}},
        {"negative duration", {0, -1.0f, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StartAt(10.0f, true);
        clock.StartTransition(kRevealSet, 15.0f, c.parameters);
        // The target shows before any Advance. A length of zero or less must not reach a division
        // by the duration.
        EXPECT_EQ(clock.GetTime(), 15.0f);
        clock.Advance(1.0f);
        EXPECT_EQ(clock.GetTime(), 15.0f);
        clock.ReturnToAmbient(c.parameters);
        // This step ends the return. The clock is animating, yet the second is not added to the
        // ambient time, hence exactly 10 below.
        clock.Advance(1.0f);
        EXPECT_FALSE(clock.IsTransitioning());
        EXPECT_EQ(clock.GetTime(), 10.0f);
    }
}

TEST_F(TimeOfDayClockTest, EasedTransitionFollowsTheCubicEaseOut)
{
    StartAt(6.0f, false);
    // The third parameter set to 1 turns on the easing 1 - (1 - t)^3. After 12 of 24 s, t is 0.5
    // and the factor 0.875, so the time is 6 + 0.875 * 12 = 16.5.
    clock.StartTransition(kRevealSet, 18.0f, {0, 24.0f, 1});
    const float golden[25] = {6.00000f,  7.43837f,  8.75694f,  9.96094f,  11.05556f, 12.04601f, 12.93750f,
                              13.73524f, 14.44444f, 15.07031f, 15.61806f, 16.09288f, 16.50000f, 16.84462f,
                              17.13194f, 17.36719f, 17.55556f, 17.70226f, 17.81250f, 17.89149f, 17.94444f,
                              17.97656f, 17.99306f, 17.99913f, 18.00000f};
    for (int second = 0; second < 25; ++second)
    {
        // Read before the step, so the samples run from 0 s, the start hour, to 24 s, the target.
        EXPECT_NEAR(clock.GetTime(), golden[second], 1e-4f) << "at " << second << " s";
        clock.Advance(1.0f);
    }
}

TEST_F(TimeOfDayClockTest, LightingBlendsTheKeyframesOfTheTransition)
{
    StartAt(12.0f, false);
    Lighting::LightEnvironment environment;
    clock.EvaluateLighting(environment);
    EXPECT_EQ(environment.sunColor.z, 1.0f);
    EXPECT_NEAR(environment.sunDirection.z, 1.0f, 1e-6f);
    EXPECT_EQ(environment.exposure, 1.0f);

    // The target hour equals the start hour, so what changes is the mix of the two keyframes.
    clock.StartTransition(kRevealSet, 12.0f, {0, 2.0f, 0});
    clock.Advance(1.0f);
    clock.EvaluateLighting(environment);
    EXPECT_NEAR(environment.sunColor.z, (1.0f + 0.6f) / 2.0f, 1e-6f);
    // Half way along the quarter circle from above to the side.
    EXPECT_NEAR(environment.sunDirection.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(environment.sunDirection.z, std::sqrt(0.5f), 1e-5f);
    ZhqVector3 direction, colour;
    clock.GetSun(direction, colour);
    EXPECT_NEAR(direction.x, environment.sunDirection.x, 1e-6f);
    // Green is halfway between 1 and 0.8.
    EXPECT_NEAR(colour.y, 0.9f, 1e-6f);
    clock.Advance(1.0f);
    clock.EvaluateLighting(environment);
    EXPECT_FLOAT_EQ(environment.sunColor.z, 0.6f);
    EXPECT_NEAR(environment.sunDirection.x, 1.0f, 1e-6f);

    // A keyframe the art does not have falls back to the current one.
    clock.StartTransition(0x1234u, 12.0f, {0, 0.0f, 0});
    clock.EvaluateLighting(environment);
    // Blue 1 is the ambient keyframe given to Create. The reveal keyframe of the transition before
    // would give 0.6.
    EXPECT_EQ(environment.sunColor.z, 1.0f);

    // Without lighting there is no keyframe: a black sun and an exposure of 1.
    clock.Load(nullptr, {false, 12.0f});
    clock.Create(kAmbientSet);
    clock.EvaluateLighting(environment);
    EXPECT_EQ(environment.sunColor.x, 0.0f);
    EXPECT_EQ(environment.exposure, 1.0f);
    // Marker values: without a keyframe GetSun leaves its outputs untouched, whereas
    // EvaluateLighting writes its defaults.
    direction = {7, 7, 7};
    clock.GetSun(direction, colour);
    EXPECT_EQ(direction.x, 7.0f);
}
} // namespace TimeOfDayClockTests
