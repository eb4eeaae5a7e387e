// The transition blend over a contour: heights pulled toward the contour's target by the
// profiles, raise and lower permissions, a fixed base, and the dominant profile's ID word.
#include "PassRunFixture.h"

#include "Synthesis/Passes/FillIDPass.h"
#include "Synthesis/Passes/TransitionHeightBlendPass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace TransitionBlendTests
{
using namespace Synthesis;
using SynthesisTest::HeightCapturePass;
using SynthesisTest::HeightPass;
using SynthesisTest::LinesGraph;

constexpr uint32_t kLand = 0x1000000;
constexpr uint32_t kWater = 0x2000000;
constexpr uint32_t kBeach = 21, kCliff = 22;

// Heights 0 to 65,535 in steps of 1 (stored by truncation); 10 left of column 96, 60 from it.
struct BlendRun : SynthesisTest::PassRun
{
    FillIDPass fill;
    HeightPass base{[](int32_t x, int32_t) { return x < 96 ? 10u : 60u; }};
    HeightCapturePass heights;
    BlendRun() : PassRun({192, 128}, 12, 10, 32.0f)
    {
        settings.minHeight = 0.0f;
        settings.maxHeight = 65535.0f;
        settings.minApron = {64, 64};
        settings.tileSize = {128, 128};
        fill.value = kLand;
    }
    bool Run(MapPass& pass, int32_t threads = 4) { return Go({&fill, &base, &pass, &heights}, threads); }
};

// Reach 16; sample 0.25 at the end of the reach rising to 1 on the line.
const float kRamp[2] = {0.25f, 1.0f};
const CurveTable kProfiles[2] = {CurveTable{kRamp, 2}, CurveTable{kRamp, 2}};
const uint32_t kProfileIds[6] = {kBeach, 0, 0, kCliff, 0, 0};

TransitionHeightBlendPass MakePass(const TransitionRecord* records, int32_t count)
{
    TransitionHeightBlendPass pass;
    pass.graphId = 1;
    pass.cellMask = 0xFFFFFFFFu;
    pass.reach = 16.0f;
    pass.channelCount = 3;
    pass.channels[0] = 0; // target height
    pass.channels[1] = 1; // weight of profile 0
    pass.channels[2] = 2; // weight of profile 1
    pass.transitionCount = count;
    pass.transitions = records;
    return pass;
}

TEST(TransitionBlendTest, RecordsRaiseLowerFixTheBaseAndTakeTheProfileId)
{
    // A contour along world y = 64 with target height 100 and all weight on profile 0.
    const struct
    {
        uint32_t mask, flags;
        float fixedBase;
        int32_t x, y;
        float height;
        uint32_t id;
    } cases[] = {
        {kLand, 3, 0, 64, 64, 100, kLand},  // on the line: the target
        {kLand, 3, 0, 64, 72, 66, kLand},   // half the reach: 0.625 of the way
        {kLand, 3, 0, 64, 80, 32, kLand},   // exactly at the reach: sample 0 (0.25)
        {kLand, 3, 0, 64, 84, 10, kLand},   // beyond the reach: kept
        {kLand, 11, 0, 64, 84, 10, kBeach}, // beyond the reach, bit 3: kept, yet the first profile's ID
        {kLand, 11, 0, 64, 72, 66, kBeach}, // blended and takes the ID
        {kLand, 1, 0, 64, 72, 10, kLand},   // may only lower: a raise is refused
        {kLand, 2, 0, 160, 72, 85, kLand},  // may raise 60 toward 100
        {kLand, 1, 0, 160, 72, 60, kLand},  // 60 -> 85 would be a raise
        {kLand, 6, 50, 32, 84, 50, kLand},  // fixed base, raise only: out of reach, below the base -> raised to it
        {kLand, 6, 50, 160, 84, 60, kLand}, // above the base: left alone
        {kLand, 6, 50, 32, 72, 81, kLand},  // blended from the base, not the cell: 0.375 * 50 + 62.5
        {kWater, 11, 0, 64, 64, 10, kLand}, // no record matches: the cell is left alone
    };
    for (const auto& c : cases)
    {
        LinesGraph contour({{{16, 64}, {48, 64}, {80, 64}, {112, 64}, {144, 64}, {176, 64}}}, 3);
        contour.Set(0, 0, 6, 100.0f);
        contour.Set(1, 0, 6, 1.0f);
        BlendRun run;
        run.structures.push_back(contour.Slot(1));
        const TransitionRecord records[1] = {{c.mask, c.fixedBase, c.flags, 2, kProfiles, kProfileIds}};
        TransitionHeightBlendPass pass = MakePass(records, 1);
        ASSERT_TRUE(run.Run(pass));
        EXPECT_EQ(run.heights.At(c.x, c.y), c.height) << "flags " << c.flags << " at " << c.x << "," << c.y;
        EXPECT_EQ(run.capture.At(c.x, c.y), c.id) << "flags " << c.flags << " at " << c.x << "," << c.y;
    }
}

TEST(TransitionBlendTest, TheFirstMatchingRecordRulesAndEqualBlendsKeepTheEarlierSegment)
{
    // A U: the first leg along y = 56 (target 100, profile 0), back along y = 72 (target 200,
    // profile 1). Cell (32, 64) is 8 from both legs, so both give the same blend.
    LinesGraph contour({{{16, 56}, {48, 56}, {80, 56}, {80, 72}, {48, 72}, {16, 72}}}, 3);
    contour.Set(0, 0, 3, 100.0f);
    contour.Set(0, 3, 6, 200.0f);
    contour.Set(1, 0, 3, 1.0f);
    contour.Set(2, 3, 6, 1.0f);
    BlendRun run;
    run.structures.push_back(contour.Slot(1));
    // The second record would lower only; the first, matching too, is the one used.
    const TransitionRecord records[2] = {{kLand, 0, 11, 2, kProfiles, kProfileIds},
                                         {0xFFFFFFFFu, 0, 1, 2, kProfiles, kProfileIds}};
    TransitionHeightBlendPass pass = MakePass(records, 2);
    ASSERT_TRUE(run.Run(pass));
    EXPECT_EQ(run.heights.At(32, 64), 66.0f); // 0.375 * 10 + 0.625 * 100, not 128 from the later leg
    EXPECT_EQ(run.capture.At(32, 64), kBeach);
    EXPECT_EQ(run.heights.At(32, 72), 200.0f);
    EXPECT_EQ(run.capture.At(32, 72), kCliff);
}

TEST(TransitionBlendTest, WithoutItsContourOrItsProfilesThePassChangesNothing)
{
    const float heightAt64 = 10.0f;
    for (const int c : {0, 1, 2})
    {
        LinesGraph contour({{{16, 64}, {48, 64}, {80, 64}}}, 3);
        contour.Set(0, 0, 3, 100.0f);
        contour.Set(1, 0, 3, 1.0f);
        BlendRun run;
        run.structures.push_back(contour.Slot(1));
        const TransitionRecord records[1] = {{kLand, 0, 11, c == 1 ? 0u : 2u, kProfiles, kProfileIds}};
        TransitionHeightBlendPass pass = MakePass(records, 1);
        if (c == 0)
            pass.graphId = 7; // no such graph
        if (c == 2)
            pass.reach = 0.0f;
        ASSERT_TRUE(run.Run(pass));
        EXPECT_EQ(run.heights.At(48, 64), heightAt64) << c;
        EXPECT_EQ(run.capture.At(48, 64), kLand) << c;
    }
}
TEST(TransitionBlendTest, HostileContoursLeaveCellsAsTheyWere)
{
    const struct
    {
        const char* name;
        float target, weight, reach;
        int32_t channelCount;
        uint32_t profileCount;
    } cases[] = {
        {"target not a number", NAN, 1.0f, 16.0f, 3, 2},  {"weight not a number", 100.0f, NAN, 16.0f, 3, 2},
        {"reach not a number", 100.0f, 1.0f, NAN, 3, 2},  {"negative reach", 100.0f, 1.0f, -16.0f, 3, 2},
        {"no weight channel", 100.0f, 1.0f, 16.0f, 1, 2}, {"more channels than there are", 100.0f, 1.0f, 16.0f, 9, 0},
    };
    for (const auto& c : cases)
    {
        LinesGraph contour({{{16, 64}, {48, 64}, {80, 64}}}, 3);
        contour.Set(0, 0, 3, c.target);
        contour.Set(1, 0, 3, c.weight);
        BlendRun run;
        run.structures.push_back(contour.Slot(1));
        // Flags 3 (raise and lower) without bit 3: a cell is written only with a number.
        const TransitionRecord records[1] = {{kLand, 0, 3, c.profileCount, kProfiles, kProfileIds}};
        TransitionHeightBlendPass pass = MakePass(records, 1);
        pass.reach = c.reach;
        pass.channelCount = c.channelCount;
        ASSERT_TRUE(run.Run(pass)) << c.name;
        for (const int32_t y : {56, 64, 72})
        {
            EXPECT_EQ(run.heights.At(48, y), 10.0f) << c.name << " row " << y;
            EXPECT_EQ(run.capture.At(48, y), kLand) << c.name << " row " << y;
        }
    }
}
} // namespace TransitionBlendTests
