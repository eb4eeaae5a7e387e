// Merging sets of one template and binding references: each case a pair of tiny documents.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "BLP/AssetObjects/ArtDefSet.h"

namespace
{
using namespace AssetObjects;
using AssetTest::CollectionText;
using AssetTest::ElementText;
using AssetTest::FloatText;
using AssetTest::IntText;
using AssetTest::ReferenceText;
using AssetTest::SetText;

// The two overloads call each other, since an element prints its child collections and a
// collection prints its elements, so one has to be declared before the other is defined.
std::string Describe(const ArtDefCollection& collection);

// Flattens an element into a string that a test can compare in one step: name, fields in stored
// order between parentheses, then each child collection in braces. Desk with Height 1, Arms 2 and
// a Bulbs collection holding Warm gives "Desk(Height=1;Arms=2;){Bulbs[Warm() ]}". Because order is
// part of the text, a merge that reorders fields or elements changes the result.
std::string Describe(const ArtDefElement& element)
{
    std::string out = element.m_Name.c_str();
    out += "(";
    element.m_Fields.m_Values.ForEach([&](const Value* v) {
        out += v->GetName();
        // The type tag is tested before each cast. Kinds other than FLOAT and INT print their name
        // alone, and a float is cut to its whole part, so test documents use whole numbers: 5.9
        // would print as 5 and a wrong fraction would go unnoticed.
        if (v->m_eType == ValueType::FLOAT)
            out += "=" + std::to_string(static_cast<int>(static_cast<const FloatValue*>(v)->m_fValue));
        if (v->m_eType == ValueType::INT)
            out += "=" + std::to_string(static_cast<const IntValue*>(v)->m_nValue);
        out += ";";
    });
    out += ")";
    element.m_ChildCollections.ForEach([&](const ArtDefCollection& c) { out += "{" + Describe(c) + "}"; });
    return out;
}

std::string Describe(const ArtDefCollection& collection)
{
    std::string out = std::string(collection.m_CollectionName.c_str()) + "[";
    // Every element is followed by a space, the last one too, which is why the expected strings
    // end in " ]".
    collection.ForEachElement([&](const ArtDefElement& e) { out += Describe(e) + " "; });
    return out + "]";
}

// Reads every text as one set, merges them in order into an index set, destroying each
// source set and its read context right after its merge.
std::unique_ptr<ArtDefSet> MergeAll(const std::vector<std::string>& texts)
{
    auto index = std::make_unique<ArtDefSet>();
    for (const std::string& text : texts)
    {
        // Lives for one pass of the loop. Whatever the index still pointed at inside this source
        // would dangle by the time a test reads the index, so the later checks also prove that the
        // merge leaves no such pointer behind.
        AssetTest::LoadedSet loaded(text);
        EXPECT_TRUE(loaded.ok) << text;
        AssignIds(*loaded.set, &HashName);
        MergeInto(*loaded.set, *index);
        // A merge empties its source: the root collections leave it, including those the index
        // already had under the same name.
        EXPECT_EQ(loaded.set->m_RootCollections.Count(), 0u);
        // Ids are assigned again after every merge, so that lookups by id also cover the elements
        // the latest set brought in.
        AssignIds(*index, &HashName);
    }
    return index;
}

// Every case merges the same first document with a different second one into a fresh index and
// compares the whole Lamps collection, so that a change to an element the second document does not
// mention shows up as well.
TEST(AssetMerge, CollectionsAndElements)
{
    // Desk has two fields and a child collection, Wall has neither. The cases below need both:
    // Bulbs exists under Desk to be merged into, and is missing under Wall.
    const std::string first =
        SetText("Widgets", CollectionText("Lamps", ElementText("Desk", FloatText("Height", 1) + IntText("Arms", 2),
                                                               CollectionText("Bulbs", ElementText("Warm", ""))) +
                                                       ElementText("Wall", "")));
    struct Case
    {
        const char* what;
        std::string second;
        const char* merged; // the "Lamps" collection of the index afterwards
    };
    // A later element of the same name replaces the whole field list: Height=5 alone drops Arms,
    // and a Desk without fields ends up with none. With the append flag, Arms stays and the
    // incoming Height and Extra follow it, the old Height=1 being gone. Child collections merge by
    // name whatever the flag, so Bulbs gets Cool after Warm, but a child collection the existing
    // element lacks, as under Wall, is dropped. New elements go to the end, and another template's
    // Lamps leaves this one alone.
    const Case cases[] = {
        {"replace", SetText("Widgets", CollectionText("Lamps", ElementText("Desk", FloatText("Height", 5)))),
         "Lamps[Desk(Height=5;){Bulbs[Warm() ]} Wall() ]"},
        {"append",
         SetText("Widgets", CollectionText("Lamps", ElementText("Desk", FloatText("Height", 5) + FloatText("Extra", 3),
                                                                "", true))),
         "Lamps[Desk(Arms=2;Height=5;Extra=3;){Bulbs[Warm() ]} Wall() ]"},
        {"new element", SetText("Widgets", CollectionText("Lamps", ElementText("Floor", FloatText("Height", 9)))),
         "Lamps[Desk(Height=1;Arms=2;){Bulbs[Warm() ]} Wall() Floor(Height=9;) ]"},
        {"child merged",
         SetText("Widgets",
                 CollectionText("Lamps", ElementText("Desk", "", CollectionText("Bulbs", ElementText("Cool", ""))))),
         "Lamps[Desk(){Bulbs[Warm() Cool() ]} Wall() ]"},
        {"child lost",
         SetText("Widgets",
                 CollectionText("Lamps", ElementText("Wall", "", CollectionText("Bulbs", ElementText("Cool", ""))))),
         "Lamps[Desk(Height=1;Arms=2;){Bulbs[Warm() ]} Wall() ]"},
        {"other template", SetText("Gadgets", CollectionText("Lamps", ElementText("Desk", ""))),
         "Lamps[Desk(Height=1;Arms=2;){Bulbs[Warm() ]} Wall() ]"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<ArtDefSet> index = MergeAll({first, c.second});
        const ArtDefCollection* lamps = index->FindCollection("Widgets", "Lamps");
        ASSERT_NE(lamps, nullptr) << c.what;
        EXPECT_EQ(Describe(*lamps), c.merged) << c.what;
        // The id lookup has to return the very same collection as the lookup by name, not merely
        // one with equal contents.
        EXPECT_EQ(index->FindCollectionById("Widgets", HashName(nullptr, "Lamps")), lamps) << c.what;
        // In the "other template" case Gadgets is present in the index, so this also covers a
        // known template that lacks the wanted collection.
        EXPECT_EQ(index->FindCollection("Gadgets", "Shades"), nullptr) << c.what;
        // This lookup names no template. Only the Widgets collection holds a Wall, so the answer
        // is the same even when a second Lamps from Gadgets has been merged in.
        EXPECT_EQ(index->FindElement("Lamps", "Wall"), lamps->FindElement("Wall")) << c.what;
    }
    // The same collection in two files stays one collection; a template no set used finds nothing.
    std::unique_ptr<ArtDefSet> index = MergeAll({first, first});
    // The outer map has one entry per template and the inner container one per collection name, so
    // merging a document with itself must leave both counts at 1.
    EXPECT_EQ(index->m_Index.size(), 1u);
    EXPECT_EQ(index->m_Index.begin()->second.Count(), 1u);
    EXPECT_EQ(index->FindCollection("Gadgets", "Lamps"), nullptr);
}

// Pins the hash to fixed values computed elsewhere, then checks that a merged set carries exactly
// these values as its ids, from the template key down to the elements.
TEST(AssetMerge, IdsAreTheNameHash)
{
    // FNV-1a over the bytes as Platform::HashString takes them (sign-extended), from a
    // three-line Python oracle.
    const std::map<std::string, uint32_t> oracle = {
        {"", 0x811c9dc5u}, {"Lamps", 0xda041ff8u}, {"DeskLamp", 0x9e77cc0au}, {"W\xc3\xa4rme", 0x2434795bu}};
    for (const auto& [name, id] : oracle)
        EXPECT_EQ(static_cast<uint32_t>(HashName(nullptr, name.c_str())), id) << name;
    std::unique_ptr<ArtDefSet> index =
        MergeAll({SetText("", CollectionText("Lamps", ElementText("DeskLamp", "") + ElementText("W\xc3\xa4rme", "")))});
    const ArtDefCollection* lamps = index->FindCollection("", "Lamps");
    ASSERT_NE(lamps, nullptr);
    EXPECT_EQ(index->m_Index.begin()->first, 0x811c9dc5u);
    EXPECT_EQ(static_cast<uint32_t>(lamps->m_nId), 0xda041ff8u);
    EXPECT_EQ(static_cast<uint32_t>(lamps->FindElement("DeskLamp")->m_nId), 0x9e77cc0au);
    // Ids are stored signed, so a hash such as da041ff8 becomes a negative number. The casts only
    // change how the bits are read, which keeps the comparison exact in both directions.
    EXPECT_EQ(lamps->FindElementById(static_cast<int32_t>(0x2434795bu)), lamps->FindElement("W\xc3\xa4rme"));
}

// Several elements share the names Bulbs and Warm or Only, and the Which field tells them apart: 1
// is the Warm inside Desk, 2 marks those in the Widgets root collection and 3 the one in Gadgets.
// A binding is then checked by reading the number of the element it reached.
TEST(AssetMerge, ReferencesBindByScope)
{
    // Desk's child "Bulbs" holds Warm; a root "Bulbs" of Widgets and one of Gadgets do too.
    const std::string widgets = SetText(
        "Widgets",
        CollectionText(
            "Lamps",
            ElementText("Desk", ReferenceText("Own", "Bulbs", "Warm"),
                        CollectionText("Bulbs", ElementText("Warm", FloatText("Which", 1))) +
                            CollectionText("Users",
                                           ElementText("U", ReferenceText("Near", "Bulbs", "Warm") +
                                                                ReferenceText("Typed", "Bulbs", "Only", "Gadgets") +
                                                                ReferenceText("TypedNear", "Bulbs", "Warm", "Gadgets") +
                                                                ReferenceText("Lost", "Bulbs", "Cold") +
                                                                ReferenceText("Root", "Lamps", "Desk"))))) +
            CollectionText("Bulbs", ElementText("Warm", FloatText("Which", 2)) +
                                        ElementText("Only", FloatText("Which", 2)) +
                                        ElementText("Self", ReferenceText("Me", "Bulbs", "Self"))));
    const std::string gadgets = SetText("Gadgets", CollectionText("Bulbs", ElementText("Only", FloatText("Which", 3))));
    // Both sets are merged before anything is resolved, because a reference in Widgets may bind an
    // element that only Gadgets brings.
    std::unique_ptr<ArtDefSet> index = MergeAll({widgets, gadgets});
    ResolveReferences(*index);

    const ArtDefElement* desk = index->FindCollection("Widgets", "Lamps")->FindElement("Desk");
    const ArtDefElement* user = desk->FindChildCollection("Users")->FindElement("U");
    // Keeps three outcomes apart: -1 for an unbound reference, 0 for an element without a Which
    // field, and otherwise the number of the element bound.
    auto which = [](const ArtDefElement* e) { return e ? e->m_Fields.GetFloat("Which", 0) : -1.0f; };
    struct Case
    {
        const ArtDefElement* holder;
        const char* value;
        float which; // -1: unbound
    };
    // U sits in a collection inside Desk, so Desk encloses it and Desk's Bulbs is searched first:
    // Near gets 1 rather than the root's 2. Typed finds no Only there and goes on to the roots,
    // where the template picks 3 over 2. For Own the holder is Desk itself, which nothing
    // encloses, so the root's Warm with 2 wins over the one in its own child collection. No Bulbs
    // has a Cold, which leaves Lost unbound.
    const Case cases[] = {
        {user, "Near", 1},      // the enclosing element's child collection first
        {user, "Typed", 3},     // a template restricts the merged roots to its own
        {user, "TypedNear", 1}, // but not the enclosing child collections
        {user, "Lost", -1},
        {desk, "Own", 2}, // an element's own child collections are not searched for its references
    };
    for (const Case& c : cases)
        EXPECT_EQ(which(c.holder->m_Fields.GetArtDefReference(c.value)), c.which) << c.value;
    // A reference may bind an element that contains its holder: U lies two levels below Desk.
    EXPECT_EQ(user->m_Fields.GetArtDefReference("Root"), desk);
    const ArtDefElement* self = index->FindCollection("Widgets", "Bulbs")->FindElement("Self");
    // An element may also bind itself, so resolving must not assume that references form a tree.
    EXPECT_EQ(self->m_Fields.GetArtDefReference("Me"), self);
    // The first reference that binds an element gives it its path; resolving again changes nothing.
    EXPECT_STREQ(desk->m_Path.c_str(), "Root.artdef");
    // The path shows which reference supplied it: desk is bound only by Root and self only by Me.
    EXPECT_STREQ(self->m_Path.c_str(), "Me.artdef");
    ResolveReferences(*index);
    EXPECT_EQ(which(user->m_Fields.GetArtDefReference("Near")), 1.0f);
    EXPECT_EQ(user->m_Fields.GetArtDefReference("Root"), desk);
    EXPECT_STREQ(desk->m_Path.c_str(), "Root.artdef");
}

// Guards the resolver against depth and cycles. The set is built in memory, so the parser's depth
// limit plays no part in it.
TEST(AssetMerge, ReferenceChainThroughDeepNesting)
{
    // 200 nested child collections built directly; each element refers to its parent and
    // its parent refers back to it, so the chain is a ring of references.
    ArtDefSet set;
    ArtDefCollection* collection = set.m_RootCollections.Append();
    collection->m_CollectionName.Assign("C0");
    std::vector<ArtDefElement*> chain;
    // Element E5 lives in collection C5, which is a child collection of E4, and so on down from
    // the root collection C0.
    for (int level = 0; level < 200; ++level)
    {
        // The element is constructed in its collection's own arena and only its pointer is
        // appended, so the arena holds the memory and nothing here deletes the element.
        void* memory = collection->m_Arena.Allocate(sizeof(ArtDefElement), kOwnArenaGranularity);
        auto* element = ::new (memory) ArtDefElement();
        ASSERT_TRUE(collection->AppendElement(element, ArenaSource::Own(collection->m_Arena)));
        element->m_Name.Assign(("E" + std::to_string(level)).c_str());
        // Level 5 names C4 and E4. C4 is not a child of the enclosing E4 but of E3 one step
        // further up, so binding it takes a search that climbs past the nearest element. Level 0
        // has no parent and names itself.
        ArtDefReferenceValue up;
        up.m_RootCollectionName.Assign(("C" + std::to_string(level ? level - 1 : 0)).c_str());
        up.m_ElementName.Assign(("E" + std::to_string(level ? level - 1 : 0)).c_str());
        element->m_Fields.AddCopy("Up", up);
        chain.push_back(element);
        // Steps one level down for the next pass. After the last pass this leaves an empty C200 at
        // the bottom.
        collection = element->m_ChildCollections.Append();
        collection->m_CollectionName.Assign(("C" + std::to_string(level + 1)).c_str());
    }
    // The second call runs over references that are already bound. It has to end and to leave the
    // bindings as they were.
    ResolveReferences(set);
    ResolveReferences(set);
    for (int level = 1; level < 200; ++level)
        EXPECT_EQ(chain[level]->m_Fields.GetArtDefReference("Up"), chain[level - 1]) << level;
    EXPECT_EQ(chain[0]->m_Fields.GetArtDefReference("Up"), chain[0]);
}

// Notes each request as library/package/entry and answers with one recognisable pointer. That
// pointer is the address of the vector object, not of its storage, so it stays the same while
// calls are added.
class RecordingResolver : public BLPEntryResolver
{
public:
    const void* Resolve(const char* library, const char* package, const char* entry) override
    {
        calls.push_back(std::string(library) + "/" + package + "/" + entry);
        return &calls;
    }
    std::vector<std::string> calls;
};

// Shows which entries reach the resolver, under which library name and in what order, and that its
// answer is what the value hands back afterwards.
TEST(AssetMerge, PackageEntries)
{
    auto entry = [](const char* name, const char* library, const char* cls, const char* package, const char* e) {
        return std::string("<Element class=\"AssetObjects::BLPEntryValue\"><m_ParamName text=\"") + name +
               "\"/><m_LibraryName text=\"" + library + "\"/><m_XLPClass text=\"" + cls + "\"/><m_BLPPackage text=\"" +
               package + "\"/><m_EntryName text=\"" + e + "\"/></Element>";
    };
    // An entry inside a collection value, to show that resolving also descends into collections
    // and not just over an element's direct fields.
    const std::string members = "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"List\"/>"
                                "<m_eValueType>BLP_ENTRY</m_eValueType><m_Values>" +
                                entry("m", "Lib", "", "pk", "in_list") + "</m_Values></Element>";
    std::unique_ptr<ArtDefSet> index = MergeAll({SetText(
        "Widgets", CollectionText("Lamps", ElementText("Desk", entry("Named", "Lib", "Cls", "pk", "e1") +
                                                                   entry("Classed", "", "Cls", "pk", "e2") +
                                                                   entry("NoPackage", "Lib", "", "", "e3") +
                                                                   entry("NoEntry", "Lib", "", "pk", "") + members)))});
    RecordingResolver resolver;
    ResolvePackageEntries(*index, resolver);
    // Calls follow document order. Named passes its library, while Classed has an empty library
    // name and passes its class in that place. The two entries lacking a package or an entry name
    // cause no call at all, and the collection's member comes last because the list was written
    // last.
    const std::vector<std::string> expected = {"Lib/pk/e1", "Cls/pk/e2", "Lib/pk/in_list"};
    EXPECT_EQ(resolver.calls, expected);
    const ValueSet& fields = index->FindElement("Lamps", "Desk")->m_Fields;
    EXPECT_EQ(fields.GetBLPEntry("Classed"), &resolver.calls);
    // Entries that were skipped stay null, so a reader cannot tell them from ones that a resolver
    // failed to find.
    EXPECT_EQ(fields.GetBLPEntry("NoPackage"), nullptr);
    EXPECT_EQ(fields.GetBLPEntry("NoEntry"), nullptr);
}
} // namespace
