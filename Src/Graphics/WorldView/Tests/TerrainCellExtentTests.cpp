// The terrain cells of a map as the world view's build lays them out: the synthesis grid from
// the map's world rectangle, its 2u x 2u cells' boxes. The sky is drawn outside the map
// rectangle only, so the cells must reach it: from its south edge past its north edge, and a
// wrapping map's copies meeting one map width on, each cell's edges shared with its neighbours'.
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/WorldViewState.h"

#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Synthesis/HexMap.h"
#include "Terrain/Terrain_Cell.h"

#include <gtest/gtest.h>

namespace TerrainCellExtentTests
{
struct ExtentCase
{
    int32_t width, height;
    int32_t detailLevel; // 2: the coarser synthesis (64 units a hex)
};

// Lays the cells out as the terrain build does from the world view's parameters.
void LayOutCells(const WorldViewCreateInfo& info, int32_t detailLevel, TerrainCellGrid& cells)
{
    GraphicsOptions options;
    options.terrainSynthesisDetailLevel = detailLevel;
    Synthesis::HexMap map;
    map.width = info.mapWidth;
    map.height = info.mapHeight;
    map.wrapX = info.mode == 1 ? 1 : 0;
    TerrainBuildParameters parameters;
    WorldViewInternal::FillTerrainBuildParameters(parameters, info, options, map);
    const TerrainGridSize size = ComputeTerrainGridSize(info.mapWidth, info.mapHeight, parameters.unitsPerHex);
    TerrainCellGridDesc desc = {};
    desc.gridWidth = static_cast<int32_t>(size.width);
    desc.gridHeight = static_cast<int32_t>(size.height);
    desc.cellWidth = desc.cellHeight = static_cast<int32_t>(2 * parameters.unitsPerHex);
    for (int r = 0; r < 4; ++r)
    {
        const ZhqVector4& row = parameters.matrices[7].Row(r);
        desc.hexToWorld[r][0] = row.x;
        desc.hexToWorld[r][1] = row.y;
        desc.hexToWorld[r][2] = row.z;
        desc.hexToWorld[r][3] = row.w;
    }
    cells.Layout(desc);
}
} // namespace TerrainCellExtentTests

using namespace TerrainCellExtentTests;

TEST(TerrainCellExtent, CellsCoverTheMapRectangleAndMeetAcrossTheWrapSeam)
{
    // Heights of each remainder the grid's rounding gives a different spare row count, down to
    // none (45 rows), at both detail levels.
    const ExtentCase cases[] = {{80, 50, 2}, {80, 50, 0}, {84, 54, 2}, {44, 26, 0}, {40, 45, 2}, {40, 45, 0}};
    constexpr float kTolerance = 1.0e-2f;
    for (const ExtentCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", detail " << c.detailLevel);
        WorldViewCreateInfo info;
        info.mode = 1;
        info.plotWidth = 64;
        info.mapWidth = c.width;
        info.mapHeight = c.height;
        WorldGrid::Init(info.grid, {c.width, c.height}, true, 64);
        TerrainCellGrid cells;
        LayOutCells(info, c.detailLevel, cells);
        const int32_t columns = cells.GetColumns(), rows = cells.GetRows();
        ASSERT_GT(columns, 0);
        ASSERT_GT(rows, 0);
        const auto box = [&](int32_t x, int32_t y) -> const TerrainCellBox& {
            return cells.GetCell(MakeTerrainCellKey(x, y))->box;
        };
        // Neighbours share their edges: no crack between cells.
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < columns; ++x)
            {
                if (x + 1 < columns)
                {
                    ASSERT_NEAR(box(x, y).maxX, box(x + 1, y).minX, kTolerance) << x << ", " << y;
                }
                if (y + 1 < rows)
                {
                    ASSERT_NEAR(box(x, y).maxY, box(x, y + 1).minY, kTolerance) << x << ", " << y;
                }
                ASSERT_NEAR(box(x, y).minY, box(0, y).minY, kTolerance) << "each row is straight";
            }
        // From the rectangle's south edge to its north edge or past it.
        const WorldGrid& grid = info.grid;
        EXPECT_NEAR(box(0, 0).minY, grid.boundsMin.y, kTolerance);
        // (A height whose grid has no spare row meets the edge to the float error of the
        // rectangle's corners.)
        EXPECT_GE(box(0, rows - 1).maxY, grid.boundsMax.y - 1.0e-4f * (grid.boundsMax.y - grid.boundsMin.y));
        // From its west edge one map width on, where the next copy's first column starts: the
        // copies meet at the seam, and the next copy covers the east edge's half plots.
        const float mapWidth = static_cast<float>(c.width) * 64.0f;
        EXPECT_NEAR(box(0, 0).minX, grid.boundsMin.x, kTolerance);
        EXPECT_NEAR(box(columns - 1, 0).maxX, box(0, 0).minX + mapWidth, kTolerance);
        EXPECT_LE(grid.boundsMax.x, box(0, 0).maxX + mapWidth);
    }
}
