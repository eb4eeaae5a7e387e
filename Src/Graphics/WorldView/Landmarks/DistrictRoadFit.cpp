/*
 * Reads what the route build left in the plot grid and fits a district to it. Route polygons are
 * copied out in transformed form with their bounding boxes, and blocks are then tested against
 * them and shown or hidden. Separately, a plot's connection points become the bit mask of its road
 * entries.
 */
#include "Graphics/WorldView/Landmarks/DistrictRoadFit.h"

#include "Graphics/WorldView/Landmarks/CityBlockGeneration.h"
#include "Graphics/WorldView/Map/PlotGrid.h"

#include <algorithm>
#include <cmath>

namespace DistrictRoadFit
{
namespace
{
constexpr uint8_t kRoutePolygonKind = 3;
constexpr uint8_t kConnectionPointKind = 4;
} // namespace

std::vector<RoutePolygon> CollectRoutePolygons(const PlotGrid& grid, const uint64_t* plots, uint32_t count)
{
    std::vector<RoutePolygon> routes;
    // A fixed buffer, refilled for each plot. The count the grid returns is cut to its size, so
    // the loop cannot read past it.
    PlotLargeItem items[kPlotLargeListSlots];
    for (uint32_t p = 0; p < count; ++p)
    {
        const uint32_t found =
            std::min(grid.GetLargeItems({kPlotLargeListSlots, items}, plots[p], PlotKindBit(kRoutePolygonKind)),
                     kPlotLargeListSlots);
        for (uint32_t i = 0; i < found; ++i)
        {
            // The payload holds the address of the points and their number, so that memory must
            // still be alive during this call. The result keeps transformed copies and does not
            // refer to it afterwards.
            const auto* points = reinterpret_cast<const ZhqVector2*>(static_cast<uintptr_t>(items[i].payload[0]));
            const uint64_t n = items[i].payload[1];
            if (!points || n == 0 || n > 65535)
                continue;
            const float(&m)[3][3] = items[i].matrix;
            RoutePolygon polygon;
            // An inside-out box, so the first point sets both limits.
            polygon.min = {INFINITY, INFINITY};
            polygon.max = {-INFINITY, -INFINITY};
            for (uint64_t k = 0; k < n; ++k)
            {
                const ZhqVector2 q = points[k];
                // Row-vector order: the third row is the translation, so a matrix whose first two
                // rows are the identity just moves the point by (m[2][0], m[2][1]).
                const ZhqVector2 t = {q.x * m[0][0] + q.y * m[1][0] + m[2][0], q.x * m[0][1] + q.y * m[1][1] + m[2][1]};
                polygon.points.push_back(t);
                polygon.min = {std::min(polygon.min.x, t.x), std::min(polygon.min.y, t.y)};
                polygon.max = {std::max(polygon.max.x, t.x), std::max(polygon.max.y, t.y)};
            }
            routes.push_back(std::move(polygon));
        }
    }
    return routes;
}

uint32_t HideBlocksOnRoutes(std::vector<DistrictBlock>& blocks, const std::vector<RoutePolygon>& routes)
{
    uint32_t hidden = 0;
    for (DistrictBlock& block : blocks)
    {
        // Resetting first makes the call repeatable: a block hidden for an earlier set of routes
        // comes back if nothing crosses it now. A block whose corners cannot be found also stays
        // visible.
        block.visible = 1;
        if (block.core)
            continue;
        ZhqVector2 corners[4];
        if (!CityBlockGeneration::BlockCorners(block.model, block.x, block.y, block.angle, corners))
            continue;
        ZhqVector2 min = corners[0], max = corners[0];
        for (const ZhqVector2& c : corners)
        {
            min = {std::min(min.x, c.x), std::min(min.y, c.y)};
            max = {std::max(max.x, c.x), std::max(max.y, c.y)};
        }
        for (const RoutePolygon& route : routes)
        {
            // Strict comparisons, so boxes that only touch do not count: a block ending at x = 10
            // and a route starting at x = 10 skip the exact test.
            if (!(route.min.x < max.x && min.x < route.max.x && route.min.y < max.y && min.y < route.max.y))
                continue;
            if (CityBlockGeneration::PolygonsOverlap(corners, 4, route.points.data(),
                                                     static_cast<uint32_t>(route.points.size())))
            {
                block.visible = 0;
                ++hidden;
                // One overlap is enough, and stopping here counts the block once however many
                // routes cross it.
                break;
            }
        }
    }
    return hidden;
}

uint32_t ConnectedEntries(const PlotGrid& grid, uint64_t plot)
{
    PlotSmallItem items[kPlotSmallListSlots];
    const uint32_t found = std::min(
        grid.GetSmallItems({kPlotSmallListSlots, items}, plot, PlotKindBit(kConnectionPointKind)), kPlotSmallListSlots);
    uint32_t connected = 0;
    // Repeated points set the same bit again, and values from 6 up are ignored: 2, 2, 5 and 9 give
    // bits 2 and 5, a mask of 36.
    for (uint32_t i = 0; i < found; ++i)
        if (items[i].value < 6)
            connected |= 1u << items[i].value;
    return connected;
}
} // namespace DistrictRoadFit
