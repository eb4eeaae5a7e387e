#pragma once
// The sample library's map and its terrain catalogue. A sea lies west of the map's centre:
// ocean inside, a ring of coast plots along its shore, and a cliff on every edge where its water
// meets the land. East of it is the land where the units walk and the first city stands: flat
// grass with a forest on every third column, one natural wonder among the rows no one owns, a
// lake every 17th plot along x + 3y, a cliff on edge A of every 5th column and a river along
// edge B of every 7th row.
//
// The catalogue's order is the one the program reads classes from: each land kind flat, then
// with hills, then with a peak (five kinds, 0-14), then coast (15) and ocean (16).
#include <cstdint>

namespace GameCoreSample
{
inline constexpr int32_t kTerrainGrass = 0;
inline constexpr int32_t kTerrainCoast = 15;
inline constexpr int32_t kTerrainOcean = 16;

int32_t SampleTerrainCount();
// The catalogue's names, SampleTerrainCount() of them.
const char* const* SampleTerrainNames();

// Plots of the map (x wraps, rows outside the map are land of no one and none of these).
bool IsSeaPlot(int32_t x, int32_t y);
int32_t SampleTerrainAt(int32_t x, int32_t y);
// The natural wonder's feature index, and its one plot: on the first jungle column from three
// quarters along x, in the third row from the last (a row no one owns).
inline constexpr int32_t kFeatureWonder = 3;
bool IsSampleWonderPlot(int32_t x, int32_t y);
// A lake the terrain art makes of its one plot: the marsh plot east of the wonder's.
inline constexpr int32_t kFeatureMere = 4;
bool IsSampleMerePlot(int32_t x, int32_t y);
// The plot's feature index: the wonder and the mere on theirs, -1 on the sea, else x mod 3
// (forest, jungle, marsh).
int32_t SampleFeatureAt(int32_t x, int32_t y);
// The plots of the plot's feature: a jungle and the jungle of the other row of its row pair
// (rows 2k and 2k + 1) are one feature of two plots; any other feature is one plot. Writes at
// most `capacity` plot indices (y x width + x) and answers the feature's count, 0 for none.
int32_t SampleFeaturePlots(int32_t x, int32_t y, uint16_t* plots, int32_t capacity);
bool IsSampleLake(int32_t x, int32_t y);
// Edge 0 (A) faces the next plot of the row (x + 1), 1 (B) and 2 (C) the two plots of the row
// before (y - 1): B the one further along x, C the other (odd rows sit half a plot along x).
bool IsSampleCliff(int32_t x, int32_t y, int32_t edge);
bool IsSampleRiver(int32_t x, int32_t y, int32_t edge);
} // namespace GameCoreSample
