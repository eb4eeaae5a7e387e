/*
 * Checks how a set of map plots becomes a list of placed effects and then a stream of effect
 * requests. A packed key is turned into a plot index and a world position, the entry is stored in
 * pages, and each update posts one request per entry. The fixture wires a default effect through
 * the consumer into the effect system, then gives that system to the fallout context. Entry order
 * matters throughout, since removal fills the gap with the last entry.
 */
#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Scene/VisualEffectSystem/Tests/VFXTesting.h"
#include "Graphics/WorldView/Terrain/FalloutContext.h"
#include "Platform/StandInTrace.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace FalloutContextTests
{
using WorldView::FalloutContext;

constexpr int32_t kWidth = 20;
constexpr int32_t kHeight = 16;

// Puts x in the low 32 bits and y in the high 32. The cast to uint32_t keeps the sign bits of a
// negative x out of the y half: Key(-1, 3) is 0x00000003ffffffff.
uint64_t Key(int64_t x, int64_t y)
{
    return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

class FalloutContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registry.defaultEffect = &asset.record;
        consumer.SetRegistries(&registry, nullptr);
        consumer.Load(&effects);
        // x = 2q + r + 10, y = 3r + 20; the third axis adds nothing.
        info.mapWidth = kWidth;
        info.mapHeight = kHeight;
        // Row 0 weighs q, row 1 weighs r and row 3 is the shift. The factors differ, so swapped
        // axes would give wrong positions.
        info.hexToWorld[0][0] = 2.0f;
        info.hexToWorld[1][0] = 1.0f;
        info.hexToWorld[1][1] = 3.0f;
        info.hexToWorld[3][0] = 10.0f;
        info.hexToWorld[3][1] = 20.0f;
        // Init comes first because it drops the effect system. Create comes last and supplies the
        // map size, without which keys are ignored.
        fallout.Init();
        fallout.SetEffectSystem(&effects);
        fallout.Create(info, nullptr);
    }
    // Runs before the members are destroyed, so the consumer and the effect system both still
    // exist when they are separated.
    void TearDown() override
    {
        Platform::StandInTrace::Disable();
        consumer.Teardown(&effects);
    }

    // Keeps the order of the entries, so tests can see which slot a removal refilled.
    std::vector<uint32_t> PlotIndices() const
    {
        std::vector<uint32_t> indices;
        for (const FalloutContext::Entry& entry : fallout.GetEntries())
            indices.push_back(entry.plotIndex);
        return indices;
    }

    VFXTesting::Registry registry;
    VFXTesting::Asset asset{{1}};
    Graphics::VFXArtDefConsumer consumer;
    Graphics::VisualEffectSystem effects;
    WorldView::WorldInfo info;
    // Declared after the effect system it points to, and so destroyed before it.
    FalloutContext fallout;
};

TEST_F(FalloutContextTest, PlotsMapToTheWorldThroughTheirCubeCoordinates)
{
    // Plot (7, 4) traced: q = 7 - 2 = 5 and r = 4, so x = 10 + 4 + 10 = 24 and y = 12 + 20 = 32.
    // Its plot index is 4 * 20 + 7 = 87.
    struct Case
    {
        int32_t x, y;
        float worldX, worldY;
    };
    // q = x - floor(y / 2): y odd with x 0 gives q = -(y - 1) / 2.
    const Case cases[] = {
        {0, 0, 10.0f, 20.0f},
        {3, 0, 16.0f, 20.0f},
        {0, 5, 2.0f * -2 + 5 + 10.0f, 35.0f},
        {0, 15, 2.0f * -7 + 15 + 10.0f, 65.0f},
        {7, 4, 2.0f * 5 + 4 + 10.0f, 32.0f},
    };
    for (const Case& c : cases)
        fallout.AddFallout(Key(c.x, c.y));
    const std::vector<FalloutContext::Entry> entries = fallout.GetEntries();
    // Both arrays are indexed together below, so a wrong size must end the test here.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].plotIndex, static_cast<uint32_t>(cases[i].y * kWidth + cases[i].x));
        EXPECT_EQ(entries[i].x, cases[i].worldX);
        EXPECT_EQ(entries[i].y, cases[i].worldY);
        EXPECT_EQ(entries[i].z, 0.0f) << "no height sampler: on the ground plane";
    }
}

TEST_F(FalloutContextTest, EffectsSitOnTheTerrainHeight)
{
    // A flat grid gives 7.5 however the samples are blended, so the exact comparison holds. Plot
    // (2, 2) lies at x 14, y 26, well below the maxima of 100.
    Engine::TerrainHeightParameters parameters;
    parameters.width = 8;
    parameters.height = 8;
    parameters.maxX = 100.0f;
    parameters.maxY = 100.0f;
    Engine::TerrainHeightSampler heights;
    ASSERT_TRUE(heights.Initialize(parameters, nullptr));
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            heights.GetGrid().SetSample(x, y, 7.5f);
    // Creates the context again to replace the null sampler from SetUp.
    fallout.Create(info, &heights);
    fallout.AddFallout(Key(2, 2));
    ASSERT_EQ(fallout.GetEntries().size(), 1u);
    EXPECT_EQ(fallout.GetEntries()[0].z, 7.5f);
}

TEST_F(FalloutContextTest, AddingAndRemovingKeepOneEntryPerPlot)
{
    fallout.AddFallout(Key(1, 1));
    fallout.AddFallout(Key(2, 1));
    fallout.AddFallout(Key(1, 1));
    EXPECT_EQ(PlotIndices(), (std::vector<uint32_t>{21, 22}));
    // Removing a plot without fallout changes nothing; removing the first moves the last in.
    fallout.RemoveFallout(Key(5, 5));
    // The list is now 21, 22, 23. Removing 21 moves 23 into the first slot, which gives 23, 22.
    fallout.AddFallout(Key(3, 1));
    fallout.RemoveFallout(Key(1, 1));
    EXPECT_EQ(PlotIndices(), (std::vector<uint32_t>{23, 22}));
    // A second removal finds nothing. The plot can then be added again, and it goes to the end
    // rather than to its old slot.
    fallout.RemoveFallout(Key(1, 1));
    fallout.AddFallout(Key(1, 1));
    EXPECT_EQ(PlotIndices(), (std::vector<uint32_t>{23, 22, 21}));
}

TEST_F(FalloutContextTest, PagesFillAndEmptyFromTheEnd)
{
    fallout.AddFallout(Key(4, 4));
    EXPECT_EQ(fallout.GetUsedPages(), 1u);
    fallout.RemoveFallout(Key(4, 4));
    EXPECT_EQ(fallout.GetUsedPages(), 0u);
    EXPECT_EQ(fallout.GetFreePages(), 1u);
    EXPECT_TRUE(fallout.GetEntries().empty());

    // A page holds 254 entries, so 255 plots need a second page with a single entry. The indices
    // run from 0 to 254.
    for (uint32_t plot = 0; plot < 255; ++plot)
        fallout.AddFallout(Key(plot % kWidth, plot / kWidth));
    EXPECT_EQ(fallout.GetUsedPages(), 2u);
    EXPECT_EQ(fallout.GetFreePages(), 0u) << "the free page is taken before a new one";
    // The one entry of the second page fills the hole; its page goes back to the free list.
    fallout.RemoveFallout(Key(0, 0));
    EXPECT_EQ(fallout.GetUsedPages(), 1u);
    EXPECT_EQ(fallout.GetFreePages(), 1u);
    // Plot 254 was the last entry and now sits in the slot that plot 0 left.
    EXPECT_EQ(PlotIndices().front(), 254u);

    // Shutdown keeps the pages; nothing is a plot until the next Create.
    fallout.Shutdown();
    EXPECT_EQ(fallout.GetUsedPages(), 0u);
    EXPECT_EQ(fallout.GetFreePages(), 2u);
    fallout.AddFallout(Key(1, 1));
    EXPECT_TRUE(fallout.GetEntries().empty());
    fallout.Create(info, nullptr);
    fallout.AddFallout(Key(1, 1));
    EXPECT_EQ(PlotIndices(), (std::vector<uint32_t>{21}));
    // One of the two kept pages is in use again, so no new one was needed.
    EXPECT_EQ(fallout.GetFreePages(), 1u);
}

TEST_F(FalloutContextTest, KeysOffTheMapAreIgnored)
{
    // Column and row need their own range checks. The packed key plus 1 turns (19, 15) into (20,
    // 15), whose index 320 is one past the last plot, and the largest pair would overflow a 32-bit
    // index.
    const uint64_t keys[] = {
        Key(-1, -1),
        Key(-1, 3),
        Key(3, -1),
        Key(0x7fffffff, 0),
        Key(0, kHeight),
        Key(kWidth - 1, kHeight - 1) + 1,
        Key(0x7fffffff, 0x7fffffff),
        // One column past the edge would be the first plot of the next row.
        Key(kWidth, 0),
    };
    for (uint64_t key : keys)
    {
        fallout.AddFallout(key);
        // Removal gets the same keys, since it too must reject them before touching any plot
        // state.
        fallout.RemoveFallout(key);
    }
    EXPECT_TRUE(fallout.GetEntries().empty());
    // The far corner, 15 * 20 + 19 = 319, is still valid, so the limits are not too tight.
    fallout.AddFallout(Key(kWidth - 1, kHeight - 1));
    EXPECT_EQ(PlotIndices(), (std::vector<uint32_t>{kWidth * kHeight - 1}));
}

TEST_F(FalloutContextTest, UpdatePlaysTheFalloutEffectOnEveryPlot)
{
    fallout.AddFallout(Key(3, 0));
    fallout.AddFallout(Key(0, 5));
    fallout.Update(2);
    // The second update posts the same two keys again, so two plots and two updates make four
    // requests.
    fallout.Update(2);
    // One-shot, fog-tested requests keyed by the context and the plot, posted every update.
    const uint64_t owner = reinterpret_cast<uintptr_t>(&fallout);
    const std::vector<Graphics::VFXRequest> posted = effects.PeekRequests();
    ASSERT_EQ(posted.size(), 4u);
    struct Expected
    {
        uint32_t plot;
        float x, y;
    };
    // Plot 100 is (0, 5): q = -2 and r = 5, so x = -4 + 5 + 10 = 11 and y = 15 + 20 = 35.
    const Expected expected[] = {{3, 16, 20}, {100, 11, 35}, {3, 16, 20}, {100, 11, 35}};
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(posted[i].key, Graphics::VFXKey(owner, expected[i].plot, 0, 0)) << i;
        EXPECT_FLOAT_EQ(posted[i].position[0], expected[i].x) << i;
        EXPECT_FLOAT_EQ(posted[i].position[1], expected[i].y) << i;
        EXPECT_EQ(posted[i].flags, Graphics::VFXRequestFlags::kEffect | Graphics::VFXRequestFlags::kFogTested);
    }
}

TEST_F(FalloutContextTest, WithoutAnEffectSystemNothingHappens)
{
    fallout.AddFallout(Key(1, 1));
    fallout.SetEffectSystem(nullptr);
    // With no effect system, adding and removing are both ignored. Plot 22 never enters the list
    // and plot 21 stays in it.
    fallout.AddFallout(Key(2, 2));
    fallout.RemoveFallout(Key(1, 1));
    fallout.Update(0);
    EXPECT_EQ(effects.GetPendingRequests(), 0u);
    EXPECT_EQ(PlotIndices(), (std::vector<uint32_t>{21}));
    // Init drops the system and frees everything.
    fallout.SetEffectSystem(&effects);
    // Unlike Shutdown, which keeps its pages on the free list, Init leaves neither used nor free
    // pages.
    fallout.Init();
    EXPECT_EQ(fallout.GetBitCount(), 0u);
    EXPECT_EQ(fallout.GetUsedPages() + fallout.GetFreePages(), 0u);
}
} // namespace FalloutContextTests
