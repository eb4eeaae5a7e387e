#pragma once
// A plain land map of hexagons with its feature grid, and a route system that lays its paths on
// it, built and stepped as the world view's update does.
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"

namespace RoutePathMap
{
using namespace WorldView;

// The feature grid's edge of each route direction.
inline constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};

// A land map of plain hexagons: its layout and feature grid.
struct LandMap
{
    FeatureGridMap map; // the hex layout the features and the routes share
    FeatureGrid features;

    explicit LandMap(uint32_t hexSize = 64, bool wraps = false, int32_t w = 10, int32_t h = 8)
    {
        WorldGrid::Init(map.grid, {w, h}, wraps, hexSize);
        map.width = w;
        map.height = h;
        map.wraps = wraps;
        features.Create(map, nullptr);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                features.SetPlotFlags(x, y, FeatureFlags::kLand << FeatureFlags::kKindShift, 0);
        features.LinkEdges();
        features.Build();
    }
};

// A land map and a route system that lays its paths on it.
struct PathMap : LandMap
{
    RouteArtData art;
    RouteSystem system;
    int32_t width;

    explicit PathMap(uint32_t hexSize = 64, bool wraps = false, int32_t w = 10, int32_t h = 8,
                     PlotGrid* plotGrid = nullptr, BlockerDatabase* blockers = nullptr)
        : LandMap(hexSize, wraps, w, h), width(w)
    {
        system.Load(&art, {}, plotGrid, &features, blockers);
        system.Create(w, h, wraps);
    }
    ~PathMap() { system.Shutdown(); }
    void Add(uint64_t plot, uint64_t connections = 0, bool district = false)
    {
        system.OnRouteAdded(plot, {connections, 1, static_cast<uint8_t>(district), 0, 0, 0});
    }
    const RouteBuildPlot& Built(uint64_t plot)
    {
        system.RunSyncStep(0.0f);
        system.RunAsyncStep();
        return *system.Grid().BuildPlotAt(plot);
    }
    ZhqVector2 Midpoint(uint64_t plot, uint32_t d) const
    {
        return features.GetEdgeMidpoint(RouteGrid::KeyX(plot), RouteGrid::KeyY(plot), kFeatureEdges[d]);
    }
    uint64_t Beside(uint64_t plot, uint32_t d) const { return system.Grid().Neighbour(plot, d); }
};
} // namespace RoutePathMap
