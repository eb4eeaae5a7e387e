// Trade-route ribbons: building 50 routes of 12 plots (the worker's whole job), against
// evaluating the same Hermite curves, position and tangent, at the same sample budgets into a
// preallocated array.
#include "Graphics/WorldView/Map/Navigation/HermiteSpline.h"
#include "Graphics/WorldView/Overlays/RouteBuilder.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Times two ways of producing the same ribbons, each on the 50 paths that MakePaths builds from a
// fixed seed. BuildRoutes calls the route builder's Execute directly on the benchmark's thread and
// frees the meshes within the timed loop. EvaluateCurves prepares its curves, sample budgets and
// output array before timing starts, so its loop holds only curve evaluation.
constexpr uint32_t kRoutes = 50;
constexpr uint32_t kPlots = 12;

// Random walks of neighbouring plots, placed at their hex centres.
std::vector<Routes::RoutePath> MakePaths()
{
    std::mt19937 random(20270101u);
    std::uniform_int_distribution<int32_t> start(10, 60), step(0, 5);
    const ZhqMatrixRow m = BorderTestFixture::HexToWorld();
    static constexpr int32_t kSteps[6][2] = {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};
    std::vector<Routes::RoutePath> paths(kRoutes);
    for (uint32_t r = 0; r < kRoutes; ++r)
    {
        int32_t q = start(random), row = start(random);
        Routes::RoutePath& path = paths[r];
        path.key = r;
        path.width = 12.0f;
        path.segmentLength = 64.0f;
        path.pointCount = kPlots;
        for (uint32_t i = 0; i < kPlots; ++i)
        {
            // q and row are axial coordinates, so the centre is q times the matrix's first row
            // plus row times its second.
            path.points[i][0] = q * m.mRow0.x + row * m.mRow1.x;
            path.points[i][1] = q * m.mRow0.y + row * m.mRow1.y;
            const int32_t s = step(random);
            q += kSteps[s][0];
            row += kSteps[s][1];
        }
    }
    return paths;
}

void BuildRoutes(benchmark::State& run)
{
    Routes::RouteBuilder builder;
    builder.pending = MakePaths();
    size_t vertices = 0;
    for (auto _ : run)
    {
        builder.inFlight.store(1);
        builder.Execute(0);
        // Reset in each pass, so the counter reports one build's vertices and not a sum that grows
        // with the iteration count.
        vertices = 0;
        for (const Routes::RouteMesh& mesh : builder.meshes)
            vertices += mesh.vertices->size();
        for (Routes::RouteMesh& mesh : builder.meshes)
            Routes::ReleaseMesh(mesh);
        builder.meshes.clear();
    }
    run.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BuildRoutes)->Unit(benchmark::kMicrosecond);

// The same curves at each route's sample budget (the sampler walks that many steps).
void EvaluateCurves(benchmark::State& run)
{
    const std::vector<Routes::RoutePath> paths = MakePaths();
    std::vector<HermiteSpline> curves(paths.size());
    std::vector<uint32_t> budgets;
    size_t total = 0;
    for (size_t r = 0; r < paths.size(); ++r)
    {
        const auto& P = paths[r].points;
        const uint32_t n = paths[r].pointCount;
        float length = 0.0f;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Inner keys take the difference of their two neighbours; an end key has one
            // neighbour, so that difference is doubled. With x at 0, 10 and 30, the tangents are
            // 20, 30 and 40.
            const uint32_t a = i == 0 ? 0 : i - 1, b = i == n - 1 ? n - 1 : i + 1;
            const float s = (i == 0 || i == n - 1) ? 2.0f : 1.0f;
            const ZhqVector2 tangent{s * (P[b][0] - P[a][0]), s * (P[b][1] - P[a][1])};
            curves[r].AddKey({P[i][0], P[i][1]}, tangent);
            length += std::hypot(tangent.x, tangent.y);
        }
        // The summed tangent lengths, cut to a whole number, give the samples, but at least 2n -
        // 2, which is 22 for 12 plots. That floor also keeps the divisor budgets[r] - 1 below from
        // being zero.
        budgets.push_back(std::max(2 * n - 2, static_cast<uint32_t>(length)));
        total += budgets.back();
    }
    std::vector<ZhqVector2> out(2 * total);
    for (auto _ : run)
    {
        size_t k = 0;
        for (size_t r = 0; r < curves.size(); ++r)
            for (uint32_t j = 0; j < budgets[r]; ++j)
            {
                const float t = static_cast<float>(j) / static_cast<float>(budgets[r] - 1);
                out[k++] = curves[r].Evaluate(t);
                out[k++] = curves[r].EvaluateDerivative(t);
            }
        // Marks the array as used, so that the compiler cannot drop the evaluations.
        benchmark::DoNotOptimize(out.data());
    }
    run.counters["samples"] = static_cast<double>(total);
}
BENCHMARK(EvaluateCurves)->Unit(benchmark::kMicrosecond);
} // namespace
