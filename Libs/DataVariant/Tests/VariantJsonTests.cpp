// JSON form of variants: converters, partial results, wrong kinds and deep nesting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_Variant_JSONSerialization.h"
#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

using namespace Data;

namespace
{
// Returns a std::string because the buffer that holds the text is gone once the function ends.
std::string ToText(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

// Parses the text and converts it to one typed variant, returning the JSON_ result code. The parse
// check is an EXPECT because gtest's ASSERT macros return void and can't be used in a function
// returning int. The caller releases the value.
int ReadTyped(const char* text, TypedVariant& value)
{
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(text);
    EXPECT_FALSE(document.HasParseError()) << text;
    return TypedVariant::FromJSON(document, value);
}
} // namespace

// A map drops an entry that can't be written and reports JSON_Partial, while a single value has
// nothing left to keep and reports JSON_Failure. Callers must therefore treat a partial result as
// usable but incomplete.
TEST(VariantJson, MapWithAValueWithoutJsonFormIsPartial)
{
    TypedVariantMap map;
    map.SetInt(0xD08444C1u, 2);
    TypedVariant& guid = map.GetOrAdd(5, dvt_GUID, 0);
    guid.m_Value.m_Payload.m_ui64Value = 0x1234;
    rapidjson::Document document;
    EXPECT_EQ(JSON_Partial, TypedVariantMap::ToJSON(map, document, document.GetAllocator()));
    // Keys are written as upper-case hexadecimal text, and the entry with key 5 is missing
    // altogether instead of appearing as null.
    EXPECT_EQ(R"({"D08444C1":{"type":"dvt_Int32","value":2}})", ToText(document));

    TypedVariant alone;
    alone.m_eType = dvt_GUID;
    rapidjson::Value json;
    EXPECT_EQ(JSON_Failure, TypedVariant::ToJSON(alone, json, document.GetAllocator()));
    EXPECT_TRUE(json.IsNull()) << "a failed value produces nothing";

    TypedVariant uints;
    const uint32_t values[] = {1, 2};
    TypedVariantManager::GetDefault()->MakeUInt32Array(uints, values, 2);
    // The target is the json value left over from the previous failure. Numeric arrays have no
    // JSON form, so only the result code is checked here.
    EXPECT_EQ(JSON_Failure, TypedVariant::ToJSON(uints, json, document.GetAllocator())) << "arrays other than text";
    TypedVariantManager::GetDefault()->ReleaseValue(uints);
}

// Uses values that a narrower or signed conversion would damage: UINT64_MAX, and 4000000000, which
// is above the largest signed 32-bit number, 2147483647.
TEST(VariantJson, ScalarsRoundTrip)
{
    TypedVariantMap map;
    map.SetInt64(1, -1);
    map.SetUInt64(2, UINT64_MAX);
    map.SetFloat(3, 0.1f);
    map.SetString(4, "");
    map.SetString(5, "text");
    map.SetBool(6, true);
    map.SetUInt(7, 4000000000u);
    auto* vector = new TypedVariantVector();
    vector->AppendInt(-7);
    map.SetVector(8, vector);
    rapidjson::Document document;
    ASSERT_EQ(JSON_Success, TypedVariantMap::ToJSON(map, document, document.GetAllocator()));
    const std::string text = ToText(document);
    EXPECT_NE(std::string::npos, text.find(R"("1":{"type":"dvt_Int64","value":-1})"));
    EXPECT_NE(std::string::npos, text.find(R"("4":{"type":"dvt_char8","value":""})"));
    // The float is widened to double before it is written, which is why 0.1f shows up as
    // 0.10000000149011612. Narrowing that number again gives exactly 0.1f, so the equality check
    // below needs no tolerance.
    EXPECT_NE(std::string::npos, text.find(R"("3":{"type":"dvt_Float","value":0.10000000149011612})"));

    TypedVariantMap back;
    rapidjson::Document parsed;
    parsed.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    ASSERT_EQ(JSON_Success, TypedVariantMap::FromJSON(parsed, back));
    // Key 1 was stored as -1. Seen as unsigned, all 64 bits are set, so this comparison would
    // expose a value cut to 32 bits or not sign-extended.
    EXPECT_EQ(UINT64_MAX, back.Find(1)->m_Value.m_Payload.m_ui64Value);
    EXPECT_EQ(VF_Wide, back.Find(1)->m_Value.m_uiCountAndFlags);
    EXPECT_EQ(dvt_Int64, back.Find(1)->m_eType);
    EXPECT_EQ(UINT64_MAX, back.Find(2)->m_Value.m_Payload.m_ui64Value);
    EXPECT_EQ(0.1f, back.Find(3)->m_Value.m_Payload.m_fValue);
    EXPECT_EQ(dvt_char8, back.Find(4)->m_eType);
    EXPECT_STREQ("text", static_cast<const char*>(back.Find(5)->m_Value.m_Payload.m_pData));
    EXPECT_EQ(4000000000u, back.Find(7)->m_Value.m_Payload.m_uiValue);
    EXPECT_EQ(-7, back.Find(8)->AsTypedVariantVector()->GetAt(0)->m_Value.m_Payload.m_iValue);
}

// Numbers convert loosely, but kinds don't. 4294967297 is 2^32 + 1 and keeps its low 32 bits,
// giving 1, and -2.9 is cut towards zero to -2. A string in place of a number, or 1e300, fails.
// Type names are case-sensitive, and the order of "type" and "value" doesn't matter.
TEST(VariantJson, ReadingValues)
{
    const struct
    {
        const char* m_pszJson;
        int m_iResult;
        uint16_t m_eType;
        // Compared as the full 64-bit payload, so a 32-bit result must leave the upper half zero:
        // -2 is expected as 0xFFFFFFFE, not sign-extended.
        uint64_t m_uiPayload;
    } cases[] = {
        {R"({"type":"dvt_Bool","value":1})", JSON_Success, dvt_Bool, 0},
        {R"({"type":"dvt_Bool","value":true})", JSON_Success, dvt_Bool, 1},
        {R"({"type":"dvt_Int32","value":4294967297})", JSON_Success, dvt_Int32, 1},
        {R"({"type":"dvt_Int32","value":-2.9})", JSON_Success, dvt_Int32, 0xFFFFFFFEu},
        {R"({"type":"dvt_Int32","value":"2"})", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_Int32","value":1e300})", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_char8","value":5})", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_TypedVariantMap","value":5})", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_TypedVariantVector","value":{}})", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_GUID","value":5})", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_int32","value":5})", JSON_Failure, dvt_None, 0},
        {R"({"type":7,"value":5})", JSON_Failure, dvt_None, 0},
        {R"({"value":5,"type":"dvt_UInt32"})", JSON_Success, dvt_UInt32, 5},
        {R"({"type":"dvt_UInt32"})", JSON_Failure, dvt_None, 0},
        {R"([1])", JSON_Failure, dvt_None, 0},
        {R"({"type":"dvt_char8","value":""})", JSON_Success, dvt_char8, 0},
    };
    for (const auto& c : cases)
    {
        TypedVariant value;
        EXPECT_EQ(c.m_iResult, ReadTyped(c.m_pszJson, value)) << c.m_pszJson;
        // A failed read must leave dvt_None and a zero payload, so Release can be called on every
        // row without looking at the result.
        EXPECT_EQ(c.m_eType, value.m_eType) << c.m_pszJson;
        EXPECT_EQ(c.m_uiPayload, value.m_Value.m_Payload.m_ui64Value) << c.m_pszJson;
        value.Release(TypedVariantManager::GetDefault());
    }
}

// Elements after a failed one move up: the 3 that stood third in the text is found at index 1.
// Positions in the JSON don't match positions in the vector after a partial read.
TEST(VariantJson, VectorLeavesOutFailedElements)
{
    TypedVariant value;
    EXPECT_EQ(JSON_Partial, ReadTyped(R"({"type":"dvt_TypedVariantVector","value":[
        {"type":"dvt_Int32","value":1},{"type":"dvt_GUID","value":2},{"type":"dvt_Int32","value":3}]})",
                                      value));
    const TypedVariantVector* vector = value.AsTypedVariantVector();
    ASSERT_NE(nullptr, vector);
    ASSERT_EQ(2u, vector->GetCount());
    EXPECT_EQ(3, vector->GetAt(1)->m_Value.m_Payload.m_iValue);
    value.Release(TypedVariantManager::GetDefault());
}

TEST(VariantJson, DeepNesting)
{
    // The iterative parser refuses a million open brackets without recursion.
    std::string brackets(1000000, '[');
    rapidjson::Document document;
    // Without the iterative flag the parser would recurse once per bracket and could exhaust the
    // stack.
    document.Parse<rapidjson::kParseIterativeFlag>(brackets.c_str());
    EXPECT_TRUE(document.HasParseError());

    // 100 nested maps: the levels past the limit are left out, nothing crashes.
    std::string text;
    // Every level opens two objects, the type wrapper and the map inside it, which is why each one
    // is closed with two braces below.
    for (int i = 0; i < 100; ++i)
        text += R"({"type":"dvt_TypedVariantMap","value":{"1":)";
    text += R"({"type":"dvt_Int32","value":1})";
    for (int i = 0; i < 100; ++i)
        text += "}}";
    TypedVariant value;
    EXPECT_EQ(JSON_Partial, ReadTyped(text.c_str(), value));
    int depth = 0;
    // Counts the maps that survived by following key 1. The loop ends at the level whose child was
    // left out, where the lookup gives a value that isn't a map.
    for (const TypedVariantMap* map = value.AsTypedVariantMap(); map; map = map->FindOrNone(1).AsTypedVariantMap())
        ++depth;
    // The two bounds accept only kMaxVariantNesting or one less, so the test shows that reading
    // goes right up to the limit without fixing which level is counted first.
    EXPECT_LE(depth, int(kMaxVariantNesting));
    EXPECT_GE(depth, int(kMaxVariantNesting) - 1);

    // Writing a map nested deeper than the limit leaves the deep part out.
    TypedVariantMap root;
    TypedVariantMap* current = &root;
    for (int i = 0; i < 100; ++i)
    {
        auto* child = new TypedVariantMap();
        // The child is attached while still empty and filled in the next round through the same
        // pointer. This relies on SetMap keeping the object it is given; root then owns the whole
        // chain.
        current->SetMap(1, child);
        current = child;
    }
    rapidjson::Document out;
    EXPECT_EQ(JSON_Partial, TypedVariantMap::ToJSON(root, out, out.GetAllocator()));
    value.Release(TypedVariantManager::GetDefault());
}
