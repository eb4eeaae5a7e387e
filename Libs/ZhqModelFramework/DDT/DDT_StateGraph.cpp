/*
 * Finds transitions in a state graph and frees graphs whose nodes were allocated one by one. A
 * lookup compares name hashes, not strings: it picks one source among the root's children, then
 * searches below it for the destination. Release follows the same child and sibling links, and
 * also starts from the orphan list. Both rely on each node's Type before casting it to a larger
 * record.
 */
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"

#include <unordered_set>
#include <vector>

#include "Platform/Memory.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"

namespace DDT::StateGraph
{
namespace
{
constexpr uint32_t kAnyHash = Platform::HashStringNConstexpr("ANY", 3);
} // namespace

uint32_t HashStateName(const char* name, size_t length)
{
    // The name hash, but an empty name has none.
    return name == nullptr || length == 0 ? 0 : Platform::HashStringN(name, length);
}

uint32_t AnyStateHash()
{
    return kAnyHash;
}

const Reflection::TypeInfo* RecordOfKind(int32_t type)
{
    // The enum has a fixed underlying type, so casting an out-of-range number is well defined;
    // such values and Unknown get the base record.
    switch (NodeType(type))
    {
    case NodeType::Source:
        return Serialization::GetTypeInfo<SourceNode>();
    case NodeType::Destination:
        return Serialization::GetTypeInfo<DestinationNode>();
    case NodeType::Data:
        return Serialization::GetTypeInfo<DataNode>();
    case NodeType::AnimationGraph:
        return Serialization::GetTypeInfo<AnimationGraphNode>();
    default:
        return Serialization::GetTypeInfo<Node>();
    }
}

// An exact source beats "ANY" wherever it stands in the list. With sources ANY, Idle and current
// state Idle, Idle is chosen; if it lacks the target, the result is null and ANY's destinations
// are not tried.
const DestinationNode* FindTransition(const Root& graph, uint32_t currentHash, uint32_t targetHash, uint32_t nodeLimit)
{
    const uint32_t any = kAnyHash;
    const Node* wildcard = nullptr;
    const Node* source = nullptr;
    uint32_t steps = 0;
    for (const Node* node = graph.FirstChild; node != nullptr && steps < nodeLimit; node = node->NextSibling, ++steps)
    {
        if (node->Type != int32_t(NodeType::Source))
            continue;
        const uint32_t hash = static_cast<const SourceNode*>(node)->StateNameHash;
        if (hash == currentHash)
        {
            source = node;
            break;
        }
        // Keeps the first wildcard but walks on, since an exact match may still follow.
        if (wildcard == nullptr && hash == any)
            wildcard = node;
    }
    if (source == nullptr)
        source = wildcard;
    if (source == nullptr)
        return nullptr;
    // The destinations get a budget of their own: a looping source list spent the first.
    steps = 0;
    for (const Node* node = source->FirstChild; node != nullptr && steps < nodeLimit; ++steps)
    {
        if (node->Type == int32_t(NodeType::Destination))
        {
            const auto* destination = static_cast<const DestinationNode*>(node);
            if (destination->StateNameHash == targetHash)
                return destination;
            node = node->NextSibling;
        }
        else if (node->Type == int32_t(NodeType::Data))
            node = node->FirstChild; // its siblings are not visited
        else
            node = node->NextSibling;
    }
    return nullptr;
}

void WriteRootTypeName(String::Global& out)
{
    static const String::Global s_name("DDT::StateGraph::Root");
    out = s_name;
}
} // namespace DDT::StateGraph

namespace DDT
{
void ReleaseStateGraph(StateGraph::Root& graph)
{
    using StateGraph::Node;
    // Nodes reachable by several links, or by a cycle, are collected once and so freed once.
    std::unordered_set<Node*> seen;
    std::vector<Node*> pending{graph.FirstChild, graph.FirstOrphanChild};
    std::vector<Node*> nodes;
    // An explicit stack keeps long sibling chains from deepening the call stack.
    while (!pending.empty())
    {
        Node* node = pending.back();
        pending.pop_back();
        if (node == nullptr || !seen.insert(node).second)
            continue;
        nodes.push_back(node);
        pending.push_back(node->FirstChild);
        pending.push_back(node->NextSibling);
    }
    for (Node* node : nodes)
    {
        // The embedded graph lies inside the node's own memory, so it must be released before the
        // node.
        if (node->Type == int32_t(StateGraph::NodeType::AnimationGraph))
            ReleaseGraph(static_cast<StateGraph::AnimationGraphNode*>(node)->Graph);
        Platform::Free(node);
    }
    // Clears both list heads, so a second call finds nothing to free.
    graph = StateGraph::Root{};
}
} // namespace DDT
