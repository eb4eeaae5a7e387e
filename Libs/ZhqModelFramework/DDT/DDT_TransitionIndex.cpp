#include "ZhqModelFramework/DDT/DDT_TransitionIndex.h"

#include <unordered_set>
#include <vector>

#include "Platform/Memory.h"
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"

namespace DDT::StateGraph
{
namespace
{
// FindTransition's default budget: a chain longer than this is cut where the walk cuts it.
constexpr uint32_t kWalkLimit = 1u << 20;

uint32_t Slot(uint64_t key, uint32_t mask)
{
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

uint64_t PairKey(uint32_t source, uint32_t target)
{
    return uint64_t(source) << 32 | target;
}

// Twice the entries, at least 2, as a power of two: probes always meet a free slot.
uint32_t TableSize(size_t entries)
{
    uint32_t size = 2;
    while (size < entries * 2)
        size *= 2;
    return size;
}

struct FoundPair
{
    uint32_t source;
    uint32_t target;
    const DestinationNode* destination;
};

// The nodes the walk below `source` visits, in its order: a data node leads to its first
// child, anything else to its next sibling. A chain that comes back to a node repeats what it
// has already offered, so the walk stops there.
void CollectDestinations(const Node* source, std::vector<FoundPair>& pairs)
{
    std::unordered_set<const Node*> visited;
    std::unordered_set<uint32_t> targets;
    const uint32_t sourceHash = static_cast<const SourceNode*>(source)->StateNameHash;
    uint32_t steps = 0;
    for (const Node* node = source->FirstChild; node != nullptr && steps < kWalkLimit; ++steps)
    {
        if (!visited.insert(node).second)
            break;
        if (node->Type == int32_t(NodeType::Destination))
        {
            const auto* destination = static_cast<const DestinationNode*>(node);
            if (targets.insert(destination->StateNameHash).second) // the first of equal states wins
                pairs.push_back({sourceHash, destination->StateNameHash, destination});
            node = node->NextSibling;
        }
        else if (node->Type == int32_t(NodeType::Data))
            node = node->FirstChild;
        else
            node = node->NextSibling;
    }
}
} // namespace

bool TransitionIndex::Build(const Root& graph)
{
    Release();
    // The first source of each state name is the one the walk stops at; later ones are never
    // reached (nor is a later wildcard).
    std::vector<uint32_t> sources;
    std::vector<FoundPair> pairs;
    {
        std::unordered_set<const Node*> visited;
        std::unordered_set<uint32_t> seen;
        uint32_t steps = 0;
        for (const Node* node = graph.FirstChild; node != nullptr && steps < kWalkLimit;
             node = node->NextSibling, ++steps)
        {
            if (!visited.insert(node).second)
                break;
            if (node->Type != int32_t(NodeType::Source))
                continue;
            const uint32_t hash = static_cast<const SourceNode*>(node)->StateNameHash;
            if (!seen.insert(hash).second)
                continue;
            sources.push_back(hash);
            CollectDestinations(node, pairs);
        }
    }

    const uint32_t pairSize = TableSize(pairs.size());
    const uint32_t sourceSize = TableSize(sources.size());
    const size_t bytes = size_t(pairSize) * sizeof(Pair) + size_t(sourceSize) * sizeof(Source);
    m_pBlock = Platform::Allocate(bytes);
    if (m_pBlock == nullptr)
        return false;
    Platform::MemZero(m_pBlock, bytes);
    m_pPairs = static_cast<Pair*>(m_pBlock);
    m_pSources = reinterpret_cast<Source*>(m_pPairs + pairSize);
    m_nPairMask = pairSize - 1;
    m_nSourceMask = sourceSize - 1;
    for (const FoundPair& found : pairs) // every key is new: each source hash and target once
    {
        uint32_t slot = Slot(PairKey(found.source, found.target), m_nPairMask);
        while (m_pPairs[slot].Destination != nullptr)
            slot = (slot + 1) & m_nPairMask;
        m_pPairs[slot] = {found.source, found.target, found.destination};
    }
    for (uint32_t hash : sources)
    {
        uint32_t slot = Slot(hash, m_nSourceMask);
        while (m_pSources[slot].Used != 0)
            slot = (slot + 1) & m_nSourceMask;
        m_pSources[slot] = {hash, 1};
        m_bWildcard = m_bWildcard || hash == AnyStateHash();
    }
    m_pGraph = &graph;
    return true;
}

void TransitionIndex::Release()
{
    Platform::Free(m_pBlock);
    m_pBlock = nullptr;
    m_pGraph = nullptr;
    m_pPairs = nullptr;
    m_pSources = nullptr;
    m_nPairMask = m_nSourceMask = 0;
    m_bWildcard = false;
}

const DestinationNode* TransitionIndex::FindPair(uint32_t sourceHash, uint32_t targetHash) const
{
    for (uint32_t slot = Slot(PairKey(sourceHash, targetHash), m_nPairMask);; slot = (slot + 1) & m_nPairMask)
    {
        const Pair& pair = m_pPairs[slot];
        if (pair.Destination == nullptr || (pair.SourceHash == sourceHash && pair.TargetHash == targetHash))
            return pair.Destination;
    }
}

const DestinationNode* TransitionIndex::Find(uint32_t currentHash, uint32_t targetHash) const
{
    if (m_pGraph == nullptr)
        return nullptr;
    if (const DestinationNode* found = FindPair(currentHash, targetHash))
        return found;
    if (!m_bWildcard)
        return nullptr;
    // The wildcard answers only for a state that has no source of its own.
    for (uint32_t slot = Slot(currentHash, m_nSourceMask);; slot = (slot + 1) & m_nSourceMask)
    {
        const Source& source = m_pSources[slot];
        if (source.Used == 0)
            break;
        if (source.Hash == currentHash)
            return nullptr;
    }
    return FindPair(AnyStateHash(), targetHash);
}
} // namespace DDT::StateGraph
