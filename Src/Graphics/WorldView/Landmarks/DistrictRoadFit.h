#pragma once
// Fitting a city to the roads the route build connected: walled districts get their walls, and
// the blocks that a route polygon now crosses hide (core blocks stay).
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

class PlotGrid;

namespace DistrictRoadFit
{
struct RoutePolygon
{
    std::vector<ZhqVector2> points;
    ZhqVector2 min, max;
};

// The route polygons (kind-3 large items, at most 32 a plot) of the plots, transformed.
std::vector<RoutePolygon> CollectRoutePolygons(const PlotGrid& grid, const uint64_t* plots, uint32_t count);
// Every block visible again, then the non-core blocks whose footprint overlaps a route polygon
// (boxes first, then the exact test) hidden. Returns the hidden count.
uint32_t HideBlocksOnRoutes(std::vector<DistrictBlock>& blocks, const std::vector<RoutePolygon>& routes);
// The road entries (bit g for entry g) the route build's connection points (kind-4 small items)
// name on the plot.
uint32_t ConnectedEntries(const PlotGrid& grid, uint64_t plot);
} // namespace DistrictRoadFit
