#pragma once
// A look-up table of a state graph's transitions, built once when the graph is bound and kept
// beside its nodes (which it never changes). It answers exactly what FindTransition's walk
// answers, in one or two hash probes instead of a walk through the nodes: a model asks for a
// transition every time it changes state, and the walk chases one pointer per node over
// memory that is rarely in cache.
#include <cstdint>

namespace DDT::StateGraph
{
struct Root;
struct DestinationNode;

class TransitionIndex
{
public:
    TransitionIndex() = default;
    ~TransitionIndex() { Release(); }
    TransitionIndex(const TransitionIndex&) = delete;
    TransitionIndex& operator=(const TransitionIndex&) = delete;

    // Replaces the index with one of `graph`, which must not change while the index is used.
    // False (the index then covers nothing) when memory runs out.
    bool Build(const Root& graph);
    void Release();

    // True when the index was built from this graph.
    bool Covers(const Root* graph) const { return graph != nullptr && graph == m_pGraph; }
    // FindTransition's answer for the graph the index was built from (with its default budget).
    const DestinationNode* Find(uint32_t currentHash, uint32_t targetHash) const;

private:
    struct Pair
    {
        uint32_t SourceHash;
        uint32_t TargetHash;
        const DestinationNode* Destination; // null: a free slot
    };
    struct Source
    {
        uint32_t Hash;
        uint32_t Used;
    };

    const DestinationNode* FindPair(uint32_t sourceHash, uint32_t targetHash) const;

    const Root* m_pGraph = nullptr;
    Pair* m_pPairs = nullptr;
    Source* m_pSources = nullptr;
    uint32_t m_nPairMask = 0;
    uint32_t m_nSourceMask = 0;
    bool m_bWildcard = false;
    void* m_pBlock = nullptr;
};
} // namespace DDT::StateGraph
