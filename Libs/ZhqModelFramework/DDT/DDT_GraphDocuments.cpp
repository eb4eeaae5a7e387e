/*
 * Drives whole-graph XML reads and writes. Each entry point first registers the graph types, then
 * hands the root record to the XML serializer, which reaches the graph handlers. Those report
 * failure through a per-thread flag, so a reader clears it before reading and tests it afterwards.
 */
#include "ZhqModelFramework/DDT/DDT_GraphDocuments.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"
#include "ZhqModelFramework/DDT/DDT_SerializationSteps.h"

namespace DDT
{
bool HasNodeCycle(const StateGraph::Root& graph)
{
    using StateGraph::Node;
    enum Mark : uint8_t
    {
        kOnPath = 1,
        kDone = 2
    };
    // Depth-first walk on an explicit stack, so long sibling chains use no call stack. If A's
    // sibling is B and B's first child is A, A is met while still kOnPath: a cycle. A kDone node
    // is merely shared.
    std::unordered_map<const Node*, uint8_t> marks;
    // (node, next edge to follow: 0 FirstChild, 1 NextSibling, 2 leave)
    std::vector<std::pair<const Node*, int>> path;
    for (const Node* start : {graph.FirstChild, graph.FirstOrphanChild})
    {
        if (start == nullptr || marks[start] == kDone)
            continue;
        marks[start] = kOnPath;
        path.emplace_back(start, 0);
        while (!path.empty())
        {
            auto& [node, edge] = path.back();
            if (edge == 2)
            {
                marks[node] = kDone;
                path.pop_back();
                continue;
            }
            const Node* next = edge == 0 ? node->FirstChild : node->NextSibling;
            // Advanced before emplace_back, which may move the vector's elements and leave `edge`
            // dangling.
            ++edge;
            if (next == nullptr)
                continue;
            uint8_t& mark = marks[next];
            if (mark == kOnPath)
                return true;
            if (mark == kDone)
                continue;
            mark = kOnPath;
            path.emplace_back(next, 0);
        }
    }
    return false;
}

bool ReadGraphXml(AnimationGraph::Root& graph, XML::Element& element, void* context)
{
    RegisterGraphTypes();
    Detail::BeginRead();
    graph = AnimationGraph::Root{};
    XMLSerialization::ReadObject(&graph, Serialization::GetTypeInfo<AnimationGraph::Root>(), element, context);
    if (!Detail::ReadFailed())
        return true;
    ReleaseGraph(graph);
    return false;
}

bool ReadStateGraphXml(StateGraph::Root& graph, XML::Element& element, void* context)
{
    RegisterGraphTypes();
    Detail::BeginRead();
    graph = StateGraph::Root{};
    XMLSerialization::ReadObject(&graph, Serialization::GetTypeInfo<StateGraph::Root>(), element, context);
    if (!Detail::ReadFailed() && !HasNodeCycle(graph))
        return true;
    // Needed for a cycle: unlike a depth failure, it has not yet marked the context.
    Detail::FailRead(context);
    ReleaseStateGraph(graph);
    return false;
}

void WriteGraphXml(const AnimationGraph::Root& graph, XML::Element& element, void* context)
{
    RegisterGraphTypes();
    XMLSerialization::WriteObject(&graph, Serialization::GetTypeInfo<AnimationGraph::Root>(), element, context);
}

void WriteStateGraphXml(const StateGraph::Root& graph, XML::Element& element, void* context)
{
    RegisterGraphTypes();
    XMLSerialization::WriteObject(&graph, Serialization::GetTypeInfo<StateGraph::Root>(), element, context);
}
} // namespace DDT
