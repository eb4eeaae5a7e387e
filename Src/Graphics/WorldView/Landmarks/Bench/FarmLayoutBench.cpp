// Laying out 2,000 farms (a 50 x 40 map of the farm fixture's art, 3,000 feature-line blockers)
// against the blocker queries those layouts make alone (recorded from one layout pass, the same
// points and boxes), in the same run. No goal: the ratio is reported.
#include "Graphics/WorldView/Landmarks/Tests/FarmLayoutFixture.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
using namespace FarmLayoutFixture;

constexpr int32_t kWidth = 50, kHeight = 40;
constexpr uint32_t kBlockers = 3000;

struct RecordedQuery
{
    // Both arrays hold one entry per point, so QueryAll takes the count from xs alone.
    std::vector<float> xs, ys;
    DecalRect box;
};

// Builds the map and its blockers, then records the queries of one layout pass for QueryAll to
// replay.
struct Scene
{
    Map map{kWidth, kHeight, true};
    std::vector<RecordedQuery> queries;
    uint64_t instances = 0;

    Scene()
    {
        // The fixed seed gives the same blockers on each run of a build, so timings stay
        // comparable.
        std::mt19937 rng(2000);
        auto uniform = [&rng](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
        const WorldGrid& grid = map.grid;
        for (uint32_t i = 0; i < kBlockers; ++i)
        {
            const float x = uniform(grid.boundsMin.x, grid.boundsMax.x),
                        y = uniform(grid.boundsMin.y, grid.boundsMax.y);
            const float side = uniform(4, 20);
            // A slightly skewed quad: side 10 at (0, 0) gives (0, 0), (10, 2), (10, 10), (1, 10).
            map.blockerOutlines.push_back({{x, y}, {x + side, y + 2}, {x + side, y + side}, {x + 1, y + side}});
            const std::vector<ZhqVector2>& kept = map.blockerOutlines.back();
            // The range points into the outline kept by the map, so that outline must outlive it
            // unchanged.
            map.blockerRanges.push_back({kept.data(), kept.data() + kept.size()});
            const float identity[6] = {0, 0, 1, 0, 0, 1};
            map.blockers.AddPolygonBlocker(&map.blockerRanges.back(), 1, identity, 1, nullptr);
        }
        map.blockers.Update();
        // The lambda captures nothing and gets its list through the data pointer. It copies the
        // points, as the recorded queries are replayed long after the layout that made them.
        map.context.queryHook = [](void* data, const BlockerQuery& query) {
            auto& list = *static_cast<std::vector<RecordedQuery>*>(data);
            list.push_back({{query.xs.data, query.xs.data + query.pointCount},
                            {query.ys.data, query.ys.data + query.pointCount},
                            query.box});
        };
        map.context.queryHookData = &queries;
        instances = LayOutAll();
        // Unhooked before any timing, so the timed layouts neither pay for the copying nor
        // lengthen the list.
        map.context.queryHook = nullptr;
    }

    uint64_t LayOutAll()
    {
        uint64_t total = 0;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // A fresh record per farm, so a pass does not start from the last one's results.
                FarmRecord farm = map.Farm(x, y);
                map.context.LayoutFarm(farm, 0);
                total += farm.instanceCount;
            }
        return total;
    }

    uint64_t QueryAll()
    {
        uint64_t covered = 0;
        std::vector<uint8_t> blocked;
        for (const RecordedQuery& q : queries)
        {
            const uint32_t n = static_cast<uint32_t>(q.xs.size());
            // Clears the flags left by the previous query; the buffer's storage is reused.
            blocked.assign(n, 0);
            map.blockers.QueryBlockers({{n, blocked.data()}, {n, q.xs.data()}, {n, q.ys.data()}, q.box, 3, n});
            for (uint8_t b : blocked)
                covered += b != 0;
        }
        return covered;
    }
};

Scene& GetScene()
{
    // Built on the first call, which both benchmarks make ahead of their timed loops, and then
    // shared, so both work on the same map.
    static Scene scene;
    return scene;
}

void BM_LayOutTwoThousandFarms(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.LayOutAll());
    state.counters["instances"] = static_cast<double>(scene.instances);
}
BENCHMARK(BM_LayOutTwoThousandFarms)->Unit(benchmark::kMillisecond);

void BM_TheirBlockerQueriesAlone(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.QueryAll());
    state.counters["queries"] = static_cast<double>(scene.queries.size());
}
BENCHMARK(BM_TheirBlockerQueriesAlone)->Unit(benchmark::kMillisecond);
} // namespace
