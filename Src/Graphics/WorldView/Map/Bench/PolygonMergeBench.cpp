// A footprint tested and then merged into a large block, as the block placement does for
// each building: with the settled edges skipped (the real path) and with every base edge
// examined (a benchmark-only switch), in the same run.

#include "Graphics/Common/Automem.h"
#include "Graphics/WorldView/Map/AutoVertexArray.h"
#include "Graphics/WorldView/Map/MergeWorkingSet.h"
#include "Graphics/WorldView/Map/PolygonSet.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kBlockVertices = 2000;

void MakeBlock(PolygonSet& set)
{
    PolygonSet::ResizeVertices(set, kBlockVertices);
    for (uint32_t i = 0; i < kBlockVertices; ++i)
    {
        const double angle = -2.0 * 3.14159265358979 * i / kBlockVertices; // clockwise
        set.vertices[i] =
            PolygonVertex{static_cast<float>(100.0 * std::cos(angle)), static_cast<float>(100.0 * std::sin(angle)), 0};
    }
    PolygonSet::AppendContour(set, kBlockVertices);
    PolygonContour::Tag(set.contours[0], 7);
}

void RestoreBlock(PolygonSet& set, const PolygonSet& block)
{
    PolygonSet::ResizeVertices(set, block.vertexCount);
    std::memcpy(set.vertices, block.vertices, block.vertexCount * sizeof(PolygonVertex));
    set.contourCount = 0;
    PolygonSet::AppendContour(set, block.vertexCount);
}

void TestAndMergeFootprint(benchmark::State& state, bool examineAll)
{
    PolygonSet block, set;
    MakeBlock(block);
    AutoVertexArray4 footprint;
    // Just outside the block, clockwise: the test passes and the commit adds a contour.
    footprint.PushBack(101.0f, -1.0f);
    footprint.PushBack(101.0f, 1.0f);
    footprint.PushBack(103.0f, 1.0f);
    footprint.PushBack(103.0f, -1.0f);
    PolygonContour operand = footprint.AsContour();
    PolygonContour::Tag(operand, 7);

    MergeWorkingSet::SetExamineAllEdgesForBenchmark(examineAll);
    for (auto _ : state)
    {
        state.PauseTiming();
        RestoreBlock(set, block);
        state.ResumeTiming();
        ScopedAutomem arena(PolygonSet::ScratchSize(set, operand.count) + PolygonSet::kArenaSlack);
        PolygonTopology topology;
        PolygonTopology::Build(topology, arena.Get(), set);
        const bool fits = PolygonSet::Merge(set, operand, topology, false, false);
        const bool merged = fits && PolygonSet::Merge(set, operand, topology, false, true);
        PolygonTopology::Release(topology);
        benchmark::DoNotOptimize(merged);
        if (!merged)
            state.SkipWithError("the footprint did not merge");
    }
    MergeWorkingSet::SetExamineAllEdgesForBenchmark(false);
    PolygonSet::Release(block);
    PolygonSet::Release(set);
}

void BM_FootprintIntoBlock(benchmark::State& state)
{
    TestAndMergeFootprint(state, false);
}
void BM_FootprintIntoBlockExaminingEveryEdge(benchmark::State& state)
{
    TestAndMergeFootprint(state, true);
}
BENCHMARK(BM_FootprintIntoBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FootprintIntoBlockExaminingEveryEdge)->Unit(benchmark::kMicrosecond);
} // namespace
