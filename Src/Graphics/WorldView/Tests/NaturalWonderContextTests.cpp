/*
 * Checks a delayed linear fade and the context that keeps natural wonders and river sources as
 * records found by plot. The order of calls is setup with the map size, a model list of known name
 * hashes, placements, then visibility events, with Update carrying the time. An event that changes
 * a plot queues its wonder on an active list; updates run the model and mesh fades, and a settled
 * wonder leaves the list. The art reload test builds its own context because it needs a material
 * set.
 */
#include "Graphics/WorldView/FadeValue.h"
#include "Graphics/WorldView/NaturalWonderContext.h"
#include "Graphics/WorldView/TerrainMaterialSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace NaturalWonderContextTests
{
using WorldView::FadeValue;
using WorldView::NaturalWonderContext;

constexpr uint32_t kFalls = 0xF00Du;
constexpr uint32_t kSpring = 0x5EEDu;

uint64_t Key(int64_t x, int64_t y)
{
    // Column in the low 32 bits, row in the high 32: Key(3, 4) is 0x0000000400000003. Narrowing
    // the column first keeps a negative one out of the row: Key(-1, 3) still has row 3.
    return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

struct WonderFixture
{
    explicit WonderFixture(int32_t width = 20, int32_t height = 12, bool wrap = true)
    {
        WorldView::WorldInfo info;
        info.mapWidth = width;
        info.mapHeight = height;
        info.wrapX = wrap;
        wonders.Setup(info, nullptr);
        wonders.SetModelList({{nullptr, kFalls, 0, 0}, {nullptr, kSpring, 0, 0}});
    }
    // A test may have called Shutdown itself, so a second call must do no harm.
    ~WonderFixture() { wonders.Shutdown(); }
    // Frames until the wonder is off the active list (at most 100).
    int Settle(float dt)
    {
        int frames = 0;
        // The limit makes a fade that never ends show up as a wrong frame count, not as a hang.
        while (wonders.GetActiveCount() > 0 && frames < 100)
        {
            wonders.Update(dt);
            ++frames;
        }
        return frames;
    }
    NaturalWonderContext wonders;
};
} // namespace NaturalWonderContextTests

using namespace NaturalWonderContextTests;

TEST(FadeValue, HoldsThroughTheDelayThenRunsLinearly)
{
    struct Case
    {
        const char* name;
        float delay, duration;
        std::vector<float> steps;
        float value;
        bool finished;
    };
    // Half-way: steps of 0.5 and 1.5 make 2, less the delay of 1 leaves 1 of the 2 to run, so the
    // value is 0.2 + 0.5 * 0.8 = 0.6. A NaN step has to end the fade, since a NaN elapsed time
    // would never compare as past the end.
    const Case cases[] = {{"before the delay", 1.0f, 2.0f, {0.5f}, 0.2f, false},
                          {"half-way", 1.0f, 2.0f, {0.5f, 1.5f}, 0.6f, false},
                          {"past the end", 1.0f, 2.0f, {2.0f, 2.0f}, 1.0f, true},
                          {"no delay, no length", 0.0f, 0.0f, {0.0f}, 1.0f, true},
                          {"zero length after a delay", 1.0f, 0.0f, {1.0f}, 1.0f, true},
                          {"a step that is not a number", 1.0f, 2.0f, {std::nanf("")}, 1.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FadeValue fade;
        fade.Start(c.delay, c.duration, 0.2f, 1.0f, true);
        EXPECT_FLOAT_EQ(fade.value, c.delay == 0.0f && c.duration == 0.0f ? 1.0f : 0.2f);
        for (float dt : c.steps)
            fade.Advance(dt);
        EXPECT_FLOAT_EQ(fade.value, c.value);
        EXPECT_EQ(fade.finished != 0, c.finished);
        EXPECT_EQ(fade.active, 1) << "only the owner clears it";
    }
}

TEST(NaturalWonderRecords, AddsOnlyNewKnownWondersOnTheMap)
{
    WonderFixture f;
    const uint64_t falls[] = {Key(3, 4), Key(4, 4), Key(3, 5)};
    f.wonders.AddNaturalWonder(falls, 3, 2, kFalls);
    ASSERT_EQ(f.wonders.GetRecordCount(), 1u);
    const NaturalWonderContext::Record* record = f.wonders.GetWonderAt(4, 4);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(f.wonders.GetWonderAt(3, 5), record);
    // q is the column less half the row, 3 - 4 / 2 = 1, taken from the first plot given; (4, 4)
    // would give 2.
    EXPECT_EQ(record->q, 3 - 2);
    EXPECT_EQ(record->r, 4);
    EXPECT_EQ(record->rotation, 2);
    EXPECT_EQ(record->plotCount, 3);
    EXPECT_NE(f.wonders.GetFlags() & NaturalWonderContext::kActive, 0);
    EXPECT_EQ(f.wonders.GetWonderAt(3, 4, true), nullptr) << "the river sources have their own grid";

    struct Case
    {
        const char* name;
        std::vector<uint64_t> plots;
        uint32_t hash;
        bool river;
    };
    // Rows end at 11 here. River sources at columns -1 and 20 are refused although the map wraps;
    // a wonder's footprint does get its columns wrapped. In the first case the occupied first plot
    // refuses the whole placement, even with (9, 9) free.
    const Case refused[] = {{"the same first plot again", {Key(3, 4), Key(9, 9)}, kFalls, false},
                            {"an unknown piece", {Key(8, 8)}, 0xBADu, false},
                            {"no plots", {}, kFalls, false},
                            {"a row below the map", {Key(2, 12)}, kFalls, false},
                            {"a river source left of the map", {Key(-1, 3)}, kSpring, true},
                            {"a river source right of the map", {Key(20, 3)}, kSpring, true},
                            {"a river source below the map", {Key(3, 12)}, kSpring, true},
                            {"an unknown river source", {Key(3, 3)}, 0xBADu, true}};
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        if (c.river)
            f.wonders.AddRiverSource(c.plots[0], 0, c.hash);
        else
            f.wonders.AddNaturalWonder(c.plots.data(), static_cast<uint32_t>(c.plots.size()), 0, c.hash);
        EXPECT_EQ(f.wonders.GetRecordCount(), 1u);
    }
    f.wonders.AddRiverSource(Key(3, 4), 5, kSpring);
    const NaturalWonderContext::Record* spring = f.wonders.GetWonderAt(3, 4, true);
    ASSERT_NE(spring, nullptr);
    EXPECT_NE(spring->flags & NaturalWonderContext::kRiverSource, 0);
    EXPECT_EQ(spring->plotCount, 1);
}

TEST(NaturalWonderRecords, SeamWondersWrapAndRecordsComeInBlocksOf15)
{
    WonderFixture f;
    // A footprint across the seam, keyed from the far side, with more plots than a record keeps.
    const uint64_t seam[] = {Key(21, 6), Key(19, 6), Key(20, 6), Key(21, 7), Key(19, 7),
                             Key(20, 7), Key(22, 6), Key(22, 7), Key(18, 6)};
    f.wonders.AddNaturalWonder(seam, 9, 0, kFalls);
    const NaturalWonderContext::Record* record = f.wonders.GetWonderAt(1, 6);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->plotCount, NaturalWonderContext::kMaxPlots);
    EXPECT_EQ(record->plots[0].x, 1);
    // q uses the wrapped column, 21 - 20 = 1, less half of row 6, so it may be negative: -2.
    EXPECT_EQ(record->q, 1 - 3);
    EXPECT_EQ(f.wonders.GetWonderAt(-1, 6), record) << "a column left of the seam wraps";
    EXPECT_EQ(f.wonders.GetWonderAt(18, 6), nullptr) << "the eighth plot is not kept";

    // Row 0 is clear of the seam footprint, so all 15 are accepted; with the first that makes 16,
    // one more than a block holds.
    for (int32_t i = 1; i <= 15; ++i)
    {
        const uint64_t plot = Key(i, 0);
        f.wonders.AddNaturalWonder(&plot, 1, 0, kFalls);
    }
    EXPECT_EQ(f.wonders.GetRecordCount(), 16u);
    EXPECT_EQ(f.wonders.GetBlockCount(), 2u);

    // Without a wrap, a column off the map is refused.
    WonderFixture flat(20, 12, false);
    flat.wonders.AddNaturalWonder(seam, 9, 0, kFalls);
    // The first plot, column 21, is off the map and refuses the whole footprint, though columns 18
    // and 19 lie on it.
    EXPECT_EQ(flat.wonders.GetRecordCount(), 0u);
}

TEST(NaturalWonderFades, VisiblePlotsFadeModelsInAndTheMeshOut)
{
    WonderFixture f;
    const uint64_t falls[] = {Key(3, 4), Key(4, 4)};
    f.wonders.AddNaturalWonder(falls, 2, 0, kFalls);
    f.wonders.Update(0.1f);
    // A placement sets kActive without queuing anything; an update that finds the list empty
    // clears it.
    EXPECT_EQ(f.wonders.GetFlags() & NaturalWonderContext::kActive, 0) << "nothing queued: nothing to do";
    const NaturalWonderContext::Record& w = *f.wonders.GetWonderAt(3, 4);

    // Revealed first: the models stay out, the mesh fades in.
    f.wonders.OnPlotVisibilityChanged(Key(4, 4), 1, 1.0f, 0.0f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 1u);
    EXPECT_EQ(f.Settle(0.25f), 4);
    EXPECT_FLOAT_EQ(w.meshFade.value, 1.0f);
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f);
    EXPECT_EQ(w.plots[1].current, 1);
    EXPECT_EQ(w.plots[0].current, 0) << "only the plot that changed";
    EXPECT_EQ(w.flags & NaturalWonderContext::kQueued, 0);

    // Then visible, with a delay: the models fade in after it, the mesh out from where it was.
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 2, 1.0f, 0.5f);
    f.wonders.OnPlotVisibilityChanged(Key(3, 4), 2, 1.0f, 0.5f); // no change: nothing restarts
    EXPECT_EQ(f.wonders.GetActiveCount(), 1u);
    f.wonders.Update(0.25f);
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f);
    EXPECT_FLOAT_EQ(w.meshFade.value, 1.0f);
    // 1.0 has passed since the event: 0.5 of delay, then half of the run of 1. Both fades share
    // that timing, so they cross at 0.5.
    f.wonders.Update(0.75f);
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.5f);
    EXPECT_FLOAT_EQ(w.meshFade.value, 0.5f);
    EXPECT_EQ(f.Settle(0.5f), 1);
    EXPECT_FLOAT_EQ(w.modelFade.value, 1.0f);
    EXPECT_FLOAT_EQ(w.meshFade.value, 0.0f);
    EXPECT_EQ(f.wonders.GetFlags() & NaturalWonderContext::kActive, 0);

    // A plot without a wonder changes nothing.
    f.wonders.OnPlotVisibilityChanged(Key(10, 10), 2, 1.0f, 0.0f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 0u);
}

TEST(NaturalWonderFades, ALocalPlayerChangeResetsEveryWonder)
{
    WonderFixture f;
    const uint64_t falls = Key(3, 4), other = Key(8, 8);
    f.wonders.AddNaturalWonder(&falls, 1, 0, kFalls);
    f.wonders.AddNaturalWonder(&other, 1, 0, kFalls);
    f.wonders.AddRiverSource(Key(12, 2), 0, kSpring);
    f.wonders.OnPlotVisibilityChanged(falls, 2, 0.0f, 0.0f);
    f.Settle(0.1f);
    ASSERT_FLOAT_EQ(f.wonders.GetWonderAt(3, 4)->modelFade.value, 1.0f);

    f.wonders.OnLocalPlayerChanged(0);
    // Wonders at rest are queued too, even the river source that no event has touched: 2 + 1 = 3.
    EXPECT_EQ(f.wonders.GetActiveCount(), 3u);
    for (const auto& [x, y, river] : {std::tuple{3, 4, false}, std::tuple{8, 8, false}, std::tuple{12, 2, true}})
    {
        const NaturalWonderContext::Record& w = *f.wonders.GetWonderAt(x, y, river);
        EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f);
        EXPECT_EQ(w.modelFade.active, 0);
        EXPECT_EQ(w.plots[0].target, 0);
    }
    // The reset puts the values at 0 directly, with no fade running, so a single update settles
    // the plots and empties the list.
    EXPECT_EQ(f.Settle(0.1f), 1);
    EXPECT_EQ(f.wonders.GetWonderAt(3, 4)->plots[0].current, 0);
    // The next player's events reveal it again.
    f.wonders.OnPlotVisibilityChanged(falls, 2, 0.0f, 0.0f);
    // This is the same event as before the change. Had the reset left the plot at 2, it would
    // count as no change and queue nothing.
    EXPECT_EQ(f.wonders.GetActiveCount(), 1u);
}

TEST(NaturalWonderFades, AnArtReloadRelinksAndShowsEveryWonderAfresh)
{
    // Art whose material set has no wonder pieces any more.
    TerrainMaterialSet reloaded;
    WorldView::WorldInfo info;
    info.mapWidth = 20;
    info.mapHeight = 12;
    NaturalWonderContext wonders;
    // The material set is declared before the context, so it is destroyed after it and outlives
    // the pointer passed here.
    wonders.Setup(info, &reloaded);
    wonders.SetModelList({{nullptr, kFalls, 0, 0}});
    const uint64_t falls = Key(3, 4);
    wonders.AddNaturalWonder(&falls, 1, 0, kFalls);
    wonders.OnPlotVisibilityChanged(falls, 2, 0.0f, 0.0f);
    wonders.Update(0.1f);
    const NaturalWonderContext::Record& w = *wonders.GetWonderAt(3, 4);
    ASSERT_FLOAT_EQ(w.modelFade.value, 1.0f);
    ASSERT_EQ(w.model, 0);

    // The listener runs on a worker: the context takes the change at its next update.
    WorldView::NaturalWonderArtListener listener(wonders);
    listener.OnArtDefsChanged(3);
    EXPECT_EQ(w.model, 0);
    wonders.Update(0.1f);
    EXPECT_EQ(w.model, -1) << "no entry has its name any more";
    EXPECT_FLOAT_EQ(w.modelFade.value, 0.0f) << "the fades start again at rest";
    EXPECT_EQ(wonders.GetActiveCount(), 0u);
    wonders.Shutdown();
}

TEST(NaturalWonderHostileInput, ManyPlacementsAndOddKeys)
{
    WonderFixture f(300, 250, true);
    // The plots are all different and reach row 233 of 250. Their number passes 65535, so a record
    // index needs more than 16 bits.
    for (int32_t i = 0; i < 70000; ++i)
    {
        const uint64_t plot = Key(i % 300, i / 300);
        f.wonders.AddNaturalWonder(&plot, 1, static_cast<uint32_t>(i), kFalls);
    }
    EXPECT_EQ(f.wonders.GetRecordCount(), 70000u);
    // Adding 14 rounds up: 70014 / 15 gives 4667 blocks, the last holding 10 records.
    EXPECT_EQ(f.wonders.GetBlockCount(), (70000u + 14u) / 15u);
    // kSpring is a known piece, so only the plot can cause a refusal. Column 2147483647 wraps to
    // 247, which the loop filled in row 0; rows do not wrap, so the others are off the map.
    for (uint64_t key : {Key(-1, -1), Key(0x7FFFFFFF, 0), Key(0, 0x7FFFFFFF), ~uint64_t{0}})
    {
        f.wonders.AddRiverSource(key, 0, kSpring);
        f.wonders.AddNaturalWonder(&key, 1, 0, kSpring);
        f.wonders.OnPlotVisibilityChanged(key, 2, 1.0f, 0.0f);
    }
    EXPECT_EQ(f.wonders.GetRecordCount(), 70000u) << "(2^31 - 1, 0) wraps onto a plot that has a wonder";
    f.wonders.OnLocalPlayerChanged(0);
    // The reset leaves no fade running, so one update must drain the whole list, however long.
    f.wonders.Update(0.1f);
    EXPECT_EQ(f.wonders.GetActiveCount(), 0u);
    f.wonders.Shutdown();
    EXPECT_EQ(f.wonders.GetRecordCount(), 0u);
    EXPECT_EQ(f.wonders.GetWonderAt(0, 0), nullptr);
}
