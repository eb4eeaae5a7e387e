/*
 * Writes the pattern table and a grid as text, built up in one string. The JSON goes from shapes
 * to tiles to grid, with one helper writing the pieces of both splits and tiles, so the two read
 * alike. Loops over stored counts also stop at the capacity of the array they read, and a missing
 * table or grid array gives an empty list, which keeps the JSON well formed. The picture is
 * written separately from the grid's cells alone.
 */
#include "Graphics/WorldView/Landmarks/FarmTilesDump.h"

#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"

#include <cstdio>

namespace WorldView
{
namespace
{
void AppendPiece(std::string& out, const FarmShapePiece& piece)
{
    out += "[" + std::to_string(piece.shape) + "," + std::to_string(piece.dx) + "," + std::to_string(piece.dy) + "]";
}

void AppendShape(std::string& out, uint32_t index, const FarmShape& shape)
{
    char area[32];
    // Nine significant digits are enough to read the same float back.
    std::snprintf(area, sizeof area, "%.9g", static_cast<double>(shape.area));
    // A shape without a name gets an empty one, since a std::string must not be made from a null
    // pointer.
    const char* name = FarmShapeName(index);
    out += "{\"name\":\"" + std::string(name ? name : "") + "\",\"key\":" + std::to_string(shape.key) +
           ",\"area\":" + area + ",\"points\":[";
    for (uint32_t p = 0; p < shape.pointCount && p < FarmShape::kMaxPoints; ++p)
        out += std::string(p ? "," : "") + "[" + std::to_string(shape.points[p][0]) + "," +
               std::to_string(shape.points[p][1]) + "]";
    // The bounds go axis by axis, both x limits and then both y limits, not corner by corner.
    out += "],\"bounds\":[" + std::to_string(shape.minX) + "," + std::to_string(shape.maxX) + "," +
           std::to_string(shape.minY) + "," + std::to_string(shape.maxY) + "],\"mask\":[";
    for (uint32_t r = 0; r < 8; ++r)
        out += std::string(r ? "," : "") + std::to_string(shape.coverMask[r]);
    out += "],\"splits\":[";
    for (uint32_t s = 0; s < shape.splitCount && s < FarmShape::kMaxSplits; ++s)
    {
        out += s ? ",[" : "[";
        for (uint32_t p = 0; p < shape.splits[s].pieceCount && p < FarmShapeSplit::kMaxPieces; ++p)
        {
            if (p)
                out += ",";
            AppendPiece(out, shape.splits[s].pieces[p]);
        }
        out += "]";
    }
    out += "]}";
}
} // namespace

std::string FarmTilesJson(const FarmShapeTable& table, const FarmTileGrid& grid, bool wrapsX, unsigned seed)
{
    std::string out = "{\"shapes\":[";
    for (uint32_t i = 0; table.shapes && i < table.shapeCount; ++i)
    {
        if (i)
            out += ",";
        AppendShape(out, i, table.shapes[i]);
    }
    out += "],\"tiles\":[";
    for (uint32_t t = 0; table.layouts && t < table.layoutCount; ++t)
    {
        const FarmTileLayout& tile = table.layouts[t];
        // The sides follow the order the grid compares them in: +x, +y, -x, -y.
        out += std::string(t ? "," : "") + "{\"colours\":[" + std::to_string(tile.sideCodes[0]) + "," +
               std::to_string(tile.sideCodes[1]) + "," + std::to_string(tile.sideCodes[2]) + "," +
               std::to_string(tile.sideCodes[3]) + "],\"placements\":[";
        for (uint32_t p = 0; p < tile.pieceCount && p < FarmTileLayout::kMaxPieces; ++p)
        {
            if (p)
                out += ",";
            AppendPiece(out, tile.pieces[p]);
        }
        out += "]}";
    }
    out += "],\"grid\":{\"width\":" + std::to_string(grid.width) + ",\"height\":" + std::to_string(grid.height) +
           ",\"wraps\":" + (wrapsX ? "true" : "false") + ",\"seed\":" + std::to_string(seed) + ",\"cells\":[";
    // Cells are listed row by row from y 0, so cell (x, y) is entry y * width + x, and an
    // unassigned one appears as 65535.
    const int64_t count = static_cast<int64_t>(grid.width) * grid.height;
    for (int64_t i = 0; grid.cells && i < count; ++i)
        out += std::string(i ? "," : "") + std::to_string(grid.cells[i]);
    out += "]}}\n";
    return out;
}

std::string FarmTilesPgm(const FarmTileGrid& grid)
{
    // P2 is the PGM form with decimal text; 255 is the level of white.
    std::string out = "P2\n" + std::to_string(grid.width) + " " + std::to_string(grid.height) + "\n255\n";
    // An empty grid has height 0, so its missing cells are not read.
    for (int32_t row = grid.height - 1; row >= 0; --row)
    {
        for (int32_t x = 0; x < grid.width; ++x)
        {
            const uint16_t tile = grid.cells[static_cast<int64_t>(row) * grid.width + x];
            // Tile 0 gives 32, clearly apart from the black of an unassigned cell, and each
            // further tile is 28 lighter: tile 7 gives 228, the last level within 255.
            const int level = tile == FarmTileGrid::kUnassigned ? 0 : 32 + 28 * tile;
            out += std::to_string(level) + (x + 1 < grid.width ? " " : "");
        }
        out += "\n";
    }
    return out;
}
} // namespace WorldView
