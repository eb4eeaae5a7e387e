#pragma once
// The working lists of one farm layout, fixed in size so a job allocates nothing: the shapes
// the plot's tiles place, the blocked cells of the farm's box and the fitted shapes. Shared by
// the layout and its tests.
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Terrain/FarmShapeTable.h"

#include <cstdint>

namespace WorldView
{
// A farm reads the 3 x 3 tiles round its plot.
inline constexpr uint32_t kFarmSearchTiles = 9;
inline constexpr uint32_t kFarmMaxCollected = kFarmSearchTiles * FarmTileLayout::kMaxPieces;
// Cells of a farm's box past this many are free.
inline constexpr uint32_t kFarmMaxBoxCells = 576;
// The candidates of one tile's decorations: its record's group limit.
inline constexpr uint32_t kFarmMaxCandidates = 128;
// Shapes from index 24 on are the fillers, never a farmstead.
inline constexpr uint32_t kFarmFirstFiller = 24;
// Bits of an instance's packed word.
inline constexpr uint16_t kFarmInstanceAttached = 1, kFarmInstanceHidden = 2, kFarmInstanceFarmstead = 4;
// Among a plot's large items: farmstead footprints (kind 2) and route polygons (kind 3).
inline constexpr uint8_t kFarmsteadItemKind = 2;
inline constexpr uint32_t kFarmsteadItemKinds = 1u << kFarmsteadItemKind;
inline constexpr uint32_t kRoutePolygonItemKinds = 1u << 3;

inline int32_t FarmPlotX(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key));
}

inline int32_t FarmPlotY(uint64_t key)
{
    return static_cast<int32_t>(static_cast<uint32_t>(key >> 32));
}

// S1, S4 and S7 split at random by their position.
inline constexpr uint32_t kFarmRandomSplitShapes[] = {0, 3, 6};

struct FarmCollectedShape
{
    int32_t cellX;
    int32_t cellY;
    uint32_t shape;
};

struct FarmFittedShape
{
    int32_t cellX;
    int32_t cellY;
    uint16_t farmstead;
    uint16_t shape;
};

struct FarmFittedShapes
{
    static constexpr uint32_t kMax = 32;
    FarmFittedShape items[kMax];
    uint16_t count = 0;
};

// The farm's cell box, visited row by row, with one bit a cell for the first 576.
struct FarmBlockedCells
{
    int32_t minX = 0;
    int32_t minY = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint64_t bits[kFarmMaxBoxCells / 64] = {};

    // The cell's place in the visiting order, or -1 past the 576th or outside the box.
    int32_t IndexOf(int32_t x, int32_t y) const
    {
        if (x < minX || y < minY || x - minX >= width || y - minY >= height)
            return -1;
        const int64_t index = static_cast<int64_t>(y - minY) * width + (x - minX);
        return index < kFarmMaxBoxCells ? static_cast<int32_t>(index) : -1;
    }
    void Block(uint32_t index) { bits[index / 64] |= uint64_t{1} << (index % 64); }
    bool IsBlocked(int32_t x, int32_t y) const
    {
        const int32_t index = IndexOf(x, y);
        return index >= 0 && ((bits[index / 64] >> (index % 64)) & 1u) != 0;
    }
};

// The fitted shape that carries the farmstead: of those that are no filler, the one whose
// outline-point mean (at its cell, in world units) lies nearest the plot centre; the earlier on
// ties; -1 when every fitted shape is a filler.
int32_t ChooseFarmstead(const FarmFittedShapes& fitted, const FarmShapeTable& table, float cellSize,
                        const float cellOrigin[2], float centreX, float centreY);

static_assert(kFarmMaxBoxCells % 64 == 0);
static_assert(FarmFittedShapes::kMax <= UINT16_MAX);
} // namespace WorldView
