/*
 * Computes a sample map's terrain, features, lakes, cliffs and rivers from plot coordinates alone,
 * storing nothing, so the same plot on the same map size gives the same answer. IsSeaPlot is the
 * base rule: a rectangle of sea scaled to the current size, which the other plot rules consult to
 * tell land from water. Columns wrap around the map and rows do not. Rows are staggered, so the
 * neighbour steps depend on whether y is odd.
 */
#include "SampleMap.h"

#include "GameCore/Sample/SampleStats.h"
#include "SampleMapSize.h"

namespace GameCoreSample
{
namespace
{
// The position in this list is the terrain number that SampleTerrainAt returns, so entries must
// keep step with the kTerrain constants. The assertion below catches a changed count but not a
// changed order.
constexpr const char* kTerrains[] = {"TERRAIN_GRASS",  "TERRAIN_GRASS_UPLAND",  "TERRAIN_GRASS_PEAK",
                                     "TERRAIN_PLAINS", "TERRAIN_PLAINS_UPLAND", "TERRAIN_PLAINS_PEAK",
                                     "TERRAIN_DESERT", "TERRAIN_DESERT_UPLAND", "TERRAIN_DESERT_PEAK",
                                     "TERRAIN_TUNDRA", "TERRAIN_TUNDRA_UPLAND", "TERRAIN_TUNDRA_PEAK",
                                     "TERRAIN_SNOW",   "TERRAIN_SNOW_UPLAND",   "TERRAIN_SNOW_PEAK",
                                     "TERRAIN_COAST",  "TERRAIN_OCEAN"};
static_assert(sizeof kTerrains / sizeof kTerrains[0] == kTerrainOcean + 1, "coast and ocean close the catalogue");

int32_t WrappedX(int32_t x, int32_t width)
{
    // The remainder of a negative x is negative in C++, so width is added and the remainder taken
    // again: x -1 on width 84 gives -1, then 83, then 83.
    return ((x % width) + width) % width;
}

int32_t WrappedX(int32_t x)
{
    return WrappedX(x, GetSampleMapSize().width);
}

// The default map's sea, scaled to the map's size (the same plots on the default map).
struct Sea
{
    int32_t west, east, south, north;
};
Sea SeaOf(SampleMapSize size)
{
    // Multiplies before dividing, because size.width / kDefaultMapWidth alone would truncate to 0
    // on any smaller map.
    return {kSeaWest * size.width / kDefaultMapWidth, kSeaEast * size.width / kDefaultMapWidth,
            kSeaSouth * size.height / kDefaultMapHeight, kSeaNorth * size.height / kDefaultMapHeight};
}

int32_t MapHeight()
{
    return GetSampleMapSize().height;
}

// The plot across edge 0-2 (see IsSampleCliff); false off the map's rows.
bool AcrossEdge(int32_t x, int32_t y, int32_t edge, int32_t& nx, int32_t& ny)
{
    // Odd rows sit half a plot further along x. Edge 1 of (4, 3) therefore leads to (5, 2), while
    // edge 1 of (4, 2) leads to (4, 1).
    const bool odd = (y & 1) != 0;
    switch (edge)
    {
    case 0:
        nx = x + 1, ny = y;
        break;
    case 1:
        nx = odd ? x + 1 : x, ny = y - 1;
        break;
    case 2:
        nx = odd ? x : x - 1, ny = y - 1;
        break;
    default:
        return false;
    }
    nx = WrappedX(nx);
    return ny >= 0 && ny < MapHeight();
}

// The six neighbours: the three edges' plots and the three whose edges face this one.
bool NextToLand(int32_t x, int32_t y)
{
    const bool odd = (y & 1) != 0;
    const int32_t height = MapHeight();
    const int32_t steps[6][2] = {{1, 0},           {-1, 0},          {odd ? 1 : 0, -1}, {odd ? 0 : -1, -1},
                                 {odd ? 1 : 0, 1}, {odd ? 0 : -1, 1}};
    for (const auto& step : steps)
    {
        const int32_t ny = y + step[1];
        // Rows beyond the map are skipped and do not count as land, so the map's border alone
        // makes no coast. x may leave the range here, as IsSeaPlot wraps it.
        if (ny >= 0 && ny < height && !IsSeaPlot(x + step[0], ny))
            return true;
    }
    return false;
}
} // namespace

int32_t SampleTerrainCount()
{
    return static_cast<int32_t>(sizeof kTerrains / sizeof kTerrains[0]);
}

const char* const* SampleTerrainNames()
{
    return kTerrains;
}

bool IsSeaPlot(int32_t x, int32_t y)
{
    const SampleMapSize size = GetSampleMapSize();
    const int32_t column = WrappedX(x, size.width);
    const Sea sea = SeaOf(size);
    // All four bounds are inclusive.
    return column >= sea.west && column <= sea.east && y >= sea.south && y <= sea.north;
}

int32_t SampleTerrainAt(int32_t x, int32_t y)
{
    if (!IsSeaPlot(x, y))
        return kTerrainGrass;
    return NextToLand(x, y) ? kTerrainCoast : kTerrainOcean;
}

// On the first jungle column (x mod 3 is 1) from three quarters along x: the forests keep every
// plot of theirs.
bool IsSampleWonderPlot(int32_t x, int32_t y)
{
    const SampleMapSize size = GetSampleMapSize();
    const int32_t quarter = size.width * 3 / 4;
    // Moves up to the next column whose remainder by 3 is 1. With width 84, quarter is 63 and the
    // column 64; a quarter of 64 stays, and 65 goes to 67.
    const int32_t column = quarter + (4 - quarter % 3) % 3;
    return WrappedX(x, size.width) == column && y == size.height - 3 && !IsSeaPlot(x, y);
}

bool IsSampleMerePlot(int32_t x, int32_t y)
{
    return IsSampleWonderPlot(x - 1, y) && !IsSeaPlot(x, y);
}

int32_t SampleFeatureAt(int32_t x, int32_t y)
{
    // The wonder and the mere are tested first because the column rule below would give their
    // plots an ordinary feature. That rule repeats 0, 1, 2 along x.
    if (IsSampleWonderPlot(x, y))
        return kFeatureWonder;
    if (IsSampleMerePlot(x, y))
        return kFeatureMere;
    return IsSeaPlot(x, y) ? -1 : WrappedX(x) % 3;
}

int32_t SampleFeaturePlots(int32_t x, int32_t y, uint16_t* plots, int32_t capacity)
{
    const SampleMapSize size = GetSampleMapSize();
    // Plot indices are 16 bits: a larger map's features are given as none.
    if (y < 0 || y >= size.height || int64_t(size.width) * size.height > 0x10000 || SampleFeatureAt(x, y) < 0)
        return 0;
    constexpr int32_t kJungle = 1;
    // Flipping the lowest bit pairs rows 0 and 1, 2 and 3, and so on, so both plots of a pair find
    // each other and return the same list. On width 84, (4, 4) and (4, 5) both give 340 and 424.
    const int32_t other = y ^ 1;
    const bool pair = SampleFeatureAt(x, y) == kJungle && other < size.height && SampleFeatureAt(x, other) == kJungle;
    const int32_t rows[2] = {pair ? std::min(y, other) : y, std::max(y, other)};
    const int32_t count = pair ? 2 : 1;
    const int32_t column = WrappedX(x, size.width);
    // The count is returned in full even when plots is null or capacity is smaller, so a caller
    // can ask for the size first.
    for (int32_t i = 0; plots && i < count && i < capacity; ++i)
        plots[i] = static_cast<uint16_t>(rows[i] * size.width + column);
    return count;
}

bool IsSampleLake(int32_t x, int32_t y)
{
    // Each row's lakes lie three columns before those of the row below it in y: x 17 on row 0, 14
    // on row 1, 11 on row 2.
    return !IsSeaPlot(x, y) && (WrappedX(x) + y * 3) % 17 == 0;
}

bool IsSampleCliff(int32_t x, int32_t y, int32_t edge)
{
    int32_t nx = 0, ny = 0;
    // Holds wherever land meets sea, seen from either side. Edges other than 0 to 2 have no plot
    // across and give false.
    if (AcrossEdge(x, y, edge, nx, ny) && IsSeaPlot(x, y) != IsSeaPlot(nx, ny))
        return true;
    // Adds inland cliffs on edge 0 of columns 4, 9, 14 and so on, whatever lies across.
    return edge == 0 && !IsSeaPlot(x, y) && WrappedX(x) % 5 == 4;
}

bool IsSampleRiver(int32_t x, int32_t y, int32_t edge)
{
    // Rivers follow edge 1 of rows 3, 10, 17 and so on, broken only where the plot itself is sea.
    return edge == 1 && y % 7 == 3 && !IsSeaPlot(x, y);
}
} // namespace GameCoreSample
