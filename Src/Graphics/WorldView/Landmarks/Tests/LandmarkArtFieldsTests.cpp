// The one-pass field reads of the landmark readers against the value set's own getters on the
// same element: the same values, the same defaults and the same mistyped-read reports.
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtBuilders.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Platform/TextHash.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace LandmarkArtFieldsTests
{
namespace A = ArtFixtures;
using namespace LandmarkArtFields;

struct Reports
{
    std::vector<std::string> names;
    static void Visit(void* user, const AssetObjects::ValueSet&, const AssetObjects::Value& stored,
                      AssetObjects::ValueType)
    {
        static_cast<Reports*>(user)->names.push_back(stored.GetName());
    }
};

// Drops the set's field index (a value added and taken away again, the values as they were):
// a pass then reads the value records themselves.
void DropIndex(const AssetObjects::ValueSet& fields)
{
    auto& set = const_cast<AssetObjects::ValueSet&>(fields);
    const AssetObjects::IntValue probe;
    set.Remove(set.AddCopy("Probe", probe));
}
bool IsIndexed(const AssetObjects::ValueSet& fields)
{
    uint32_t count = 0;
    return fields.Indexed(count) != nullptr;
}

constexpr auto kNames = MakeFieldNames("Tag_Era", "Tag_Erase", "Weight", "Label", "Count", "Missing", "Tag_E");

TEST(LandmarkArtFields, OnePassReadsWhatTheGettersRead)
{
    // Repeated names (the first counts), names one the prefix of another, a value of the wrong
    // type for its read, and a name no value has.
    const std::string values = A::Ref("Tag_Erase", "ArtEra", "ERA_LATE") + A::Ref("Tag_Era", "ArtEra", "ERA_EARLY") +
                               A::Ref("Tag_Era", "ArtEra", "ERA_LATE") + A::Int("Weight", 3) +
                               A::Text("Label", "first") + A::Text("Label", "second") + A::Float("Count", 2.5f) +
                               A::Ref("Tag_E", "ArtEra", "ERA_EARLY");
    LandmarkArtFixture::Art art(
        {A::Document("Test", A::Collection("Probe", A::Element("P", values))),
         A::Document("Eras", A::Collection("ArtEra", A::Element("ERA_EARLY", "") + A::Element("ERA_LATE", "")))});
    ASSERT_TRUE(art.Read());
    const AssetObjects::ArtDefCollection* probes = art.Set().FindCollection("Test", "Probe");
    ASSERT_NE(probes, nullptr);
    const AssetObjects::ValueSet& fields = probes->FindElement("P")->m_Fields;

    Reports byName, byPass;
    AssetObjects::MistypedReadVisitor visitor;
    visitor.visit = Reports::Visit;
    struct Read
    {
        uint32_t tags[3];
        float weight, count;
        int32_t label, missing;
        const char* text;
    };
    auto read = [&](Reports& reports, bool pass) {
        visitor.user = &reports;
        AssetObjects::ScopedMistypedReads scope(visitor);
        Read r{};
        if (pass)
        {
            const FieldPass f(fields, kNames);
            r.tags[0] = TagHashOf(fields, f[0]);
            r.tags[1] = TagHashOf(fields, f[1]);
            r.tags[2] = TagHashOf(fields, f[6]);
            r.weight = FloatOf(fields, f[2], -1.0f);
            r.text = StringOf(fields, f[3], nullptr);
            r.label = IntOf(fields, f[3], -7);
            r.count = FloatOf(fields, f[4], -1.0f);
            r.missing = IntOf(fields, f[5], 9) + BoolOf(fields, f[5], true);
        }
        else
        {
            r.tags[0] = TagHash(fields, "Tag_Era");
            r.tags[1] = TagHash(fields, "Tag_Erase");
            r.tags[2] = TagHash(fields, "Tag_E");
            r.weight = fields.GetFloat("Weight", -1.0f);
            r.text = fields.GetString("Label", nullptr);
            r.label = fields.GetInt("Label", -7);
            r.count = fields.GetFloat("Count", -1.0f);
            r.missing = fields.GetInt("Missing", 9) + fields.GetBool("Missing", true);
        }
        return r;
    };
    const Read expected = read(byName, false);
    EXPECT_EQ(expected.tags[0], Platform::HashString("ERA_EARLY")) << "the first of two";
    EXPECT_EQ(expected.tags[1], Platform::HashString("ERA_LATE"));
    EXPECT_EQ(byName.names, (std::vector<std::string>{"Weight", "Label"})) << "mistyped reads";
    // From the set's field index (the loaded art is indexed), then from the value records.
    ASSERT_TRUE(IsIndexed(fields));
    for (const bool indexed : {true, false})
    {
        SCOPED_TRACE(indexed ? "indexed" : "not indexed");
        if (!indexed)
            DropIndex(fields);
        ASSERT_EQ(IsIndexed(fields), indexed);
        byPass.names.clear();
        const Read got = read(byPass, true);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(got.tags[i], expected.tags[i]) << i;
        EXPECT_EQ(got.weight, expected.weight);
        EXPECT_STREQ(got.text, "first");
        EXPECT_EQ(got.label, expected.label);
        EXPECT_EQ(got.count, 2.5f);
        EXPECT_EQ(got.missing, expected.missing);
        EXPECT_EQ(byPass.names, byName.names);
    }
}

TEST(LandmarkArtFields, APassReadsTheValuesAsTheyAreAfterAChange)
{
    // The first "Tag_Era" removed and a "Weight" added after the art was indexed: the pass
    // takes neither the removed value nor what the index held.
    const std::string values = A::Ref("Tag_Era", "ArtEra", "ERA_EARLY") + A::Ref("Tag_Era", "ArtEra", "ERA_LATE");
    LandmarkArtFixture::Art art(
        {A::Document("Test", A::Collection("Probe", A::Element("P", values))),
         A::Document("Eras", A::Collection("ArtEra", A::Element("ERA_EARLY", "") + A::Element("ERA_LATE", "")))});
    ASSERT_TRUE(art.Read());
    auto& fields =
        const_cast<AssetObjects::ValueSet&>(art.Set().FindCollection("Test", "Probe")->FindElement("P")->m_Fields);
    {
        const FieldPass f(fields, kNames);
        EXPECT_EQ(TagHashOf(fields, f[0]), Platform::HashString("ERA_EARLY"));
        EXPECT_EQ(f[2], nullptr);
    }
    fields.Remove(fields.FindValue("Tag_Era"));
    AssetObjects::FloatValue weight;
    weight.m_fValue = 6.0f;
    fields.AddCopy("Weight", weight);
    const FieldPass f(fields, kNames);
    EXPECT_EQ(TagHashOf(fields, f[0]), Platform::HashString("ERA_LATE"));
    EXPECT_EQ(FloatOf(fields, f[2], 0.0f), 6.0f);
}
TEST(LandmarkArtFields, OnePassFindsFieldsPastTheFirstChunkOfValues)
{
    // Forty values before the wanted ones: past the pass's batch of names and the value set's
    // first chunk; names of one length that differ only at the end must not be taken for each other.
    std::string values;
    for (int i = 0; i < 40; ++i)
        values += A::Int("Filler_" + std::to_string(i), i);
    values += A::Int("Tag_Ero", 1) + A::Int("Tag_Era", 2) + A::Int("Filler_3", 99);
    LandmarkArtFixture::Art art({A::Document("Test", A::Collection("Probe", A::Element("P", values)))});
    ASSERT_TRUE(art.Read());
    const AssetObjects::ValueSet& fields = art.Set().FindCollection("Test", "Probe")->FindElement("P")->m_Fields;
    constexpr auto kWanted = MakeFieldNames("Tag_Era", "Filler_3", "Filler_39", "Tag_Erx");
    for (const bool indexed : {true, false})
    {
        if (!indexed)
            DropIndex(fields);
        ASSERT_EQ(IsIndexed(fields), indexed);
        const FieldPass f(fields, kWanted);
        EXPECT_EQ(IntOf(fields, f[0], -1), 2);
        EXPECT_EQ(IntOf(fields, f[1], -1), 3) << "the first of two";
        EXPECT_EQ(IntOf(fields, f[2], -1), 39);
        EXPECT_EQ(f[3], nullptr);
    }
}

TEST(LandmarkArtFields, OnePassFindsWhatASearchFindsWhateverOrderTheElementBeforeHad)
{
    // Elements read one after another with the same names: each one's order differs from the
    // one before, so the guesses from the last element are wrong in every way a guess can be
    // (another name, a prefix or extension of the name, a repeat, a gap, no value at all).
    const std::vector<std::string> rows[] = {
        {"Tag_Era", "Weight", "Label", "Count"},
        {"Weight", "Tag_Era", "Count", "Label"},
        {"Tag_Er", "Tag_Eras", "Weight", "Weight", "Tag_Era"},
        {"Label", "Filler", "Tag_Era", "Tag_Era", "Count", "Weight"},
        {},
        {"Tag_Era", "Weight", "Label", "Count"},
        {"Tag_Era", "Tag_Era", "Weight", "Label", "Count"},
        {"Count", "Label", "Weight", "Tag_Era", "Tag_Era", "Tag_Era", "Tag_Era", "Tag_Era", "Tag_Era", "Label"},
    };
    std::string elements;
    for (size_t r = 0; r < std::size(rows); ++r)
    {
        std::string values;
        for (size_t v = 0; v < rows[r].size(); ++v)
            values += A::Int(rows[r][v], int(10 * r + v));
        elements += A::Element("P" + std::to_string(r), values);
    }
    LandmarkArtFixture::Art art({A::Document("Test", A::Collection("Probe", elements))});
    ASSERT_TRUE(art.Read());
    constexpr auto kWanted = MakeFieldNames("Tag_Era", "Weight", "Label", "Count", "Missing");
    // Two rounds from the field indexes, two from the value records.
    for (int round = 0; round < 4; ++round)
        for (size_t r = 0; r < std::size(rows); ++r)
        {
            const AssetObjects::ValueSet& fields =
                art.Set().FindCollection("Test", "Probe")->FindElement(("P" + std::to_string(r)).c_str())->m_Fields;
            if (round == 2)
                DropIndex(fields);
            ASSERT_EQ(IsIndexed(fields), round < 2);
            const FieldPass f(fields, kWanted);
            for (size_t slot = 0; slot < kWanted.kCount; ++slot)
                EXPECT_EQ(f[slot], fields.FindValue(kWanted.names[slot])) << "row " << r << ", " << kWanted.names[slot];
        }
}

TEST(LandmarkArtFields, NamesOfOneHashAreToldApartByTheirText)
{
    // "Tag_xAaa" and "Tag_d2Gh" have one hash and one length: a pass (by guess from the element
    // before or by search) and a search take only the value whose text is the name.
    static_assert(Platform::HashStringConstexpr("Tag_xAaa") == Platform::HashStringConstexpr("Tag_d2Gh"));
    const std::string both = A::Int("Tag_xAaa", 1) + A::Int("Tag_d2Gh", 2);
    const std::string swapped = A::Int("Tag_d2Gh", 3) + A::Int("Tag_xAaa", 4);
    const std::string one = A::Int("Tag_xAaa", 5);
    LandmarkArtFixture::Art art({A::Document(
        "Test", A::Collection("Probe", A::Element("P0", both) + A::Element("P1", swapped) + A::Element("P2", one)))});
    ASSERT_TRUE(art.Read());
    constexpr auto kWanted = MakeFieldNames("Tag_d2Gh", "Tag_xAaa");
    const struct
    {
        const char* element;
        int32_t d2Gh, xAaa;
    } rows[] = {{"P0", 2, 1}, {"P1", 3, 4}, {"P2", -1, 5}, {"P0", 2, 1}};
    for (const bool indexed : {true, false})
        for (const auto& row : rows)
        {
            const AssetObjects::ValueSet& fields =
                art.Set().FindCollection("Test", "Probe")->FindElement(row.element)->m_Fields;
            if (!indexed && IsIndexed(fields))
                DropIndex(fields);
            const FieldPass f(fields, kWanted);
            EXPECT_EQ(IntOf(fields, f[0], -1), row.d2Gh) << row.element;
            EXPECT_EQ(IntOf(fields, f[1], -1), row.xAaa) << row.element;
            EXPECT_EQ(fields.GetInt("Tag_d2Gh", -1), row.d2Gh) << row.element;
        }
}

TEST(LandmarkArtFields, ChildCollectionsAreFoundAsTheSearchFindsThem)
{
    // Child collections named alike (the first counts), of one hash and length ("Tag_xAaa",
    // "Tag_d2Gh"), a prefix of a wanted name, and a name none has: found by the ids the resolve
    // gave them, and by their texts without ids.
    const std::string children =
        A::Collection("Tag_xAaa", A::Element("X0", "")) + A::Collection("Blocks", A::Element("B0", "")) +
        A::Collection("Block", A::Element("B1", "")) + A::Collection("Tag_xAaa", A::Element("X1", ""));
    const std::string other =
        A::Collection("Tag_d2Gh", A::Element("D0", "")) + A::Collection("Block", A::Element("B2", ""));
    LandmarkArtFixture::Art art(
        {A::Document("Test", A::Collection("Probe", A::Element("P0", "", children) + A::Element("P1", "", other) +
                                                        A::Element("P2", "")))});
    ASSERT_TRUE(art.Read());
    constexpr auto kWanted = MakeFieldNames("Tag_d2Gh", "Block", "Tag_xAaa", "Missing");
    for (const bool ids : {true, false})
        for (const char* probe : {"P0", "P1", "P2"})
        {
            SCOPED_TRACE(std::string(probe) + (ids ? " by ids" : " by texts"));
            const AssetObjects::ArtDefElement& element = *art.Set().FindCollection("Test", "Probe")->FindElement(probe);
            if (!ids)
                const_cast<AssetObjects::ArtDefElement&>(element).m_ChildCollections.ForEach(
                    [](AssetObjects::ArtDefCollection& child) { child.m_nNameId = 0; });
            const AssetObjects::ArtDefCollection* found[kWanted.kCount];
            FindChildCollections(element, kWanted, found);
            for (size_t slot = 0; slot < kWanted.kCount; ++slot)
                EXPECT_EQ(found[slot], element.FindChildCollection(kWanted.names[slot])) << kWanted.names[slot];
        }
}

TEST(LandmarkArtFields, PastTheInternedNamesCapPassesCompareTexts)
{
    // Once the pool of interned names is full (in a child process only), names met after get
    // no copy: passes and child lookups read them by their texts, the same as a search. (Those
    // names are longer than the room a filler name left.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AssetObjects::InternName("Tag_Era");
            for (uint32_t i = 0; AssetObjects::InternNameId(("Filler_" + std::to_string(i)).c_str()) != 0; ++i)
            {
            }
            const std::string values = A::Int("Fresh_Count_Value", 4) + A::Ref("Tag_Era", "ArtEra", "ERA_LATE") +
                                       A::Int("Fresh_Count_Value", 5) + A::Float("Fresh_Weight_Value", 1.5f);
            const std::string kids = A::Collection("Fresh_Kids_Collection", "");
            LandmarkArtFixture::Art art({A::Document("Test", A::Collection("Probe", A::Element("P", values, kids))),
                                         A::Document("Eras", A::Collection("ArtEra", A::Element("ERA_LATE", "")))});
            bool ok = art.Read();
            const AssetObjects::ArtDefElement& element = *art.Set().FindCollection("Test", "Probe")->FindElement("P");
            const AssetObjects::ValueSet& fields = element.m_Fields;
            ok = ok && IsIndexed(fields);
            static constexpr auto kFresh =
                MakeFieldNames("Fresh_Weight_Value", "Tag_Era", "Fresh_Count_Value", "Fresh_Gone_Value");
            const FieldPass f(fields, kFresh);
            ok = ok && FloatOf(fields, f[0], 0.0f) == 1.5f &&
                 TagHashOf(fields, f[1]) == Platform::HashString("ERA_LATE") && IntOf(fields, f[2], 0) == 4 &&
                 f[3] == nullptr;
            static constexpr auto kKids = MakeFieldNames("Fresh_Kids_Collection", "Fresh_Kid_Collection");
            const AssetObjects::ArtDefCollection* found[2];
            FindChildCollections(element, kKids, found);
            ok = ok && found[0] == element.FindChildCollection("Fresh_Kids_Collection") && found[0] && !found[1];
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LandmarkArtFields, NameHashesAreTheSameWithAndWithoutAScope)
{
    // More names than the scope keeps, read twice, so kept slots are both found and replaced.
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i)
        names.push_back("CULTURE_" + std::to_string(i));
    EXPECT_EQ(HashName("ERA_EARLY"), Platform::HashString("ERA_EARLY")) << "without a scope";
    {
        NameHashScope outer;
        for (int round = 0; round < 2; ++round)
            for (const std::string& name : names)
                ASSERT_EQ(HashName(name.c_str()), Platform::HashString(name.c_str())) << name;
        {
            NameHashScope inner;
            EXPECT_EQ(HashName(names[5].c_str()), Platform::HashString(names[5].c_str()));
        }
        EXPECT_EQ(HashName(names[7].c_str()), Platform::HashString(names[7].c_str())) << "the outer scope again";
    }
    // The scope is gone: a changed text at the same address is hashed afresh.
    names[0] = "ERA_LATE";
    EXPECT_EQ(HashName(names[0].c_str()), Platform::HashString("ERA_LATE"));
    EXPECT_EQ(HashName(nullptr), Platform::HashString(nullptr));
}

TEST(LandmarkArtFields, TheInlineHashIsTheProgramsNameHash)
{
    // Bytes past 0x7F enter sign-extended in the name hash.
    const std::string long_(300, 'q');
    for (const char* text : {"", "A", "ANY", "Tag_Culture", "\xC3\xA9ra", "\x80\xFF", long_.c_str()})
        EXPECT_EQ(HashText(text), Platform::HashString(text)) << text;
    EXPECT_EQ(HashText(nullptr), Platform::HashString(nullptr));
}

TEST(LandmarkArtFields, SameBytesComparesEveryByteOfTheLength)
{
    // Word compares with an overlapping last word: a difference in any byte must show, and
    // bytes past the length must not count.
    struct Row
    {
        const char* a;
        const char* b;
        size_t length;
        bool same;
    };
    const Row rows[] = {
        {"", "", 0, true},
        {"Era", "Erx", 3, false},
        {"Era", "Erx", 2, true},
        {"Tag_Era", "Tag_Erx", 7, false},
        {"Tag_Era!", "Tag_Era?", 8, false},
        {"Tag_Era!", "Tag_Era?", 7, true},
        {"Tag_Culture", "Tag_Cultura", 11, false},
        {"Tag_Culture", "Tag_Culture", 11, true},
        {"Var_BlockHeightRange", "Var_BlockWeightRange", 20, false},   // in the middle word
        {"Var_BlockHeightRange", "Var_BlockHeightRangx", 20, false},   // in the last byte
        {"AVar_BlockHeightRange", "BVar_BlockHeightRange", 21, false}, // in the first byte
        {"Var_BlockMaxVariation", "Var_BlockMaxVariation", 21, true},
        {"Var_SpineLengthRange!", "Var_SpineLengthRange?", 20, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SameBytes(row.a, row.b, row.length), row.same) << row.a << " / " << row.b << " / " << row.length;
}

TEST(LandmarkArtFields, CultureExpansionsKeptInAScopeMatchFreshOnes)
{
    namespace A = ArtFixtures;
    std::vector<std::string> documents = LandmarkArtBuilders::CultureDocuments();
    std::string probes;
    for (const char* culture : {"NORTH", "TWICE", "EMPTY", "GHOST", "PLAIN"})
        probes += A::Element(culture, A::Ref("Tag_Culture", "Culture", culture));
    documents.push_back(A::Document("Test", A::Collection("Probe", probes)));
    LandmarkArtFixture::Art art(documents);
    ASSERT_TRUE(art.Read());
    const AssetObjects::ArtDefCollection* collection = art.Set().FindCollection("Test", "Probe");
    ASSERT_NE(collection, nullptr);
    struct Expansion
    {
        std::vector<uint32_t> firsts;
        bool expanded;
        uint32_t reports;
    };
    auto expand = [](const AssetObjects::ArtDefElement& probe) {
        const uint32_t before = LandmarkArtDiagnostics::ReportCount();
        const CultureExpansion out = ExpandCulture(probe.m_Fields, "Tag_Culture");
        return Expansion{
            {out.firsts.begin(), out.firsts.end()}, out.expanded, LandmarkArtDiagnostics::ReportCount() - before};
    };
    std::vector<Expansion> fresh;
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& probe) { fresh.push_back(expand(probe)); });
    ASSERT_EQ(fresh.size(), 5u);
    EXPECT_EQ(fresh[0].firsts, (std::vector<uint32_t>{Platform::HashString("VLQ_A"), Platform::HashString("VLQ_B")}));
    EXPECT_EQ(fresh[3].reports, 2u) << "each unknown aurevant";
    // Three rounds in one scope: the first keeps, the others read what was kept; a culture
    // with an unknown aurevant reports in every round.
    NameHashScope scope;
    for (int round = 0; round < 3; ++round)
    {
        size_t i = 0;
        collection->ForEachElement([&](const AssetObjects::ArtDefElement& probe) {
            const Expansion got = expand(probe);
            EXPECT_EQ(got.firsts, fresh[i].firsts) << probe.m_Name.c_str() << " round " << round;
            EXPECT_EQ(got.expanded, fresh[i].expanded) << probe.m_Name.c_str();
            EXPECT_EQ(got.reports, fresh[i].reports) << probe.m_Name.c_str() << " round " << round;
            ++i;
        });
    }
}
} // namespace LandmarkArtFieldsTests
