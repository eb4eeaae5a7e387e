/*
 * Checks how farm shapes are built and how map cells are filled with farm tiles, against
 * hand-worked masks, bounds and areas and against a separate Python script. Table and Grid own
 * what they build: the constructor fills it and the destructor gives it back to the default
 * allocator. A Grid is built from a table, so tests make the table first and let it outlive the
 * grids. Whole grids are compared by copying their cells out, which works because one seed must
 * give the same cells on each build.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"
#include "Platform/Allocator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace FarmPatternTableTests
{
using namespace WorldView;

struct Table
{
    Table() { BuildFarmPatternTable(table, *Platform::GetDefaultAllocator()); }
    ~Table() { ReleaseFarmPatternTable(table, *Platform::GetDefaultAllocator()); }
    // The result of the name search is used as an index without a check. An unknown name gives -1,
    // so pass only names that the table holds.
    const FarmShape& Shape(const char* name) const { return table.shapes[FindFarmShapeName(name)]; }
    FarmShapeTable table;
};

struct Grid
{
    Grid(const FarmShapeTable& table, int32_t width, int32_t height, bool wraps, uint32_t seed)
    {
        grid.Build(table, width, height, wraps, *Platform::GetDefaultAllocator(), seed);
    }
    ~Grid() { grid.Release(*Platform::GetDefaultAllocator()); }
    // Copies the cells row by row into a vector, so grids can be compared with one call. A grid
    // that was not built has null cells and gives an empty vector.
    std::vector<uint16_t> Cells() const
    {
        return grid.cells
                   ? std::vector<uint16_t>(grid.cells, grid.cells + static_cast<size_t>(grid.width) * grid.height)
                   : std::vector<uint16_t>{};
    }
    FarmTileGrid grid;
};

TEST(FarmPatternTable, BuildsEveryShapeAndTileWithItsIndexAsKey)
{
    Table t;
    ASSERT_EQ(t.table.shapeCount, kFarmShapeCount);
    ASSERT_EQ(t.table.layoutCount, kFarmTileCount);
    // A shape's key is its own index, so FindShape gives back the number it was asked for, and
    // going from index to name and back ends at the same index.
    for (uint32_t i = 0; i < kFarmShapeCount; ++i)
    {
        EXPECT_EQ(t.table.shapes[i].key, i);
        EXPECT_EQ(t.table.FindShape(static_cast<int32_t>(i)), static_cast<int32_t>(i));
        EXPECT_EQ(FindFarmShapeName(FarmShapeName(i)), static_cast<int32_t>(i));
    }
    EXPECT_EQ(t.Shape("S1").splitCount, 6u);
    EXPECT_EQ(t.Shape("A3").splitCount, 0u);
    EXPECT_EQ(t.Shape("S4").splits[2].pieceCount, 3u) << "the three-part option";
    EXPECT_EQ(t.table.layouts[1].pieceCount, 15u);
    EXPECT_EQ(FindFarmShapeName("S9"), -1);
    EXPECT_EQ(FindFarmTileName("Tile7"), 7);
    EXPECT_EQ(FindFarmTileName("Tile8"), -1);
    EXPECT_EQ(FindFarmShapeName(nullptr), -1);
}

TEST(FarmPatternTable, BuildingShapesWithoutATableOnlyCounts)
{
    EXPECT_EQ(BuildFarmShapes(nullptr), 36u);
    FarmShapeTable empty;
    EXPECT_EQ(BuildFarmShapes(&empty), 36u);
    EXPECT_EQ(empty.shapes, nullptr);
}

TEST(FarmPatternTable, MasksAndBoundsOfTheNamedShapes)
{
    Table t;
    struct Case
    {
        const char* shape;
        int16_t minX, maxX, minY, maxY;
        std::vector<uint8_t> rows;
    };
    // Bit 0 of a mask row is the column at minX, and row 0 is the lowest. A3 starts at x -1, so
    // 0x02 in its first row is the cell at x 0, and 0x07 above it covers x -1, 0 and 1.
    const Case cases[] = {
        // Fixed: the even-odd rule would leave out the sixth row.
        {"T5", 0, 2, 0, 6, {0x03, 0x03, 0x03, 0x01, 0x01, 0x01}},
        {"S1", 0, 4, 0, 4, {0x0F, 0x0F, 0x0F, 0x0F}},
        {"A3", -1, 2, 0, 3, {0x02, 0x07, 0x02}},
        {"T11", 0, 4, 0, 2, {0x01, 0x0F}},
        // The lower-left cell lies mostly outside the slanted side.
        {"F7", -1, 1, 0, 2, {0x02, 0x03}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shape);
        const FarmShape& shape = t.Shape(c.shape);
        EXPECT_EQ(shape.minX, c.minX);
        EXPECT_EQ(shape.maxX, c.maxX);
        EXPECT_EQ(shape.minY, c.minY);
        EXPECT_EQ(shape.maxY, c.maxY);
        std::vector<uint8_t> rows(c.rows);
        // The expected rows are padded to eight with zeros, so a bit set above the top of the
        // shape fails the test too.
        rows.resize(8, 0);
        EXPECT_EQ(std::vector<uint8_t>(shape.coverMask, shape.coverMask + 8), rows);
    }
}

TEST(FarmPatternTable, FinishingKeepsAFixedMaskAndIgnoresShortOutlines)
{
    FarmShape shape{};
    // The outline covers two by two cells, which would give 0x03 in two rows. The mask set
    // beforehand has one cell, and it must come through unchanged while the bounds are still
    // worked out.
    shape.pointCount = 4;
    const int8_t square[4][2] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    std::memcpy(shape.points, square, sizeof square);
    shape.coverMask[0] = 0x01;
    FinishFarmShape(shape);
    EXPECT_EQ(shape.coverMask[0], 0x01);
    EXPECT_EQ(shape.coverMask[1], 0x00);
    EXPECT_EQ(shape.maxX, 2);

    // Two points enclose nothing, so the mask stays zero, yet the bounds still take in the point
    // at x 3.
    FarmShape line{};
    line.pointCount = 2;
    line.points[1][0] = 3;
    FinishFarmShape(line);
    EXPECT_EQ(line.maxX, 3);
    for (uint8_t row : line.coverMask)
        EXPECT_EQ(row, 0);
}

TEST(FarmPatternTable, AreasScaleWithThePlotSize)
{
    Table t;
    SetFarmShapeAreas(t.table, 12.0f);
    EXPECT_FLOAT_EQ(t.Shape("S1").area, 16.0f);
    EXPECT_FLOAT_EQ(t.Shape("A1").area, 20.0f);
    EXPECT_FLOAT_EQ(t.Shape("F10").area, 1.0f);
    // An area grows with the square of the plot size: 64 / 12 is about 5.33, squared about 28.4,
    // so the 16 of S1 becomes about 455.
    SetFarmShapeAreas(t.table, 64.0f);
    EXPECT_NEAR(t.Shape("S1").area, 16.0f * (64.0f / 12.0f) * (64.0f / 12.0f), 1e-3f);
}

TEST(FarmTileGrid, EveryCellGetsATileAndTheSameSeedTheSameGrid)
{
    Table t;
    struct Case
    {
        int32_t width, height;
        bool wraps;
    };
    // The sizes include one column that wraps and a single row, where a cell lacks some neighbours
    // or is its own.
    const Case cases[] = {{24, 16, true}, {24, 16, false}, {1, 7, true}, {106, 66, true}, {3, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + (c.wraps ? " wrapping" : ""));
        Grid a(t.table, c.width, c.height, c.wraps, kFarmTileSeed);
        Grid b(t.table, c.width, c.height, c.wraps, kFarmTileSeed);
        const std::vector<uint16_t> cells = a.Cells();
        ASSERT_EQ(cells.size(), static_cast<size_t>(c.width) * c.height);
        for (uint16_t tile : cells)
            EXPECT_LT(tile, kFarmTileCount);
        EXPECT_EQ(cells, b.Cells());
    }
    // Equal sizes with seeds 1 and 2 must differ, otherwise the comparison above would also pass
    // with a seed that is ignored.
    Grid first(t.table, 24, 16, true, 1);
    Grid second(t.table, 24, 16, true, 2);
    EXPECT_NE(first.Cells(), second.Cells()) << "the seed picks the permutations";
}

TEST(FarmTileGrid, OneColumnWrappingMapIsConstrainedOnlyFromBelow)
{
    // Both x neighbours are the cell itself, still unassigned while it is decided: the same
    // tiles as a one-column map that does not wrap.
    Table t;
    Grid wrapping(t.table, 1, 9, true, kFarmTileSeed);
    Grid flat(t.table, 1, 9, false, kFarmTileSeed);
    EXPECT_EQ(wrapping.Cells(), flat.Cells());
    EXPECT_EQ(wrapping.grid.TileAt(-1, 3), wrapping.grid.TileAt(0, 3));
}

TEST(FarmTileGrid, EmptySizesAndReleaseLeaveNoCells)
{
    Table t;
    // Zero in either direction and a negative width are all refused. The grid then reports width
    // 0, and a lookup answers kUnassigned instead of reading cells.
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}})
    {
        Grid g(t.table, w, h, true, kFarmTileSeed);
        EXPECT_EQ(g.grid.cells, nullptr);
        EXPECT_EQ(g.grid.width, 0);
        EXPECT_EQ(g.grid.TileAt(0, 0), FarmTileGrid::kUnassigned);
    }
    // A table that was never built has no tiles to place, so a valid map size alone is not enough
    // to get cells.
    FarmShapeTable none;
    Grid noTiles(none, 4, 4, false, kFarmTileSeed);
    EXPECT_EQ(noTiles.grid.cells, nullptr);
    Grid g(t.table, 4, 4, false, kFarmTileSeed);
    // The destructor of g releases once more at the end of the test, so Release must accept a grid
    // that has no cells left.
    g.grid.Release(*Platform::GetDefaultAllocator());
    EXPECT_EQ(g.grid.cells, nullptr);
    EXPECT_EQ(g.grid.height, 0);
}

// The dump tool writes the table and grids; an independent script holds its own copy of the
// tables and builds its own grids.
TEST(FarmTileGrid, TablesAndGridsMatchAnIndependentScript)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    const std::string folder = ::testing::TempDir();
    std::string files;
    int index = 0;
    for (const char* size : {"24 16 1 2435", "24 16 0 2435", "1 6 1 77"})
    {
        // Each run writes into a folder of its own, farm_tiles_0 to farm_tiles_2. The file name is
        // the same in all three, so a shared folder would keep only the last result.
        const std::string sub = folder + "farm_tiles_" + std::to_string(index++);
        std::string command = "mkdir -p " + sub + " && " FARM_TILES_DUMP " " + sub + " " + size;
        int status = 0;
        const std::string output = WorldViewTest::RunCapturingOutput(command, status);
        ASSERT_EQ(status, 0) << output;
        files += " " + sub + "/farm_tiles.json";
    }
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " LANDMARK_TESTS_DIR "/Fixtures/farm_tiles_check.py" + files, status);
    EXPECT_EQ(status, 0) << output;
    // An exit status of zero is not enough: the script must also print that it compared
    // everything, which catches a run that ended early without an error.
    EXPECT_NE(output.find("all agree"), std::string::npos) << output;
}
} // namespace FarmPatternTableTests
