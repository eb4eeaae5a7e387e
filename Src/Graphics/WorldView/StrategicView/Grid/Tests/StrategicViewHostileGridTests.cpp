// Grids of odd shapes and hostile values: refused sizes leave an empty grid that ignores every
// operation; tiny and thin maps wrap onto themselves without faults; bad values never index
// outside a table.
#include "Graphics/WorldView/StrategicView/Grid/Tests/StrategicViewGridFixture.h"
#include "Types/Math/TinyMT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace SvHostile
{
using namespace SvGridTest;

// Every plot operation, the edge rows, the art and two updates.
void DriveEverything(StrategicViewCellGrid& grid, const TinyArt& art, int32_t width, int32_t height,
                     int32_t (*owner)(int32_t x, int32_t y))
{
    // The loops run one plot past the map on each side, so keys such as (-1, -1) go through the
    // wrap in every operation below.
    for (int32_t y = -1; y <= height; ++y)
        for (int32_t x = -1; x <= width; ++x)
        {
            const uint64_t plot = MakePlotKey(x, y);
            SetCategory(grid, art, x, y, (x + y) & 1 ? kCellCategoryOcean : kCellCategoryHills);
            grid.SetPlotOwner(plot, owner(x, y), {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1});
            // A C++ remainder takes the sign of its dividend, so x = -1, y = 0 gives -1 here,
            // which is turned into 0 to keep the value within 0 to 2. The masks in the
            // neighbouring lines need no such care, as -1 & 3 is 3.
            grid.SetPlotVisibility(plot, (x + 2 * y) % 3 < 0 ? 0 : (x + 2 * y) % 3);
            grid.SetPlotArea((x + y) & 3, plot, 0);
            grid.TogglePlotRivers(plot, 0x3F);
            grid.TogglePlotCliffs(plot, 0x3F);
            grid.SetPlotCliffArt(plot, &art.cliff);
            grid.AddPlotRoute(plot, &art.road, &art.bridge, 0xFFFFFFFFu);
            grid.SetPlotHighlight(plot, {1, 0, 0, 1});
        }
    grid.FillEdgeRows();
    Math::TinyMT random;
    grid.AssignCellArt(art.blends, art.cornerList, random, 42);
    grid.MarkAllDirty();
    grid.Update(0);
    // The changed flag forces another border rebuild over cells that the previous Update has just
    // left unmarked.
    grid.Update(1);
}

// The same owner on each plot, which lets a test expect no owner border at all.
int32_t OneOwner(int32_t, int32_t)
{
    return 5;
}
// -1 is the value for an unowned plot.
int32_t NoOwner(int32_t, int32_t)
{
    return -1;
}
// Owners run from 0 to 63, the whole accepted range, and repeat every 8 plots both ways: plot (9,
// 10) gets 1 + 8 * 2 = 17. The masks also work for -1, which counts as 7, so on a map 16 wide the
// plot at column -1 gets the same owner as the one at column 15 that it wraps onto.
int32_t Checkerboard(int32_t x, int32_t y)
{
    return ((x & 7) + 8 * (y & 7)) & 63;
}

// An empty grid must answer queries with fixed values, 0 for rivers and -1 for visibility, and
// visit no cells. Wrapping by a width of 0 would divide by zero, so each operation has to notice
// the empty grid first.
TEST(StrategicViewHostileGrids, RefusedSizesLeaveAnEmptyGrid)
{
    const int32_t sizes[][2] = {{0, 5},
                                {5, 0},
                                {-1, 5},
                                {5, -7},
                                {StrategicViewCellGrid::kMaxMapSide + 1, 1},
                                {1, StrategicViewCellGrid::kMaxMapSide + 1},
                                {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}};
    TinyArt art;
    for (const auto& size : sizes)
    {
        StrategicViewCellGrid grid;
        // A valid size comes first, so the refusal has to drop an existing grid and not merely
        // fail to create one.
        ASSERT_TRUE(grid.Resize(4, 4));
        EXPECT_FALSE(grid.Resize(size[0], size[1])) << size[0] << " x " << size[1];
        EXPECT_TRUE(grid.IsEmpty());
        EXPECT_EQ(grid.GetWidth(), 0);
        EXPECT_EQ(grid.GetCell(0, 0), nullptr);
        DriveEverything(grid, art, 3, 3, &OneOwner);
        EXPECT_EQ(grid.GetPlotRivers(MakePlotKey(1, 1)), 0u);
        EXPECT_EQ(grid.GetPlotVisibility(MakePlotKey(1, 1)), -1);
        int visits = 0;
        grid.ForEachPlotCell(MakePlotKey(0, 0), [&](StrategicViewCell&, int) { ++visits; });
        EXPECT_EQ(visits, 0);
    }
}

// The array is kept when a new map fits into it: 10 x 10 plots need 110 cells, 5 x 7 need 40, and
// 20 x 20 need 420 and so a new array. A failed allocation leaves the grid empty instead of
// keeping the previous map.
TEST(StrategicViewHostileGrids, FailedAllocationLeavesAnEmptyGridAndTheArrayIsReused)
{
    StrategicViewCellGrid grid;
    grid.SetAllocateFunction([](size_t) -> void* { return nullptr; });
    EXPECT_FALSE(grid.Resize(10, 10));
    EXPECT_TRUE(grid.IsEmpty());
    grid.Update(0);
    // A null function brings back the default allocation, as the Resize that follows has to
    // succeed.
    grid.SetAllocateFunction(nullptr);
    ASSERT_TRUE(grid.Resize(10, 10));
    StrategicViewCell* array = grid.GetCell(0, 0);
    // This leaves an owner behind in cell (2, 3), index 32 of the array. After the next Resize the
    // same index is cell (2, 6), so a cell that was not reset would fail the owner check below.
    grid.SetPlotOwner(MakePlotKey(2, 2), 3, {1, 1, 1, 1}, {1, 1, 1, 1});
    grid.Update(0);
    // A map that fits refills the same array; every cell starts over.
    grid.SetAllocateFunction([](size_t) -> void* { return nullptr; });
    // With an allocator that can only fail, success here proves that no memory was requested.
    ASSERT_TRUE(grid.Resize(5, 7));
    EXPECT_EQ(grid.GetCell(0, 0), array);
    for (int32_t y = 0; y < grid.GetHeight(); ++y)
        for (int32_t x = 0; x < grid.GetWidth(); ++x)
        {
            const StrategicViewCell* cell = grid.GetCell(x, y);
            ASSERT_EQ(cell->m_nOwner[0], -1);
            ASSERT_EQ(cell->m_uLayers, 0u);
            ASSERT_EQ(cell->m_uDirty, kDirtyPlotData);
            ASSERT_EQ(cell->m_nTerrainCategory[1], kCellCategoryUnset);
        }
    // A larger one needs a new array, and that allocation fails.
    EXPECT_FALSE(grid.Resize(20, 20));
    EXPECT_TRUE(grid.IsEmpty());
}

// On a map one plot wide, slots 0 and 1 of a plot fall into the same cell, and a cell is its own
// neighbour to the east and west. The piece counts must still stay within the fixed capacity of
// each cell.
TEST(StrategicViewHostileGrids, TinyAndThinMapsWrapOntoThemselves)
{
    const int32_t shapes[][2] = {{1, 1}, {1, 1000}, {1000, 1}, {2, 2}};
    for (const auto& shape : shapes)
    {
        TinyArt art;
        StrategicViewCellGrid grid;
        ASSERT_TRUE(grid.Resize(shape[0], shape[1]));
        DriveEverything(grid, art, shape[0], shape[1], &OneOwner);
        // One owner everywhere (the plots around the map wrap onto the rows outside it): no
        // owner border at any corner or far corner.
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < grid.GetWidth(); ++x)
            {
                const StrategicViewCell* cell = grid.GetCell(x, y);
                ASSERT_EQ(cell->m_uBorderCode & 0x1FF, 0u) << shape[0] << " x " << shape[1] << " at " << x << ", " << y;
                ASSERT_EQ(cell->m_nOwner[y % 3], 5);
                ASSERT_LE(cell->m_nPieceCount, kCellTerrainPieces);
                ASSERT_LE(cell->m_nCliffPieceCount, kCellCliffPieces);
                ASSERT_LE(cell->m_nRoutePieceCount, kCellRoutePieces);
                ASSERT_LE(cell->m_nBridgeCount, kCellBridges);
            }
    }
}

TEST(StrategicViewHostileGrids, OwnerPatterns)
{
    {
        // 64 owners, each plot's own within every 8 x 8 block: three different owners at
        // every corner inside the map.
        TinyArt art;
        StrategicViewCellGrid grid;
        ASSERT_TRUE(grid.Resize(16, 16));
        DriveEverything(grid, art, 16, 16, &Checkerboard);
        // Rows 0 and 16 are left out because they hold slots of plots outside the map. In the rows
        // between, three different owners set all three low bits, which gives 0x7.
        for (int32_t y = 1; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                ASSERT_EQ(grid.GetCell(x, y)->m_uBorderCode & 0x3F, 0x7u) << x << ", " << y;
    }
    {
        TinyArt art;
        StrategicViewCellGrid grid;
        ASSERT_TRUE(grid.Resize(6, 6));
        DriveEverything(grid, art, 6, 6, &NoOwner);
        for (int32_t y = 0; y < grid.GetHeight(); ++y)
            for (int32_t x = 0; x < grid.GetWidth(); ++x)
                ASSERT_EQ(grid.GetCell(x, y)->m_uBorderCode & 0x1FF, 0u);
    }
}

// Each bad value has one defined outcome: owners outside 0 to 63 become -1, unusable colour parts
// become 0, and a bad layer or a missing sprite changes nothing.
TEST(StrategicViewHostileGrids, HostileValuesAreIgnoredOrClamped)
{
    StrategicViewCellGrid grid;
    ASSERT_TRUE(grid.Resize(4, 4));
    const uint64_t plot = MakePlotKey(1, 1);
    StrategicViewCell& cell = *grid.GetCell(1, 2); // slot 0 of the plot
    auto owner = [&](int32_t value) {
        grid.SetPlotOwner(plot, value, {1, 1, 1, 1}, {1, 1, 1, 1});
        return cell.m_nOwner[0];
    };
    EXPECT_EQ(owner(63), 63);
    // The slot still holds 63 from the line before, so -1 shows that a bad owner clears the plot
    // and is not just ignored.
    EXPECT_EQ(owner(64), -1);
    EXPECT_EQ(owner(100000), -1);
    EXPECT_EQ(owner(-2), -1);
    EXPECT_EQ(owner(std::numeric_limits<int32_t>::min()), -1);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Red, green and blue are raised to the power 0.45, so 0.25 is stored as about 0.536, while
    // alpha 0.5 stays as given. Infinity becomes 0, not 1, so clamping to the range alone would
    // not be enough.
    grid.SetPlotOwner(plot, 2, {nan, -1.0f, 0.25f, inf}, {inf, 1.0f, 0.0f, 0.5f});
    EXPECT_EQ(cell.m_vOwnerColor[0].x, 0.0f);
    EXPECT_EQ(cell.m_vOwnerColor[0].y, 0.0f);
    EXPECT_FLOAT_EQ(cell.m_vOwnerColor[0].z, std::pow(0.25f, 0.45f));
    EXPECT_EQ(cell.m_vOwnerColor[0].w, 0.0f);
    EXPECT_EQ(cell.m_vOwnerColor2[0].x, 0.0f);
    EXPECT_EQ(cell.m_vOwnerColor2[0].y, 1.0f);
    EXPECT_EQ(cell.m_vOwnerColor2[0].w, 0.5f);
    grid.SetPlotHighlight(plot, {nan, 0.5f, -inf, 1.0f});
    EXPECT_EQ(cell.m_vHighlight[0].x, 0.0f);
    // Highlight colours are stored without that power: 0.5 stays 0.5.
    EXPECT_EQ(cell.m_vHighlight[0].y, 0.5f);
    EXPECT_EQ(cell.m_vHighlight[0].z, 0.0f);

    struct AreaCase
    {
        int32_t layer, value;
        int8_t stored;
    };
    // Values are checked before they are narrowed to a byte: 256 would otherwise turn into area 0
    // and -129 into 127. 200 is accepted and kept as the signed byte -56.
    const AreaCase areas[] = {{0, 5, 5},   {0, 255, -1}, {0, 256, -1}, {0, -129, -1}, {0, 200, int8_t(200)},
                              {1, -1, -1}, {4, 3, -1},   {-1, 3, -1}};
    for (const AreaCase& c : areas)
    {
        grid.SetPlotArea(0, plot, -1);
        grid.SetPlotArea(c.layer, plot, c.value);
        // Layers 4 and -1 have no storage to read, so layer 0 is read instead. It was just set to
        // -1, and a bad layer clamped to 0 would show up as 3.
        const int32_t layer = c.layer >= 0 && c.layer < 4 ? c.layer : 0;
        EXPECT_EQ(cell.m_nArea[layer][0], c.stored) << "layer " << c.layer << " value " << c.value;
    }
    // A category no table knows is kept as it is and counts as land.
    TinyArt art;
    // The two plots share cell (2, 2), so both unknown categories also meet in one cell when the
    // Update below builds it.
    SetCategory(grid, art, 1, 1, 77);
    SetCategory(grid, art, 2, 1, -5);
    grid.MarkAllDirty();
    grid.Update(0);
    EXPECT_EQ(cell.m_nTerrainCategory[0], 77);
    grid.SetPlotTerrain(plot, 1, 1, nullptr, &art.revealedSprite, kCellCategoryOcean);
    EXPECT_EQ(cell.m_nTerrainCategory[0], 77) << "no sprite, no change";
}
} // namespace SvHostile
