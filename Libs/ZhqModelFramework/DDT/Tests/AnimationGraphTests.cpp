// Animation graphs through XML and packages: the selector's child block as the items lay it
// out, labels only where the reader asks for them, and trees that come back the same.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GraphTestSupport.h"
#include "XMLSerialization/Serializer.h"
#include "ZhqModelFramework/DDT/DDT_GraphDocuments.h"
#include "ZhqModelFramework/DDT/DDT_Reflection.h"

namespace
{
namespace AG = DDT::AnimationGraph;
using DDTTest::ParsedGraph;

// Reads one selector element with the selector's own handler.
struct ReadSelector
{
    // Types are registered before anything is read, because ReadObject depends on the selector's
    // own handler being in place. A failed parse is reported with EXPECT, since gtest's ASSERT
    // macros return from the enclosing function and can't be used in a constructor.
    explicit ReadSelector(const std::string& text, bool labels = false) : parsed(text), context(labels)
    {
        DDT::RegisterGraphTypes();
        EXPECT_TRUE(parsed.ok);
        XMLSerialization::ReadObject(&selector, Serialization::GetTypeInfo<AG::Selector>(), parsed.root, &context);
    }
    // Gives back the child block that the read attached to the selector. Copying is deleted below
    // because two copies would release the same block.
    ~ReadSelector() { DDT::ReleaseSelector(selector); }
    ReadSelector(const ReadSelector&) = delete;
    ReadSelector& operator=(const ReadSelector&) = delete;

    ParsedGraph parsed;
    DDTTest::LabelContext context;
    AG::Selector selector;
};

// Offsets are running sums of the children's sizes, 48 for a selector and 40 for a sequence.
// Selector, sequence, selector therefore start at 0, 48 and 88, and the block ends at 88 + 48 =
// 136. An item whose kind is no constant still gets an entry, with type 0 and the current offset,
// but adds nothing to the sum. In the last row the first Item has no Type and gets no entry, so
// the sequence sits at 0, the Bogus item and the selector both at 40, and the block ends at 88.
TEST(DDTAnimationGraphXml, ChildBlocksAsTheItemsLayThemOut)
{
    const struct
    {
        const char* name;
        const char* data; // the children of "Data"; null: no "Data" at all
        // Each pair is the kind (0 unknown, 1 selector, 2 sequence) and the byte offset from the
        // start of the block.
        std::vector<AG::Selector::Item> items;
        uint32_t blockBytes; // 0: no block
    } cases[] = {
        {"no Data", nullptr, {}, 0},
        {"Data without items", "<Other Type='Selector'/>", {}, 0},
        {"selector, sequence, selector",
         "<Item Type='Selector'/><Item Type='Sequence'/><Item Type='Selector'/>",
         {{1, 0}, {2, 48}, {1, 88}},
         136},
        {"kinds that are no constants",
         "<Item Type='Bogus'/><Item Type='Unknown'/><Item Type='UNKNOWN_ENUM_VALUE'/>",
         {{0, 0}, {0, 0}, {0, 0}},
         8},
        {"items without a Type",
         "<Item/><Item Type='Sequence'/><Item Type=''/><Other/><Item Type='Bogus'/><Item Type='Selector'/>",
         {{2, 0}, {0, 40}, {1, 40}},
         88},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = "<S><ID>3</ID>";
        if (c.data != nullptr)
            text += std::string("<Data>") + c.data + "</Data>";
        ReadSelector read(text + "</S>");
        const AG::Selector& s = read.selector;
        EXPECT_EQ(s.ID, 3);
        // A wrong count ends the test here, because the loop below indexes Items by the expected
        // count. The destructor of `read` still runs on that early return.
        ASSERT_EQ(s.ItemCount, c.items.size());
        // Without a block both pointers have to stay null, whether Data is missing or merely holds
        // no Item.
        if (c.blockBytes == 0)
        {
            EXPECT_EQ(s.Data, nullptr);
            EXPECT_EQ(s.Items, nullptr);
            continue;
        }
        ASSERT_NE(s.Data, nullptr);
        ASSERT_NE(s.Items, nullptr);
        for (size_t i = 0; i < c.items.size(); ++i)
        {
            EXPECT_EQ(s.Items[i].Type, c.items[i].Type) << i;
            EXPECT_EQ(s.Items[i].Offset, c.items[i].Offset) << i;
        }
        // The block's last byte is readable (ASan) and children start zeroed.
        EXPECT_EQ(s.Data[c.blockBytes - 1], 0);
    }
}

// Shows how each field treats input it can't take. The label arrives only when the context asks
// for labels, and text with a non-ASCII byte leaves it empty. A Type name that is no constant
// becomes -1, while a missing Type leaves 0. Numbers are read up to the first character that
// doesn't fit, so "12x" gives 12 and text with no leading digit gives 0.
TEST(DDTAnimationGraphXml, FieldsOfTheSelectorItself)
{
    const struct
    {
        const char* text;
        bool labels;
        const char* label; // null: empty
        int32_t type;
        int32_t posX;
    } cases[] = {
        {"<S><Text>Body</Text><Type>Composite</Type><PosX>-7</PosX></S>", true, "Body", 3, -7},
        {"<S><Text>Body</Text><Type>Composite</Type><PosX>-7</PosX></S>", false, nullptr, 3, -7},
        {"<S><Text>B\xc3\xa9</Text><Type>NoSuch</Type><PosX>12x</PosX></S>", true, nullptr, -1, 12},
        {"<S><Text></Text><PosX>\xc3\xa9</PosX></S>", true, nullptr, 0, 0},
        {"<S><Type>Additive</Type></S>", true, nullptr, 4, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ReadSelector read(c.text, c.labels);
        if (c.label == nullptr)
            EXPECT_TRUE(read.selector.Text.IsEmpty());
        else
            EXPECT_STREQ(read.selector.Text.m_sz, c.label);
        // Compared as a plain integer, because the expected -1 is not one of the enum's constants.
        EXPECT_EQ(int32_t(read.selector.Type), c.type);
        EXPECT_EQ(read.selector.PosX, c.posX);
    }
}

// Array elements are matched by position and not by name: A to D fill Layers[0] to Layers[3]. The
// fifth element is dropped together with the item it contains.
TEST(DDTAnimationGraphXml, ArrayChildrenInOrderExtraOnesIgnored)
{
    ParsedGraph parsed("<G><Layers><A><ID>1</ID></A><B><ID>2</ID></B><C><ID>3</ID></C><D><ID>4</ID></D>"
                       "<E><ID>5</ID><Data><Item Type='Sequence'/></Data></E></Layers></G>");
    ASSERT_TRUE(parsed.ok);
    AG::Root graph;
    ASSERT_TRUE(DDT::ReadGraphXml(graph, parsed.root, nullptr));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(graph.Layers[i].ID, i + 1);
    // The surplus fifth layer must not spill over into the other array of the graph.
    EXPECT_EQ(graph.OrphanLayers[0].ID, 0);
    DDT::ReleaseGraph(graph);
}

// Unlike a selector's type, which turns into -1, a sequence's type is left untouched when the name
// matches no constant. The match is case-sensitive: "State" is found, "state" is not.
TEST(DDTAnimationGraphXml, SequenceTypeThatIsNoConstantKeepsTheValue)
{
    DDT::RegisterGraphTypes();
    const struct
    {
        const char* text;
        AG::SequenceType expected;
    } cases[] = {{"<Q><Type>State</Type></Q>", AG::SequenceType::State},
                 {"<Q><Type>state</Type></Q>", AG::SequenceType::Timeline},
                 {"<Q><Type>UNKNOWN_ENUM_VALUE</Type></Q>", AG::SequenceType::Timeline}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        ParsedGraph parsed(c.text);
        AG::Sequence sequence;
        // Preset to a value that is neither zero nor the State of the first row, so a kept value
        // can be told from one that was overwritten.
        sequence.Type = AG::SequenceType::Timeline;
        XMLSerialization::ReadObject(&sequence, Serialization::GetTypeInfo<AG::Sequence>(), parsed.root, nullptr);
        EXPECT_EQ(sequence.Type, c.expected);
    }
}

// 17 lies beyond the last selector constant, so the writer puts the placeholder name in its place.
// Data is written as an empty element even though the selector has no block, and the item table
// and its count get no element of their own.
TEST(DDTAnimationGraphXml, SelectorWithoutItemsWritesAnEmptyData)
{
    DDT::RegisterGraphTypes();
    AG::Selector selector;
    selector.ID = 9;
    selector.Type = AG::SelectorType(17);
    DDTTest::NewDocument out("S");
    XMLSerialization::WriteObject(&selector, Serialization::GetTypeInfo<AG::Selector>(), out.root, nullptr);
    EXPECT_EQ(DDTTest::PrintDocument(out.document),
              "<S><Text/><ID>9</ID><PosX>0</PosX><PosY>0</PosY><Type>UNKNOWN_ENUM_VALUE</Type><Data/></S>");
}

// Same tree, item by item; labels and data names only when `withLabels`.
void ExpectSameSelector(const AG::Selector& a, const AG::Selector& b, bool withLabels, const std::string& where);

// Without labels only `b` is examined, and it has to be empty; `a` is the source and may still
// carry its text.
void ExpectSameSequence(const AG::Sequence& a, const AG::Sequence& b, bool withLabels, const std::string& where)
{
    SCOPED_TRACE(where);
    if (withLabels)
    {
        EXPECT_EQ(a.Text, b.Text);
        EXPECT_EQ(a.DataName, b.DataName);
    }
    else
    {
        EXPECT_TRUE(b.Text.IsEmpty() || b.Text.m_sz[0] == '\0');
        EXPECT_TRUE(b.DataName.IsEmpty() || b.DataName.m_sz[0] == '\0');
    }
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.PosX, b.PosX);
    EXPECT_EQ(a.PosY, b.PosY);
    EXPECT_EQ(a.DataID, b.DataID);
}

// Walks both trees in step, calling itself for child selectors and ExpectSameSequence for
// sequences. `where` grows by the item index at each level, so a failure reads like "Layers0/0/1".
void ExpectSameSelector(const AG::Selector& a, const AG::Selector& b, bool withLabels, const std::string& where)
{
    SCOPED_TRACE(where);
    if (withLabels)
        EXPECT_EQ(a.Text, b.Text);
    else
        EXPECT_TRUE(b.Text.IsEmpty() || b.Text.m_sz[0] == '\0');
    EXPECT_EQ(a.ID, b.ID);
    EXPECT_EQ(a.PosX, b.PosX);
    EXPECT_EQ(a.PosY, b.PosY);
    EXPECT_EQ(a.Type, b.Type);
    // ASSERT returns from this call only, so a mismatch skips the subtree while the callers go on
    // with its siblings.
    ASSERT_EQ(a.ItemCount, b.ItemCount);
    // The blocks are separate allocations with different addresses, so only their presence can be
    // compared.
    EXPECT_EQ(a.Data == nullptr, b.Data == nullptr);
    for (uint32_t i = 0; i < a.ItemCount; ++i)
    {
        // Kind and offset have to agree before the casts below, which use them to find a child in
        // each block. Items of any other kind have no child to visit.
        ASSERT_EQ(a.Items[i].Type, b.Items[i].Type);
        ASSERT_EQ(a.Items[i].Offset, b.Items[i].Offset);
        const std::string at = where + "/" + std::to_string(i);
        if (a.Items[i].Type == 1)
            ExpectSameSelector(*reinterpret_cast<const AG::Selector*>(a.Data + a.Items[i].Offset),
                               *reinterpret_cast<const AG::Selector*>(b.Data + b.Items[i].Offset), withLabels, at);
        else if (a.Items[i].Type == 2)
            ExpectSameSequence(*reinterpret_cast<const AG::Sequence*>(a.Data + a.Items[i].Offset),
                               *reinterpret_cast<const AG::Sequence*>(b.Data + b.Items[i].Offset), withLabels, at);
    }
}

void ExpectSameGraph(const AG::Root& a, const AG::Root& b, bool withLabels)
{
    for (int i = 0; i < 4; ++i)
    {
        ExpectSameSelector(a.Layers[i], b.Layers[i], withLabels, "Layers" + std::to_string(i));
        ExpectSameSelector(a.OrphanLayers[i], b.OrphanLayers[i], withLabels, "Orphans" + std::to_string(i));
    }
    EXPECT_EQ(a.ActivateMask, b.ActivateMask);
}

// The fixture graph, read with labels.
struct FixtureGraph
{
    FixtureGraph() : parsed(DDTTest::ReadFile(DDTTest::DataPath("animation_graph.xml"))), context(true)
    {
        EXPECT_TRUE(parsed.ok);
        EXPECT_TRUE(DDT::ReadGraphXml(graph, parsed.root, &context));
    }
    // The graph owns the child blocks below its layers, so they're released here for every test
    // that uses the fixture, including those that stop at an ASSERT.
    ~FixtureGraph() { DDT::ReleaseGraph(graph); }
    FixtureGraph(const FixtureGraph&) = delete;
    FixtureGraph& operator=(const FixtureGraph&) = delete;

    ParsedGraph parsed;
    DDTTest::LabelContext context;
    AG::Root graph;
};

TEST(DDTAnimationGraphXml, FixtureReadsAsWritten)
{
    FixtureGraph f;
    const AG::Selector& body = f.graph.Layers[0];
    EXPECT_STREQ(body.Text.m_sz, "Body");
    EXPECT_EQ(body.Type, AG::SelectorType::Weighted);
    ASSERT_EQ(body.ItemCount, 3u);
    EXPECT_EQ(body.Items[2].Offset, 88u);
    // Each cast steps one level down: the first child always starts at offset 0, so Data itself is
    // its address, and later ones are reached through their item's Offset. The path is body,
    // upper, deep, blink.
    const auto& upper = *reinterpret_cast<const AG::Selector*>(body.Data);
    const auto& deep = *reinterpret_cast<const AG::Selector*>(upper.Data + upper.Items[1].Offset);
    const auto& blink = *reinterpret_cast<const AG::Sequence*>(deep.Data);
    EXPECT_EQ(upper.Items[1].Offset, 40u); // a selector after a sequence: only 8-aligned
    EXPECT_STREQ(blink.DataName.m_sz, "blink");
    EXPECT_EQ(blink.Type, AG::SequenceType::Material);
    EXPECT_EQ(blink.DataID, 1002);
    EXPECT_EQ(f.graph.Layers[3].Type, AG::SelectorType(-1));
    EXPECT_EQ(f.graph.OrphanLayers[0].ItemCount, 1u);
    EXPECT_EQ(f.graph.ActivateMask, 5u);
}

// Written with a null context and read back with labels on, the tree must match including its
// texts, so the writer puts labels out without being asked.
TEST(DDTAnimationGraphXml, DepthThreeTreeRoundTripsThroughXml)
{
    FixtureGraph f;
    DDTTest::NewDocument out("AnimationGraph");
    DDT::WriteGraphXml(f.graph, out.root, nullptr);
    const std::string text = DDTTest::PrintDocument(out.document);
    EXPECT_EQ(DDTTest::CheckWithOracles(text, "animation"), "");
    // Array elements are written as Element0 to Element3, although the reader goes by position.
    EXPECT_NE(text.find("<Layers><Element0>"), std::string::npos);
    EXPECT_NE(text.find("<Element3><Text/>"), std::string::npos);

    ParsedGraph again(text);
    DDTTest::LabelContext labels(true);
    AG::Root read;
    ASSERT_TRUE(DDT::ReadGraphXml(read, again.root, &labels));
    ExpectSameGraph(f.graph, read, true);
    DDT::ReleaseGraph(read);
}

// A package drops Text and DataName, while IDs, positions, types, DataID and the item layout come
// through unchanged.
TEST(DDTAnimationGraphPackage, LabelsEmptiedIdentifiersKept)
{
    FixtureGraph f;
    const DDTTest::Bytes bytes = DDTTest::Assemble(&f.graph, Serialization::GetTypeInfo<AG::Root>());
    DDTTest::LoadedGraph loaded;
    auto* graph = static_cast<AG::Root*>(loaded.From(bytes, Serialization::GetTypeInfo<AG::Root>()));
    ASSERT_NE(graph, nullptr) << Serialization::GetLastLoadError();
    ExpectSameGraph(f.graph, *graph, false);
    // The caller's graph keeps its labels.
    EXPECT_STREQ(f.graph.Layers[0].Text.m_sz, "Body");
}

// One level is a Data with an Item inside, so 70 levels put 140 elements below Element0. The
// parser accepts both documents; it is the graph reader that refuses the deeper one, its limit
// lying somewhere from 60 to 69 levels.
TEST(DDTAnimationGraphXml, NestingPastTheLimitFailsAndResets)
{
    DDT::RegisterGraphTypes();
    const struct
    {
        int levels;
        bool ok;
    } cases[] = {{60, true}, {70, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.levels);
        std::string text = "<G><Layers><Element0>";
        for (int i = 0; i < c.levels; ++i)
            text += "<Data><Item Type='Selector'>";
        for (int i = 0; i < c.levels; ++i)
            text += "</Item></Data>";
        text += "</Element0></Layers><ActivateMask>3</ActivateMask></G>";
        ParsedGraph parsed(text);
        ASSERT_TRUE(parsed.ok);
        AG::Root graph;
        EXPECT_EQ(DDT::ReadGraphXml(graph, parsed.root, nullptr), c.ok);
        if (!c.ok)
        {
            // A failed read leaves no partial tree behind: the layer has no items and the mask is
            // 0, although the document says 3.
            EXPECT_EQ(graph.Layers[0].ItemCount, 0u);
            EXPECT_EQ(graph.ActivateMask, 0u);
        }
        DDT::ReleaseGraph(graph);
    }
}

TEST(DDTAnimationGraphXml, TenThousandLevelsNeitherParseNorCrash)
{
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "<Data><Item Type='Selector'>";
    ParsedGraph parsed("<G><Layers><Element0>" + text + "</Element0></Layers></G>");
    EXPECT_FALSE(parsed.ok);
    AG::Root graph;
    // A failed parse may or may not leave a root. If there is one, the graph reader has to turn it
    // down as well.
    if (parsed.root.IsValid())
    {
        EXPECT_FALSE(DDT::ReadGraphXml(graph, parsed.root, nullptr));
    }
    // Runs on a graph that was never filled or whose read failed, so releasing has to cope with
    // both.
    DDT::ReleaseGraph(graph);
}
} // namespace
