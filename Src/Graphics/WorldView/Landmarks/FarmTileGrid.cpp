/*
 * Covers the map row by row with pattern tiles whose codes agree on every side two placed plots
 * share. Build shuffles the tile numbers into a set of orders from the seed; a hash of the plot's
 * position picks one order, and the first tile in it that suits the plots already placed is taken.
 * TileAt then answers from the finished cells, which belong to the grid until Release gets the
 * same allocator back.
 */
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"

#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Platform/Allocator.h"
#include "Types/Math/TinyMT.h"

#include <utility>

namespace WorldView
{
namespace
{
// Side s meets side (s + 2) % 4 of the plot across it, so +x (0) is compared with that plot's -x
// (2).
constexpr int32_t kDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};

bool Fits(const FarmTileGrid& grid, const FarmShapeTable& table, uint16_t candidate, int32_t x, int32_t y, bool wrapsX)
{
    for (uint32_t side = 0; side < 4; ++side)
    {
        int32_t nx = x + kDirections[side][0];
        const int32_t ny = y + kDirections[side][1];
        // On a wrapping map the last column also has to match the first one of its row.
        if (wrapsX)
            nx = ((nx % grid.width) + grid.width) % grid.width;
        if (nx < 0 || nx >= grid.width || ny < 0 || ny >= grid.height)
            continue;
        const uint16_t neighbour = grid.cells[static_cast<int64_t>(ny) * grid.width + nx];
        // Build has not reached this plot yet, or found nothing for it; either way it sets no
        // condition.
        if (neighbour == FarmTileGrid::kUnassigned)
            continue;
        if (table.layouts[candidate].sideCodes[side] != table.layouts[neighbour].sideCodes[(side + 2) % 4])
            return false;
    }
    return true;
}
} // namespace

void FarmTileGrid::Build(const FarmShapeTable& table, int32_t mapWidth, int32_t mapHeight, bool wrapsX,
                         Platform::Allocator& allocator, uint32_t seed)
{
    Release(allocator);
    // A permutation has only kFarmTileCount entries, so tiles beyond that could not be chosen.
    if (mapWidth <= 0 || mapHeight <= 0 || !table.layouts || table.layoutCount == 0 ||
        table.layoutCount > kFarmTileCount)
        return;
    const uint64_t count = static_cast<uint64_t>(mapWidth) * static_cast<uint64_t>(mapHeight);
    cells = static_cast<uint16_t*>(allocator.Allocate(count * sizeof(uint16_t), alignof(uint16_t)));
    if (!cells)
        return;
    width = mapWidth;
    height = mapHeight;
    for (uint64_t i = 0; i < count; ++i)
        cells[i] = kUnassigned;

    auto* permutations = static_cast<uint8_t(*)[kFarmTileCount]>(
        allocator.Allocate(kPermutationCount * kFarmTileCount, alignof(uint8_t)));
    if (!permutations)
        return;
    Math::TinyMT random(seed);
    for (uint32_t p = 0; p < kPermutationCount; ++p)
    {
        for (uint32_t i = 0; i < kFarmTileCount; ++i)
            permutations[p][i] = static_cast<uint8_t>(i);
        // A Fisher-Yates shuffle from the end. The draws come in a fixed sequence, so changing
        // their number or order changes every later permutation and the map with it.
        for (uint32_t j = kFarmTileCount; j >= 2; --j)
            std::swap(permutations[p][j - 1], permutations[p][random.NextUInt() % j]);
    }

    const uint32_t tiles = table.layoutCount;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t position =
                static_cast<uint32_t>(x) + static_cast<uint32_t>(width) * static_cast<uint32_t>(y);
            // The mask keeps 0 to 63 and works only while the permutation count is a power of two.
            const uint8_t* order = permutations[FarmWangHash(position) & (kPermutationCount - 1)];
            // Entries past a smaller table's tiles are skipped; if no tile fits, the cell stays
            // unassigned.
            for (uint32_t i = 0; i < kFarmTileCount; ++i)
                if (order[i] < tiles && Fits(*this, table, order[i], x, y, wrapsX))
                {
                    cells[static_cast<int64_t>(y) * width + x] = order[i];
                    break;
                }
        }
    allocator.Free(permutations);
}

void FarmTileGrid::Release(Platform::Allocator& allocator)
{
    if (cells)
        allocator.Free(cells);
    cells = nullptr;
    width = 0;
    height = 0;
}

uint16_t FarmTileGrid::TileAt(int32_t x, int32_t y) const
{
    if (!cells || y < 0 || y >= height)
        return kUnassigned;
    // The second remainder handles negative x: with width 10, -1 becomes 9.
    x = ((x % width) + width) % width;
    return cells[static_cast<int64_t>(y) * width + x];
}
} // namespace WorldView
