// Art-definition sets and dependency records: the fixtures read, write and read again to the
// same objects; searches; the documented edge cases; hostile documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "BLP/AssetObjects/AssetObjectReflection.h"
#include "Platform/TextHash.h"

namespace
{
using namespace AssetObjects;
using AssetTest::CollectionText;
using AssetTest::ElementText;
using AssetTest::FloatText;
using AssetTest::SetText;

// Lists the tag names of the direct children in document order, each followed by a space, so that
// one string comparison checks both presence and order.
std::string ChildNames(const XML::Element& parent)
{
    std::string names;
    XML::Element child;
    // The same object is both the current position and the output, so each step overwrites it with
    // its next sibling.
    for (bool more = parent.GetFirstChild(child); more; more = child.GetNextSibling(child))
    {
        const char* text;
        uint32_t length;
        child.GetName(text, length);
        // The name comes as a pointer with a length, so the string is built from both and does not
        // count on a terminator.
        names += std::string(text, length) + " ";
    }
    return names;
}

// Reads the fixture, checks the objects, writes them, and then reads and writes that output once
// more. Comparing the two outputs covers every field the writer emits, including those without a
// check of their own.
TEST(AssetSet, FixtureReadsWritesAndReadsAgain)
{
    // Has to stay alive as long as the set is used, since the objects and texts read from the
    // document live in its read context.
    AssetTest::LoadedSet first(AssetTest::Fixture("Widgets.artdef"));
    ASSERT_TRUE(first.ok);
    const ArtDefSet& set = *first.set;
    EXPECT_STREQ(set.m_TemplateName.c_str(), "Widgets");
    EXPECT_EQ(set.m_Version.major, 2);
    EXPECT_EQ(set.m_Version.revision, 7);
    ASSERT_EQ(set.m_RootCollections.Count(), 2u);
    const ArtDefCollection* lamps = set.m_RootCollections.At(0);
    EXPECT_STREQ(lamps->m_CollectionName.c_str(), "Lamps");
    EXPECT_EQ(lamps->Count(), 2u);
    EXPECT_EQ(set.m_RootCollections.At(1)->Count(), 0u);

    const ArtDefElement* desk = lamps->FindElement("DeskLamp");
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(desk->m_Fields.Count(), 11u);
    EXPECT_EQ(desk->m_Fields.GetFloat("Height", 0), 0.25f);
    EXPECT_EQ(desk->m_Fields.GetInt("Arms", 0), -3);
    EXPECT_TRUE(desk->m_Fields.GetBool("Dimmable", false));
    EXPECT_STREQ(desk->m_Fields.GetString("Finish", ""), "Brass");
    ZhqVector3 tint;
    EXPECT_EQ(desk->m_Fields.GetRGB(tint, "Tint", {}).z, 0.125f);
    ZhqVector2 footprint;
    EXPECT_EQ(desk->m_Fields.GetCoord2D(footprint, "Footprint", {}).y, 4.0f);
    ZhqVector3 offset;
    EXPECT_EQ(desk->m_Fields.GetCoord3D(offset, "Offset", {}).z, 3.0f);
    EXPECT_EQ(desk->m_Fields.GetCollection("Steps")->m_Values.Count(), 2u);
    EXPECT_EQ(desk->m_Fields.GetCollection("Steps")->m_eObjectType, InstanceType::TEXTURE);
    auto* mesh = static_cast<const ObjectValue*>(desk->m_Fields.FindValue("Mesh"));
    EXPECT_EQ(mesh->m_eObjectType, InstanceType::GEOMETRY);
    const ArtDefCollection* bulbs = desk->FindChildCollection("Bulbs");
    ASSERT_NE(bulbs, nullptr);
    EXPECT_EQ(bulbs->FindElement("WarmBulb")->m_Fields.GetFloat("Kelvin", 0), 2700.0f);
    // Collection names are compared with case, so "bulbs" does not find "Bulbs".
    EXPECT_EQ(desk->FindChildCollection("bulbs"), nullptr);
    EXPECT_TRUE(lamps->FindElement("FloorLamp")->m_AppendMergedParameterCollections);
    EXPECT_EQ(set.FindElement("Lamps", "FloorLamp"), lamps->FindElement("FloorLamp"));

    const std::string written = AssetTest::WriteSet(set);
    bool available = true;
    EXPECT_EQ(AssetTest::Xmllint(written, available), "");
    AssetTest::LoadedSet second(written);
    ASSERT_TRUE(second.ok);
    // Compared with the first output and not with the fixture, whose layout need not match what
    // the writer produces.
    EXPECT_EQ(AssetTest::WriteSet(*second.set), written);
    // A match at position 0 means the text begins with the root tag, with no XML declaration
    // before it.
    EXPECT_EQ(written.rfind("<AssetObjects::ArtDefSet>", 0), 0u);

    // Records write their fields in registration order.
    AssetTest::Parsed out(written);
    EXPECT_EQ(ChildNames(out.root), "m_TemplateName m_RootCollections m_Version ");
    XML::Element roots, collection, element;
    out.root.FindChild(roots, "m_RootCollections");
    roots.GetFirstChild(collection);
    // A collection's elements are written directly beside its name, without a wrapping tag. The
    // reader relies on this shape when it takes the first child as the name and the rest as
    // elements.
    EXPECT_EQ(ChildNames(collection), "m_CollectionName Element Element ");
    collection.FindChild(element, "Element");
    EXPECT_EQ(ChildNames(element), "m_ChildCollections m_Name m_Fields m_AppendMergedParameterCollections ");
    XML::Element version;
    out.root.FindChild(version, "m_Version");
    EXPECT_EQ(ChildNames(version), "major minor build revision ");
}

// Small documents, each bending one rule of the format, to pin what the reader makes of them.
TEST(AssetSet, EdgeCases)
{
    // The first child of a collection is its name, whatever it is called.
    AssetTest::LoadedSet named(
        SetText("T", "<Element>" + ElementText("First", "") + ElementText("Second", "") + "</Element><Element/>"));
    ASSERT_TRUE(named.ok);
    const ArtDefCollection* collection = named.set->m_RootCollections.At(0);
    // The element called First is used up as the collection's name. It gives no text in that role,
    // so the name is empty, and only Second is left to count as an element.
    EXPECT_STREQ(collection->m_CollectionName.c_str(), "");
    EXPECT_EQ(collection->Count(), 1u);
    EXPECT_NE(collection->FindElement("Second"), nullptr);
    // A collection without any child is still a collection, just one without name or elements.
    EXPECT_EQ(named.set->m_RootCollections.At(1)->Count(), 0u);
    // No version element keeps 1.0.0.0; a version with only major keeps the rest 0.
    EXPECT_EQ(named.set->m_Version.major, 1);
    AssetTest::LoadedSet major("<AssetObjects::ArtDefSet><m_Version><major>4</major></m_Version>"
                               "</AssetObjects::ArtDefSet>");
    ASSERT_TRUE(major.ok);
    EXPECT_EQ(major.set->m_Version.major, 4);
    EXPECT_EQ(major.set->m_Version.minor + major.set->m_Version.build + major.set->m_Version.revision, 0);
    // Another root name is no set.
    AssetTest::LoadedSet other("<AssetObjects::GameDependencyData/>");
    EXPECT_FALSE(other.ok);
    // The version is cooker-ignored but is read in every mode: its members are primitives.
    AssetTest::LoadedSet cooked("<AssetObjects::ArtDefSet><m_Version><major>3</major></m_Version>"
                                "</AssetObjects::ArtDefSet>",
                                2);
    // The 2 is the read mode, one in which cooker-ignored strings and containers are skipped.
    EXPECT_EQ(cooked.set->m_Version.major, 3);
}

// Adds up the sizes of all blocks the context's arena has taken, which gives the tests a memory
// figure to hold against a limit.
size_t ArenaBytes(XMLSerialization::ReadContext& context)
{
    // Mirrors the start of the arena's block header, next pointer first and size second. The cast
    // below reads memory through it, so it has to change whenever the real header does.
    struct Header
    {
        Header* next;
        uint64_t size;
    };
    size_t bytes = 0;
    for (auto* b = static_cast<const Header*>(context.GetArena().blocks); b != nullptr; b = b->next)
        bytes += b->size;
    return bytes;
}

// Cuts the document at every length from 0 to one byte short of the whole. The main point is that
// no cut breaks reading or writing.
TEST(AssetSet, EveryPrefixOfTheFixture)
{
    const std::string fixture = AssetTest::Fixture("Widgets.artdef");
    ASSERT_FALSE(fixture.empty());
    // Every cut either fails to parse or reads a set that writes out again.
    size_t read = 0;
    for (size_t n = 0; n < fixture.size(); ++n)
    {
        AssetTest::LoadedSet cut(fixture.substr(0, n));
        // Writing the result visits everything that was read, so a half-built object would show
        // here.
        if (cut.ok && !AssetTest::WriteSet(*cut.set).empty())
            ++read;
    }
    // Asks only that at least one cut was refused. How many succeed depends on the fixture's
    // trailing bytes, so no exact number is expected.
    EXPECT_LT(read, fixture.size());
}

// Very wide, very deep and memory-starved inputs: each must either read within a limit or fail and
// leave the set empty.
TEST(AssetSet, HostileDocuments)
{
    // 100,000 empty elements read into bounded memory.
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += "<Element/>";
    AssetTest::LoadedSet wide(SetText("T", CollectionText("Wide", many)));
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.set->m_RootCollections.At(0)->Count(), 100000u);
    // The limit is 320 bytes for each element, 32,000,000 in all, and counts whole blocks
    // including their unused space.
    EXPECT_LT(ArenaBytes(*wide.context), 100000u * 320u);
    // Element chunks grow from 12 pointers to 508, so 100,000 collections of one element
    // each cost memory in proportion to what they hold.
    std::string small;
    // The n tag fills the place of the name, so each collection ends up with exactly one element.
    for (int i = 0; i < 100000; ++i)
        small += "<Element><n/><Element/></Element>";
    AssetTest::LoadedSet many_small(SetText("T", small));
    ASSERT_TRUE(many_small.ok);
    EXPECT_EQ(many_small.set->m_RootCollections.Count(), 100000u);
    // Up to 600 bytes for each collection together with its one element. Starting every collection
    // with a full 508-pointer chunk would take over 4,000 bytes apiece and break this.
    EXPECT_LT(ArenaBytes(*many_small.context), 100000u * 600u);
    const ArtDefCollection* first = wide.set->m_RootCollections.At(0);
    std::vector<uint32_t> capacities;
    // Seven chunks are enough to see the growth stop. The first six hold 984 pointers, so 100,000
    // elements fill far more than seven.
    for (const Chunk* c = first->m_Elements.first; c != nullptr && capacities.size() < 7; c = c->next)
        capacities.push_back(c->capacity);
    // Each capacity is twice the one before plus 4, because the chunk's bytes double while its
    // 32-byte header stays: 12 pointers take 96 + 32 = 128 bytes and 508 take 4064 + 32 = 4096.
    // From there the size repeats.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{12, 28, 60, 124, 252, 508, 508}));
    // Collections nested to the parser's depth limit.
    std::string deep = "<Element><m_CollectionName text=\"Leaf\"/></Element>";
    int depth = 0;
    // Runs fifty times, each pass wrapping the text so far in one more collection that holds a
    // single element.
    while (depth < 200)
    {
        deep = "<Element><m_CollectionName text=\"C\"/><Element><m_ChildCollections>" + deep +
               "</m_ChildCollections></Element></Element>";
        depth += 4;
    }
    AssetTest::LoadedSet nested(SetText("T", deep));
    EXPECT_TRUE(nested.ok);
    // Elements at the parser's depth limit read; one more level is no document.
    for (int32_t levels : {XMLSerialization::Document::kMaxDepth, XMLSerialization::Document::kMaxDepth + 1})
    {
        std::string text = "<m_RootCollections>";
        // The set and m_RootCollections are levels 1 and 2, so the loop adds levels - 2 nested
        // elements and the innermost one sits exactly at the wanted depth.
        for (int32_t i = 2; i < levels; ++i)
            text += "<Element>";
        for (int32_t i = 2; i < levels; ++i)
            text += "</Element>";
        AssetTest::LoadedSet limit("<AssetObjects::ArtDefSet>" + text +
                                   "</m_RootCollections></AssetObjects::ArtDefSet>");
        EXPECT_EQ(limit.ok, levels == XMLSerialization::Document::kMaxDepth) << levels;
    }
    // Without a read context nothing that needs memory is read, and nothing breaks.
    {
        ArtDefSet bare;
        AssetTest::Parsed in(AssetTest::Fixture("Widgets.artdef"));
        // The null context means there is no arena to place objects or texts in, so both the
        // collections and the template name keep their initial state.
        XMLSerialization::ReadObject(&bare, GetArtDefSetTypeInfo(), in.root, nullptr);
        EXPECT_EQ(bare.m_RootCollections.Count(), 0u);
        EXPECT_STREQ(bare.m_TemplateName.c_str(), "");
    }
    // An arena that runs out fails the read and leaves the set empty.
    auto context = std::make_unique<XMLSerialization::ReadContext>();
    context->SetByteLimit(8192);
    ArtDefSet set;
    AssetTest::Parsed in(SetText("T", CollectionText("Wide", many)));
    // Reuses the 100,000 elements from above, which cannot fit into 8192 bytes.
    EXPECT_FALSE(ReadArtDefSet(set, in.root, *context));
    EXPECT_EQ(set.m_RootCollections.Count(), 0u);
    // Compares pointers, not texts: after a failed read the name is back at the shared empty text
    // and does not point into the arena that ran out.
    EXPECT_EQ(set.m_TemplateName.c_str(), AssetObjects::String::EmptyText());
}

// Takes the dependency record through the same read, write and read cycle as the set, then checks
// how a GameArtID remembers its hash.
TEST(AssetDependencies, FixtureAndEdgeCases)
{
    // Declared before the data it feeds, so it is destroyed after it and the texts stay valid for
    // the data's whole life.
    XMLSerialization::ReadContext context;
    AssetTest::Parsed in(AssetTest::Fixture("Widgets.dep"));
    GameDependencyData data;
    ASSERT_TRUE(ReadGameDependencyData(data, in.root, context));
    EXPECT_STREQ(data.ID.name.c_str(), "WidgetArt");
    EXPECT_STREQ(data.ID.id.c_str(), "7f3c");
    EXPECT_EQ(data.RequiredGameArtIDs.Count(), 0u);
    ASSERT_EQ(data.SystemDependencies.Count(), 2u);
    const ConsumerDependencyData* lamps = data.SystemDependencies.At(0);
    EXPECT_FALSE(lamps->LoadsLibraries);
    EXPECT_TRUE(data.SystemDependencies.At(1)->LoadsLibraries);
    ASSERT_EQ(lamps->ArtDefDependencyPaths.Count(), 2u);
    // An empty path still counts as an entry of the list, so callers have to expect empty texts.
    EXPECT_STREQ(lamps->ArtDefDependencyPaths.At(1)->c_str(), "");
    EXPECT_STREQ(data.LibraryDependencies.At(0)->PackageDependencies.At(1)->c_str(), "lamps_shared");
    EXPECT_STREQ(data.ArtDefDependencies.At(0)->ArtDefDependencyPaths.At(0)->c_str(), "Base.artdef");

    XMLSerialization::Document document;
    ASSERT_TRUE(WriteGameDependencyData(data, document));
    const std::string written = AssetTest::Print(document);
    bool available = true;
    EXPECT_EQ(AssetTest::Xmllint(written, available), "");
    XMLSerialization::ReadContext again;
    AssetTest::Parsed back(written);
    GameDependencyData second;
    ASSERT_TRUE(ReadGameDependencyData(second, back.root, again));
    XMLSerialization::Document document2;
    WriteGameDependencyData(second, document2);
    EXPECT_EQ(AssetTest::Print(document2), written);

    // A hash of 0 is asked for again at every call.
    static int calls = 0;
    calls = 0;
    GameArtID id;
    auto zero = [](const char*) -> uint32_t { return ++calls, 0u; };
    EXPECT_EQ(id.GetHash(zero), 0u);
    EXPECT_EQ(id.GetHash(zero), 0u);
    // Zero doubles as the mark for "not computed yet", so two calls with a hash of 0 ask the
    // function twice.
    EXPECT_EQ(calls, 2);
    id.name.Assign("WidgetArt");
    EXPECT_EQ(id.GetHash(&Platform::HashStringNoCase), Platform::HashStringNoCase("WidgetArt"));
    // The remembered hash is now nonzero and is returned as it is. Had the function been asked
    // again, the result would be 0.
    EXPECT_EQ(id.GetHash(zero), Platform::HashStringNoCase("WidgetArt"));
}
} // namespace
