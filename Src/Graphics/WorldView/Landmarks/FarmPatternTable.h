#pragma once
// The fixed farm vocabulary: 36 field shapes on the 12-cells-a-plot farm grid, the ways each
// splits into smaller shapes and the 8 pattern tiles that arrange them over one plot. Built in
// code into the terrain's shape table (a shape's key is its index); the same for every map.
#include "Graphics/WorldView/Terrain/FarmShapeTable.h"

#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace WorldView
{
inline constexpr uint32_t kFarmShapeCount = 36;
inline constexpr uint32_t kFarmTileCount = 8;
// One pattern tile spans one plot in this many cells a side.
inline constexpr int32_t kFarmCellsPerPlot = 12;

// Allocates both arrays from the allocator and fills them; a table that holds arrays is
// released first.
void BuildFarmPatternTable(FarmShapeTable& table, Platform::Allocator& allocator);
// Gives both arrays back and zeroes the counts; nothing for an empty table.
void ReleaseFarmPatternTable(FarmShapeTable& table, Platform::Allocator& allocator);
// Writes outlines, keys and fixed masks into table->shapes (36 records) and finishes each
// shape; without a table only returns the count. Returns 36.
uint32_t BuildFarmShapes(FarmShapeTable* table);
// Cell bounds from the outline; the mask by the even-odd rule unless one is already set.
void FinishFarmShape(FarmShape& shape);
// Each shape's area in world units: the negated signed area of its outline scaled to the
// plot size (the outlines run clockwise, so the areas come out positive).
void SetFarmShapeAreas(FarmShapeTable& table, float plotSize);

// "S1".."F12" by index; null outside 0..35.
const char* FarmShapeName(uint32_t index);
// The index of the shape or tile ("Tile0".."Tile7") with that name, or -1.
int32_t FindFarmShapeName(const char* name);
int32_t FindFarmTileName(const char* name);

// The integer hash the tile grid and the layout pick their permutations with.
constexpr uint32_t FarmWangHash(uint32_t x)
{
    x = (x ^ 61u) ^ (x >> 16);
    x *= 9u;
    x ^= x >> 4;
    x *= 0x27d4eb2du;
    x ^= x >> 15;
    return x;
}
} // namespace WorldView
