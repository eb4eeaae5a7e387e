// route_svg <folder>: builds the routes of a small fixture map (a crossroads, a dead end, a lone
// ring plot, a road across the map's seam) and writes their paths, end and seam strips, route
// polygons and surface triangles as "routes.svg", with "routes.json": the counts and each route
// plot's centre and edge midpoints.
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace
{
using namespace WorldView;

constexpr int32_t kWidth = 10;
constexpr int32_t kHeight = 8;
// Entry d of a plot's "edges" list in the JSON takes the feature grid's edge kFeatureEdges[d], so
// entry 0 is edge 1 and entry 2 is edge 5. It is a permutation of 0 to 5: a changed number must
// leave each edge in it once.
constexpr int32_t kFeatureEdges[6] = {1, 3, 5, 4, 0, 2};

std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", v);
    return text;
}

// The range is half open, and equal pointers give an empty text. {1, 2} and {3, 4} become
// "1.000,2.000 3.000,4.000", the form an SVG "points" attribute takes.
std::string Points(const ZhqVector2* begin, const ZhqVector2* end)
{
    std::string text;
    for (const ZhqVector2* p = begin; p < end; ++p)
        text += (p == begin ? "" : " ") + Number(p->x) + "," + Number(p->y);
    return text;
}
} // namespace

// Keeps the surface decals the routes hand over.
struct SurfaceSink final : WorldView::RouteDecalSink
{
    // Read only after the second synchronous step, which is the one that applies the build.
    std::vector<WorldView::RouteSurfaceDecal> decals;
    void* AddDecal(const WorldView::RouteSurfaceDecal& decal) override
    {
        decals.push_back(decal);
        return &decals; // any non-null handle: nothing is removed before the tool ends
    }
    // Ignoring the handle is what lets AddDecal give the same one for every decal. Surfaces the
    // system takes back stay in the list.
    void RemoveDecal(void*) override {}
};

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: route_svg <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    FeatureGrid features;
    FeatureGridMap map;
    // The size and the wrap are told separately to the world grid, the feature map, the plot grid
    // and the route system. They must agree, or one plot coordinate would mean different places in
    // them.
    WorldGrid::Init(map.grid, {kWidth, kHeight}, true, 64);
    map.width = kWidth;
    map.height = kHeight;
    map.wraps = true;
    features.Create(map, nullptr);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            features.SetPlotFlags(x, y, FeatureFlags::kLand << FeatureFlags::kKindShift, 0);
    features.LinkEdges();
    features.Build();
    PlotGrid plotGrid;
    plotGrid.Create(kWidth, kHeight, true);
    BlockerDatabase blockers;
    blockers.Init({{-1000.0f, -1000.0f, 2000.0f, 2000.0f}, 64});
    // No art is loaded into it, so the roads are drawn with the built-in description and the tool
    // needs no art file.
    RouteArtData art;
    RouteSystem system;
    SurfaceSink surfaces;
    system.Load(&art, {}, &plotGrid, &features, &blockers);
    // Create below gets no list of decal stores, so the surfaces come out through this sink.
    system.SetDecalSink(&surfaces);
    system.Create(kWidth, kHeight, true);

    // Only the plot and its connection bits differ between the roads. OnRouteAdded just writes the
    // wanted values and marks the cell as new, so the cells must exist (Create) and nothing is
    // built until the steps run. A second add on the same plot would be ignored.
    const auto add = [&](int32_t x, int32_t y, uint64_t connections) {
        system.OnRouteAdded(RouteGrid::MakeKey(x, y), {connections, 1, 0, 0, 0, 0});
    };
    // The crossroads: 0 to 3 and 1 to 4, with a road on each of its four neighbours.
    const uint64_t crossroads = RouteGrid::MakeKey(4, 4);
    // Bit 4 is the connection 0 to 3, as in the dead end below, and bit 12 is 1 to 4.
    add(4, 4, (1ull << 4) | (1ull << 12));
    for (const uint32_t d : {0u, 1u, 3u, 4u})
    {
        const uint64_t n = system.Grid().Neighbour(crossroads, d);
        add(RouteGrid::KeyX(n), RouteGrid::KeyY(n), 0);
    }
    // A dead end: a connection 0 to 3 with a road only towards 0.
    add(7, 1, 1ull << 4);
    add(RouteGrid::KeyX(system.Grid().Neighbour(RouteGrid::MakeKey(7, 1), 0)),
        RouteGrid::KeyY(system.Grid().Neighbour(RouteGrid::MakeKey(7, 1), 0)), 0);
    // A lone plot: its ring.
    add(1, 6, 0);
    // Across the seam.
    add(0, 2, 0);
    // Column 9 borders column 0 only through the wrap; without it these two plots would not be
    // neighbours.
    add(kWidth - 1, 2, 0);
    // The order matters: the synchronous step commits the added roads and asks for the build that
    // the asynchronous one then makes. Its result is applied only by the second synchronous step,
    // further down.
    system.RunSyncStep(0.0f);
    system.RunAsyncStep();

    // The view box holds every plot of the map with a plot's margin.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const ZhqVector2 c = features.GetPlotCentre(x, y);
            minX = std::min(minX, c.x - 64.0f);
            minY = std::min(minY, c.y - 64.0f);
            maxX = std::max(maxX, c.x + 64.0f);
            maxY = std::max(maxY, c.y + 64.0f);
        }
    // A view box is the least x and y followed by a width and a height, hence the differences and
    // not the maxima.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + Number(minX) + " " + Number(minY) + " " +
                      Number(maxX - minX) + " " + Number(maxY - minY) + "\">\n";
    std::string plots;
    uint32_t paths = 0, polygons = 0, strips = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const uint64_t key = RouteGrid::MakeKey(x, y);
            // Built plots are read straight from the grid after the asynchronous step. A plot
            // without a road is skipped, so it has no entry in the JSON either.
            const RouteBuildPlot* build = system.Grid().BuildPlotAt(key);
            if (!build || !build->record)
                continue;
            const ZhqVector2 centre = features.GetPlotCentre(x, y);
            plots += std::string(plots.empty() ? "" : ",") + "{\"x\":" + std::to_string(x) +
                     ",\"y\":" + std::to_string(y) + ",\"centre\":[" + Number(centre.x) + "," + Number(centre.y) +
                     "],\"edges\":[";
            for (uint32_t d = 0; d < 6; ++d)
            {
                const ZhqVector2 m = features.GetEdgeMidpoint(x, y, kFeatureEdges[d]);
                plots += std::string(d ? "," : "") + "[" + Number(m.x) + "," + Number(m.y) + "]";
            }
            plots += "]}";
            for (const RoutePath& path : build->paths)
            {
                ++paths;
                // The path's points carry more than a position, while Points walks a plain array
                // of vectors, so the positions are copied out first.
                std::vector<ZhqVector2> at;
                for (const RoutePathPoint& point : path.points)
                    at.push_back(point.position);
                svg += "<polyline class=\"path\" data-plot=\"" + std::to_string(x) + "," + std::to_string(y) +
                       "\" data-from=\"" + std::to_string(path.from) + "\" data-to=\"" + std::to_string(path.to) +
                       "\" data-start-cap=\"" + std::to_string(static_cast<int>(path.startCap)) + "\" data-end-cap=\"" +
                       std::to_string(static_cast<int>(path.endCap)) + "\" points=\"" +
                       Points(at.data(), at.data() + at.size()) + "\" fill=\"none\" stroke=\"black\"/>\n";
            }
            for (const RoutePath& strip : build->strips)
            {
                ++strips;
                std::vector<ZhqVector2> at;
                for (const RoutePathPoint& point : strip.points)
                    at.push_back(point.position);
                svg += "<polyline class=\"strip\" data-plot=\"" + std::to_string(x) + "," + std::to_string(y) +
                       "\" data-segment=\"" + std::to_string(strip.segmentType) + "\" points=\"" +
                       Points(at.data(), at.data() + at.size()) + "\" fill=\"none\" stroke=\"blue\"/>\n";
            }
            PlotLargeItem items[32];
            const uint32_t count = plotGrid.GetLargeItems({32, items}, key, 8);
            for (uint32_t i = 0; i < count; ++i)
            {
                ++polygons;
                // The first payload word is the address of the polygon's corners and the second
                // their number. The corners are read in place, not copied, so they must still be
                // held by their owner here.
                const auto* begin = reinterpret_cast<const ZhqVector2*>(items[i].payload[0]);
                svg += "<polygon class=\"polygon\" data-plot=\"" + std::to_string(x) + "," + std::to_string(y) +
                       "\" points=\"" + Points(begin, begin + items[i].payload[1]) +
                       "\" fill=\"none\" stroke=\"grey\"/>\n";
            }
        }
    // The surfaces the apply step hands over: each decal's triangles.
    system.RunSyncStep(0.0f);
    uint32_t triangles = 0;
    // Indices come in threes. Testing t + 2 against the size leaves out an incomplete tail (7
    // indices give two triangles) and holds for an empty list, where size - 2 would wrap round.
    for (const RouteSurfaceDecal& decal : surfaces.decals)
        for (size_t t = 0; t + 2 < decal.indices.size(); t += 3)
        {
            ++triangles;
            // Only x and y are kept: the drawing is a view from above.
            const ZhqVector2 corners[3] = {
                {decal.vertices[decal.indices[t]].x, decal.vertices[decal.indices[t]].y},
                {decal.vertices[decal.indices[t + 1]].x, decal.vertices[decal.indices[t + 1]].y},
                {decal.vertices[decal.indices[t + 2]].x, decal.vertices[decal.indices[t + 2]].y}};
            svg += "<polygon class=\"triangle\" points=\"" + Points(corners, corners + 3) + "\" fill=\"tan\"/>\n";
        }
    svg += "</svg>\n";
    // Valid only after the second synchronous step. The paths, strips, polygons and triangles in
    // the JSON are the tool's own counts; rebuilt, blockers, decals and doodads are the system's.
    const RouteBuildCounts& built = system.LastApplied();
    const std::string json =
        "{\"plots\":[" + plots + "],\"paths\":" + std::to_string(paths) + ",\"polygons\":" + std::to_string(polygons) +
        ",\"rebuilt\":" + std::to_string(built.rebuilt) + ",\"blockers\":" + std::to_string(built.blockers) +
        ",\"strips\":" + std::to_string(strips) + ",\"decals\":" + std::to_string(built.decals) +
        ",\"triangles\":" + std::to_string(triangles) + ",\"doodads\":" + std::to_string(built.doodads) + "}\n";
    // The stream creates the file but not the folder, which must exist. Each temporary stream is
    // flushed and closed at the end of its statement.
    std::ofstream(folder + "/routes.svg") << svg;
    std::ofstream(folder + "/routes.json") << json;
    // The route system goes first, since it was given pointers to the blocker database and the
    // plot grid that are put away after it.
    system.Shutdown();
    blockers.Update();
    blockers.Shutdown();
    plotGrid.Release();
    std::printf("route_svg: %u paths, %u route polygons\n", paths, polygons);
    return 0;
}
