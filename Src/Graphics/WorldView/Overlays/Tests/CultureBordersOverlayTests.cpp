/*
 * Drives the culture, highlight and religion border overlays through their public calls and checks
 * cells, flags and chosen styles rather than pixels. A test lays out a small map as text rows and
 * loads and creates an overlay on it; the plot at (x, y) is then cell x + y * width. In the
 * culture and highlight overlays a changed owner requests a rebuild, Update turns the request into
 * a build, and Flush returns with no build running. Chunk numbers are therefore read only after
 * Flush, where a value other than kNone shows that the build reached the plot.
 */
#include "Graphics/WorldView/Overlays/BorderedHighlightsOverlay.h"
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"
#include "Graphics/CommandStream.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using BorderTestFixture::Map;

struct FreshOverlay
{
    // The members are destroyed in reverse order, so the overlay goes before the map whose params
    // it was created from.
    explicit FreshOverlay(const std::vector<std::string>& rows, bool wrap = false) : map(rows, wrap)
    {
        overlay.Load({});
        overlay.Create(map.params);
    }
    const Borders::BorderCell& Cell(int x, int y) const
    {
        // There is no range check here, so callers pass only plots inside the grid.
        return overlay.GetCells()[static_cast<size_t>(x + y * map.width)];
    }
    Map map;
    CultureBordersOverlay overlay;
};

// Each case changes one plot on an ownerless 5 x 5 map. Owners at or above the count of 64 are
// stored as none, which the plot already has, so they change nothing and request nothing.
TEST(CultureBordersOverlayTest, SetPlotOwnerMarksTheOldRegionAndRequestsARebuild)
{
    struct Case
    {
        const char* name;
        bool wrap;
        int x, y;
        uint32_t owner;
        bool requested;
        // The changed plot itself is not listed: only its neighbours are marked. On an even row
        // the neighbours above and below sit at x - 1 and x, so (2, 2) marks (1, 1), (2, 1), (1,
        // 3) and (2, 3).
        std::vector<std::pair<int, int>> dirty;
    } cases[] = {
        // Every neighbour of a fresh plot has the old (no) owner.
        {"interior", false, 2, 2, 3, true, {{2, 3}, {1, 2}, {2, 1}, {1, 1}, {3, 2}, {1, 3}}},
        {"owner at the count is none", false, 2, 2, 64, false, {}},
        {"owner above the count is none", false, 2, 2, 900, false, {}},
        // Column 0 of an even row: west neighbours wrap to column 4.
        {"seam neighbours marked", true, 0, 2, 1, true, {{0, 3}, {4, 2}, {0, 1}, {4, 1}, {1, 2}, {4, 3}}},
        {"edges skipped", false, 0, 0, 1, true, {{0, 1}, {1, 0}}},
        {"outside the grid ignored", false, 7, 1, 1, false, {}},
        {"negative row ignored", false, 1, -1, 1, false, {}},
    };
    for (const Case& c : cases)
    {
        FreshOverlay f({".....", ".....", ".....", ".....", "....."}, c.wrap);
        f.overlay.SetPlotOwner(Map::Key(c.x, c.y), c.owner);
        EXPECT_EQ(f.overlay.IsRebuildRequested(), c.requested) << c.name;
        size_t dirtyCount = 0;
        for (const auto& cell : f.overlay.GetCells())
            dirtyCount += cell.dirty;
        // The total and the named cells work together: if each listed cell is dirty and the totals
        // match, no other cell was marked.
        EXPECT_EQ(dirtyCount, c.dirty.size()) << c.name;
        for (const auto& [x, y] : c.dirty)
            EXPECT_EQ(f.Cell(x, y).dirty, 1) << c.name << " " << x << "," << y;
    }
}

TEST(CultureBordersOverlayTest, SameOwnerAgainRequestsNothing)
{
    FreshOverlay f({"...", "...", "..."});
    f.overlay.SetPlotOwner(Map::Key(1, 1), 2);
    // Update and Flush use up the first request. Without them the flag would still be set and
    // could not show whether the second call asked for anything.
    f.overlay.Update(0);
    f.overlay.Flush(0);
    EXPECT_FALSE(f.overlay.IsRebuildRequested());
    f.overlay.SetPlotOwner(Map::Key(1, 1), 2);
    EXPECT_FALSE(f.overlay.IsRebuildRequested());
}

TEST(CultureBordersOverlayTest, PlotsOwnerTakesAtMostTheRecordsRoom)
{
    FreshOverlay f({std::string(100, '.')});
    std::vector<uint64_t> plots;
    for (int x = 0; x < 100; ++x)
        plots.push_back(Map::Key(x, 0));
    // The record claims 100 plots but only the first 64 are taken: x = 63 gets owner 5, while x =
    // 64 keeps the value 64, which here means no owner.
    f.overlay.SetPlotsOwner({0, 32, 5, 100, plots.data()});
    EXPECT_EQ(f.Cell(63, 0).owner, 5u);
    EXPECT_EQ(f.Cell(64, 0).owner, 64u);
}

// Bad sizes or matrices do not make Create fail. The overlay counts as created but has no cells,
// and the later calls must cope with that.
TEST(CultureBordersOverlayTest, OutsideNumbersLeaveAnEmptyOverlay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t width, height;
        float matrixEntry;
    } cases[] = {{"zero width", 0, 4, 1.0f},
                 {"negative height", 4, -2, 1.0f},
                 {"too wide", 16385, 2, 1.0f},
                 {"non-finite matrix", 4, 4, nan}};
    for (const Case& c : cases)
    {
        // The map starts from one valid row and the params are changed afterwards, so the bad
        // number reaches only Create.
        Map map({"...."}, false);
        map.params.width = c.width;
        map.params.height = c.height;
        map.params.hexToWorld.mRow1.y = c.matrixEntry;
        CultureBordersOverlay overlay;
        overlay.Load({});
        EXPECT_TRUE(overlay.Create(map.params)) << c.name;
        EXPECT_TRUE(overlay.IsCreated()) << c.name;
        EXPECT_TRUE(overlay.GetCells().empty()) << c.name;
        // With no cells, neither an owner change nor MarkAllDirty may leave a request or a build
        // behind.
        overlay.SetPlotOwner(Map::Key(0, 0), 1);
        overlay.MarkAllDirty();
        overlay.Update(0);
        overlay.Flush(0);
        EXPECT_FALSE(overlay.IsRebuildRequested()) << c.name;
        EXPECT_FALSE(overlay.IsBuilding()) << c.name;
    }
}

TEST(CultureBordersOverlayTest, ARequestDuringABuildWaitsForTheNextUpdate)
{
    FreshOverlay f({"....", "....", "...."});
    f.overlay.SetPlotOwner(Map::Key(1, 1), 0);
    // Pretend a build is running: the update neither waits nor starts another.
    f.overlay.GetBuilder()->inFlight.store(1);
    f.overlay.Update(0);
    // Both flags are set at once: the request is kept beside the running build instead of being
    // dropped or merged into it.
    EXPECT_TRUE(f.overlay.IsRebuildRequested());
    EXPECT_TRUE(f.overlay.IsBuilding());
    // No real job stands behind the count, so the test has to lower it itself before the next
    // Update can start a build.
    f.overlay.GetBuilder()->inFlight.store(0);
    f.overlay.Update(0);
    EXPECT_FALSE(f.overlay.IsRebuildRequested());
    f.overlay.Flush(0);
    EXPECT_FALSE(f.overlay.IsBuilding());
    EXPECT_NE(f.Cell(1, 1).lineChunk, Borders::kNone);
}

// The style list is static and outlives a test, so the destructor empties it however the test
// ends.
struct StyleReset
{
    ~StyleReset() { SplineBorderStyles::Clear(); }
};

TEST(CultureBordersOverlayTest, StylesPickTexturesAndTints)
{
    StyleReset reset;
    SplineBorderStyles::List().push_back({Platform::HashString("CultureBorders"), 21, {1, 0, 0, 1}, 0.3f, 0.7f});
    SplineBorderStyles::List().push_back({Platform::HashString("OpenCultureBorders"), 22, {0, 1, 0, 1}, 0.4f, 0.8f});
    // This repeats the first key with other values. The lookups below still give texture 21 and
    // brightness 0.7, so the first match wins.
    SplineBorderStyles::List().push_back({Platform::HashString("CultureBorders"), 99, {0, 0, 1, 1}, 0.1f, 0.1f});
    FreshOverlay f({"..."});
    // An unknown key leaves the defaults in place: texture 4 for owner 3 and a saturation of 0.5.
    f.overlay.SetStyle(Platform::HashString("NoSuchStyle"));
    EXPECT_EQ(f.overlay.GetSplineTexture(3), 4u);
    EXPECT_FLOAT_EQ(f.overlay.GetMidFOWSaturation(), 0.5f);
    f.overlay.SetStyle(Platform::HashString("CultureBorders"));
    EXPECT_EQ(f.overlay.GetSplineTexture(3), 21u);
    EXPECT_FLOAT_EQ(f.overlay.GetMidFOWBrightness(), 0.7f);
    EXPECT_FLOAT_EQ(f.overlay.GetStyleColour()[0], 1.0f);
    // Owner 3 is not major in the fixture's mask: the second key applies.
    f.overlay.SetOwnerStyle(Platform::HashString("CultureBorders"), Platform::HashString("OpenCultureBorders"), 3);
    EXPECT_EQ(f.overlay.GetSplineTexture(3), 22u);
    // When neither key is known, owner 4 falls back to the style given to the whole overlay, hence
    // texture 21.
    f.overlay.SetOwnerStyle(Platform::HashString("Missing"), Platform::HashString("Missing"), 4);
    EXPECT_EQ(f.overlay.GetSplineTexture(4), 21u);
}

TEST(CultureBordersOverlayTest, FlushBuildsAPendingRequestAndLeavesNothingInFlight)
{
    FreshOverlay f({"...", "...", "..."});
    f.overlay.SetPlotOwner(Map::Key(1, 1), 0);
    // Update is never called here: Flush must start the waiting build itself as well as finish it.
    f.overlay.Flush(0);
    EXPECT_FALSE(f.overlay.IsBuilding());
    EXPECT_FALSE(f.overlay.IsRebuildRequested());
    EXPECT_NE(f.Cell(1, 1).lineChunk, Borders::kNone);
}

TEST(CultureBordersOverlayTest, ASecondGameAfterShutdownBuildsAgain)
{
    FreshOverlay f({"...", "...", "..."});
    f.overlay.SetPlotOwner(Map::Key(1, 1), 0);
    f.overlay.Update(0);
    // Shutdown comes straight after Update with no Flush between, so it has to deal with a build
    // that may still be running.
    f.overlay.Shutdown(0);
    EXPECT_FALSE(f.overlay.IsCreated());
    EXPECT_TRUE(f.overlay.GetLinePages().empty());
    // Load is not repeated: what it set up must survive Shutdown, so that Create alone is enough
    // for the next game.
    f.overlay.Create(f.map.params);
    f.overlay.SetPlotOwner(Map::Key(1, 1), 0);
    f.overlay.Update(0);
    f.overlay.Flush(0);
    EXPECT_NE(f.Cell(1, 1).lineChunk, Borders::kNone);
}

TEST(CultureBordersOverlayTest, OwnersOutOfRangeAreDrawnOpaqueWhite)
{
    FreshOverlay f({"..."});
    float primary[4], secondary[4], fill[4];
    // 64 equals the owner count and is the first value out of range. All four channels of each
    // colour must be 1, alpha included.
    f.overlay.GetOwnerColours(64, primary, secondary, fill);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(primary[i], 1.0f);
        EXPECT_EQ(secondary[i], 1.0f);
        EXPECT_EQ(fill[i], 1.0f);
    }
}

TEST(BorderedHighlightsOverlayTest, ColourIndexesAtOrAboveTheCountStoreNone)
{
    Map map({"....", "....", "...."}, false);
    map.params.ownerCount = 3;
    BorderedHighlightsOverlay overlay;
    overlay.Load({});
    overlay.Create(map.params);
    EXPECT_STREQ(overlay.GetName(), "BorderedHighlights");
    // With a count of 3, index 3 is the first one outside. It is stored as 3, the none value for
    // this map, so the fresh plot does not change and no rebuild is requested.
    overlay.SetPlotOwner(Map::Key(1, 1), 3);
    EXPECT_EQ(overlay.GetCells()[5].owner, 3u);
    EXPECT_FALSE(overlay.IsRebuildRequested());
    // Two touching groups of different indexes: two areas, each with its own chain.
    overlay.SetPlotOwner(Map::Key(1, 1), 0);
    overlay.SetPlotOwner(Map::Key(2, 1), 1);
    overlay.Update(0);
    overlay.Flush(0);
    // On a map four wide, (1, 1) is cell 1 + 1 * 4 = 5 and (2, 1) is cell 6.
    const uint16_t a = overlay.GetCells()[5].lineChunk, b = overlay.GetCells()[6].lineChunk;
    EXPECT_NE(a, Borders::kNone);
    EXPECT_NE(b, Borders::kNone);
    EXPECT_NE(a, b);
}
// Unlike the culture overlay, this one only stores the owner. It still turns 900 into 64 and
// ignores (9, 9), which lies off the 4 x 3 map.
TEST(ReligionBorderOverlayTest, OwnersAreStoredPlainly)
{
    Map map({"....", "....", "...."}, false);
    ReligionBorderOverlay overlay("ReligionBorder#1");
    overlay.Load({});
    overlay.Create(map.params);
    // The name drops the part of the constructor's text that starts at the number sign.
    EXPECT_STREQ(overlay.GetName(), "ReligionBorder");
    overlay.SetPlotOwner(Map::Key(1, 1), 7);
    overlay.SetPlotOwner(Map::Key(2, 1), 900);
    overlay.SetPlotOwner(Map::Key(9, 9), 1);
    EXPECT_EQ(overlay.GetCells()[5].owner, 7u);
    EXPECT_EQ(overlay.GetCells()[6].owner, 64u);
    // No neighbour marked, no rebuild asked.
    for (const auto& cell : overlay.GetCells())
        EXPECT_EQ(cell.dirty, 0);
    EXPECT_FALSE(overlay.IsRebuildRequested());
}

} // namespace
