// The field index of value sets: built by the resolves, the same as the value records it
// stands for, dropped by every change to the values and built again by the next resolve.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/AssetObjects/InternedNames.h"
#include "Platform/TextHash.h"

namespace AssetFieldIndexTests
{
using namespace AssetObjects;
using AssetTest::CollectionText;
using AssetTest::ElementText;
using AssetTest::FloatText;
using AssetTest::IntText;
using AssetTest::ReferenceText;
using AssetTest::SetText;

// Wraps a body in a value element of the given class. The texts are pasted in unescaped, so names
// and bodies must already be valid markup.
std::string Kind(const char* kind, const char* name, const std::string& body)
{
    return std::string("<Element class=\"AssetObjects::") + kind + "\"><m_ParamName text=\"" + name + "\"/>" + body +
           "</Element>";
}
std::string BoolText(const char* name, bool value)
{
    return Kind("BoolValue", name, std::string("<m_bValue>") + (value ? "true" : "false") + "</m_bValue>");
}
std::string StringText(const char* name, const char* value)
{
    return Kind("StringValue", name, std::string("<m_Value text=\"") + value + "\"/>");
}
// The library and package names are the same for each value, since the resolver below looks at the
// entry name alone.
std::string EntryText(const char* name, const char* entry)
{
    return Kind("BLPEntryValue", name,
                std::string("<m_LibraryName text=\"Lib\"/><m_BLPPackage text=\"pk\"/><m_EntryName text=\"") + entry +
                    "\"/>");
}
// A list holding one reference. It gives the index a value type whose content has no case in
// ExpectIndexMatches, so just its record, type and name are compared.
std::string ListText(const char* name)
{
    return Kind("CollectionValue", name,
                "<m_eValueType>ARTDEF_REF</m_eValueType><m_Values>" + ReferenceText("m", "Eras", "EARLY") +
                    "</m_Values>");
}

class Entries final : public BLPEntryResolver
{
public:
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        // Each call adds a string and returns its address, so the result is non-null and a test
        // can cast a target back to std::string to see which entry was asked for. A deque keeps
        // earlier addresses valid as it grows; a vector would move the strings and leave bound
        // values dangling.
        names.push_back(entry);
        return &names.back();
    }
    std::deque<std::string> names; // entries stay where they are
};

// Documents read, merged in order into one index set, then bound.
struct Art
{
    explicit Art(const std::vector<std::string>& texts) { Merge(texts); }
    // Leaves the set unbound on purpose: tests look at the state between a merge and the next
    // Resolve. Each loaded document dies at the end of its pass, so the set must not depend on it
    // afterwards.
    void Merge(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
        {
            AssetTest::LoadedSet loaded(text);
            EXPECT_TRUE(loaded.ok) << text;
            // Ids are given twice: to the document before it is merged, and to the whole set once
            // it has taken the document in.
            AssignIds(*loaded.set, &HashName);
            MergeInto(*loaded.set, set);
            AssignIds(set, &HashName);
        }
    }
    // Binds element references and package entries. Tests treat the two calls as one step, after
    // which the index has to exist and hold the bound targets.
    void Resolve()
    {
        ResolveReferences(set);
        ResolvePackageEntries(set, entries);
    }
    ValueSet& Fields(const char* collection, const char* element)
    {
        ArtDefElement* found = set.FindElement(collection, element);
        EXPECT_NE(found, nullptr) << element;
        return found->m_Fields;
    }
    Entries entries;
    ArtDefSet set;
};

// The first value of the name, found in the records themselves.
const Value* FirstNamed(const ValueSet& fields, const char* name)
{
    // The yardstick for FindValue: a plain scan that never touches the index. ForEach visits the
    // records to the end, so the test of `found` is what keeps the first of two equal names; null
    // records are stepped over.
    const Value* found = nullptr;
    fields.m_Values.ForEach([&](const Value* value) {
        if (!found && value && std::strcmp(value->GetName(), name) == 0)
            found = value;
    });
    return found;
}

// The set's index holds every value in order, as the records hold them.
void ExpectIndexMatches(const ValueSet& fields)
{
    // Walks the records and the index side by side. `at` moves on only for non-null records,
    // because a null one has no index entry: 12 values and one null record must give a count of
    // 12.
    uint32_t count = 0;
    const IndexedValue* indexed = fields.Indexed(count);
    ASSERT_NE(indexed, nullptr);
    uint32_t at = 0;
    fields.m_Values.ForEach([&](const Value* value) {
        if (!value)
            return;
        ASSERT_LT(at, count);
        const IndexedValue& entry = indexed[at++];
        const std::string name = value->GetName();
        EXPECT_EQ(entry.value, value) << name;
        EXPECT_EQ(entry.type, value->m_eType) << name;
        // Compares pointers, not texts: the index must hold the pool's own copy of the name. For a
        // name the pool has no room for, both sides are null.
        EXPECT_EQ(entry.name, InternName(value->GetName())) << name;
        switch (value->m_eType)
        {
        case ValueType::FLOAT:
            EXPECT_EQ(entry.f, static_cast<const FloatValue*>(value)->m_fValue) << name;
            break;
        case ValueType::INT:
            EXPECT_EQ(entry.i, static_cast<const IntValue*>(value)->m_nValue) << name;
            break;
        case ValueType::BOOL:
            EXPECT_EQ(entry.b, static_cast<const BoolValue*>(value)->m_bValue) << name;
            break;
        case ValueType::STRING:
            // The target of a string value is its characters, so it is compared as text; for the
            // entry and reference cases below it is the bound object's address.
            EXPECT_STREQ(static_cast<const char*>(entry.target),
                         static_cast<const StringValue*>(value)->m_Value.c_str());
            break;
        case ValueType::BLP_ENTRY:
        {
            const auto* typed = static_cast<const BLPEntryValue*>(value);
            EXPECT_EQ(entry.target, typed->m_pEntry) << name;
            EXPECT_EQ(entry.targetHash, typed->m_EntryName.Hash()) << name;
            break;
        }
        case ValueType::ARTDEF_REF:
        {
            const auto* typed = static_cast<const ArtDefReferenceValue*>(value);
            EXPECT_EQ(entry.target, typed->m_pElement) << name;
            // A bound reference is hashed by the name of the element it points to, an unbound one
            // by the name it stores. An empty name gives 0 and not the hash of an empty text.
            const AssetObjects::String& tag = typed->m_pElement ? typed->m_pElement->m_Name : typed->m_ElementName;
            EXPECT_EQ(entry.targetHash, tag.IsEmpty() ? 0u : tag.Hash()) << name;
            break;
        }
        default:
            break;
        }
    });
    // Catches an index with more entries than there are values; the assertion inside the loop
    // catches one with fewer.
    EXPECT_EQ(at, count);
}

// The names looked up in the tests: the eleven different ones that Documents() gives to P, among
// them "Wei" and "Weights" around "Weight", and "Missing", which no value has.
const char* const kNames[] = {"Weight", "Count",   "Shown", "Label", "Asset",   "Era",
                              "Appeal", "Nothing", "List",  "Wei",   "Weights", "Missing"};

// The order of the values matters, since a test reads the index by position: Asset is 4, Era 5,
// Appeal 6 and Nothing 7. "Weight" occurs at 0 with 2.5 and again at 9 with 9.0, to show which one
// a lookup returns.
std::vector<std::string> Documents()
{
    const std::string values = FloatText("Weight", 2.5f) + IntText("Count", -7) + BoolText("Shown", true) +
                               StringText("Label", "RIVERSIDE") + EntryText("Asset", "D0_V0") +
                               ReferenceText("Era", "Eras", "LATE") + ReferenceText("Appeal", "Appeal", "ANY") +
                               ReferenceText("Nothing", "Eras", "") + ListText("List") + FloatText("Weight", 9.0f) +
                               IntText("Wei", 1) + IntText("Weights", 2);
    // Era can bind to LATE in the first document. Appeal names a collection that neither document
    // has, so it stays unbound. The element without values serves as the empty case and as the
    // second set in the change test.
    return {SetText("Eras", CollectionText("Eras", ElementText("EARLY", "") + ElementText("LATE", ""))),
            SetText("Probe", CollectionText("Probes", ElementText("P", values) + ElementText("Empty", "")))};
}

TEST(AssetFieldIndex, TheResolvesIndexWhatTheRecordsHold)
{
    Art art(Documents());
    const ValueSet& fields = art.Fields("Probes", "P");
    uint32_t count = 0;
    EXPECT_EQ(fields.Indexed(count), nullptr) << "merged, not bound yet";
    const Value* unindexed[std::size(kNames)];
    // Answers found without an index, kept as pointers. They are compared again after the resolve,
    // so binding must leave the value records where they are.
    for (size_t i = 0; i < std::size(kNames); ++i)
        unindexed[i] = fields.FindValue(kNames[i]);
    art.Resolve();
    ExpectIndexMatches(fields);
    // A set without values must still return a non-null index, with count 0: null means that no
    // index is built, not that there is nothing in it.
    ExpectIndexMatches(art.Fields("Probes", "Empty"));
    const IndexedValue* indexed = fields.Indexed(count);
    // Eleven names, with "Weight" counted twice. Stopping here on a mismatch keeps the fixed
    // positions below inside the array.
    ASSERT_EQ(count, 12u);
    EXPECT_EQ(indexed[5].targetHash, Platform::HashString("LATE")) << "bound: the element's name";
    EXPECT_NE(indexed[5].target, nullptr);
    EXPECT_EQ(indexed[6].targetHash, Platform::HashString("ANY")) << "unbound: its own name";
    EXPECT_EQ(indexed[6].target, nullptr);
    EXPECT_EQ(indexed[7].targetHash, 0u) << "no name";
    EXPECT_EQ(*static_cast<const std::string*>(indexed[4].target), "D0_V0");
    // Lookups by name through the index find what the records give: the first of two, and
    // neither a prefix nor an extension of the name.
    for (size_t i = 0; i < std::size(kNames); ++i)
    {
        EXPECT_EQ(fields.FindValue(kNames[i]), FirstNamed(fields, kNames[i])) << kNames[i];
        EXPECT_EQ(fields.FindValue(kNames[i]), unindexed[i]) << kNames[i];
    }
    EXPECT_EQ(fields.GetFloat("Weight", 0.0f), 2.5f);
}

// Runs each way of changing a set against a fresh pair of indexed sets, then checks that the index
// is gone, that lookups follow the changed records, and that a rebuilt index agrees with them.
TEST(AssetFieldIndex, EveryChangeToTheValuesDropsTheIndexUntilBuiltAgain)
{
    FloatValue extra;
    extra.m_fValue = 4.0f;
    struct Row
    {
        const char* change;
        // Gets the set under test first and a second set after it. In the "into" rows the set
        // under test is the source, and it must lose its index as well.
        std::function<void(ValueSet&, ValueSet& other)> apply;
    };
    // The last two rows change `m_Values` directly, without a method of the set, so the index has
    // to notice changes to the vector itself. The in-place row also leaves a null record, which
    // lookups and the rebuild must skip.
    const Row rows[] = {
        {"AddCopy", [&](ValueSet& set, ValueSet&) { set.AddCopy("Weight", extra); }},
        {"Remove", [&](ValueSet& set, ValueSet&) { set.Remove(set.FindValue("Weight")); }},
        {"Clear", [&](ValueSet& set, ValueSet&) { set.Clear(); }},
        {"TakeValues from", [&](ValueSet& set, ValueSet& other) { set.TakeValues(other); }},
        {"TakeValues into", [&](ValueSet& set, ValueSet& other) { other.TakeValues(set); }},
        {"MergeAppend into", [&](ValueSet& set, ValueSet& other) { other.MergeAppend(set); }},
        {"appended in place", [&](ValueSet& set, ValueSet&) { *set.m_Values.Append() = nullptr; }},
        {"copied over", [&](ValueSet& set, ValueSet& other) { CopyValues(set.m_Values, other.m_Values); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.change);
        // Built anew for each row, so that one change can't affect the next: after Clear, for
        // instance, nothing would be left to remove.
        Art art(Documents());
        art.Resolve();
        ValueSet& set = art.Fields("Probes", "P");
        ValueSet& other = art.Fields("Probes", "Empty");
        other.AddCopy("Weight", extra);
        // AddCopy has just dropped the index that Resolve built for this set, so it is built again
        // by hand. Both sets thus start out indexed, and a missing index afterwards can only come
        // from the row's change.
        other.BuildIndex();
        ExpectIndexMatches(set);
        ExpectIndexMatches(other);
        row.apply(set, other);
        uint32_t count = 0;
        EXPECT_EQ(set.Indexed(count), nullptr);
        // Lookups read the values as they are now.
        for (const char* name : kNames)
            EXPECT_EQ(set.FindValue(name), FirstNamed(set, name)) << name;
        // Must succeed for whatever the change left behind, including the set emptied by Clear and
        // the one with a null record.
        EXPECT_TRUE(set.BuildIndex());
        ExpectIndexMatches(set);
        for (const char* name : kNames)
            EXPECT_EQ(set.FindValue(name), FirstNamed(set, name)) << name;
        // Some rows change the second set and others leave it alone, so its index may or may not
        // exist. If it does, it must not be stale.
        if (other.Indexed(count))
            ExpectIndexMatches(other);
    }
}

TEST(AssetFieldIndex, AReloadMergedOverTheArtIsIndexedByTheNextResolve)
{
    // The same element again with other values, replacing them and appending to them.
    for (const bool append : {false, true})
    {
        SCOPED_TRACE(append ? "append" : "replace");
        Art art(Documents());
        art.Resolve();
        // The reload turns Count from the integer -7 into the float 3.0 and points Era at EARLY
        // instead of LATE, so an old value or an old binding would show.
        art.Merge({SetText(
            "Probe",
            CollectionText("Probes", ElementText("P", FloatText("Count", 3.0f) + ReferenceText("Era", "Eras", "EARLY"),
                                                 "", append)))});
        // Fetched only after the merge, so that it refers to the element as the merge left it.
        const ValueSet& fields = art.Fields("Probes", "P");
        uint32_t count = 0;
        EXPECT_EQ(fields.Indexed(count), nullptr);
        EXPECT_EQ(fields.FindValue("Count"), FirstNamed(fields, "Count"));
        ASSERT_NE(fields.FindValue("Count"), nullptr);
        // Holds in both modes: even when appending, the new Count has to win over the old integer
        // of the same name.
        EXPECT_EQ(fields.FindValue("Count")->m_eType, ValueType::FLOAT);
        EXPECT_EQ(fields.FindValue("Weight") != nullptr, append) << "a replaced element keeps only the new values";
        art.Resolve();
        ExpectIndexMatches(fields);
        const IndexedValue* indexed = fields.Indexed(count);
        ASSERT_NE(indexed, nullptr);
        for (uint32_t i = 0; i < count; ++i)
        {
            // Searches by name because Era's position depends on the mode. Comparing pointers is
            // enough, as equal names share one interned copy.
            if (indexed[i].name == InternName("Era"))
            {
                EXPECT_EQ(indexed[i].targetHash, Platform::HashString("EARLY")) << "bound again";
            }
        }
    }
}

TEST(AssetFieldIndex, TheResolvesNumberEveryCollectionByItsName)
{
    // One collection nested in an element of another, to show that the numbering goes down into
    // child collections and doesn't stop at the top level.
    Art art({SetText(
        "Probe", CollectionText("Probes", ElementText("Outer", "", CollectionText("Inner", ElementText("I", "")))))});
    ArtDefCollection* probes = art.set.FindCollection("Probe", "Probes");
    ASSERT_NE(probes, nullptr);
    ArtDefCollection* inner = probes->FindElement("Outer")->FindChildCollection("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->m_nNameId, 0u) << "not resolved yet";
    art.Resolve();
    EXPECT_EQ(probes->m_nNameId, InternNameId("Probes"));
    EXPECT_EQ(inner->m_nNameId, InternNameId("Inner"));
    // Without this check the comparison above would also pass if both ids were 0, the value for a
    // name without an id.
    EXPECT_NE(inner->m_nNameId, 0u);
    EXPECT_NE(inner->m_nNameId, probes->m_nNameId);
    EXPECT_STREQ(InternName("Inner"), "Inner");
    // An element merged in later brings copies without ids, until the next resolve.
    art.Merge({SetText(
        "Probe", CollectionText("Probes", ElementText("Later", "", CollectionText("Inner", ElementText("J", "")))))});
    // `probes` and `inner` were taken before this merge and are used again after it: merging a new
    // element must leave the existing collection and its elements in place.
    ArtDefCollection* later = probes->FindElement("Later")->FindChildCollection("Inner");
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->m_nNameId, 0u);
    art.Resolve();
    // Two separate collections called "Inner" share an id, because the id belongs to the text and
    // not to the object.
    EXPECT_EQ(later->m_nNameId, inner->m_nNameId);
    later->Destroy();
    EXPECT_EQ(later->m_nNameId, 0u);
}

// Fills the process's pool of interned names (run in a child process only): the room left is
// less than a name of 14 bytes.
void FillInternedNames()
{
    // Each pass needs a text not seen before, since a repeated one would be found and take no
    // room. The loop ends at the first name that is refused, which is reported as id 0.
    for (uint32_t i = 0; InternNameId(("Filler_" + std::to_string(i)).c_str()) != 0; ++i)
    {
    }
}

TEST(AssetFieldIndex, PastTheInternedNamesCapNamesAreComparedAsTexts)
{
    // Art naming values without end fills the pool: names seen after that get no copy, and
    // the index and the lookups compare their texts. (The names after the fill are longer than
    // the room a filler name left.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style runs the test binary anew for the child, so the filled pool never
    // reaches the other tests. Failed expectations in the child don't count in the parent, so each
    // result is gathered in `ok` and handed over as the exit code. "Weight" is interned before the
    // fill and keeps its copy; the two fresh value names have a null name in the index.
    // "Fresh_Value_" and "Fresh_Value_C_Name" match no value and must not be found by way of those
    // nulls.
    EXPECT_EXIT(
        {
            InternName("Weight");
            FillInternedNames();
            bool ok = InternName("Fresh_Name_Unseen") == nullptr && InternNameId("Fresh_Name_Unseen") == 0 &&
                      InternName("Weight") != nullptr;
            Art art({SetText("Probe", CollectionText("Fresh_Probe_Collection",
                                                     ElementText("P", FloatText("Fresh_Value_A_Name", 1.0f) +
                                                                          FloatText("Weight", 2.0f) +
                                                                          FloatText("Fresh_Value_B_Name", 3.0f))))});
            art.Resolve();
            const ValueSet& fields = art.Fields("Fresh_Probe_Collection", "P");
            uint32_t count = 0;
            const IndexedValue* indexed = fields.Indexed(count);
            ok = ok && indexed && count == 3 && !indexed[0].name && indexed[1].name == InternName("Weight") &&
                 !indexed[2].name;
            for (const char* name :
                 {"Fresh_Value_A_Name", "Weight", "Fresh_Value_B_Name", "Fresh_Value_", "Fresh_Value_C_Name"})
                ok = ok && fields.FindValue(name) == FirstNamed(fields, name);
            ok = ok && fields.GetFloat("Fresh_Value_B_Name", 0.0f) == 3.0f;
            ok = ok && art.set.FindCollection("Probe", "Fresh_Probe_Collection")->m_nNameId == 0;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AssetFieldIndex, InternedNamesAreOneCopyPerText)
{
    // The same text at another address, so that getting the same pointer back proves the pool
    // compares characters and not addresses.
    const std::string copy = "Tag_Era";
    const char* interned = InternName("Tag_Era");
    ASSERT_NE(interned, nullptr);
    EXPECT_STREQ(interned, "Tag_Era");
    EXPECT_EQ(InternName(copy.c_str()), interned);
    EXPECT_NE(InternName("Tag_Er"), interned);
    EXPECT_NE(InternName("Tag_Eras"), interned);
    // An empty text is a name like others and gets a copy; only a null pointer has none, and its
    // id is 0.
    EXPECT_NE(InternName(""), nullptr);
    EXPECT_EQ(InternName(nullptr), nullptr);
    EXPECT_EQ(InternNameId("Tag_Era"), InternNameId(copy.c_str()));
    EXPECT_NE(InternNameId("Tag_Era"), InternNameId("Tag_Er"));
    EXPECT_NE(InternNameId("Tag_Era"), 0u);
    EXPECT_EQ(InternNameId(nullptr), 0u);
}
} // namespace AssetFieldIndexTests
