/*
 * Checks the feature grid and its store of line points on small maps built in memory. A grid is
 * driven in a fixed order: Create with a map and optional splines, SetPlotFlags for the plots,
 * LinkEdges to fill in bits that depend on neighbours, then Build for the outlines that GetOutline
 * and GetEdgeOutline return. Tests that need just cells or positions stop before Build. One test
 * writes its outlines to an SVG file for outside tools to judge, and the last feeds in degenerate
 * and oversized lines.
 */
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/FeatureLineStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace FeatureGridTests
{
using namespace FeatureFlags;

// Moves a kind into its field of the flags word. SetPlotFlags takes the whole word, so edge bits
// are or-ed onto this value.
constexpr uint32_t KindBits(uint32_t kind)
{
    return kind << kKindShift;
}

// Width, height and wrapping are stored twice, in the grid and beside it, and both must agree;
// build test maps here to keep them in step.
FeatureGridMap MakeMap(int32_t width, int32_t height, bool wraps)
{
    FeatureGridMap map;
    WorldGrid::Init(map.grid, {width, height}, wraps, 64);
    map.width = width;
    map.height = height;
    map.wraps = wraps;
    return map;
}

// A map of land with the given plots set to other kinds.
struct GridFixture
{
    // The list names plots by row-major index: 9 on a map 6 wide is column 9 % 6 = 3, row 9 / 6 =
    // 1. An entry replaces the land flags of its plot instead of adding to them, so it must carry
    // its kind bits. LinkEdges has to come after the last SetPlotFlags because it reads the kinds
    // of neighbouring plots.
    FeatureGrid grid;
    GridFixture(int32_t width, int32_t height, bool wraps, std::vector<std::pair<int32_t, uint32_t>> kinds = {})
    {
        grid.Create(MakeMap(width, height, wraps), nullptr);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                grid.SetPlotFlags(x, y, KindBits(kLand), 0);
        for (const auto& [index, flags] : kinds)
            grid.SetPlotFlags(index % width, index / width, flags, 0);
        grid.LinkEdges();
        grid.Build();
    }
};

// Rounds down to a multiple of 1/128, the step outline points are stored in: 1.01 becomes 129/128
// = 1.0078125, and -0.001 becomes -1/128. The division is by a power of two, so results can be
// compared exactly.
float Quantised(float v)
{
    return std::floor(v * 128.0f) / 128.0f;
}
} // namespace FeatureGridTests

using namespace FeatureGridTests;

TEST(FeatureLineStore, RunsFillThePagesFirstFitAndHandlesAreChecked)
{
    FeatureLineStore store;
    std::vector<ZhqVector2> points(512, ZhqVector2{1.0f, 2.0f});
    const uint32_t a = store.Add(points.data(), 500);
    const uint32_t b = store.Add(points.data(), 11); // 511 in page 1
    const uint32_t c = store.Add(points.data(), 1);  // page 1 would reach 512: new page
    const uint32_t d = store.Add(points.data(), 512);
    EXPECT_EQ(FeatureLineStore::Page(a), 1u);
    EXPECT_EQ(FeatureLineStore::Page(b), 1u);
    EXPECT_EQ(FeatureLineStore::First(b), 500u);
    EXPECT_EQ(FeatureLineStore::Page(c), 2u);
    EXPECT_EQ(FeatureLineStore::Page(d), 3u) << "a full page run takes a page of its own";
    EXPECT_EQ(FeatureLineStore::Count(d), 512u);
    // Counts stored points, not page space: 500 + 11 + 1 + 512 = 1024. The slots left free in
    // pages 1 and 2 are not included.
    EXPECT_EQ(store.GetPointCount(), 1024u);
    for (uint32_t handle : {a, b, c, d})
        EXPECT_NE(store.Points(handle), nullptr);
    // MakeHandle counts pages from 0 while Page reports them from 1. So page 3 here would be a
    // fourth page, page 1 is the one holding the single point of c, and page 0 holds 511 points,
    // which makes 511 the first unused index.
    struct Bad
    {
        const char* name;
        uint32_t handle;
    } bad[] = {{"none", 0},
               {"page past the end", FeatureLineStore::MakeHandle(3, 0, 1)},
               {"past the used points", FeatureLineStore::MakeHandle(1, 0, 2)},
               {"first past the used points", FeatureLineStore::MakeHandle(0, 511, 1)}};
    for (const Bad& h : bad)
    {
        EXPECT_FALSE(store.IsValid(h.handle)) << h.name;
        EXPECT_EQ(store.Points(h.handle), nullptr) << h.name;
    }
    // A run has to fit in one page of 512 points and must not be empty. Both refusals return 0,
    // the handle that the table above expects to be invalid.
    EXPECT_EQ(store.Add(points.data(), 513), 0u);
    EXPECT_EQ(store.Add(points.data(), 0), 0u);
}

TEST(FeatureGrid, PlotsNoLineCrossesKeepThePlainHexagon)
{
    // Plot 9 is water: it and its land neighbours get coast bits, yet no line bends them.
    GridFixture f(6, 4, false, {{9, KindBits(kWater)}});
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
        {
            const FeatureCell& cell = f.grid.GetCell(x, y);
            const FeatureRun outline = f.grid.GetOutline(cell);
            ASSERT_EQ(outline.count, 6u) << x << "," << y;
            for (int32_t k = 0; k < 6; ++k)
            {
                const ZhqVector2 corner = f.grid.GetCorner(x, y, k);
                // Stored points are rounded, so the corner must be rounded the same way before an
                // exact comparison.
                EXPECT_EQ(outline.points[k].x, Quantised(corner.x));
                EXPECT_EQ(outline.points[k].y, Quantised(corner.y));
                const FeatureRun edge = f.grid.GetEdgeOutline(cell, k);
                ASSERT_EQ(edge.count, 2u);
                // Edge k starts at ring point k and has two points. For edge 5 those are points 5
                // and 6, so the ring has a closing point that the outline's count of 6 leaves out.
                EXPECT_EQ(edge.points, outline.points + k) << "edge runs share the ring";
            }
        }
    // Plot 9 is (3, 1). This shows that the coast bits were really set, so the plain hexagons
    // above are not just the result of a map without coast.
    EXPECT_NE(f.grid.GetCell(3, 1).flags & (0x3Fu << kCoastShift), 0u);
}

TEST(FeatureGrid, LinkEdgesCompletesCoastMountainAndGameplayBits)
{
    FeatureGrid grid;
    grid.Create(MakeMap(4, 4, true), nullptr);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            grid.SetPlotFlags(x, y, KindBits(kLand), 0);
    // (1, 1): a river on edge 0 without its second bit, gameplay bits on edges 0, 4 and 5.
    grid.SetPlotFlags(1, 1, KindBits(kLand) | 1u, 0x31u);
    grid.SetPlotFlags(2, 2, KindBits(kWater), 0);
    grid.SetPlotFlags(0, 2, KindBits(kMountain), 0);
    // This plot touches the mountain at (0, 2) across the seam: edge 2 of an even row leads to
    // column -1 of row 3, which wraps to column 3. The mountain bit is expected here although the
    // plot has no kind of its own.
    grid.SetPlotFlags(3, 3, KindBits(kNone), 0);
    grid.LinkEdges();
    int32_t nx, ny;
    // NeighbourPlot is static and is given no map size, so it may return a plot outside the map;
    // GetCell folds such coordinates back in.
    FeatureGrid::NeighbourPlot(1, 1, 0, nx, ny);
    // An edge e is edge (e + 3) % 6 when seen from the other plot. Edge 0 is therefore checked as
    // 3, edge 4 as 1 and edge 5 as 2.
    EXPECT_NE(grid.GetCell(nx, ny).flags & (1u << (kSecondRiverShift + 3)), 0u);
    EXPECT_NE(grid.GetCell(nx, ny).extra & (1u << 3), 0u);
    FeatureGrid::NeighbourPlot(1, 1, 4, nx, ny);
    EXPECT_NE(grid.GetCell(nx, ny).extra & (1u << 1), 0u);
    FeatureGrid::NeighbourPlot(1, 1, 5, nx, ny);
    EXPECT_NE(grid.GetCell(nx, ny).extra & (1u << 2), 0u);
    for (int32_t e = 0; e < 6; ++e)
    {
        FeatureGrid::NeighbourPlot(2, 2, e, nx, ny);
        const uint32_t neighbourKind = KindOf(grid.GetCell(nx, ny).flags);
        const bool coast = neighbourKind == kLand || neighbourKind == kMountain;
        EXPECT_EQ((grid.GetCell(2, 2).flags >> (kCoastShift + e)) & 1u, coast ? 1u : 0u) << e;
        FeatureGrid::NeighbourPlot(0, 2, e, nx, ny);
        EXPECT_NE(grid.GetCell(nx, ny).flags & (1u << (kMountainShift + (e + 3) % 6)), 0u) << e;
    }
}

TEST(FeatureGrid, NeighboursWrapInXAndReflectInY)
{
    const FeatureGrid grid = [] {
        FeatureGrid g;
        g.Create(MakeMap(6, 4, true), nullptr);
        // The plot index goes into the top five bits as a tag, so a lookup shows which cell it
        // reached. Indices 0 to 23 fit below 32. LinkEdges is not called, so the tags stay as
        // written.
        for (int32_t i = 0; i < 24; ++i)
            g.SetPlotFlags(i % 6, i / 6, KindBits(kLand) | static_cast<uint32_t>(i) << 27, 0);
        return g;
    }();
    auto id = [&](const FeatureCell& cell) { return static_cast<int32_t>(cell.flags >> 27); };
    struct Case
    {
        int32_t x, y, edge, expected; // plot index
    } cases[] = {
        {0, 2, 3, 2 * 6 + 5}, // westmost across edge 3: eastmost of the same row
        {5, 2, 0, 2 * 6 + 0}, // and back
        {2, 0, 4, 1 * 6 + 1}, // top row: row -1 (column 1) reflects to row 1
        {2, 3, 1, 3 * 6 + 3}, // bottom row: row 4 (column 3) reflects to row 3
        {2, 1, 7, 2 * 6 + 3}, // edges taken mod 6
    };
    for (const Case& c : cases)
        EXPECT_EQ(id(grid.GetNeighbourCell(c.x, c.y, c.edge)), c.expected) << c.x << "," << c.y << " e" << c.edge;
    // Columns wrap by a true modulo: -13 on a width of 6 gives 5. Rows reflect until they fall
    // inside: -3 becomes 3, and 9 becomes 7 - 9 = -2, then 2. In the last case the large product
    // is a multiple of 6 just above 2^31, so adding INT32_MIN leaves 64 without overflow, and 64 %
    // 6 = 4.
    struct Off
    {
        int32_t x, y, expected;
    } off[] = {{-1, 0, 5},        {-13, 1, 6 + 5},
               {7, 2, 13},        {2, -3, 3 * 6 + 2},
               {2, 9, 2 * 6 + 2}, {INT32_MIN, 0, static_cast<int32_t>((16LL * 6 * 22369622 + INT32_MIN) % 6)}};
    for (const Off& o : off)
        EXPECT_EQ(id(grid.GetCell(o.x, o.y)), o.expected) << o.x << "," << o.y;
    // The mask tells real neighbours from reflected ones. GetNeighbourCell still returns a cell
    // across edge 4 of the top row, but the mask leaves that edge out.
    EXPECT_EQ(grid.GetInMapEdgeMask(0, 0) & (1u << 3), 1u << 3) << "wraps";
    EXPECT_EQ(grid.GetInMapEdgeMask(0, 0) & (1u << 4), 0u) << "no reflection";
}

TEST(FeatureGrid, InsideTestAndNearestEdge)
{
    GridFixture f(6, 4, false, {{9, KindBits(kWater)}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t x = 2, y = 1; // land beside the water plot (3, 1) across edge 0
    const FeatureCell& cell = f.grid.GetCell(x, y);
    ASSERT_NE(cell.flags & (1u << kCoastShift), 0u);
    const ZhqVector2 centre = f.grid.GetPlotCentre(x, y);
    const ZhqVector2 mid = f.grid.GetEdgeMidpoint(x, y, 0);
    // Runs from the centre to the middle of the coast edge, so a factor below 1 stays within the
    // plot and one above 1 lies in the water.
    const ZhqVector2 toward = {mid.x - centre.x, mid.y - centre.y};
    struct Case
    {
        const char* name;
        ZhqVector2 position;
        bool inside;
    } cases[] = {
        {"centre", centre, true},
        {"15.9 units out", {centre.x + 15.9f, centre.y}, true},
        {"half-way to the coast edge", {centre.x + 0.5f * toward.x, centre.y + 0.5f * toward.y}, true},
        {"past the coast edge", {centre.x + 1.2f * toward.x, centre.y + 1.2f * toward.y}, false},
        {"past a plain edge counts as inside", f.grid.GetNeighbourCentre(x, y, 3), true},
        {"NaN", {nan, centre.y}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.grid.IsInsideOutline(c.position, centre, cell), c.inside) << c.name;
    // The midpoint of an edge must give back that edge. Corners, which are equally near to two
    // edges, are not covered.
    for (int32_t e = 0; e < 6; ++e)
    {
        const ZhqVector2 m = f.grid.GetEdgeMidpoint(x, y, e);
        EXPECT_EQ(f.grid.GetNearestEdge(x, y, m), e);
    }
}

TEST(FeatureGrid, UnwrapBringsPositionsAcrossTheSeamNextToThePlot)
{
    FeatureGrid grid;
    grid.Create(MakeMap(8, 4, true), nullptr);
    const ZhqVector2 east = grid.GetPlotCentre(7, 1);
    const ZhqVector2 west = grid.GetPlotCentre(0, 1);
    // Column 7 is seven columns east of column 0, but one column west of it across the seam, so
    // the position moves by one world width. The reverse case moves the other way.
    const ZhqVector2 moved = grid.UnwrapPosition(east, 0, 1);
    EXPECT_NEAR(moved.x, east.x - grid.GetWorldWidth(), 1e-3f);
    EXPECT_NEAR(grid.UnwrapPosition(west, 7, 1).x, west.x + grid.GetWorldWidth(), 1e-3f);
    // On a map 8 wide, column 4 is four columns from column 0 either way, so a shift would bring
    // it no closer and the position stays as it is.
    const ZhqVector2 middle = grid.GetPlotCentre(4, 1);
    EXPECT_EQ(grid.UnwrapPosition(middle, 0, 1).x, middle.x) << "too far on both sides";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(grid.UnwrapPosition({nan, 0.0f}, 0, 1).x));
}

#include "App/Engine/TerrainFeaturelineDatabase.h"

namespace FeatureGridTests
{
// Rows 0 to 2 land, rows 3 to 5 water, and a wavy coastline between them; rivers optional.
struct CoastFixture
{
    Engine::TerrainFeaturelineDatabase lines;
    FeatureGrid grid;
    float coastY = 0.0f;

    explicit CoastFixture(bool wavy, const std::vector<std::vector<ZhqVector2>>& rivers = {})
    {
        constexpr int32_t kWidth = 8, kHeight = 6;
        const FeatureGridMap map = MakeMap(kWidth, kHeight, false);
        const float y2 = WorldGrid::GetPlotCentre(map.grid, 2, 2).y, y3 = WorldGrid::GetPlotCentre(map.grid, 2, 3).y;
        // The coast runs 60 percent of the way from the centres of row 2 to those of row 3, off
        // the midpoint between the rows, so corners must move to reach it.
        coastY = y2 + 0.6f * (y3 - y2);
        lines.Initialize(1 << 16);
        lines.BeginLine(1, 0);
        // The line starts 200 units west of the first column and its 120 points, 8 apart, span 119
        // * 8 = 952 units.
        const float west = WorldGrid::GetPlotCentre(map.grid, 0, 0).x - 200.0f;
        for (int i = 0; i < 120; ++i)
        {
            const float x = west + 8.0f * static_cast<float>(i);
            const float p[2] = {x, coastY + (wavy ? 3.0f * std::sin(0.05f * x) : 0.0f)};
            lines.AddPoint(p, 2);
        }
        for (const auto& river : rivers)
        {
            lines.BeginLine(2, 0);
            for (const ZhqVector2& q : river)
            {
                // River points have five values, with the width third; coast points have two. The
                // count passed to AddPoint must match.
                const float p[5] = {q.x, q.y, 2.0f, 0.0f, 0.0f};
                lines.AddPoint(p, 5);
            }
        }
        // This object ends with the constructor, so the steps that may read it, up to Build, run
        // before then. Tests should read the finished grid and not build it again.
        const Engine::SplineSet splines(&lines);
        grid.Create(map, &splines);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                grid.SetPlotFlags(x, y, KindBits(y < 3 ? kLand : kWater), 0);
        grid.LinkEdges();
        grid.Build();
    }
};
} // namespace FeatureGridTests

TEST(FeatureGrid, CoastPlotsBendTheirCoastCornersOntoTheCoastline)
{
    for (bool wavy : {false, true})
    {
        CoastFixture f(wavy);
        // Columns 0 and 7 are left out: the map does not wrap, so they lack a neighbour on one
        // side.
        for (int32_t x = 1; x < 7; ++x)
        {
            const FeatureCell& cell = f.grid.GetCell(x, 2);
            const uint32_t coast = (cell.flags >> kCoastShift) & 0x3F;
            ASSERT_NE(coast, 0u) << x;
            const FeatureRun outline = f.grid.GetOutline(cell);
            ASSERT_NE(outline.points, nullptr);
            for (int32_t e = 0; e < 6; ++e)
            {
                const FeatureRun edge = f.grid.GetEdgeOutline(cell, e);
                ASSERT_GE(edge.count, 2u);
                const ZhqVector2 start = edge.points[0];
                const ZhqVector2 plain = f.grid.GetCorner(x, 2, e);
                // Corner e lies between edges e - 1 and e, and (e + 5) % 6 is e - 1 without going
                // negative. In row 2 the water lies across edges 1 and 2, so the mask is 6. Corner
                // 2 has coast on both sides and must lie on the line; corners 0, 4 and 5 touch no
                // coast and must stay put. Corners 1 and 3 have coast on one side, and their
                // position is not checked.
                const bool coastCorner = (coast >> e) & (coast >> ((e + 5) % 6)) & 1u;
                const bool touchesCoast = ((coast >> e) | (coast >> ((e + 5) % 6))) & 1u;
                if (coastCorner)
                {
                    // The wave swings 3 units around coastY, so 3.5 allows for it with half a unit
                    // to spare.
                    EXPECT_NEAR(start.y, f.coastY, 3.5f) << "corner " << e << " of plot " << x << " wavy " << wavy;
                }
                else if (!touchesCoast)
                {
                    // 1/64 is two storage steps of 1/128, enough for the rounding down.
                    EXPECT_NEAR(start.x, plain.x, 1.0f / 64) << "corner " << e << " of plot " << x;
                    EXPECT_NEAR(start.y, plain.y, 1.0f / 64) << "corner " << e << " of plot " << x;
                }
                if (!((coast >> e) & 1u))
                {
                    EXPECT_EQ(edge.count, 2u) << "straight edge " << e << " of plot " << x;
                }
            }
        }
        EXPECT_EQ(f.grid.GetFailedOutlines(), 0u);
        // Water and the inland rows keep the plain hexagon.
        for (int32_t y : {0, 3, 5})
            EXPECT_EQ(f.grid.GetOutline(f.grid.GetCell(3, y)).count, 6u) << y;
    }
}

#include "Graphics/Common/Tests/PythonOracle.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A wrapping map with a river along the edges between rows 0 and 1 and a wavy coastline
// between rows 2 and 3: the outlines, written as SVG, are well-formed and none of them
// crosses the river.
TEST(FeatureGrid, FixtureOutlinesStayOffTheRiver)
{
    // Without a Python that has this module the test fails; it is not skipped.
    const std::string python = WorldViewTest::PythonWith("xml.etree.ElementTree");
    ASSERT_FALSE(python.empty()) << "python3 is needed";
    constexpr int32_t kWidth = 8, kHeight = 6;
    const FeatureGridMap map = MakeMap(kWidth, kHeight, true);
    // A grid without lines, used for its corner positions: the river must be in the line database
    // before the real grid is created from it.
    FeatureGrid plain;
    plain.Create(map, nullptr);
    std::vector<ZhqVector2> river;
    // It runs on past both sides of the map, so no plot holds one of its ends.
    for (int32_t x = -2; x < kWidth + 2; ++x)
        for (int32_t k : {3, 2})
            river.push_back(plain.GetCorner(x, 0, k));
    river.push_back(plain.GetCorner(kWidth + 1, 0, 1));

    Engine::TerrainFeaturelineDatabase lines;
    lines.Initialize(1 << 16);
    lines.BeginLine(2, 0);
    for (const ZhqVector2& q : river)
    {
        const float p[5] = {q.x, q.y, 2.0f, 0.0f, 0.0f};
        lines.AddPoint(p, 5);
    }
    const float y2 = plain.GetPlotCentre(0, 2).y, y3 = plain.GetPlotCentre(0, 3).y;
    lines.BeginLine(1, 0);
    for (int i = 0; i < 120; ++i)
    {
        const float x = plain.GetPlotCentre(0, 0).x - 200.0f + 8.0f * static_cast<float>(i);
        const float p[2] = {x, y2 + 0.6f * (y3 - y2) + 3.0f * std::sin(0.05f * x)};
        lines.AddPoint(p, 2);
    }
    const Engine::SplineSet splines(&lines);
    FeatureGrid grid;
    grid.Create(map, &splines);
    // Flags are gathered here first, because a plot in row 1 gets river bits from two plots of row
    // 0 and SetPlotFlags takes the finished word.
    std::vector<uint32_t> flags(kWidth * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            flags[y * kWidth + x] = KindBits(y < 3 ? kLand : kWater);
    for (int32_t x = 0; x < kWidth; ++x)
        for (int32_t e : {1, 2})
        {
            flags[x] |= 1u << e;
            int32_t nx, ny;
            FeatureGrid::NeighbourPlot(x, 0, e, nx, ny);
            // The plot across the edge gets the same river on its opposite edge: 1 becomes 4 and 2
            // becomes 5. For column 0, edge 2 gives nx = -1, and adding the width before the
            // modulo turns that into 7.
            flags[ny * kWidth + (nx + kWidth) % kWidth] |= 1u << ((e + 3) % 6);
        }
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            grid.SetPlotFlags(x, y, flags[y * kWidth + x], 0);
    grid.LinkEdges();
    grid.Build();
    EXPECT_EQ(grid.GetFailedOutlines(), 0u);
    EXPECT_GT(grid.GetOutline(grid.GetCell(3, 0)).count, 6u) << "the river bends row 0";
    EXPECT_GT(grid.GetOutline(grid.GetCell(3, 1)).count, 6u) << "and row 1";

    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("feature-grid-" + std::to_string(::getpid()) + ".svg");
    {
        // The enclosing block closes the stream, so the file is complete before the tools below
        // read it.
        std::ofstream out(file);
        // Nine significant digits are enough to bring any float back unchanged.
        out.precision(9);
        out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-600 -300 1200 600\">\n";
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const FeatureRun run = grid.GetOutline(grid.GetCell(x, y));
                out << "<polygon class=\"outline\" points=\"";
                for (uint32_t i = 0; i < run.count; ++i)
                    out << (i ? " " : "") << run.points[i].x << ',' << run.points[i].y;
                out << "\"/>\n";
            }
        // Writes the river from its source points, not from what the grid made of it, so the
        // script compares the outlines with the input.
        out << "<polyline class=\"river\" points=\"";
        for (size_t i = 0; i < river.size(); ++i)
            out << (i ? " " : "") << river[i].x << ',' << river[i].y;
        out << "\"/>\n</svg>\n";
    }
    int status = 0;
    const std::string lint = WorldViewTest::RunCapturingOutput("xmllint --noout " + file.string(), status);
    EXPECT_EQ(status, 0) << lint;
    const std::string script = std::string(SCENE_GRAPHICS_FIXTURES_DIR) + "/feature_grid_check.py";
    const std::string report = WorldViewTest::RunCapturingOutput(python + " " + script + " " + file.string(), status);
    EXPECT_EQ(status, 0) << report;
    // A failed EXPECT carries on, so the file is removed on failure too. Setting
    // FEATURE_GRID_KEEP, even to nothing, keeps it for a look at the drawing.
    if (!std::getenv("FEATURE_GRID_KEEP"))
        std::filesystem::remove(file);
}

TEST(FeatureGrid, HostileLines)
{
    constexpr int32_t kWidth = 8, kHeight = 6;
    const FeatureGridMap map = MakeMap(kWidth, kHeight, true);
    FeatureGrid plain;
    plain.Create(map, nullptr);
    const ZhqVector2 centre = plain.GetPlotCentre(3, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<std::vector<ZhqVector2>> coasts;
        // Whether the grid has to drop line handles because too many lines meet in a plot. It is
        // checked both ways, so a drop in a small case fails too.
        bool dropsHandles;
    };
    std::vector<Case> cases;
    {
        Case crossing{"13 lines crossing one plot", {}, true};
        for (int l = 0; l < 13; ++l)
        {
            // Twelve steps of 0.24 reach 2.88 radians, less than half a turn, so the 13 lines all
            // have different directions. Each passes through the plot centre at i = 0 and reaches
            // 72 units to both sides.
            const float angle = 0.24f * static_cast<float>(l);
            std::vector<ZhqVector2> line;
            for (int i = -6; i <= 6; ++i)
                line.push_back({centre.x + 12.0f * i * std::cos(angle), centre.y + 12.0f * i * std::sin(angle)});
            crossing.coasts.push_back(line);
        }
        cases.push_back(crossing);
    }
    cases.push_back({"lines of 0 to 3 points", {{}, {centre}, {centre, centre}, {centre, centre, centre}}, false});
    cases.push_back({"a NaN point", {{centre, {nan, centre.y}, centre, {centre.x + 5, centre.y}}}, false});
    {
        // Stored as records of 256 points: far more than twelve pass each plot on the way.
        Case many{"70,000 points", {{}}, true};
        // Points are 0.01 apart in x, so a record of 256 covers about 2.56 units and thirteen of
        // them fit in some 33 units.
        for (int i = 0; i < 70000; ++i)
            many.coasts[0].push_back({centre.x - 300.0f + 0.01f * i, centre.y + 20.0f * std::sin(0.001f * i)});
        cases.push_back(many);
    }
    for (const Case& c : cases)
    {
        Engine::TerrainFeaturelineDatabase lines;
        lines.Initialize(1 << 16);
        for (const auto& coast : c.coasts)
        {
            lines.BeginLine(1, 0);
            for (const ZhqVector2& q : coast)
            {
                const float p[2] = {q.x, q.y};
                lines.AddPoint(p, 2);
            }
        }
        const Engine::SplineSet splines(&lines);
        FeatureGrid grid;
        grid.Create(map, &splines);
        // Water lies where x + y is a multiple of 3, as at (0, 0), (2, 1) and (1, 2). This spreads
        // coast edges over the whole map, so the bad lines meet plots that want to bend.
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                grid.SetPlotFlags(x, y, KindBits((x + y) % 3 ? kLand : kWater), 0);
        grid.LinkEdges();
        grid.Build();
        EXPECT_EQ(grid.GetDroppedLineHandles() > 0, c.dropsHandles) << c.name;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const FeatureRun run = grid.GetOutline(grid.GetCell(x, y));
                // Whatever the lines are, a plot must end up with at least a hexagon of finite
                // points. Failed outlines are not counted here, since a plot may fall back.
                ASSERT_GE(run.count, 6u) << c.name << " plot " << x << "," << y;
                for (uint32_t i = 0; i < run.count; ++i)
                    ASSERT_TRUE(std::isfinite(run.points[i].x) && std::isfinite(run.points[i].y)) << c.name;
            }
        // The destructor runs afterwards on a grid already shut down, so the two must work in
        // turn.
        grid.Shutdown();
    }
}
