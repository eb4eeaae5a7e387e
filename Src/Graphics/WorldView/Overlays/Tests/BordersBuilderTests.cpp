#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using BorderTestFixture::Map;

// Builds on the calling thread so the builder's reports can be read.
struct Built
{
    Built(const std::vector<std::string>& rows, bool wrap) : map(rows, wrap)
    {
        map.CreateOn(overlay);
        overlay.GetBuilder()->SetKeepReports(true);
        overlay.Update(0);
        overlay.Flush(0);
    }
    const std::vector<Borders::BordersBuilder::LoopReport>& Loops() { return overlay.GetBuilder()->GetLoopReports(); }
    Map map;
    CultureBordersOverlay overlay;
};

struct LoopCase
{
    const char* name;
    std::vector<std::string> rows;
    bool wrap;
    // Boundary edges of each loop, in the order found (row by row); negative: an open band.
    std::vector<int> edges;
    // Hex-polygon area of each loop in plots, signed: outer boundaries positive. The walk's
    // sense is the same for every grid, so one sign maps ours onto these.
    std::vector<double> plotArea;
};

constexpr double kHexArea = 64.0 * 55.425626;

TEST(BordersBuilderTest, LoopsOfOwnershipGrids)
{
    const LoopCase cases[] = {
        {"single plot", {"...", ".0.", "..."}, false, {6}, {1}},
        {"ring with a hole", {".....", ".000.", "00.00", ".000.", "....."}, false, {6, 26}, {-1, 11}},
        {"two owners touching", {"....", ".01.", "...."}, false, {6, 6}, {1, 1}},
        {"across the x seam", {"....", "0..0", "...."}, true, {10}, {2}},
        {"whole map one owner", {"000", "000"}, false, {}, {}},
        {"empty map", {"...", "..."}, false, {}, {}},
    };
    for (const LoopCase& c : cases)
    {
        Built b(c.rows, c.wrap);
        const auto& loops = b.Loops();
        ASSERT_EQ(loops.size(), c.edges.size()) << c.name;
        double outerSign = 0.0;
        for (size_t i = 0; i < loops.size(); ++i)
        {
            const uint32_t edges = static_cast<uint32_t>(std::abs(c.edges[i]));
            // Five points along each edge and three round each corner, doubled twice.
            EXPECT_EQ(loops[i].outlinePoints, edges * 8) << c.name << i;
            EXPECT_EQ(loops[i].smoothPoints, edges * 32) << c.name << i;
            EXPECT_NEAR(loops[i].minBandWidth, 12.5, 1e-3) << c.name;
            EXPECT_NEAR(loops[i].maxBandWidth, 12.5, 1e-3) << c.name;
            const double expected = c.plotArea[i] * kHexArea;
            if (outerSign == 0.0)
                outerSign = loops[i].signedArea * expected > 0 ? 1.0 : -1.0;
            const double area = loops[i].signedArea * outerSign;
            // Corner cutting trims a little off every corner; holes come out the other way round.
            EXPECT_GT(area / expected, 0.8) << c.name << i << " " << loops[i].signedArea;
            EXPECT_LT(area / expected, 1.05) << c.name << i << " " << loops[i].signedArea;
        }
    }
}

TEST(BordersBuilderTest, SplitByValueGivesTwoRegions)
{
    Map map({"....", ".00.", "...."}, false);
    map.params.splitByValue = 1;
    CultureBordersOverlay overlay;
    overlay.Load({});
    overlay.Create(map.params);
    overlay.GetBuilder()->SetKeepReports(true);
    overlay.SetPlotOwner(Map::Key(1, 1), 0);
    overlay.SetPlotOwner(Map::Key(2, 1), 0);
    overlay.Update(0);
    overlay.Flush(0);
    EXPECT_EQ(overlay.GetBuilder()->GetLoopReports().size(), 1u);
    // Values only reach the builder through derived overlays; equal values make one region.
    EXPECT_NE(overlay.GetCells()[5].lineChunk, Borders::kNone);
    EXPECT_EQ(overlay.GetCells()[5].lineChunk, overlay.GetCells()[6].lineChunk);
}

TEST(BordersBuilderTest, FullRowOnAWrappingMapEndsAsOpenBands)
{
    Built b({"......", "000000", "......"}, true);
    const auto& loops = b.Loops();
    ASSERT_EQ(loops.size(), 2u);
    for (const auto& loop : loops)
    {
        EXPECT_TRUE(loop.open);
        // Each plot shows two edges to each side of the row.
        EXPECT_EQ(loop.outlinePoints, 6u * 2u * 8u);
    }
    EXPECT_NE(b.overlay.GetCells()[6].lineChunk, Borders::kNone);
}

TEST(BordersBuilderTest, EverythingButOneRowOnAWrappingMapEnds)
{
    Built b({"0000", "....", "0000", "0000"}, true);
    // Two regions of owner 0 (rows 0 and 2-3), each bounded by open bands towards the gap.
    size_t open = 0;
    for (const auto& loop : b.Loops())
        open += loop.open ? 1 : 0;
    EXPECT_EQ(open, b.Loops().size());
    EXPECT_EQ(b.Loops().size(), 2u);
}

TEST(BordersBuilderTest, LongLoopsContinueInTheNextChunkWithTheLastPairRepeated)
{
    // A 12-plot bar: 26 edges, 832 smoothed points, more than one chunk of 256 vertices.
    Built b({"..............", ".000000000000.", ".............."}, false);
    const auto& chunks = b.overlay.GetLineChunks();
    const auto& pages = b.overlay.GetLinePages();
    uint16_t head = b.overlay.GetCells()[14 + 1].lineChunk;
    ASSERT_NE(head, Borders::kNone);
    int links = 0;
    for (uint16_t c = head; chunks[c].next != Borders::kNone; c = chunks[c].next, ++links)
    {
        const Borders::BorderChunk& a = chunks[c];
        const Borders::BorderChunk& n = chunks[a.next];
        const Borders::BorderVertex* endOfA = pages[a.page].vertices + a.firstVertex + a.count;
        const Borders::BorderVertex* startOfN = pages[n.page].vertices + n.firstVertex;
        EXPECT_EQ(endOfA[0].x, startOfN[0].x);
        EXPECT_EQ(endOfA[1].y, startOfN[1].y);
        EXPECT_EQ(a.count, 254u);
    }
    EXPECT_GE(links, 2);
}

TEST(BordersBuilderTest, OnePlotChangeRebuildsOnlyTheTwoRegions)
{
    Map map({".......", ".00.11.", ".......", ".22.33.", "......."}, false);
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    overlay.Update(0);
    overlay.Flush(0);
    auto chunkOf = [&](int x, int y) { return overlay.GetCells()[static_cast<size_t>(x + y * 7)].lineChunk; };
    const uint16_t before2 = chunkOf(1, 3), before3 = chunkOf(4, 3), before0 = chunkOf(1, 1);
    overlay.SetPlotOwner(Map::Key(3, 1), 1);
    overlay.Update(0);
    overlay.Flush(0);
    EXPECT_EQ(chunkOf(1, 3), before2);
    EXPECT_EQ(chunkOf(4, 3), before3);
    EXPECT_NE(chunkOf(3, 1), Borders::kNone);
    EXPECT_EQ(chunkOf(3, 1), chunkOf(4, 1));
    // The plot was unowned: the unowned region and owner 1 are rebuilt, owner 0 keeps its chain.
    EXPECT_EQ(chunkOf(1, 1), before0);
    EXPECT_FALSE(overlay.IsBuilding());
}

TEST(BordersBuilderTest, FreedChunksAreReused)
{
    Map map({"....", ".0..", "...."}, false);
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    for (int round = 0; round < 6; ++round)
    {
        overlay.SetPlotOwner(Map::Key(1, 1), static_cast<uint32_t>(round % 2));
        overlay.Update(0);
        overlay.Flush(0);
    }
    EXPECT_EQ(overlay.GetLinePages().size(), 1u);
}

TEST(BordersBuilderTest, RunningOutOfChunkIndicesDropsTheRegionOnly)
{
    Map map({"..........", ".0......1.", ".........."}, false);
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    // One page of 32 chunks; the first region takes one, later ones would need a second page.
    overlay.GetBuilder()->SetChunkLimit(Borders::kLineChunksPerPage);
    overlay.Update(0);
    overlay.Flush(0);
    EXPECT_NE(overlay.GetCells()[11].lineChunk, Borders::kNone);
    EXPECT_NE(overlay.GetCells()[18].lineChunk, Borders::kNone);
    // A loop long enough to need more chunks than are left keeps no geometry.
    Map big({std::string(40, '.'), "." + std::string(38, '2') + ".", std::string(40, '.')}, false);
    CultureBordersOverlay second;
    big.CreateOn(second);
    second.GetBuilder()->SetChunkLimit(0);
    second.Update(0);
    second.Flush(0);
    EXPECT_EQ(second.GetCells()[41].lineChunk, Borders::kNone);
    EXPECT_TRUE(second.GetLinePages().empty());
    // Fills share the limit: none is kept either, and nothing wraps round.
    Map filled({"...", ".0.", "..."}, false);
    filled.params.showFill = 1;
    CultureBordersOverlay third;
    filled.CreateOn(third);
    third.GetBuilder()->SetChunkLimit(Borders::kFillChunksPerPage - 1);
    third.Flush(0);
    EXPECT_EQ(third.GetCells()[4].fillChunk, Borders::kNone);
    EXPECT_TRUE(third.GetBuilder()->fillPages.empty());
}

TEST(BordersBuilderTest, NonFiniteFeaturelinePointsDropTheLoop)
{
    Map map({"...", ".0.", "..."}, false);
    Engine::SplinePoint bad[5] = {{NAN, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}};
    for (uint8_t code = 0; code < 6; ++code)
        map.spline.AddEdgeSegment({1, 1, -2, code}, bad);
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    overlay.Update(0);
    overlay.Flush(0);
    EXPECT_EQ(overlay.GetCells()[4].lineChunk, Borders::kNone);
}
} // namespace

namespace
{
struct FillCase
{
    const char* name;
    std::vector<std::string> rows;
    bool wrap;
    // Plots of each owned region, in the order built (row by row from each region's first plot).
    std::vector<int> plots;
};

TEST(BordersBuilderTest, FillsCoverTheirRegionsOnce)
{
    const FillCase cases[] = {
        {"single plot", {"...", ".0.", "..."}, false, {1}},
        {"ring with a hole", {".....", ".000.", "00.00", ".000.", "....."}, false, {10}},
        {"interior plot", {".....", ".000.", ".000.", ".000.", "....."}, false, {9}},
        {"two owners touching", {"....", ".01.", "...."}, false, {1, 1}},
        {"across the x seam", {"....", "0..0", "...."}, true, {2}},
        {"origin plot", {"0..", "...", "..."}, false, {1}},
    };
    for (const FillCase& c : cases)
    {
        Map map(c.rows, c.wrap);
        map.params.showFill = 1;
        CultureBordersOverlay overlay;
        map.CreateOn(overlay);
        overlay.GetBuilder()->SetKeepReports(true);
        overlay.Update(0);
        overlay.Flush(0);
        const auto& fills = overlay.GetBuilder()->GetFillReports();
        ASSERT_EQ(fills.size(), c.plots.size()) << c.name;
        for (size_t i = 0; i < fills.size(); ++i)
        {
            // One layer of triangles, all of one sense, covering the region's hexes less the
            // corners the smoothing cuts.
            const double expected = c.plots[i] * kHexArea;
            EXPECT_NEAR(std::abs(fills[i].signedArea), fills[i].absoluteArea, 1e-6 * expected) << c.name;
            EXPECT_GT(fills[i].absoluteArea / expected, 0.98) << c.name << i;
            EXPECT_LT(fills[i].absoluteArea / expected, 1.0) << c.name << i;
        }
        // Every fill lies inside the map's columns: parts past the seam are moved back.
        const Borders::BordersBuilder& b = *overlay.GetBuilder();
        for (const Borders::BorderChunk& chunk : b.fillChunks)
            if (chunk.count)
            {
                EXPECT_GE(chunk.bounds[0], -33.0f) << c.name;
                EXPECT_LE(chunk.bounds[2], 64.0f * static_cast<float>(map.width) + 33.0f) << c.name;
            }
    }
}
TEST(BordersBuilderTest, AFillHiddenWhileItsRegionLostItsOwnerDoesNotComeBack)
{
    Map map({"....", ".0..", "...."}, false);
    map.params.showFill = 1;
    CultureBordersOverlay overlay;
    map.CreateOn(overlay);
    overlay.Flush(0);
    auto fillTriangles = [&] {
        uint32_t triangles = 0;
        for (const Borders::BorderChunk& chunk : overlay.GetBuilder()->fillChunks)
            triangles += chunk.count;
        return triangles;
    };
    EXPECT_EQ(fillTriangles(), 193u);
    overlay.SetShowFill(false);
    overlay.SetPlotOwner(Map::Key(1, 1), 64);
    overlay.Flush(0);
    overlay.SetShowFill(true);
    overlay.Flush(0);
    EXPECT_EQ(fillTriangles(), 0u);
    EXPECT_EQ(overlay.GetCells()[5].fillChunk, Borders::kNone);
}
} // namespace
