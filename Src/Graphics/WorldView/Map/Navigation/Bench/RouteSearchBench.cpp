// Route pieces for every plot of a 106 x 66 map, one mesh of 20-40 triangles per plot,
// against a plain textbook A* over the same triangle graphs (binary heap, centroid-to-centroid
// costs, straight-line estimate, no string pulling), in the same run.

#include "Graphics/WorldView/Map/Navigation/NavMesh.h"
#include "Graphics/WorldView/Map/Navigation/RouteSearch.h"

#include "Types/Math/TinyMT.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <queue>
#include <unordered_map>
#include <vector>

namespace
{
// 106 * 66 = 6996 plots, searched once each in an iteration of either benchmark.
constexpr uint32_t kPlots = 106 * 66;

// The centroids and neighbour lists serve the baseline alone and are indexed like mesh.data. They
// stay empty when the mesh is refused.
struct Plot
{
    NavMesh mesh;
    std::vector<ZhqVector2> centroids;
    std::vector<std::vector<uint32_t>> neighbours;
};

// A star-shaped free area with two square obstacles: 12 + 8 points, 22 triangles or so. A
// few random outlines put a point within 0.01 of a diagonal the mesh needs; their builds are
// refused (counted as "meshes missed") and both sides skip them.
bool MakePlot(Math::TinyMT& random, Plot& plot)
{
    std::vector<ZhqVector2> outer;
    // Each point keeps to the middle of its own 30 degree sector, so for random values from 0 to 1
    // point 0 lies 6 to 24 degrees round and point 1 lies 36 to 54. The outline therefore cannot
    // cross itself; the minus sign makes it run clockwise.
    for (uint32_t i = 0; i < 12; ++i)
    {
        const double angle = -2.0 * 3.14159265358979 * (i + 0.2 + 0.6 * random.NextFloat()) / 12.0;
        const double radius = 5.0 + 3.0 * random.NextFloat();
        outer.emplace_back(static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle)));
    }
    std::vector<ZhqVector2> holes[2];
    for (uint32_t h = 0; h < 2; ++h)
    {
        // The squares reach at most 0.6 from centres 3 apart, so they never meet, and they stay
        // well within the outline's smallest radius of 5.
        const float cx = h == 0 ? -1.5f : 1.5f, cy = random.NextFloat() - 0.5f, s = 0.3f + 0.3f * random.NextFloat();
        holes[h] = {{cx - s, cy - s}, {cx - s, cy + s}, {cx + s, cy + s}, {cx + s, cy - s}};
    }
    const NavContour holeContours[2] = {{holes[0].data(), 4}, {holes[1].data(), 4}};
    if (!NavMesh::Build({outer.data(), 12}, holeContours, 2, plot.mesh))
        return false;
    // The mesh links triangles by pointer, while the baseline keeps its costs in arrays, so the
    // pointers are turned into positions once, outside the timing.
    std::unordered_map<const NavTriangle*, uint32_t> index;
    for (uint32_t t = 0; t < plot.mesh.count; ++t)
        index[plot.mesh.data[t]] = t;
    plot.neighbours.resize(plot.mesh.count);
    for (uint32_t t = 0; t < plot.mesh.count; ++t)
    {
        const NavTriangle& triangle = *plot.mesh.data[t];
        plot.centroids.push_back((triangle.Corner(0) + triangle.Corner(1) + triangle.Corner(2)) * (1.0f / 3.0f));
        for (const NavVertex& corner : triangle.corners)
            if (corner.neighbour)
                plot.neighbours[t].push_back(index[corner.neighbour]);
    }
    return true;
}

struct Map
{
    std::vector<Plot> plots;
    uint32_t built = 0;
    Map()
    {
        // A fixed seed gives every run the same plots, and both benchmarks search the one map.
        Math::TinyMT random(2024);
        plots.resize(kPlots);
        for (Plot& plot : plots)
            built += MakePlot(random, plot) ? 1 : 0;
    }
    ~Map()
    {
        for (Plot& plot : plots)
            NavMesh::Release(plot.mesh);
    }
};

Map& TheMap()
{
    static Map map;
    return map;
}

// Both points lie about 3.5 from the centre, outside the squares, which end at x = -2.1 and 2.1,
// and inside the outline.
const ZhqVector2 kEntry(-3.5f, 0.3f), kExit(3.5f, -0.2f);

void BM_RoutePiecesForEveryPlot(benchmark::State& state)
{
    // Fetched before the timed loop, because the first call builds all the meshes.
    Map& map = TheMap();
    NavRoute route;
    for (auto _ : state)
    {
        uint32_t found = 0;
        for (uint32_t p = 0; p < kPlots; ++p)
            found += Navigation::FindRoutePath(kEntry, {1, 0}, kExit, {1, 0}, p, map.plots[p].mesh, route) ? 1 : 0;
        benchmark::DoNotOptimize(found);
        // Assigned rather than added, so the counters show one pass over the map however many
        // iterations run.
        state.counters["routes missed"] = kPlots - found;
        state.counters["meshes missed"] = kPlots - map.built;
    }
}

// The baseline: A* from the entry's triangle to the exit's, nothing else.
uint32_t TextbookAStar(const Plot& plot)
{
    const uint32_t n = plot.mesh.count;
    if (n == 0)
        return 0; // an outline the mesh build refused
    const NavTriangle* startTriangle = NavMesh::FindTriangle(plot.mesh, kEntry);
    const NavTriangle* goalTriangle = NavMesh::FindTriangle(plot.mesh, kExit);
    // FindTriangle falls back to the nearest triangle, so a mesh that is not empty always yields
    // both ends.
    uint32_t start = 0, goal = 0;
    for (uint32_t t = 0; t < n; ++t)
    {
        start = plot.mesh.data[t] == startTriangle ? t : start;
        goal = plot.mesh.data[t] == goalTriangle ? t : goal;
    }
    std::vector<float> cost(n, INFINITY);
    std::vector<uint32_t> parent(n, UINT32_MAX);
    std::vector<bool> closed(n, false);
    using Entry = std::pair<float, uint32_t>;
    // std::greater puts the smallest cost plus estimate on top; on a tie the lower triangle index
    // comes first.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[start] = 0.0f;
    open.push({(plot.centroids[start] - kExit).Length(), start});
    while (!open.empty())
    {
        const uint32_t current = open.top().second;
        open.pop();
        // A cheaper way to a triangle pushes a second entry instead of changing the first, so
        // outdated entries surface later and are dropped here.
        if (closed[current])
            continue;
        // Straight-line distances obey the triangle inequality, so a triangle's cost is final when
        // it is first taken out and it need not be opened again.
        closed[current] = true;
        if (current == goal)
            break;
        for (uint32_t next : plot.neighbours[current])
        {
            const float g = cost[current] + (plot.centroids[next] - plot.centroids[current]).Length();
            if (closed[next] || g >= cost[next])
                continue;
            cost[next] = g;
            parent[next] = current;
            open.push({g + (plot.centroids[next] - kExit).Length(), next});
        }
    }
    // Counts the triangles on the path with both ends: start, one between and goal give 3. A goal
    // that was not reached would give 1, its parent being unset.
    uint32_t length = 0;
    for (uint32_t t = goal; t != UINT32_MAX; t = parent[t])
        ++length;
    return length;
}

void BM_TextbookAStarForEveryPlot(benchmark::State& state)
{
    Map& map = TheMap();
    for (auto _ : state)
    {
        uint32_t steps = 0;
        for (uint32_t p = 0; p < kPlots; ++p)
            steps += TextbookAStar(map.plots[p]);
        // Using the sum keeps the compiler from dropping the searches.
        benchmark::DoNotOptimize(steps);
    }
}

BENCHMARK(BM_RoutePiecesForEveryPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextbookAStarForEveryPlot)->Unit(benchmark::kMillisecond);
} // namespace
