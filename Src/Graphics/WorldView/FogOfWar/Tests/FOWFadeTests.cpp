/*
 * Drives single fade records, then a whole map, through fixed time steps and checks the fog
 * weights and the active flag that result. The first two tests call FOWFade_Step on a lone record,
 * either running a change or at rest. The last one turns world-space view corners into a plot
 * rectangle with FOWContext_GetViewPlotRect and hands it to FOWFade_Update, so the rectangle
 * decides which fades keep running.
 */
#include "Graphics/WorldView/FogOfWar/FOWFade.h"
#include "Graphics/Scene/WorldGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
struct Sample
{
    float at; // seconds since the change
    float fog, fullFog;
    // Can stay true after the weights arrive: the reveal reads 0 at 3.0 s, is still active at 3.5
    // s and has ended by 4.0 s.
    bool active;
};

PlotFadeRecord Started(uint8_t previous, float delay, float duration)
{
    // Weights start at zero, so the 1 expected while a reveal waits out its delay has to be
    // written by the step itself.
    PlotFadeRecord r{};
    r.active = 1;
    r.previousState = previous;
    r.delay = delay;
    r.duration = duration;
    return r;
}
} // namespace

// Steps of 0.5 s through each change; the weights read after each step.
TEST(FOWFade, WeightsFollowTheChangeOverTime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        // The weights settle at (1, 1) for state 0, (1, 0) for 1 and (0, 0) for 2, as fog and full
        // fog. A change blends between the two pairs: 0 to 1 is at (1, 0.5) halfway. Going back to
        // 0 does not blend; it reads (1, 1) after the first step.
        uint8_t previous, now;
        float delay, duration;
        bool inView;
        std::vector<Sample> samples;
    } cases[] = {
        {"reveal",
         0,
         2,
         2.0f,
         1.0f,
         true,
         {{0.5f, 1, 1, true},
          {2.0f, 1, 1, true},
          {2.5f, 0.5f, 0.5f, true},
          {3.0f, 0, 0, true},
          {3.5f, 0, 0, true},
          {4.0f, 0, 0, false}}},
        {"reveal off view", 0, 2, 2.0f, 1.0f, false, {{0.5f, 0, 0, false}}},
        {"no source", 0, 2, 0.0f, 0.0f, true, {{0.5f, 0, 0, false}}},
        {"visible to revealed", 2, 1, 0.0f, 1.0f, true, {{0.5f, 0.5f, 0, true}, {1.0f, 1, 0, true}}},
        {"hidden to revealed", 0, 1, 0.0f, 1.0f, true, {{0.5f, 1, 0.5f, true}}},
        {"repeat visible", 2, 2, 0.0f, 1.0f, true, {{0.5f, 0, 0, true}, {1.0f, 0, 0, true}}},
        {"repeat revealed", 1, 1, 0.0f, 1.0f, true, {{0.5f, 1, 0, true}}},
        {"hidden again", 2, 0, 0.0f, 1.0f, true, {{0.5f, 1, 1, true}}},
        // Times from the event that are no usable seconds end the fade at once.
        {"negative delay", 0, 2, -1.0f, 1.0f, true, {{0.5f, 0, 0, false}}},
        {"infinite duration", 0, 2, 0.0f, std::numeric_limits<float>::infinity(), true, {{0.5f, 0, 0, false}}},
        {"delay not a number", 0, 2, nan, 1.0f, true, {{0.5f, 0, 0, false}}},
    };
    for (const Case& c : cases)
    {
        PlotFadeRecord r = Started(c.previous, c.delay, c.duration);
        float t = 0.0f;
        for (const Sample& s : c.samples)
        {
            // The record and t carry over from sample to sample, so sample times must ascend and
            // be multiples of 0.5. A sample at 0.7 would be read at 1.0.
            while (t < s.at - 1e-6f)
            {
                FOWFade_Step(r, c.now, c.inView, 0.5f);
                t += 0.5f;
            }
            EXPECT_NEAR(r.fogWeight, s.fog, 1e-5f) << c.name << " at " << s.at;
            EXPECT_NEAR(r.fullFogWeight, s.fullFog, 1e-5f) << c.name << " at " << s.at;
            EXPECT_EQ(r.active != 0, s.active) << c.name << " at " << s.at;
        }
    }
}

TEST(FOWFade, InactiveRecordsHoldTheSteadyValues)
{
    // States 0 and 1 overwrite the zero start with their steady weights. State 2 leaves the
    // weights alone, which the 0.25 start shows: a zero start could not tell holding from writing
    // 0.
    const struct
    {
        uint8_t visibility;
        float start, fog, fullFog;
    } cases[] = {{0, 0.0f, 1, 1}, {1, 0.0f, 1, 0}, {2, 0.0f, 0, 0}, {2, 0.25f, 0.25f, 0.25f}};
    for (const auto& c : cases)
    {
        PlotFadeRecord r{};
        r.fogWeight = r.fullFogWeight = c.start;
        FOWFade_Step(r, c.visibility, true, 0.1f);
        EXPECT_EQ(r.fogWeight, c.fog) << int(c.visibility);
        EXPECT_EQ(r.fullFogWeight, c.fullFog) << int(c.visibility);
    }
}

// A wrapping map's view past the seam: plots across it lie outside the rectangle.
TEST(FOWFade, ThePlotRectangleOfTheViewAndTheSeam)
{
    WorldGrid grid;
    WorldGrid::Init(grid, {8, 6}, true, 64);
    const ZhqVector2 a = WorldGrid::GetPlotCentre(grid, 1, 1), b = WorldGrid::GetPlotCentre(grid, 3, 2);
    // The corners are the centres of plots (1, 1) and (3, 2). The expected edges lie one below the
    // low plot and two above the high one: 1 - 1 = 0, 3 + 2 = 5, 2 + 2 = 4.
    const float lo[2] = {a.x, a.y}, hi[2] = {b.x, b.y};
    const FOWPlotRect r = FOWContext_GetViewPlotRect(grid.worldToHex, lo, hi, false, true, 8, 6);
    EXPECT_EQ(r.x0, 0);
    EXPECT_EQ(r.y0, 0);
    EXPECT_EQ(r.x1, 5);
    EXPECT_EQ(r.y1, 4);
    const ZhqVector2 left = WorldGrid::GetPlotCentre(grid, -2, 1);
    const float seamLo[2] = {left.x, left.y};
    const FOWPlotRect seam = FOWContext_GetViewPlotRect(grid.worldToHex, seamLo, hi, true, true, 8, 6);
    EXPECT_EQ(seam.x0, -3) << "columns are not clamped on a wrapping view";

    PlotVisibilityMap map;
    map.Init(grid);
    map.SetAll(2);
    // Both records start active with a 1 s delay, so after the 0.5 s update the one inside is
    // still waiting. Column 7 equals -1 modulo 8, which -3..5 would contain, but the update is
    // expected to go by the stored column and end that fade.
    for (int32_t x : {0, 7})
        map.GetFade(0, x, 2) = Started(0, 1.0f, 1.0f);
    FOWFade_Update(map, seam, 0.5f);
    EXPECT_EQ(map.GetFade(0, 0, 2).active, 1) << "inside";
    EXPECT_EQ(map.GetFade(0, 7, 2).active, 0) << "column 7 is across the seam from -3..5";
    EXPECT_EQ(map.GetFade(0, 7, 2).fogWeight, 0.0f);
}
