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

constexpr uint32_t kAmbientSet = Platform::HashStringConstexpr("LIGHTING_AMBIENT");
constexpr uint32_t kRevealSet = Platform::HashStringConstexpr("LIGHTING_REVEAL");

class TimeOfDayClockTest : public ::testing::Test
{
protected:
    void StartAt(float hours, bool animating)
    {
        clock.Init();
        clock.Load(&art, {animating, hours});
        clock.Create(kAmbientSet);
    }

    Graphics::TimeOfDayArt art = Graphics::TimeOfDayArt::MakeFixture();
    TimeOfDayClock clock;
};

TEST_F(TimeOfDayClockTest, LoadAndCreateTakeTheOptions)
{
    art.shadowMapResolution = 4096;
    StartAt(7.5f, true);
    EXPECT_TRUE(clock.IsAnimating());
    EXPECT_EQ(clock.GetSpeed(), 1.2f);
    EXPECT_EQ(clock.GetConfiguredTime(), 7.5f);
    EXPECT_EQ(clock.GetAmbientTime(), 7.5f);
    EXPECT_EQ(clock.GetCurrentSet(), kAmbientSet);
    EXPECT_EQ(clock.GetShadowMapResolution(), 4096u);

    // The configured time changes alone; the next game starts from it.
    clock.Advance(60.0f);
    clock.SetConfiguredTime(20.0f);
    EXPECT_FLOAT_EQ(clock.GetAmbientTime(), 8.7f);
    clock.Create(kRevealSet);
    EXPECT_EQ(clock.GetAmbientTime(), 20.0f);
    EXPECT_EQ(clock.GetCurrentSet(), kRevealSet);

    art.shadowMapResolution = 1024;
    clock.RefreshFromArt();
    EXPECT_EQ(clock.GetShadowMapResolution(), 1024u);
}

TEST_F(TimeOfDayClockTest, AmbientTimeAdvancesOnlyWhileAnimatingAndWraps)
{
    StartAt(23.9f, false);
    clock.Advance(10.0f);
    EXPECT_EQ(clock.GetTime(), 23.9f);
    clock.SetAnimating(true);
    // 10 s at 1.2 hours per minute: 0.2 hours.
    clock.Advance(10.0f);
    EXPECT_NEAR(clock.GetTime(), 0.1f, 1e-5f);
    // Backwards and over many days stay within the day.
    clock.SetSpeed(-60.0f);
    clock.Advance(7.0f);
    EXPECT_NEAR(clock.GetTime(), 17.1f, 1e-4f);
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
        clock.StartTransition(kRevealSet, value, {0, 2.0f, 0});
        clock.StartTransition(kRevealSet, 12.0f, {1, value, 0});
        EXPECT_EQ(clock.GetAmbientTime(), 9.0f);
        EXPECT_EQ(clock.GetConfiguredTime(), 9.0f);
        EXPECT_EQ(clock.GetSpeed(), 1.2f);
        EXPECT_FALSE(clock.IsTransitioning());
    }
    // A non-finite option at load keeps the time configured before.
    clock.Load(&art, {false, std::nan("")});
    EXPECT_EQ(clock.GetConfiguredTime(), 9.0f);
    EXPECT_EQ(clock.GetAmbientTime(), 9.0f);
    clock.Load(&art, {false, 1e300});
    EXPECT_EQ(clock.GetAmbientTime(), 9.0f);
}

TEST_F(TimeOfDayClockTest, SpeedModeTransitionPassesMidnight)
{
    StartAt(22.0f, true);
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
    EXPECT_EQ(clock.GetAmbientTime(), 22.0f);

    // Back to the ambient time over 4 s; the clock runs again afterwards.
    clock.ReturnToAmbient({0, 4.0f, 0});
    EXPECT_EQ(clock.GetFlags(), TimeOfDayClock::kTransitionActive | TimeOfDayClock::kReturnWhenDone);
    clock.Advance(2.0f);
    EXPECT_NEAR(clock.GetTime(), 12.0f, 1e-5f);
    clock.Advance(2.0f);
    EXPECT_FALSE(clock.IsTransitioning());
    EXPECT_EQ(clock.GetTime(), 22.0f);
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
        EXPECT_EQ(clock.GetTime(), 15.0f);
        clock.Advance(1.0f);
        EXPECT_EQ(clock.GetTime(), 15.0f);
        clock.ReturnToAmbient(c.parameters);
        clock.Advance(1.0f);
        EXPECT_FALSE(clock.IsTransitioning());
        EXPECT_EQ(clock.GetTime(), 10.0f);
    }
}

TEST_F(TimeOfDayClockTest, EasedTransitionFollowsTheCubicEaseOut)
{
    StartAt(6.0f, false);
    clock.StartTransition(kRevealSet, 18.0f, {0, 24.0f, 1});
    const float golden[25] = {6.00000f,  7.43837f,  8.75694f,  9.96094f,  11.05556f, 12.04601f, 12.93750f,
                              13.73524f, 14.44444f, 15.07031f, 15.61806f, 16.09288f, 16.50000f, 16.84462f,
                              17.13194f, 17.36719f, 17.55556f, 17.70226f, 17.81250f, 17.89149f, 17.94444f,
                              17.97656f, 17.99306f, 17.99913f, 18.00000f};
    for (int second = 0; second < 25; ++second)
    {
        EXPECT_NEAR(clock.GetTime(), golden[second], 1e-4f) << "at " << second << " s";
        clock.Advance(1.0f);
    }
}

TEST_F(TimeOfDayClockTest, LightingBlendsTheSetsOfTheTransition)
{
    StartAt(12.0f, false);
    const Graphics::LightingSet& reveal = *art.FindLightingSet(kRevealSet);
    Graphics::LightingRecord lighting;
    clock.EvaluateLighting(lighting);
    EXPECT_EQ(lighting.sunColor[2], 1.0f);
    EXPECT_EQ(lighting.timeOfDay, 12.0f);
    EXPECT_NEAR(lighting.sunDirection[2], 1.0f, 1e-5f);

    clock.StartTransition(kRevealSet, 12.0f, {0, 2.0f, 0});
    clock.Advance(1.0f);
    clock.EvaluateLighting(lighting);
    EXPECT_NEAR(lighting.sunColor[2], (1.0f + reveal.sunColor[2]) / 2.0f, 1e-5f);
    clock.Advance(1.0f);
    clock.EvaluateLighting(lighting);
    EXPECT_EQ(lighting.sunColor[2], reveal.sunColor[2]);
    float a[3], b[3];
    clock.GetSunPoints(a, b);
    EXPECT_NEAR(a[2], reveal.sunDistance, 1e-2f);

    // A set the art does not have falls back to the current one.
    clock.StartTransition(0x1234u, 12.0f, {0, 0.0f, 0});
    clock.EvaluateLighting(lighting);
    EXPECT_EQ(lighting.sunColor[2], 1.0f);
}

TEST_F(TimeOfDayClockTest, LightingTexturesAreTheSetsOrTheDefaultAndSwitchHalfWay)
{
    // The ambient set names L1 and L3, the reveal set L0 only; the rest take the default.
    art = Graphics::TimeOfDayArt{};
    Graphics::LightingSet ambient, reveal;
    ambient.key = kAmbientSet;
    ambient.textures[1] = 5;
    ambient.textures[3] = 7;
    ambient.waterValues[0] = 2.0f;
    reveal.key = kRevealSet;
    reveal.textures[0] = 9;
    reveal.waterValues[0] = 6.0f;
    reveal.waterValues[3] = -4.0f;
    art.AddLightingSet(ambient);
    art.AddLightingSet(reveal);
    StartAt(12.0f, false);
    Graphics::LightingRecord lighting;
    clock.EvaluateLighting(lighting);
    EXPECT_EQ(lighting.textures[0], 0) << "no default given yet";
    clock.SetLightingDefaults(40, 41);

    struct Case
    {
        float advance; // seconds into a 4 s transition to the reveal set
        uint16_t textures[4];
        float first, last;
    };
    const Case cases[] = {
        {0.0f, {40, 5, 40, 7}, 2.0f, 0.0f},
        {1.0f, {40, 5, 40, 7}, 3.0f, -1.0f},
        {2.0f, {9, 40, 40, 40}, 5.0f, -3.0f},
        {2.0f, {9, 40, 40, 40}, 6.0f, -4.0f},
    };
    clock.StartTransition(kRevealSet, 12.0f, {0, 4.0f, 0});
    for (const Case& c : cases)
    {
        clock.Advance(c.advance);
        clock.EvaluateLighting(lighting);
        SCOPED_TRACE(clock.GetFlags());
        EXPECT_EQ(std::vector<uint16_t>(lighting.textures, lighting.textures + 4),
                  std::vector<uint16_t>(c.textures, c.textures + 4));
        EXPECT_EQ(lighting.handle, 41);
        EXPECT_FLOAT_EQ(lighting.waterValues[0], c.first);
        EXPECT_FLOAT_EQ(lighting.waterValues[3], c.last);
    }
    // A new load keeps the renderer's defaults.
    clock.Load(&art, {false, 12.0f});
    clock.Create(kRevealSet);
    clock.EvaluateLighting(lighting);
    EXPECT_EQ(lighting.textures[1], 40);
}
} // namespace TimeOfDayClockTests
