// The corner grid: plot-to-cell slots, wrapping, plot operations and their dirty marking;
// plot centres and the window of visible cells.
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"
#include "Graphics/WorldView/StrategicView/Grid/Tests/StrategicViewGridFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace SvGridOps
{
using namespace SvGridTest;

// One callback of ForEachPlotCell, with the cell turned back into wrapped grid coordinates so that
// a case can name the cell it expects.
struct SlotVisit
{
    int64_t x, y;
    int slot;
};

// Which cell (as grid coordinates) each slot visit of the plot lands in.
std::vector<SlotVisit> VisitsOf(StrategicViewCellGrid& grid, uint64_t plot)
{
    std::vector<SlotVisit> visits;
    // Cells lie row by row in one array, so the distance from cell (0, 0) gives both coordinates:
    // in a grid 6 wide, index 27 is column 3 of row 4. On an empty grid the callback does not run,
    // so the null GetCell(0, 0) is not used.
    grid.ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        const ptrdiff_t index = &cell - grid.GetCell(0, 0);
        visits.push_back({index % grid.GetWidth(), index / grid.GetWidth(), slot});
    });
    return visits;
}

// The column of a diagonal step depends on the parity of the row it starts from, and negative rows
// must keep the same alternation: -1 counts as odd and -2 as even. The two forms differ only in
// which parity is shifted east, so the same step from (3, 2) to the north-east gives (4, 3) for
// cells and (3, 3) for plots.
TEST(HexMathOffsetNeighbour, BothFormsWithNegativeRows)
{
    using namespace HexMath;
    struct Case
    {
        int32_t form, direction;
        int64_t x, y;
        OffsetPoint expected;
    };
    // The last case passes direction 6, one past the six real ones, and expects the starting point
    // back.
    const Case cases[] = {
        // Cells: even rows shifted east.
        {kEvenRowsShifted, kNorthEast, 3, 2, {4, 3}},
        {kEvenRowsShifted, kNorthEast, 3, 1, {3, 2}},
        {kEvenRowsShifted, kSouthWest, 3, 2, {3, 1}},
        {kEvenRowsShifted, kSouthWest, 3, 1, {2, 0}},
        {kEvenRowsShifted, kNorthWest, 0, -1, {-1, 0}},
        {kEvenRowsShifted, kSouthEast, 0, -1, {0, -2}},
        {kEvenRowsShifted, kSouthEast, 0, -2, {1, -3}},
        // Plots: odd rows shifted east.
        {kOddRowsShifted, kNorthEast, 3, 1, {4, 2}},
        {kOddRowsShifted, kNorthEast, 3, 2, {3, 3}},
        {kOddRowsShifted, kNorthWest, 3, 2, {2, 3}},
        {kOddRowsShifted, kSouthEast, 0, -1, {1, -2}},
        {kOddRowsShifted, kSouthWest, 0, -1, {0, -2}},
        {kOddRowsShifted, kEast, -5, -5, {-4, -5}},
        {kOddRowsShifted, kWest, -5, -5, {-6, -5}},
        {kOddRowsShifted, 6, 2, 2, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OffsetNeighbour(c.form, c.direction, c.x, c.y), c.expected)
            << "form " << c.form << " direction " << c.direction << " at " << c.x << ", " << c.y;
    // Going there and back in every direction returns home, across the seams of both forms.
    const int32_t opposite[6] = {kWest, kEast, kNorthWest, kSouthEast, kSouthWest, kNorthEast};
    // Rows -3 to 2 start from both parities on each side of zero, so a parity test such as y % 2
    // == 1, which is false for -1 in C++, would show up here. The table of opposites is indexed by
    // direction value and has to follow the order of the direction constants.
    for (int32_t form : {0, 1})
        for (int64_t y : {-3, -2, -1, 0, 1, 2})
            for (int32_t d = 0; d < 6; ++d)
            {
                const OffsetPoint there = OffsetNeighbour(form, d, 5, y);
                EXPECT_EQ(OffsetNeighbour(form, opposite[d], there.x, there.y), (OffsetPoint{5, y}));
            }
    // The axial column is x - (y >> 1) with a shift that rounds down: for row -1 that is 4 - (-1)
    // = 5, where dividing by 2 would round to 0 and give 4.
    EXPECT_EQ(StrategicView::AxialColumn(4, -1), 5);
    EXPECT_EQ(StrategicView::AxialColumn(4, -2), 5);
    EXPECT_EQ(StrategicView::AxialColumn(4, 3), 3);
}

// Plot (x, y) is slot 0 of cell (x, y + 1), slot 1 of cell (x + 1, y + 1), and slot 2 of cell (x,
// y) on an even row or (x + 1, y) on an odd one. Columns then wrap at W and rows at H + 1, the
// extra row being needed because the top plots reach one row further up.
TEST(StrategicViewCellGrid, PlotSlotsAndWrappedCells)
{
    constexpr int32_t W = 6, H = 4; // plot rows; the grid has H + 1 rows
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(W, H));
    EXPECT_EQ(grid.GetWidth(), W);
    EXPECT_EQ(grid.GetHeight(), H + 1);
    struct Case
    {
        int32_t x, y;
        SlotVisit expected[3];
    };
    // For the largest key, x = 2147483647 leaves 1 modulo 6 and y + 1 = 2147483648 leaves 3 modulo
    // 5, so slot 0 is cell (1, 3). Adding 1 in 32 bits would overflow before the wrap.
    const Case cases[] = {
        {0, 0, {{0, 1, 0}, {1, 1, 1}, {0, 0, 2}}},
        // H - 1 = 3 is odd: the east cells wrap to column 0.
        {W - 1, H - 1, {{W - 1, H, 0}, {0, H, 1}, {0, H - 1, 2}}},
        {2, 1, {{2, 2, 0}, {3, 2, 1}, {3, 1, 2}}},
        // Off the map: both axes wrap (row -1 is the extra row H).
        {-1, -1, {{W - 1, 0, 0}, {0, 0, 1}, {0, H, 2}}},
        {W, 0, {{0, 1, 0}, {1, 1, 1}, {0, 0, 2}}},
        // Largest keys: no overflow on the way.
        {INT32_MAX, INT32_MAX, {{1, 3, 0}, {2, 3, 1}, {2, 2, 2}}},
        {INT32_MIN, INT32_MIN, {{4, 3, 0}, {5, 3, 1}, {4, 2, 2}}},
    };
    for (const Case& c : cases)
    {
        const auto visits = VisitsOf(grid, MakePlotKey(c.x, c.y));
        ASSERT_EQ(visits.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(visits[i].x, c.expected[i].x) << "plot " << c.x << ", " << c.y << " slot " << i;
            EXPECT_EQ(visits[i].y, c.expected[i].y) << "plot " << c.x << ", " << c.y << " slot " << i;
            EXPECT_EQ(visits[i].slot, i);
        }
    }
    // The slots' own plots, read back from the cell side.
    const StrategicViewCellPlots plots = StrategicView_CellPlots(3, 1);
    // This is the same mapping in reverse: cell (3, 1) holds plot (3, 0) in slot 0, (2, 0) in slot
    // 1 and, as row 1 is odd, (2, 1) in slot 2. No grid is passed, so nothing wraps here.
    EXPECT_EQ(plots.slot[0], (HexMath::OffsetPoint{3, 0}));
    EXPECT_EQ(plots.slot[1], (HexMath::OffsetPoint{2, 0}));
    EXPECT_EQ(plots.slot[2], (HexMath::OffsetPoint{2, 1}));

    struct CellCase
    {
        int64_t x, y, wrappedX, wrappedY;
    };
    // Distances of several grid sizes must wrap as well as single steps: column -19 in a grid 6
    // wide is column 5, and row -35 in one of 5 rows is row 0.
    const CellCase cells[] = {
        {-1, -1, W - 1, H}, {W, 0, 0, 0}, {-W * 3 - 1, 0, W - 1, 0}, {0, -(H + 1) * 7, 0, 0}, {W * 2 + 2, H + 2, 2, 1},
    };
    // The pointers are compared, so both coordinates must reach the very same cell and not just
    // equal contents.
    for (const CellCase& c : cells)
        EXPECT_EQ(grid.GetCell(c.x, c.y), grid.GetCell(c.wrappedX, c.wrappedY)) << c.x << ", " << c.y;
}

// Toggling is an exclusive or on six side bits. 0xFF loses its two upper bits and stores 0x3F,
// then 0x05 clears two sides and leaves 0x3A, and 0x3A again leaves none. Cliffs have a mask of
// their own, so toggling them must not bring a river back.
TEST(StrategicViewCellGrid, RiversToggleAndReassemble)
{
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(5, 5));
    const uint64_t plot = MakePlotKey(2, 3);
    grid.TogglePlotRivers(plot, 0xFFu);
    EXPECT_EQ(grid.GetPlotRivers(plot), 0x3Fu);
    EXPECT_EQ(grid.GetPlotRivers(MakePlotKey(1, 3)), 0u) << "the neighbour keeps its own sides";
    grid.TogglePlotRivers(plot, 0x05u);
    EXPECT_EQ(grid.GetPlotRivers(plot), 0x3Au);
    grid.TogglePlotRivers(plot, 0x3Au);
    EXPECT_EQ(grid.GetPlotRivers(plot), 0u);
    grid.TogglePlotCliffs(plot, 0x21u);
    EXPECT_EQ(grid.GetPlotCliffs(plot), 0x21u);
    EXPECT_EQ(grid.GetPlotRivers(plot), 0u);
}

// A plot's visibility is stored once in each of its three cells, so a write has to reach all of
// them. State 0 is unrevealed, 1 is revealed but not visible, and 2 is both revealed and visible.
TEST(StrategicViewCellGrid, VisibilityWritesEverySlot)
{
    struct Case
    {
        int32_t visibility;
        float revealed;
        int32_t notVisible;
        int32_t stored;
    };
    // Out of range values change nothing, as -1 does.
    const Case cases[] = {
        {1, 1.0f, 1, 1}, {2, 1.0f, 0, 2}, {0, 0.0f, 1, 0}, {-1, 0.0f, 1, 0}, {3, 0.0f, 1, 0}, {INT32_MIN, 0.0f, 1, 0},
    };
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(4, 4));
    const uint64_t plot = MakePlotKey(1, 2);
    for (const Case& c : cases)
    {
        // Each case starts from state 0 with the dirty bits cleared by Update, so a refused value
        // must show state 0 and no marks, whatever the case before it wrote.
        grid.SetPlotVisibility(plot, 0);
        grid.Update(0);
        grid.SetPlotVisibility(plot, c.visibility);
        grid.ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
            EXPECT_EQ(cell.m_fRevealed[slot], c.revealed) << c.visibility;
            EXPECT_EQ(cell.m_bNotVisible[slot], c.notVisible) << c.visibility;
            EXPECT_EQ(cell.m_nVisibility[slot], c.stored) << c.visibility;
            // Accepted values mark the cells even when nothing changes: the third case writes 0
            // over 0 and still expects 0x11.
            const bool changed = c.visibility >= 0 && c.visibility <= 2;
            EXPECT_EQ(cell.m_uDirty, changed ? 0x11u : 0u) << c.visibility;
        });
        EXPECT_EQ(grid.GetPlotVisibility(plot), c.stored);
    }
    // The reset has to cover the extra row of cells and the slots that belong to plots outside the
    // map, which no write to a plot on the map would reach.
    grid.ResetVisibility(2);
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            for (int slot = 0; slot < 3; ++slot)
                ASSERT_EQ(grid.GetCell(x, y)->m_bNotVisible[slot], 0);
}

// Writing an area value a second time shows which marks depend on a change. Layer 1 then leaves
// the plot's own cells alone and layer 0 marks them again, while the far-corner cells are marked
// in both layers.
TEST(StrategicViewCellGrid, AreaLayersMarkOwnCellsOnlyOnChangeWhereTheyShould)
{
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(6, 6));
    const uint64_t plot = MakePlotKey(2, 2);
    // Own cells (2, 3), (3, 3), (2, 2); the far-corner cells NE of (2, 3), SE of (3, 3), W of (2, 2).
    const std::pair<int, int> own[3] = {{2, 3}, {3, 3}, {2, 2}};
    const std::pair<int, int> far[3] = {{2, 4}, {3, 2}, {1, 2}};
    auto dirty = [&](std::pair<int, int> at) { return grid.GetCell(at.first, at.second)->m_uDirty; };
    for (int32_t layer : {1, 0})
    {
        grid.SetPlotArea(layer, plot, 0);
        grid.Update(0);
        // Same value as before the Update, so whatever is dirty from here on was marked without a
        // change.
        grid.SetPlotArea(layer, plot, 0);
        for (const auto& at : own)
            EXPECT_EQ(dirty(at), layer == 1 ? 0u : 0x10u) << "layer " << layer;
        for (const auto& at : far)
            EXPECT_EQ(dirty(at), 0x10u) << "layer " << layer;
        EXPECT_NE(grid.GetCell(2, 3)->m_uLayers & (kLayerArea0 << layer), 0u);
        grid.Update(0);
    }
    // 255 is the byte of "outside any area".
    grid.SetPlotArea(2, plot, 0);
    // The 0 stored just before makes the -1 below the result of this call and not a leftover. Cell
    // (2, 2) is read at layer 2, slot 2, because it is slot 2 of plot (2, 2).
    grid.SetPlotArea(2, plot, 255);
    EXPECT_EQ(grid.GetCell(2, 2)->m_nArea[2][2], -1);
}

// Update rebuilds only marked cells unless its flag differs from the last call, in which case the
// borders of all cells are rebuilt.
TEST(StrategicViewCellGrid, ModeFlagChangeRebuildsEveryBorder)
{
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(5, 4));
    grid.Update(0);
    // Owners written behind the grid's back: only a border rebuild of every cell picks them up.
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
            grid.GetCell(x, y)->m_nOwner[0] = 3;
    // With the same flag and nothing marked, the new owners must go unnoticed. Without this step
    // the test would also pass if Update rebuilt everything on each call.
    grid.Update(0);
    EXPECT_EQ(grid.GetCell(2, 2)->m_uBorderCode, 0u);
    grid.Update(1);
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            // Slot 0 alone owned; at the north-west far corner the owned plots meet the unowned.
            EXPECT_EQ(grid.GetCell(x, y)->m_uBorderCode & 0x1FF, 0x101u) << x << ", " << y;
            EXPECT_EQ(grid.GetCell(x, y)->m_uLayers & kLayerMode, kLayerMode);
        }
}

// Rebuilding only what the plot operations marked gives what a full rebuild gives: the marking
// reaches every cell that reads a plot, seams included.
TEST(StrategicViewCellGrid, MarkedCellsAreEveryCellThatReadsThePlot)
{
    TinyArt art;
    StrategicViewCellGrid grid;
    constexpr int32_t W = 7, H = 6;
    ASSERT_TRUE(grid.Resize(W, H));
    GiveEveryCellArt(grid, art);
    // The fixed seed gives the same map on each run, since the standard defines the output of
    // mt19937, so a failure can be repeated.
    std::mt19937 random(5);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
        {
            const uint64_t plot = MakePlotKey(x, y);
            SetCategory(grid, art, x, y, int32_t(random() % 5));
            grid.SetPlotOwner(plot, int32_t(random() % 3) - 1, {1, 0, 0, 1}, {0, 1, 0, 1});
            grid.SetPlotVisibility(plot, int32_t(random() % 3));
            grid.TogglePlotRivers(plot, random() & 0x3F);
        }
    grid.FillEdgeRows();
    grid.Update(0);

    // Only these four results are compared: border code, river shape, water shape and terrain
    // piece count. A new derived field needs adding here before this test covers its marking.
    auto snapshot = [&] {
        std::vector<std::tuple<uint64_t, uint16_t, uint16_t, int32_t>> out;
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < grid.GetWidth(); ++x)
            {
                const StrategicViewCell* c = grid.GetCell(x, y);
                out.emplace_back(c->m_uBorderCode, c->m_uRiverShape, c->m_uWaterShape, c->m_nPieceCount);
            }
        return out;
    };
    // The four map corners exercise the wrap on both axes, and the two inner plots lie on an even
    // and an odd row, whose neighbours are at different column offsets. The changes add up from
    // one plot to the next.
    const int32_t plotsToChange[][2] = {{0, 0}, {W - 1, 0}, {3, 2}, {W - 1, H - 1}, {0, H - 1}, {4, 3}};
    for (const auto& p : plotsToChange)
    {
        const uint64_t plot = MakePlotKey(p[0], p[1]);
        SetCategory(grid, art, p[0], p[1], kCellCategoryOcean);
        grid.SetPlotOwner(plot, 1, {1, 1, 1, 1}, {1, 1, 1, 1});
        grid.SetPlotVisibility(plot, 2);
        grid.SetPlotArea(3, plot, 9);
        // Toggling all six sides changes the plot's rivers whatever the random map gave it, which
        // the owner or visibility writes above cannot promise.
        grid.TogglePlotRivers(plot, 0x3F);
        grid.Update(0);
        // The snapshot must be taken before MarkAllDirty: the full rebuild overwrites the same
        // cells, and a cell that was missed keeps its old result only until then.
        const auto incremental = snapshot();
        grid.MarkAllDirty();
        grid.Update(0);
        EXPECT_EQ(incremental, snapshot()) << "after changing plot " << p[0] << ", " << p[1];
    }
}

// Route flags add up over calls, 0x3 and then 0x40 giving 0x43, and clearing drops them all.
// Unlike rivers, a repeated flag does not cancel itself.
TEST(StrategicViewCellGrid, RoutesAndBridgeArtPerCell)
{
    TinyArt art;
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(4, 4));
    const uint64_t plot = MakePlotKey(1, 1);
    grid.AddPlotRoute(plot, &art.road, &art.bridge, 0x3u);
    grid.AddPlotRoute(plot, &art.road, &art.bridge, 0x40u);
    EXPECT_EQ(grid.GetPlotRoutes(plot), 0x43u);
    // Plots (1, 1) and (2, 1) share cell (2, 2), as its slots 1 and 0. Clearing the first
    // therefore also removes the bridge art there, while the second keeps its route flag.
    grid.AddPlotRoute(MakePlotKey(2, 1), &art.road, &art.bridge, 0x1u);
    grid.ClearPlotRoute(plot);
    EXPECT_EQ(grid.GetPlotRoutes(plot), 0u);
    grid.ForEachPlotCell(plot, [&](StrategicViewCell& cell, int slot) {
        EXPECT_EQ(cell.m_pRouteArt[slot], nullptr);
        EXPECT_EQ(cell.m_pBridgeArt, nullptr) << "the cell's one bridge goes with any slot's route";
        EXPECT_NE(cell.m_uDirty & kDirtyRoutes, 0u);
    });
    EXPECT_EQ(grid.GetPlotRoutes(MakePlotKey(2, 1)), 0x1u);
}
} // namespace SvGridOps

namespace SvGridGeometry
{
using namespace StrategicView;

// The centre is q, r and s times the first three layout rows, plus the fourth. Plot (3, -1) has q
// = 3 + 1 = 4, so x = 10 + 2 * 4 = 18 and y = 20 - 3 = 17.
TEST(StrategicViewCellGeometry, PlotCentresFromTheLayout)
{
    const ZhqMatrixRow layout{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0, 0}, {10, 20, 0, 1}};
    struct Case
    {
        int32_t x, y;
        float worldX, worldY;
    };
    // q = x - (y >> 1): row -1 shifts like row -2, not like row 0.
    const Case cases[] = {{3, -1, 18, 17}, {3, -2, 18, 14}, {3, 1, 16, 23}, {0, 0, 10, 20}};
    for (const Case& c : cases)
    {
        const ZhqMatrixRow centre = StrategicView_PlotCentre(c.x, c.y, layout);
        EXPECT_EQ(centre.mRow3.x, c.worldX) << c.x << ", " << c.y;
        EXPECT_EQ(centre.mRow3.y, c.worldY) << c.x << ", " << c.y;
        EXPECT_EQ(centre.mRow3.z, 0.0f);
        // The layout's scale of 2 must not leak into the result, whose first row starts with 1.
        EXPECT_EQ(centre.mRow0.x, 1.0f);
    }
    // The cube row s counts too.
    const ZhqMatrixRow skewed{{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}};
    // Plot (4, 2) has q = 3, r = 2 and s = -q - r = -5. The third row adds s to x, which gives 3 -
    // 5 = -2; a layout with zeros there would hide a missing s term.
    EXPECT_EQ(StrategicView_PlotCentre(4, 2, skewed).mRow3.x, 3 + -5);
}

// The window is wider than the two corners, and clamping depends on wrapping: rows are cut to 0 to
// 10 whenever clamp is set, columns only if the map does not wrap.
TEST(StrategicViewCellGeometry, VisibleCellWindow)
{
    const ZhqMatrixRow cube = ZhqMatrixRow::Identity(); // world x, y are q, r
    struct Case
    {
        ZhqVector2 low, high;
        bool wrap, clamp;
        StrategicViewCellRect expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the fifth case nothing is clamped and the row margin shows: rows -3 and 12 become -4 and
    // 14. In the second, the corners come in upside down and y1 stays below y0 instead of being
    // swapped. NaN and 1e30 must be caught before the conversion to int, which is undefined in C++
    // for values that do not fit.
    const Case cases[] = {
        {{2.2f, 3.1f}, {5.4f, -3.2f}, false, false, {3, 2, 6, -1}},
        {{2.2f, 3.1f}, {5.4f, -3.2f}, false, true, {3, 2, 6, 0}},
        {{-4, -3}, {30, 12}, false, true, {0, 0, 10, 10}},
        {{-4, -3}, {30, 12}, true, true, {-6, 0, 38, 10}},
        {{-4, -3}, {30, 12}, true, false, {-6, -4, 38, 14}},
        {{nan, nan}, {1e30f, -1e30f}, true, true, {-1, 0, (1 << 27) + 2, 0}},
    };
    for (const Case& c : cases)
    {
        const StrategicViewCellRect got = StrategicView_VisibleCellRect(10, 10, cube, c.low, c.high, c.wrap, c.clamp);
        EXPECT_EQ(got, c.expected) << got.x0 << " " << got.y0 << " " << got.x1 << " " << got.y1;
    }
}
} // namespace SvGridGeometry
