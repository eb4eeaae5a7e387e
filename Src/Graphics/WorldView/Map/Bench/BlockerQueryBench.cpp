// Candidate points of one placement (4,096 in a two-plot box) against 20,000 small blockers on
// a 106 x 66 map: the database's binned query, and a plain loop that hands every point to
// every blocker's shape test, in the same run.
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kBlockers = 20000;
constexpr uint32_t kPoints = 4096;
constexpr uint32_t kPlacements = 64;

struct Scene
{
    BlockerDatabase db;
    std::vector<ZhqVector2> corners; // four a blocker
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    std::vector<Blocker*> handles;
    std::vector<std::vector<float>> xs, ys; // one point set a placement
    std::vector<DecalRect> boxes;

    Scene()
    {
        WorldGrid grid;
        WorldGrid::Init(grid, {106, 66}, false, 64);
        const DecalRect world = {grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y};
        db.Init({world, 64});
        std::mt19937 rng(20000);
        auto uniform = [&rng](float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); };
        corners.resize(size_t{kBlockers} * 4);
        for (uint32_t i = 0; i < kBlockers; ++i)
        {
            const float side = uniform(8, 60);
            const float x = uniform(world.minX, world.maxX - side), y = uniform(world.minY, world.maxY - side);
            ZhqVector2* c = &corners[size_t{i} * 4];
            c[0] = {x, y};
            c[1] = {x + side, y};
            c[2] = {x + side, y + side};
            c[3] = {x, y + side};
            handles.push_back(db.AddTriangleBlocker(c, 4, indices.data(), 2, 1, nullptr));
        }
        db.Update();
        for (uint32_t p = 0; p < kPlacements; ++p)
        {
            const float x = uniform(world.minX, world.maxX - 128), y = uniform(world.minY, world.maxY - 112);
            boxes.push_back({x, y, x + 128, y + 112});
            xs.emplace_back();
            ys.emplace_back();
            for (uint32_t i = 0; i < kPoints; ++i)
            {
                xs.back().push_back(uniform(x, x + 128));
                ys.back().push_back(uniform(y, y + 112));
            }
        }
    }
    ~Scene() { db.Shutdown(); }

    BlockerQuery Query(uint32_t placement, std::vector<uint8_t>& blocked) const
    {
        std::fill(blocked.begin(), blocked.end(), 0);
        return {{kPoints, blocked.data()},
                {kPoints, xs[placement].data()},
                {kPoints, ys[placement].data()},
                boxes[placement],
                1,
                kPoints};
    }

    void PlainLoop(const BlockerQuery& query) const
    {
        for (const Blocker* blocker : handles)
            blocker->test(*blocker, query);
    }
};

Scene& GetScene()
{
    static Scene scene;
    return scene;
}

// The binned query marks no point the plain loop leaves free. It may miss a point that a
// small blocker binned beyond the query's bin range covers (bins are visited with a margin of
// two world units only); those are counted.
bool CompareMarks(Scene& scene, uint32_t& missed)
{
    std::vector<uint8_t> binned(kPoints), plain(kPoints);
    missed = 0;
    // A few placements: the plain loop is slow.
    for (uint32_t p = 0; p < 4; ++p)
    {
        scene.db.QueryBlockers(scene.Query(p, binned));
        scene.PlainLoop(scene.Query(p, plain));
        for (uint32_t i = 0; i < kPoints; ++i)
        {
            if (binned[i] && !plain[i])
                return false;
            missed += plain[i] && !binned[i] ? 1u : 0u;
        }
    }
    return true;
}

void QueryBlockers(benchmark::State& run)
{
    Scene& scene = GetScene();
    uint32_t missed = 0;
    if (!CompareMarks(scene, missed))
        run.SkipWithError("the binned query marks a point the plain loop does not");
    run.counters["missed_of_16384"] = missed;
    std::vector<uint8_t> blocked(kPoints);
    uint32_t placement = 0;
    for (auto _ : run)
    {
        scene.db.QueryBlockers(scene.Query(placement, blocked));
        benchmark::DoNotOptimize(blocked.data());
        placement = (placement + 1) % kPlacements;
    }
}

void PlainLoopOverEveryBlocker(benchmark::State& run)
{
    Scene& scene = GetScene();
    std::vector<uint8_t> blocked(kPoints);
    uint32_t placement = 0;
    for (auto _ : run)
    {
        scene.PlainLoop(scene.Query(placement, blocked));
        benchmark::DoNotOptimize(blocked.data());
        placement = (placement + 1) % kPlacements;
    }
}
} // namespace

BENCHMARK(QueryBlockers)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoopOverEveryBlocker)->Unit(benchmark::kMicrosecond);
