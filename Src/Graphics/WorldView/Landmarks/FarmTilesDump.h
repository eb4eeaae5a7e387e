#pragma once
// The farm pattern table and a tile grid as JSON (shapes with outlines, bounds, masks, areas
// and split options; tiles with edge colours and placements; the grid's cells) and the grid as
// a PGM picture, one grey level a tile. For the farm_tiles_dump tool and the tests' checks.
#include <string>

namespace WorldView
{
struct FarmShapeTable;
struct FarmTileGrid;

std::string FarmTilesJson(const FarmShapeTable& table, const FarmTileGrid& grid, bool wrapsX, unsigned seed);
// Row 0 at the top is the grid's last row (y up); unassigned cells are black.
std::string FarmTilesPgm(const FarmTileGrid& grid);
} // namespace WorldView
