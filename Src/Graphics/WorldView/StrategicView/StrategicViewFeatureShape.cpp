/*
 * Classifies a feature of two to four plots by the shape its plots form, and finds which piece of
 * it a given plot is. The plots are first sorted by index with a special rule for the map's seam,
 * and the shape functions depend on that order: they compare the later plots with neighbours of
 * the first. Water next to or under the plots picks between variants of the same outline. Layouts
 * that match no outline fall back to the dot shape.
 */
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"

#include <vector>

namespace StrategicView
{
namespace
{
// These numbers leave through the result's shape field, so they must not be renumbered. The digit
// in a name is the number of plots.
enum : int32_t
{
    kShape1Dot = 0,
    kShape2Dash = 1,
    kShape2DashEast = 2,
    kShape2DashWest = 3,
    kShape2ForwardSlash = 4,
    kShape2ForwardSlashNorthEast = 5,
    kShape2ForwardSlashSouthWest = 6,
    kShape2Backslash = 7,
    kShape2BackslashSouthEast = 8,
    kShape2BackslashNorthWest = 9,
    kShape3VNorth = 13,
    kShape3VNorthEast = 14,
    kShape3VSouthEast = 15,
    kShape3VSouth = 16,
    kShape3VSouthWest = 17,
    kShape3VNorthWest = 18,
    kShape4Z = 19,
    kShape4S = 20,
    kShape4Diamond = 21,
};

// a before b: ascending, but the two ends of one row (the seam of a wrapping map) put the
// higher index, the east end, first.
bool SortsBefore(int32_t a, int32_t b, int32_t width)
{
    // With width 10, plots 20 and 29 are 9 apart and so are their columns, so 29 comes first.
    // Plots 5 and 14 are also 9 apart, but their columns 5 and 4 are not, so they stay ascending.
    const int32_t gap = a > b ? a - b : b - a;
    if (width > 1 && gap == width - 1)
    {
        const int32_t columnGap = a % width > b % width ? a % width - b % width : b % width - a % width;
        if (columnGap == width - 1)
            return a > b;
    }
    return a < b;
}

// A negative index means there is no neighbour, which counts as not water without asking the map.
bool IsWaterPlot(const IStrategicViewFeatureMap& map, int32_t index)
{
    return index >= 0 && map.IsWater(index);
}

// Tries only directions 0, 1 and 5 from the first sorted plot. When exactly one plot is water, the
// suffix names the side it lies on: for a pair in direction 1, water in the second plot gives
// DashEast.
int32_t TwoPlotShape(const std::vector<int32_t>& plots, const IStrategicViewFeatureMap& map)
{
    const int32_t p0 = plots[0];
    const int32_t p1 = plots[1];
    const bool water0 = map.IsWater(p0);
    const bool water1 = map.IsWater(p1);
    if (p1 == map.AdjacentPlotIndex(p0, 1))
        return water0 == water1 ? kShape2Dash : water1 ? kShape2DashEast : kShape2DashWest;
    if (p1 == map.AdjacentPlotIndex(p0, 0))
        return water0 == water1 ? kShape2ForwardSlash
               : water0         ? kShape2ForwardSlashSouthWest
                                : kShape2ForwardSlashNorthEast;
    if (p1 == map.AdjacentPlotIndex(p0, 5))
        return water0 == water1 ? kShape2Backslash : water0 ? kShape2BackslashSouthEast : kShape2BackslashNorthWest;
    return kShape1Dot;
}

// Handles two triangles: the first plot with neighbours 5 and 0, or with neighbours 1 and 0. The
// water tests run in a fixed order, so in the first triangle water at neighbour 1 wins even if
// neighbour 4 is water too.
int32_t ThreePlotShape(const std::vector<int32_t>& plots, const IStrategicViewFeatureMap& map)
{
    const int32_t p0 = plots[0];
    const int32_t a0 = map.AdjacentPlotIndex(p0, 0);
    const int32_t a1 = map.AdjacentPlotIndex(p0, 1);
    const int32_t a5 = map.AdjacentPlotIndex(p0, 5);
    if (plots[1] == a5 && plots[2] == a0)
    {
        if (IsWaterPlot(map, a1))
            return kShape3VNorthWest;
        if (IsWaterPlot(map, map.AdjacentPlotIndex(p0, 4)))
            return kShape3VNorthEast;
        return kShape3VSouth;
    }
    if (plots[1] == a1 && plots[2] == a0)
    {
        if (IsWaterPlot(map, map.AdjacentPlotIndex(p0, 2)))
            return kShape3VNorth;
        if (IsWaterPlot(map, a5))
            return kShape3VSouthEast;
        return kShape3VSouthWest;
    }
    return kShape1Dot;
}

// Decided by the first three sorted plots; the fourth is not compared.
int32_t FourPlotShape(const std::vector<int32_t>& plots, const IStrategicViewFeatureMap& map)
{
    const int32_t p0 = plots[0];
    const int32_t a0 = map.AdjacentPlotIndex(p0, 0);
    const int32_t a1 = map.AdjacentPlotIndex(p0, 1);
    const int32_t a5 = map.AdjacentPlotIndex(p0, 5);
    if (plots[1] == a1 && plots[2] == a0)
        return kShape4S;
    if (plots[1] == a1 && plots[2] == a5)
        return kShape4Z;
    // Comes after the other two outlines and needs only neighbour 5 in second place, plus a
    // neighbour 0 that exists on the map.
    if (plots[1] == a5 && a0 >= 0)
        return kShape4Diamond;
    return kShape1Dot;
}
} // namespace

StrategicViewFeatureShape StrategicView_GetFeatureShape(int32_t plotIndex, std::span<const uint16_t> featurePlots,
                                                        const IStrategicViewFeatureMap& map)
{
    StrategicViewFeatureShape result;
    if (featurePlots.empty())
        return result;
    // Insertion sort: the seam rule is no strict ordering, and this stays in bounds whatever
    // the list holds.
    const int32_t width = map.GetMapWidth();
    std::vector<int32_t> plots;
    plots.reserve(featurePlots.size());
    for (const uint16_t index : featurePlots)
    {
        auto at = plots.end();
        // Walks back from the end past every plot the new one sorts before. Equal indices stop the
        // walk, so duplicates stay in the list and count towards its size.
        while (at != plots.begin() && SortsBefore(index, *(at - 1), width))
            --at;
        plots.insert(at, index);
    }
    // One plot, or more than four, keeps the result's default shape.
    switch (plots.size())
    {
    case 2:
        result.shape = TwoPlotShape(plots, map);
        break;
    case 3:
        result.shape = ThreePlotShape(plots, map);
        break;
    case 4:
        result.shape = FourPlotShape(plots, map);
        break;
    default:
        break;
    }
    // The piece is the position in the sorted order, not in the caller's list: for plots 20 and 29
    // on a map 10 wide, plot 20 is piece 1. A plot that is not in the feature keeps the default
    // piece.
    for (size_t i = 0; i < plots.size(); ++i)
        if (plots[i] == plotIndex)
        {
            result.piece = int32_t(i);
            break;
        }
    return result;
}
} // namespace StrategicView
