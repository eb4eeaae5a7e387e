// The "-autoparams" text form, merging, and the binary form of parameter sets.
#include <gtest/gtest.h>

#include <string>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_VariantParameters.h"
#include "Types/String/BasicT.h"
#include "VariantTestSupport.h"

using namespace Data;

namespace
{
// Maps are searched by key number, so a name has to be hashed first, as in l->Find(ParamKey("K"))
// further down.
uint32_t ParamKey(const char* name)
{
    return HashVariantKeyName(name);
}

// The set's map as text, with the key names known to the default manager.
std::string SetText(VariantParameters& parameters, const char* set)
{
    // A null map turns into "<no set>", the result the parse table expects for an empty text and
    // for "K={}".
    TypedVariantMap* map = VariantParameters::GetSetMap(parameters.FindSet(set));
    return map ? map->ToString().c_str() : "<no set>";
}
} // namespace

TEST(VariantParameters, UnnamedArrayKey)
{
    // The constant and the hash must agree, or items filed under the constant could not be found
    // through the name.
    EXPECT_EQ(kUnnamedArrayKey, HashVariantKeyName(kUnnamedArrayName));
    TypedVariantManager::GetDefault()->RegisterKey(kUnnamedArrayName);
}

TEST(VariantParameters, ParseTable)
{
    TypedVariantManager* names = TypedVariantManager::GetDefault();
    names->RegisterKey(kUnnamedArrayName);
    // Expected texts show key names, while a key unknown to the manager prints as a number, so
    // every key used in the table is listed here.
    for (const char* name : {"A", "B", "C", "D", "E", "F", "X", "Names", "Path", "K", "L", "T", "N", "Q"})
        names->RegisterKey(name);

    // The rows also pin how values get their type. "1" is an Int and "2.5" a Float, a second dot
    // makes "1.2.3" text, and a lone "-" or "." counts as zero. Integers beyond 32 bits are
    // clamped, so 99999999999 becomes 2147483647. "E=" with nothing after it is true, but "yes"
    // stays text.
    const struct
    {
        // Commas and semicolons both separate items, and only the first "=" splits key from value,
        // so "Path=a=b" gives the text "a=b". Braces open a nested map, and a missing closing
        // brace is accepted at the end of the text.
        const char* m_pszText;
        // Items without a key are gathered in one vector under the unnamed key. Keys are hashes,
        // so the printed order is not alphabetical: E comes before A in the first row.
        const char* m_pszExpected;
    } cases[] = {
        {"A=1, B=2.5; C=yes, D=TRUE, E=, F=-3",
         // Entries print in key order.
         "E=Bool(true), A=Int(1), D=Bool(true), F=Int(-3), B=Float(2.500000), C=Char{yes}"},
        {"\"X=1\"", "X=Int(1)"},
        {"   X = 1   ", "X=Int(1)"},
        {"Names={a, b, c}", "Names=TypedVariantMap([unnamed_array]=TypedVariantVector(Char{a}, Char{b}, Char{c}))"},
        {"1, 2", "[unnamed_array]=TypedVariantVector(Int(1), Int(2))"},
        {"Flag", "[unnamed_array]=TypedVariantVector(Char{Flag})"},
        {"Path=a=b", "Path=Char{a=b}"},
        {"Path=a=b, X=1", "X=Int(1), Path=Char{a=b}"},
        {"K={}", "<no set>"},
        {"A={x}, B=1", "A=TypedVariantMap([unnamed_array]=TypedVariantVector(Char{x})), B=Int(1)"},
        {"K=-", "K=Int(0)"},
        {"K=.", "K=Float(0.000000)"},
        {"K=+7", "K=Int(7)"},
        {"K=1.2.3", "K=Char{1.2.3}"},
        {"K=99999999999", "K=Int(2147483647)"},
        {"K=-99999999999", "K=Int(-2147483648)"},
        {"T=\"quoted text\"", "T=Char{\"quoted text}"},
        {"N={A=1, B={C=x; 5}}, Q=false",
         "Q=Bool(false), "
         "N=TypedVariantMap(A=Int(1), B=TypedVariantMap([unnamed_array]=TypedVariantVector(Int(5)), C=Char{x}))"},
        {"L={x", "L=TypedVariantMap([unnamed_array]=TypedVariantVector(Char{x}))"},
        {"", "<no set>"},
    };
    for (const auto& c : cases)
    {
        // A fresh object for each row keeps the set "Tests" of one row out of the next.
        VariantParameters parameters;
        parameters.Parse("Tests", c.m_pszText, false);
        EXPECT_EQ(c.m_pszExpected, SetText(parameters, "Tests")) << "text: " << c.m_pszText;
    }
}

// The last argument of Parse decides what happens to a key that already holds a nested map: true
// merges the new map into it, false puts the new one in its place.
TEST(VariantParameters, MergeAndReplace)
{
    VariantParameters merged;
    merged.Parse("Tests", "L={x}", true);
    merged.Parse("Tests", "L={y, K=2}", true);
    const TypedVariantMap* l = merged.GetValue("Tests", "L")->AsTypedVariantMap();
    ASSERT_NE(nullptr, l);
    // The unnamed items sit one level down, inside the map stored under L. After merging {x} with
    // {y, K=2} that vector holds x and y, and K stands beside it in the same map.
    const TypedVariantVector* items = VariantParameters::FindUnnamedArray(*merged.GetValue("Tests", "L"));
    ASSERT_NE(nullptr, items);
    ASSERT_EQ(2u, items->GetCount());
    EXPECT_STREQ("y", static_cast<const char*>(items->GetAt(1)->m_Value.m_Payload.m_pData));
    EXPECT_EQ(2, l->Find(ParamKey("K"))->m_Value.m_Payload.m_iValue);

    VariantParameters replaced;
    replaced.Parse("Tests", "L={x}", false);
    replaced.Parse("Tests", "L={y, K=2}", false);
    // Without merging, the second text wins outright, so only y is left and the count is 1.
    items = VariantParameters::FindUnnamedArray(*replaced.GetValue("Tests", "L"));
    ASSERT_NE(nullptr, items);
    EXPECT_EQ(1u, items->GetCount());
}

TEST(VariantParameters, SetsAndValues)
{
    VariantParameters parameters;
    EXPECT_EQ(nullptr, parameters.FindSet(nullptr));
    // Setters create the set on first use; no GetOrCreateSet call is needed before them.
    parameters.SetInt("Startup", "Turns", 10);
    parameters.SetString("Startup", "Map", "Earth");
    parameters.SetFloat("Tests", "Speed", 1.5f);
    parameters.SetBool("Tests", "Quick", true);
    EXPECT_EQ(10, parameters.GetValue("Startup", "Turns")->m_Value.m_Payload.m_iValue);
    // An absent key and an absent set both give null, so a caller can't tell them apart from the
    // result.
    EXPECT_EQ(nullptr, parameters.GetValue("Startup", "Absent"));
    EXPECT_EQ(nullptr, parameters.GetValue("Absent", "Turns"));

    TypedVariantMap* child = parameters.AddChildMap(parameters.FindSet("Startup"), "Child");
    ASSERT_NE(nullptr, child);
    // The call adds a new map as an element of the set's unnamed vector and returns it for
    // filling, creating the vector here because "Startup" had none.
    TypedVariantMap* appended =
        VariantParameters::AppendToUnnamedArray(*VariantParameters::GetSetMap(parameters.FindSet("Startup")));
    ASSERT_NE(nullptr, appended);
    appended->SetInt(1, 1);

    // Clearing empties the map but keeps the set findable, whereas RemoveSet makes FindSet return
    // null.
    parameters.ClearSet("Tests");
    ASSERT_NE(nullptr, parameters.FindSet("Tests"));
    EXPECT_EQ(0u, VariantParameters::GetSetMap(parameters.FindSet("Tests"))->GetCount());
    parameters.RemoveSet("Tests");
    EXPECT_EQ(nullptr, parameters.FindSet("Tests"));
    // Removing an unknown name changes nothing, so "Startup" is still there as the one remaining
    // set.
    parameters.RemoveSet("Absent");
    EXPECT_EQ(1u, parameters.GetSets().size());

    // Set names are cut at 255 characters instead of being refused.
    std::string longName(300, 'n');
    VariantParameters::Set* set = parameters.GetOrCreateSet(longName.c_str());
    EXPECT_EQ(255u, set->m_Name.Length());
}

TEST(VariantParameters, BinaryRoundTrip)
{
    VariantParameters parameters;
    parameters.Parse("Startup", "A=1, Names={a, b}", false);
    parameters.Parse("Tests", "X=2.5, 7", false);
    const std::vector<uint8_t> bytes = VariantTest::WriteBytes(parameters);
    // This must be an ASSERT, because the next line takes an iterator eight bytes into the vector.
    ASSERT_GE(bytes.size(), 8u);
    // The header is two 32-bit numbers, low byte first: version 1, then the number of sets, here
    // 2.
    EXPECT_EQ(VariantTest::Bytes({1, 0, 0, 0, 2, 0, 0, 0}), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8));

    VariantParameters back;
    // Reading has to discard this set; were it kept, the count below would be 3.
    back.SetInt("Stale", "Z", 1);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    ASSERT_TRUE(back.Read(stream));
    ASSERT_EQ(2u, back.GetSets().size());
    EXPECT_STREQ("Startup", back.GetSets().front().m_Name.c_str());
    EXPECT_STREQ("Tests", back.GetSets().back().m_Name.c_str());
    EXPECT_EQ(SetText(parameters, "Startup"), SetText(back, "Startup"));
    EXPECT_EQ(SetText(parameters, "Tests"), SetText(back, "Tests"));

    // Every prefix fails and leaves the object empty.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        // The stream is told of only the first bytes, so the cut falls once at each position,
        // inside numbers and names as well as between them.
        Serialization::PackageMemoryStream prefix(bytes.data(), length);
        VariantParameters partial;
        EXPECT_FALSE(partial.Read(prefix)) << length;
        EXPECT_TRUE(partial.GetSets().empty());
    }

    // The lengths are stored low byte first, so 1, 0, 1, 0 is 65537, one more than 64 KiB. The
    // third row claims a name of 9 bytes with 4 left, and the last claims 4294967295 sets with no
    // data behind them.
    const struct
    {
        const char* m_pszName;
        std::vector<uint8_t> m_Bytes;
    } hostile[] = {
        {"version 2", VariantTest::Bytes({2, 0, 0, 0, 0, 0, 0, 0})},
        {"name longer than 64 KiB", VariantTest::Bytes({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0})},
        {"name longer than the stream", VariantTest::Bytes({1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 'a', 0, 0, 0})},
        {"set count beyond the stream", VariantTest::Bytes({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : hostile)
    {
        Serialization::PackageMemoryStream input(c.m_Bytes.data(), c.m_Bytes.size());
        VariantParameters target;
        EXPECT_FALSE(target.Read(input)) << c.m_pszName;
        EXPECT_TRUE(target.GetSets().empty());
    }
}
