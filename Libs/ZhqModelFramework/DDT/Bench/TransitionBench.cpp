// Transition lookup over a state graph of 64 sources with 16 destinations each: the index a
// behaviour binding builds (what the model run time asks) and the graph's linear walk, against
// an std::unordered_map keyed by (source hash, target hash) built from the same graph. Compare
// the figures of one run; the run time's lookup should stay within 10x of the map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/DDT/DDT_TransitionIndex.h"

namespace
{
namespace SG = DDT::StateGraph;

constexpr int kSources = 64;
constexpr int kDestinations = 16;

uint32_t NameHash(const char* format, int a, int b)
{
    char name[48];
    const int length = std::snprintf(name, sizeof(name), format, a, b);
    return SG::HashStateName(name, size_t(length));
}

struct Query
{
    uint32_t from;
    uint32_t to;
};

struct BenchGraph
{
    SG::Root root;
    std::vector<std::unique_ptr<SG::SourceNode>> sources;
    std::vector<std::unique_ptr<SG::DestinationNode>> destinations;
    std::unordered_map<uint64_t, const SG::DestinationNode*> map;
    std::vector<Query> queries;

    BenchGraph()
    {
        SG::Node** nextSource = &root.FirstChild;
        for (int s = 0; s < kSources; ++s)
        {
            auto source = std::make_unique<SG::SourceNode>();
            source->Type = int32_t(SG::NodeType::Source);
            source->StateNameHash = NameHash("State%d", s, 0);
            SG::Node** nextDestination = &source->FirstChild;
            for (int d = 0; d < kDestinations; ++d)
            {
                auto destination = std::make_unique<SG::DestinationNode>();
                destination->Type = int32_t(SG::NodeType::Destination);
                destination->StateNameHash = NameHash("State%d", (s + d + 1) % kSources, 0);
                *nextDestination = destination.get();
                nextDestination = &destination->NextSibling;
                map.emplace(uint64_t(source->StateNameHash) << 32 | destination->StateNameHash, destination.get());
                queries.push_back({source->StateNameHash, destination->StateNameHash});
                destinations.push_back(std::move(destination));
            }
            *nextSource = source.get();
            nextSource = &source->NextSibling;
            sources.push_back(std::move(source));
        }
        // A fixed shuffle, so both sides answer the same queries in the same order.
        uint32_t state = 12345;
        for (size_t i = queries.size(); i > 1; --i)
        {
            state = state * 1664525u + 1013904223u;
            std::swap(queries[i - 1], queries[state % i]);
        }
    }
};

const BenchGraph& Graph()
{
    static const BenchGraph s_graph;
    return s_graph;
}

void BM_FindTransitionWalk(benchmark::State& state)
{
    const BenchGraph& graph = Graph();
    size_t i = 0;
    for (auto _ : state)
    {
        const Query& q = graph.queries[i++ % graph.queries.size()];
        benchmark::DoNotOptimize(SG::FindTransition(graph.root, q.from, q.to));
    }
}
BENCHMARK(BM_FindTransitionWalk);

void BM_FindTransitionIndex(benchmark::State& state)
{
    const BenchGraph& graph = Graph();
    SG::TransitionIndex index;
    if (!index.Build(graph.root))
    {
        state.SkipWithError("no memory for the index");
        return;
    }
    size_t i = 0;
    for (auto _ : state)
    {
        const Query& q = graph.queries[i++ % graph.queries.size()];
        benchmark::DoNotOptimize(index.Find(q.from, q.to));
    }
}
BENCHMARK(BM_FindTransitionIndex);

void BM_FindTransitionUnorderedMap(benchmark::State& state)
{
    const BenchGraph& graph = Graph();
    size_t i = 0;
    for (auto _ : state)
    {
        const Query& q = graph.queries[i++ % graph.queries.size()];
        auto found = graph.map.find(uint64_t(q.from) << 32 | q.to);
        benchmark::DoNotOptimize(found == graph.map.end() ? nullptr : found->second);
    }
}
BENCHMARK(BM_FindTransitionUnorderedMap);
} // namespace
