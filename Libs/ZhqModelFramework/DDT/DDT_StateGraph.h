#pragma once
// State graphs: source nodes (one per state a transition starts from, or "ANY"), below them
// destination nodes (possibly grouped under data nodes), below those the animation-graph
// nodes to play. Every node starts with the 48 bytes of Node; its Type says which record it
// really is. Stored in packages as they lie in memory.
#include <cstddef>
#include <cstdint>

#include "Types/String/Global.h"
#include "ZhqModelFramework/DDT/DDT_AnimationGraph.h"

namespace Reflection
{
struct TypeInfo;
}
namespace Serialization
{
struct PackageFieldContext;
struct HandlerContext;
} // namespace Serialization
namespace XML
{
class Element;
}

namespace DDT::StateGraph
{
enum class NodeType : int32_t
{
    Unknown = 0,
    Data = 1,
    Source = 2,
    Destination = 3,
    AnimationGraph = 4,
};

struct Node
{
    Node* FirstChild = nullptr;
    Node* NextSibling = nullptr;
    String::Global Text;
    int32_t Type = 0; // a NodeType value
    int32_t ID = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;
    uint64_t Reserved = 0;
};

struct DataNode : Node
{
    // Leaves the payload as it is: only DataType says whether it means anything.
    DataNode() {} // not `= default`: value-initialising would zero Data
    const Reflection::TypeInfo* DataType = nullptr;
    uint8_t Data[48];

    // The payload's layout is DataType's: these four take the node whole.
    static void WritePackage(void* value, Serialization::PackageFieldContext context);
    static void ResolvePackage(void* value, Serialization::PackageFieldContext context);
    static bool WriteXml(void* value, XML::Element& element, Serialization::HandlerContext context);
    static bool ReadXml(void* value, XML::Element& element, Serialization::HandlerContext context);
};

struct SourceNode : Node
{
    String::Global StateName;
    uint32_t StateNameHash = 0;
    uint32_t Padding = 0;
};

struct DestinationNode : Node
{
    String::Global StateName;
    uint32_t StateNameHash = 0;
    float BlendDuration = 0.0f;
    bool Loop = true;
    bool RandomOffset = false;
    bool ContinueOffset = false;
    uint8_t Padding[5] = {};
};

struct AnimationGraphNode : Node
{
    AnimationGraph::Root Graph;
    float PercentChance = 1.0f;
    uint32_t Padding = 0;
};

struct Root
{
    Node* FirstChild = nullptr;
    Node* FirstOrphanChild = nullptr;
    String::Global Text;
    int32_t ID = 0;
    int32_t OrphanID = 0;
    int32_t PosX = 0;
    int32_t PosY = 0;
    uint32_t MaxDecisionCount = 0;
    uint32_t Padding = 0;
};

static_assert(sizeof(Node) == 48 && offsetof(Node, NextSibling) == 8 && offsetof(Node, Text) == 16 &&
                  offsetof(Node, Type) == 24 && offsetof(Node, ID) == 28 && offsetof(Node, PosX) == 32 &&
                  offsetof(Node, PosY) == 36,
              "node layout");
// The derived kinds are not standard-layout (members in base and derived), yet GCC lays them
// out base first, as the format needs: the offsets below hold it to that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(DataNode) == 104 && offsetof(DataNode, DataType) == 48 && offsetof(DataNode, Data) == 56,
              "data node layout");
static_assert(sizeof(SourceNode) == 64 && offsetof(SourceNode, StateName) == 48 &&
                  offsetof(SourceNode, StateNameHash) == 56,
              "source node layout");
static_assert(sizeof(DestinationNode) == 72 && offsetof(DestinationNode, StateName) == 48 &&
                  offsetof(DestinationNode, StateNameHash) == 56 && offsetof(DestinationNode, BlendDuration) == 60 &&
                  offsetof(DestinationNode, Loop) == 64 && offsetof(DestinationNode, RandomOffset) == 65 &&
                  offsetof(DestinationNode, ContinueOffset) == 66,
              "destination node layout");
static_assert(sizeof(AnimationGraphNode) == 448 && offsetof(AnimationGraphNode, Graph) == 48 &&
                  offsetof(AnimationGraphNode, PercentChance) == 440,
              "animation-graph node layout");
#pragma GCC diagnostic pop
static_assert(sizeof(Root) == 48 && offsetof(Root, FirstOrphanChild) == 8 && offsetof(Root, Text) == 16 &&
                  offsetof(Root, ID) == 24 && offsetof(Root, OrphanID) == 28 && offsetof(Root, PosX) == 32 &&
                  offsetof(Root, PosY) == 36 && offsetof(Root, MaxDecisionCount) == 40,
              "state graph root layout");

// FNV-1a over the name's bytes, each sign-extended; 0 for an empty name.
uint32_t HashStateName(const char* name, size_t length);
// The hash of the wildcard source "ANY".
uint32_t AnyStateHash();

// The destination of the transition from `currentHash` to `targetHash`, or null. Each of its
// two walks (sources, then the chosen source's children) visits at most `nodeLimit` nodes, so
// a damaged chain cannot loop.
const DestinationNode* FindTransition(const Root& graph, uint32_t currentHash, uint32_t targetHash,
                                      uint32_t nodeLimit = 1u << 20);

// Field steps of node pointers, labels and state names (DDT_Serialization.cpp).
void WriteNodePointer(void* field, Serialization::PackageFieldContext context);
void ResolveNodePointer(void* field, Serialization::PackageFieldContext context);
bool WriteNodePointerXml(void* field, XML::Element& element, Serialization::HandlerContext context);
bool ReadNodePointerXml(void* field, XML::Element& element, Serialization::HandlerContext context);
void WriteEmptyText(void* field, Serialization::PackageFieldContext context);
void ClearText(void* field, Serialization::PackageFieldContext context);
bool ReadStateNameXml(void* field, XML::Element& element, Serialization::HandlerContext context);

// The record of a node kind (Type): Source, Destination, Data, AnimationGraph, else Node.
const Reflection::TypeInfo* RecordOfKind(int32_t type);

// Writes the interned name "DDT::StateGraph::Root" into `out`.
void WriteRootTypeName(String::Global& out);
} // namespace DDT::StateGraph

namespace DDT
{
// Frees every node of a graph read from XML (each node once, embedded animation graphs
// included) and leaves the root default. Not for graphs in package memory.
void ReleaseStateGraph(StateGraph::Root& graph);
// Registers every graph type by name with its handlers; once per process, any thread.
void RegisterGraphTypes();
} // namespace DDT
