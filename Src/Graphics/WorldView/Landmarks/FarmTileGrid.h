#pragma once
// The map covered by pattern tiles, one per plot, neighbours agreeing on the colours of their
// common sides. Chosen per plot from seeded permutations: the same seed, size and wrap give
// the same grid.
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace WorldView
{
struct FarmShapeTable;

// The seed the world view builds its grid with.
inline constexpr uint32_t kFarmTileSeed = 2435;

struct FarmTileGrid
{
    static constexpr uint16_t kUnassigned = 0xFFFF;
    static constexpr uint32_t kPermutationCount = 64;

    int32_t width = 0;
    int32_t height = 0;
    uint16_t* cells = nullptr;

    // Releases what the grid holds first. A size that is not positive, or a table without
    // tiles, gives an empty grid.
    void Build(const FarmShapeTable& table, int32_t mapWidth, int32_t mapHeight, bool wrapsX,
               Platform::Allocator& allocator, uint32_t seed);
    void Release(Platform::Allocator& allocator);

    // The tile of a plot (x wraps on the width), or kUnassigned outside the grid.
    uint16_t TileAt(int32_t x, int32_t y) const;
};
} // namespace WorldView
