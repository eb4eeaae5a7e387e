// State graphs: transition lookup with the wildcard source, node pointers through XML
// instances and packages, state names and their hashes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GraphTestSupport.h"
#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/DDT/DDT_GraphDocuments.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"

namespace
{
namespace SG = DDT::StateGraph;
using DDTTest::ParsedGraph;

// Hashes the characters without the terminator, the same way for the names given to nodes and for
// those looked up.
uint32_t Hash(const char* name)
{
    return SG::HashStateName(name, std::strlen(name));
}

// Nodes made by a test, chained by hand.
struct HandGraph
{
    SG::Root root;
    std::vector<std::shared_ptr<SG::Node>> nodes; // each deleted as the kind it was made

    // Makes a node, stamps its kind and keeps ownership in the list, so the returned pointer is
    // good as long as the graph lives. The caller must pass the kind that matches T, since code
    // that reads the node casts by Type.
    template <class T> T* Make(SG::NodeType type, const char* state = nullptr)
    {
        auto* node = new T();
        node->Type = int32_t(type);
        // Kinds without a StateName, such as the data node, skip this block at compile time. The
        // name and its hash are set together because FindTransition is given hashes only.
        if constexpr (requires { node->StateName; })
            if (state != nullptr)
            {
                node->StateName = String::Global(state);
                node->StateNameHash = Hash(state);
            }
        // A shared_ptr made from a T* remembers to delete a T even after it is converted to a
        // pointer to Node, so the base needs no virtual destructor.
        nodes.push_back(std::shared_ptr<T>(node));
        return node;
    }
};

// Sources Idle, ANY, Run (in this order); under each a destination of its own name's target.
struct TransitionGraph : HandGraph
{
    // These initializers call Make, which appends to the base's list; that works because the base
    // is built before any member here.
    SG::SourceNode* idle = Make<SG::SourceNode>(SG::NodeType::Source, "Idle");
    SG::SourceNode* any = Make<SG::SourceNode>(SG::NodeType::Source, "ANY");
    SG::SourceNode* run = Make<SG::SourceNode>(SG::NodeType::Source, "Run");
    SG::DestinationNode* idleToWalk = Make<SG::DestinationNode>(SG::NodeType::Destination, "Walk");
    SG::DestinationNode* anyToIdle = Make<SG::DestinationNode>(SG::NodeType::Destination, "Idle");
    SG::DestinationNode* runToIdle = Make<SG::DestinationNode>(SG::NodeType::Destination, "Idle");
    SG::DestinationNode* runToIdleAgain = Make<SG::DestinationNode>(SG::NodeType::Destination, "Idle");
    SG::DataNode* group = Make<SG::DataNode>(SG::NodeType::Data);
    SG::DestinationNode* grouped = Make<SG::DestinationNode>(SG::NodeType::Destination, "Jump");
    SG::DestinationNode* afterGroup = Make<SG::DestinationNode>(SG::NodeType::Destination, "Fall");

    explicit TransitionGraph(bool withWildcard = true)
    {
        root.FirstChild = idle;
        // Without the wildcard the chain runs from Idle straight to Run. The ANY node and its
        // children are still made and owned, but nothing reachable from the root leads to them.
        idle->NextSibling = withWildcard ? static_cast<SG::Node*>(any) : run;
        any->NextSibling = run;
        idle->FirstChild = idleToWalk;
        // Under ANY the data node comes first, with Jump and Fall as its children and the Idle
        // destination as its sibling. The lookup cases use this shape to tell going down into a
        // data node from going past it.
        any->FirstChild = group;
        group->NextSibling = anyToIdle;
        group->FirstChild = grouped;
        grouped->NextSibling = afterGroup;
        run->FirstChild = runToIdle;
        runToIdle->NextSibling = runToIdleAgain;
    }
};

// Pins the lookup order. An exact source wins even when it stands after the wildcard, and the
// wildcard serves names that have no source. A data node is entered and not passed: from Swim,
// Jump and Fall are found below it, but the Idle beside it is not.
TEST(DDTStateGraphTransitions, SourcesDestinationsAndTheWildcard)
{
    TransitionGraph graph;
    TransitionGraph noWildcard(false);
    const struct
    {
        const char* name;
        const SG::Root* root;
        const char* from;
        const char* to;
        const SG::DestinationNode* expected;
    } cases[] = {
        {"exact source after the wildcard", &graph.root, "Run", "Idle", graph.runToIdle},
        {"first of two equal destinations", &graph.root, "Run", "Idle", graph.runToIdle},
        {"wildcard when nothing matches", &graph.root, "Walk", "Jump", graph.grouped},
        {"under a data node, found", &graph.root, "Swim", "Jump", graph.grouped},
        {"after the data node, not found", &graph.root, "Swim", "Idle", nullptr},
        {"sibling of the data node's child", &graph.root, "Swim", "Fall", graph.afterGroup},
        {"exact source without that target", &graph.root, "Idle", "Run", nullptr},
        {"no wildcard, no exact source", &noWildcard.root, "Walk", "Idle", nullptr},
        {"no wildcard, exact source", &noWildcard.root, "Idle", "Walk", noWildcard.idleToWalk},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SG::FindTransition(*c.root, Hash(c.from), Hash(c.to)), c.expected);
    }
    // A root without children has neither an exact source nor a wildcard, so the answer is null.
    SG::Root empty;
    EXPECT_EQ(SG::FindTransition(empty, Hash("Idle"), Hash("Walk")), nullptr);
}

TEST(DDTStateGraphTransitions, ALoopingChainEndsAtTheLimit)
{
    TransitionGraph graph;
    // The two Idle destinations under Run now point at each other. No name in the ring matches
    // Nowhere, so only the limit of 64 ends the walk.
    graph.runToIdleAgain->NextSibling = graph.runToIdle; // a damaged chain
    EXPECT_EQ(SG::FindTransition(graph.root, Hash("Run"), Hash("Nowhere"), 64), nullptr);
    // Now the sources form a ring as well: Idle, ANY, Run, Idle. Lost matches none of them, yet
    // once the limit is reached the wildcard met on the way is still used, which leads to Jump.
    graph.run->NextSibling = graph.idle;
    EXPECT_EQ(SG::FindTransition(graph.root, Hash("Lost"), Hash("Jump"), 64), graph.grouped);
}

// Compares the hash with a second implementation in Python. Bytes above 127 are sign-extended
// before the xor, so 0xc3 enters as 0xffffffc3; the accented name and the raw bytes cover that
// path, which plain ASCII names would never reach.
TEST(DDTStateGraphNames, HashesMatchAnIndependentFnv1a)
{
    const char* names[] = {"ANY", "Idle", "Run_Fast", "\xc3\xa9t\xc3\xa9", "\x7f\x80\xff"};
    std::string script = "import sys\nfor n in sys.argv[1:]:\n"
                         "    h=0x811c9dc5\n"
                         "    for b in bytes.fromhex(n):\n"
                         "        h=((h ^ ((b - 256 if b > 127 else b) & 0xffffffff)) * 0x01000193) & 0xffffffff\n"
                         "    print(h)\n";
    // The script stands in single quotes for the shell, so it must not contain one itself.
    std::string command = "python3 -c '" + script + "'";
    for (const char* name : names)
    {
        command += " ";
        for (const char* p = name; *p; ++p)
        {
            char hex[3];
            // Names travel as hex digits, so neither the shell nor Python's argument decoding can
            // alter the bytes. The cast to uint8_t matters where char is signed: without it 0xc3
            // would widen to ffffffc3 and not fit in two digits.
            std::snprintf(hex, sizeof(hex), "%02x", unsigned(uint8_t(*p)));
            command += hex;
        }
    }
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (const char* name : names)
    {
        unsigned long expected = 0;
        // The script prints one number per argument in argument order, so this loop must go
        // through the names in the same order as the one that built the command.
        ASSERT_EQ(std::fscanf(pipe, "%lu", &expected), 1);
        EXPECT_EQ(Hash(name), uint32_t(expected)) << name;
    }
    EXPECT_EQ(pclose(pipe), 0);
    // The empty name is a special case with hash 0, not the start value 0x811c9dc5 that the plain
    // algorithm would give.
    EXPECT_EQ(SG::HashStateName("", 0), 0u);
    EXPECT_EQ(SG::AnyStateHash(), Hash("ANY"));
}

// The fixture graph read from Data/state_graph.xml.
struct FixtureStateGraph
{
    // Parses first, then reads the graph from the document's first element. The outcome is kept in
    // read rather than asserted, because some tests expect the read to fail.
    explicit FixtureStateGraph(const std::string& text) : parsed(text)
    {
        EXPECT_TRUE(parsed.ok);
        read = DDT::ReadStateGraphXml(graph, parsed.root, &context);
    }
    FixtureStateGraph() : FixtureStateGraph(DDTTest::ReadFile(DDTTest::DataPath("state_graph.xml"))) {}
    // Releases the nodes made by the read, also after a failed one. Copying is deleted because two
    // copies would hold the same nodes and release them twice.
    ~FixtureStateGraph() { DDT::ReleaseStateGraph(graph); }
    FixtureStateGraph(const FixtureStateGraph&) = delete;
    FixtureStateGraph& operator=(const FixtureStateGraph&) = delete;

    ParsedGraph parsed;
    XMLSerialization::ReadContext context;
    SG::Root graph;
    bool read = false;
};

// Follows NextSibling from the first child and gives null when the chain is shorter than the
// index. The cast is not checked, so every node on the root's chain must be a source.
const SG::SourceNode* SourceAt(const SG::Root& graph, int index)
{
    const SG::Node* node = graph.FirstChild;
    for (int i = 0; i < index && node != nullptr; ++i)
        node = node->NextSibling;
    return static_cast<const SG::SourceNode*>(node);
}

// What the fixture holds, checked on every form of it; labels only where they travel.
void ExpectFixtureContent(const SG::Root& graph, bool withLabels)
{
    EXPECT_EQ(graph.ID, 1);
    EXPECT_EQ(graph.OrphanID, 2);
    EXPECT_EQ(graph.MaxDecisionCount, 6u);
    // One comparison covers both directions: labels must be present when they are expected and
    // absent when they are not.
    EXPECT_EQ(withLabels, !graph.Text.IsEmpty());
    const SG::SourceNode* idle = SourceAt(graph, 0);
    const SG::SourceNode* run = SourceAt(graph, 2);
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(run, nullptr);
    // Null at index 3 shows that the chain ends after three sources.
    EXPECT_EQ(SourceAt(graph, 3), nullptr);
    EXPECT_STREQ(idle->StateName.m_sz, "Idle");
    EXPECT_EQ(idle->StateNameHash, Hash("Idle"));
    EXPECT_EQ(idle->Type, 2);
    EXPECT_EQ(idle->PosY, 12);
    EXPECT_EQ(withLabels, !idle->Text.IsEmpty());

    const SG::DestinationNode* walk = SG::FindTransition(graph, Hash("Idle"), Hash("Walk"));
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->BlendDuration, 0.25f);
    EXPECT_FALSE(walk->Loop);
    EXPECT_TRUE(walk->RandomOffset);
    EXPECT_TRUE(walk->ContinueOffset);
    // The child is viewed as an animation graph node before its kind is known; the check for kind
    // 4 below confirms the view.
    const auto* play = static_cast<const SG::AnimationGraphNode*>(walk->FirstChild);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->Type, 4);
    EXPECT_EQ(play->PercentChance, 0.75f);
    EXPECT_EQ(play->Graph.ActivateMask, 1u);
    // An ASSERT, because the next lines read the layer's first child, which exists only if there
    // is an item.
    ASSERT_EQ(play->Graph.Layers[0].ItemCount, 1u);
    const auto* sequence = reinterpret_cast<const DDT::AnimationGraph::Sequence*>(play->Graph.Layers[0].Data);
    EXPECT_EQ(sequence->DataID, 77);
    EXPECT_EQ(withLabels, !sequence->DataName.IsEmpty() && sequence->DataName.m_sz[0] != '\0');

    const SG::DestinationNode* jump = SG::FindTransition(graph, Hash("Run"), Hash("Jump"));
    EXPECT_EQ(jump, nullptr); // Run has its own source, without Jump
    jump = SG::FindTransition(graph, Hash("Swim"), Hash("Jump"));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->BlendDuration, 0.5f);
    EXPECT_TRUE(jump->Loop); // the default
    EXPECT_EQ(SG::FindTransition(graph, Hash("Swim"), Hash("Fall")), nullptr);
    // The source at index 1 is the wildcard. Its first child is the data node that the lookup from
    // Swim to Jump passed through.
    const auto* group = static_cast<const SG::DataNode*>(SourceAt(graph, 1)->FirstChild);
    ASSERT_EQ(group->Type, 1);
    // Type descriptions are compared by address. The test stops here on a mismatch, since the
    // payload is then read as this type.
    ASSERT_EQ(group->DataType, Serialization::GetTypeInfo<DDT::AnimationGraph::Selector::Item>());
    const auto* payload = reinterpret_cast<const DDT::AnimationGraph::Selector::Item*>(group->Data);
    EXPECT_EQ(payload->Type, 2);
    EXPECT_EQ(payload->Offset, 40u);

    const SG::DestinationNode* idleAgain = SG::FindTransition(graph, Hash("Run"), Hash("Idle"));
    ASSERT_NE(idleAgain, nullptr);
    EXPECT_EQ(idleAgain->ID, 31); // the first of the two
    const auto* orphan = static_cast<const SG::DestinationNode*>(graph.FirstOrphanChild);
    ASSERT_NE(orphan, nullptr);
    EXPECT_STREQ(orphan->StateName.m_sz, "Swim");
}

TEST(DDTStateGraphXml, FixtureReadsWithEveryKind)
{
    DDT::RegisterGraphTypes();
    FixtureStateGraph f;
    ASSERT_TRUE(f.read);
    ExpectFixtureContent(f.graph, true);
}

// Reads the fixture, writes it, has the outside tools check the text, then reads that text and
// expects the same content. Since the hash is not written, the second read must work it out again
// from the state name.
TEST(DDTStateGraphXml, RoundTripWritesEachNodeOnceAndReadsItBack)
{
    FixtureStateGraph f;
    ASSERT_TRUE(f.read);
    DDTTest::NewDocument out("StateGraph");
    DDT::WriteStateGraphXml(f.graph, out.root, nullptr);
    const std::string text = DDTTest::PrintDocument(out.document);
    EXPECT_EQ(DDTTest::CheckWithOracles(text, "state"), "");
    EXPECT_EQ(text.find("StateNameHash"), std::string::npos);
    // s3's null NextSibling: kind Unknown, the "%p" text of null.
    char null[32];
    // The text for a null pointer differs between C libraries, so it is produced here with the
    // same format instead of being spelled out.
    std::snprintf(null, sizeof(null), "%p", static_cast<void*>(nullptr));
    EXPECT_NE(text.find(std::string("<NextSibling Type=\"Unknown\">") + null + "</NextSibling>"), std::string::npos);

    FixtureStateGraph again(text);
    ASSERT_TRUE(again.read);
    ExpectFixtureContent(again.graph, true);
}

// Both links name the instance a, and the reader must give them the same pointer instead of making
// a second node. When the test ends, the destructor releases a graph in which two links hold one
// node.
TEST(DDTStateGraphXml, ANodeReferencedTwiceIsOneNode)
{
    FixtureStateGraph f("<G><FirstChild Type='Source'>a</FirstChild><FirstOrphanChild Type='Source'>a"
                        "</FirstOrphanChild></G><Instances><a Type='DDT::StateGraph::SourceNode'>"
                        "<StateName>Idle</StateName></a></Instances>");
    ASSERT_TRUE(f.read);
    EXPECT_NE(f.graph.FirstChild, nullptr);
    EXPECT_EQ(f.graph.FirstChild, f.graph.FirstOrphanChild);
}

// The instance's Type decides which record is made, and the pointer's Type attribute decides the
// kind stored in it. AnimationGraph on a source record leaves the kind at 2, because a later cast
// would otherwise reach past the record; Unknown on a destination is smaller and is stored as 0. A
// name that is no constant gives -1.
TEST(DDTStateGraphXml, PointerAndStateNameEdges)
{
    const struct
    {
        const char* name;
        const char* pointer; // the root's FirstChild element
        const char* instance;
        bool set;
        int32_t type;
        const char* state;
    } cases[] = {
        {"non-ASCII state name", "<FirstChild Type='Source'>a</FirstChild>",
         "<a Type='DDT::StateGraph::SourceNode'><StateName>Caf\xc3\xa9</StateName></a>", true, 2, nullptr},
        {"empty state name", "<FirstChild Type='Source'>a</FirstChild>",
         "<a Type='DDT::StateGraph::SourceNode'><StateName/></a>", true, 2, nullptr},
        {"attribute kind wins over the stored Type", "<FirstChild Type='Source'>a</FirstChild>",
         "<a Type='DDT::StateGraph::SourceNode'><Type>3</Type><StateName>Run</StateName></a>", true, 2, "Run"},
        {"kind that is no constant", "<FirstChild Type='Bogus'>a</FirstChild>",
         "<a Type='DDT::StateGraph::SourceNode'><StateName>Run</StateName></a>", true, -1, "Run"},
        {"bigger kind than the made record", "<FirstChild Type='AnimationGraph'>a</FirstChild>",
         "<a Type='DDT::StateGraph::SourceNode'><StateName>Run</StateName></a>", true, 2, "Run"},
        {"smaller kind than the made record", "<FirstChild Type='Unknown'>a</FirstChild>",
         "<a Type='DDT::StateGraph::DestinationNode'/>", true, 0, nullptr},
        {"no Type attribute", "<FirstChild>a</FirstChild>", "<a Type='DDT::StateGraph::SourceNode'/>", false, 0,
         nullptr},
        {"no such instance", "<FirstChild Type='Source'>b</FirstChild>", "<a Type='DDT::StateGraph::SourceNode'/>",
         false, 0, nullptr},
        {"instance without a Type", "<FirstChild Type='Source'>a</FirstChild>", "<a/>", false, 0, nullptr},
        {"instance of a type that is no node", "<FirstChild Type='Source'>a</FirstChild>",
         "<a Type='DDT::AnimationGraph::Sequence'/>", false, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FixtureStateGraph f(std::string("<G>") + c.pointer + "</G><Instances>" + c.instance + "</Instances>");
        // A pointer that cannot be resolved is no error: the read succeeds and the link stays
        // null.
        ASSERT_TRUE(f.read);
        ASSERT_EQ(f.graph.FirstChild != nullptr, c.set);
        if (!c.set)
            continue;
        EXPECT_EQ(f.graph.FirstChild->Type, c.type);
        // Only kind 2 may be viewed as a source, so the state name goes unchecked for the kinds -1
        // and 0.
        if (c.type == 2)
        {
            const auto* source = static_cast<const SG::SourceNode*>(f.graph.FirstChild);
            // A null state means that no name is kept: both the non-ASCII and the empty name leave
            // an empty string and hash 0.
            if (c.state == nullptr)
            {
                EXPECT_TRUE(source->StateName.IsEmpty());
                EXPECT_EQ(source->StateNameHash, 0u);
            }
            else
            {
                EXPECT_STREQ(source->StateName.m_sz, c.state);
                EXPECT_EQ(source->StateNameHash, Hash(c.state));
            }
        }
    }
}

// A payload whose type is unknown or too big is dropped without failing the read. The node's own
// ID of 7 comes after the payload in the text, so it also shows that reading goes on past a
// dropped payload and does not mix in the payload's 5.
TEST(DDTStateGraphXml, DataNodePayloadOfUnknownOrOversizedType)
{
    const char* types[] = {"No::Such::Type", "DDT::StateGraph::Root", "DDT::AnimationGraph::Root"};
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        FixtureStateGraph f(std::string("<G><FirstChild Type='Data'>a</FirstChild></G><Instances>"
                                        "<a Type='DDT::StateGraph::DataNode'><Data Type='") +
                            type + "'><ID>5</ID></Data><ID>7</ID></a></Instances>");
        ASSERT_TRUE(f.read);
        const auto* node = static_cast<const SG::DataNode*>(f.graph.FirstChild);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->ID, 7);
        // The state root is 48 bytes: it fits. The others do not exist or do not fit.
        EXPECT_EQ(node->DataType != nullptr, std::strcmp(type, "DDT::StateGraph::Root") == 0);
    }
}

// A node that leads back to itself through siblings, children or directly makes the whole read
// fail. The root is then left without children, so no half-linked ring remains for the release to
// walk.
TEST(DDTStateGraphXml, CyclesAndDeepChainsAreRefused)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"siblings that repeat", "<G><FirstChild Type='Source'>a</FirstChild></G><Instances>"
                                 "<a Type='DDT::StateGraph::SourceNode'><NextSibling Type='Source'>b</NextSibling></a>"
                                 "<b Type='DDT::StateGraph::SourceNode'><NextSibling Type='Source'>a</NextSibling></b>"
                                 "</Instances>"},
        {"child naming its ancestor", "<G><FirstChild Type='Source'>a</FirstChild></G><Instances>"
                                      "<a Type='DDT::StateGraph::SourceNode'><FirstChild Type='Data'>b</FirstChild></a>"
                                      "<b Type='DDT::StateGraph::DataNode'><FirstChild Type='Source'>a</FirstChild></b>"
                                      "</Instances>"},
        {"node naming itself", "<G><FirstChild Type='Source'>a</FirstChild></G><Instances>"
                               "<a Type='DDT::StateGraph::SourceNode'><FirstChild Type='Source'>a</FirstChild></a>"
                               "</Instances>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FixtureStateGraph f(c.text);
        EXPECT_FALSE(f.read);
        EXPECT_EQ(f.graph.FirstChild, nullptr);
        EXPECT_TRUE(f.context.HasFailed());
    }

    // The two depths lie on either side of the limit of 64, so 60 levels are read and 70 are
    // refused. The last node names an instance that does not exist; that alone only leaves its
    // link null, so the depth decides the result.
    for (int levels : {60, 70})
    {
        SCOPED_TRACE(levels);
        std::string text = "<G><FirstChild Type='Data'>n0</FirstChild></G><Instances>";
        for (int i = 0; i < levels; ++i)
            text += "<n" + std::to_string(i) + " Type='DDT::StateGraph::DataNode'><FirstChild Type='Data'>n" +
                    std::to_string(i + 1) + "</FirstChild></n" + std::to_string(i) + ">";
        FixtureStateGraph f(text + "</Instances>");
        EXPECT_EQ(f.read, levels < 64);
    }
}

// Takes the fixture through a package instead of XML. State names, hashes and numbers must survive
// the trip, while the labels come back empty.
TEST(DDTStateGraphPackage, LabelsEmptiedNamesHashesAndNumbersKept)
{
    FixtureStateGraph f;
    ASSERT_TRUE(f.read);
    const DDTTest::Bytes bytes = DDTTest::Assemble(&f.graph, Serialization::GetTypeInfo<SG::Root>());
    // Holds the memory behind the loaded graph, so it must outlive every check made through that
    // pointer.
    DDTTest::LoadedGraph loaded;
    auto* graph = static_cast<SG::Root*>(loaded.From(bytes, Serialization::GetTypeInfo<SG::Root>()));
    ASSERT_NE(graph, nullptr) << Serialization::GetLastLoadError();
    ExpectFixtureContent(*graph, false);
    EXPECT_FALSE(f.graph.Text.IsEmpty()); // the caller's graph keeps its labels
}
} // namespace
