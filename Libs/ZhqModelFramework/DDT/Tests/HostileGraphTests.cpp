// Graph packages that lie: selector children outside their block, item counts past their
// allocation, node kinds bigger than their allocation, and truncated files. Each load fails
// with a reason; nothing crashes or leaks.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "GraphTestSupport.h"
#include "Serialization/Package/PackageManager.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"

namespace
{
namespace AG = DDT::AnimationGraph;
namespace SG = DDT::StateGraph;

// Each marker repeats one byte, so it looks the same in either byte order and FindWord can locate
// its field in the assembled bytes.
constexpr uint32_t kItemMarker = 0x7A7A7A7Au;
constexpr int32_t kSelectorMarker = 0x6B6B6B6B;
constexpr int32_t kNodeMarker = 0x5C5C5C5C;

// Layer 0 holds a sequence and an item of no kind whose offset is the marker; layer 1 a
// nested selector, so the fixture has blocks at two levels.
struct MarkedGraph
{
    AG::Sequence sequence[2];
    // An item is a kind followed by an offset. Kind 2 is a sequence, as in the first item; kind 1
    // in nestedItem is a selector. The marker offset does no harm while its item keeps kind 0.
    AG::Selector::Item items[2] = {{2, 0}, {0, kItemMarker}};
    AG::Selector::Item nestedItem[1] = {{1, 0}};
    AG::Selector nested[1];
    AG::Root graph;

    // The layers point into this object's own arrays, so a copy of a MarkedGraph would still refer
    // to the arrays of the first one. Use it in place and keep it alive until Assemble has
    // returned.
    MarkedGraph()
    {
        sequence[0].DataID = 41;
        AG::Selector& layer = graph.Layers[0];
        layer.ID = kSelectorMarker;
        layer.Items = items;
        layer.ItemCount = 2;
        layer.Data = reinterpret_cast<uint8_t*>(sequence);
        nested[0].ID = 5;
        graph.Layers[1].Items = nestedItem;
        graph.Layers[1].ItemCount = 1;
        graph.Layers[1].Data = reinterpret_cast<uint8_t*>(nested);
    }
};

// Looks at every byte offset, not just aligned ones, and returns the first match. Adding 4 to the
// index instead of subtracting it from the size keeps inputs shorter than a word from wrapping
// around.
size_t FindWord(const DDTTest::Bytes& bytes, uint32_t word)
{
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, &word, 4) == 0)
            return i;
    return std::string::npos;
}

void PutWord(DDTTest::Bytes& bytes, size_t at, uint32_t word)
{
    std::memcpy(bytes.data() + at, &word, 4);
}

// The control for the tests below: the same fixture loads when no word is changed, so a failure
// there comes from the patch and not from the fixture.
TEST(DDTHostileGraphPackages, TheUnpatchedFixtureLoads)
{
    DDT::RegisterGraphTypes();
    MarkedGraph marked;
    DDTTest::LoadedGraph loaded;
    auto* graph =
        static_cast<AG::Root*>(loaded.From(DDTTest::Assemble(&marked.graph, Serialization::GetTypeInfo<AG::Root>()),
                                           Serialization::GetTypeInfo<AG::Root>()));
    ASSERT_NE(graph, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(reinterpret_cast<const AG::Sequence*>(graph->Layers[0].Data)->DataID, 41);
    EXPECT_EQ(reinterpret_cast<const AG::Selector*>(graph->Layers[1].Data)->ID, 5);
}

TEST(DDTHostileGraphPackages, SelectorBlocksThatLieFailTheLoad)
{
    DDT::RegisterGraphTypes();
    MarkedGraph marked;
    const DDTTest::Bytes clean = DDTTest::Assemble(&marked.graph, Serialization::GetTypeInfo<AG::Root>());
    // The markers anchor the patches. The word before the item marker is that item's kind, and the
    // word before the selector marker is the layer's item count.
    const size_t item = FindWord(clean, kItemMarker);
    const size_t selector = FindWord(clean, uint32_t(kSelectorMarker));
    ASSERT_NE(item, std::string::npos);
    ASSERT_NE(selector, std::string::npos);
    // Writing 2 or 1 at item - 4 turns the kindless item into a sequence or a selector, and its
    // marker offset 0x7A7A7A7A then lies far beyond the block. A count of 3 exceeds the two stored
    // items by one. The reason is a part of the error text that tells which check refused the
    // load.
    const struct
    {
        const char* name;
        size_t at;
        uint32_t word;
        const char* reason;
    } cases[] = {
        {"child offset past the block", item - 4, 2, "outside"},
        {"selector child past the block", item - 4, 1, "outside"},
        {"item count of 2^31", selector - 4, 0x80000000u, "items"},
        {"one item more than stored", selector - 4, 3, "items"},
        {"no block for the children", selector - 28, 0, "outside"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case patches a fresh copy and loads into a fresh LoadedGraph, so one lie cannot
        // hide or cause the failure of the next.
        DDTTest::Bytes bytes = clean;
        PutWord(bytes, c.at, c.word);
        DDTTest::LoadedGraph loaded;
        EXPECT_EQ(loaded.From(bytes, Serialization::GetTypeInfo<AG::Root>()), nullptr);
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find(c.reason), std::string::npos)
            << Serialization::GetLastLoadError();
    }
}

TEST(DDTHostileGraphPackages, NodeKindBiggerThanItsAllocationFailsTheLoad)
{
    DDT::RegisterGraphTypes();
    SG::SourceNode source;
    source.Type = int32_t(SG::NodeType::Source);
    source.ID = kNodeMarker;
    SG::Root root;
    root.FirstChild = &source;
    const DDTTest::Bytes clean = DDTTest::Assemble(&root, Serialization::GetTypeInfo<SG::Root>());
    const size_t id = FindWord(clean, uint32_t(kNodeMarker));
    ASSERT_NE(id, std::string::npos);
    // The node was stored as a SourceNode, so its allocation has just that size. Each of these
    // kinds needs a bigger record, and reading the node as one would run past the allocation.
    for (uint32_t kind :
         {uint32_t(SG::NodeType::AnimationGraph), uint32_t(SG::NodeType::Data), uint32_t(SG::NodeType::Destination)})
    {
        SCOPED_TRACE(kind);
        DDTTest::Bytes bytes = clean;
        PutWord(bytes, id - 4, kind);
        DDTTest::LoadedGraph loaded;
        EXPECT_EQ(loaded.From(bytes, Serialization::GetTypeInfo<SG::Root>()), nullptr);
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find("too small"), std::string::npos)
            << Serialization::GetLastLoadError();
    }
    // A smaller kind reads as that kind.
    DDTTest::Bytes bytes = clean;
    // Only growth is refused. Unknown needs no more room than the source has, so the load succeeds
    // and the ID is still found in its place.
    PutWord(bytes, id - 4, uint32_t(SG::NodeType::Unknown));
    DDTTest::LoadedGraph loaded;
    auto* graph = static_cast<SG::Root*>(loaded.From(bytes, Serialization::GetTypeInfo<SG::Root>()));
    ASSERT_NE(graph, nullptr) << Serialization::GetLastLoadError();
    EXPECT_EQ(graph->FirstChild->ID, kNodeMarker);
}

TEST(DDTHostileGraphPackages, TruncatedPackagesFailAtEveryEightBytes)
{
    DDT::RegisterGraphTypes();
    MarkedGraph marked;
    SG::AnimationGraphNode play;
    play.Type = int32_t(SG::NodeType::AnimationGraph);
    // Copies the layer's pointers, not what they point at, so the marked graph must stay alive
    // until the package is assembled.
    play.Graph.Layers[0] = marked.graph.Layers[0];
    SG::DestinationNode destination;
    destination.Type = int32_t(SG::NodeType::Destination);
    destination.FirstChild = &play;
    SG::Root root;
    root.FirstChild = &destination;
    const DDTTest::Bytes whole = DDTTest::Assemble(&root, Serialization::GetTypeInfo<SG::Root>());
    // Starts with the empty file and stops short of the full size. The whole package is loaded
    // after the loop to show that the missing bytes alone made the cuts fail.
    for (size_t size = 0; size < whole.size(); size += 8)
    {
        SCOPED_TRACE(size);
        const DDTTest::Bytes cut(whole.begin(), whole.begin() + long(size));
        DDTTest::LoadedGraph loaded;
        EXPECT_EQ(loaded.From(cut, Serialization::GetTypeInfo<SG::Root>()), nullptr);
        EXPECT_STRNE(Serialization::GetLastLoadError(), "");
    }
    DDTTest::LoadedGraph loaded;
    EXPECT_NE(loaded.From(whole, Serialization::GetTypeInfo<SG::Root>()), nullptr) << Serialization::GetLastLoadError();
}
} // namespace
