// Cross-checks against an independent Python reader and writer of the binary and JSON forms
// and of the key hash (variant_oracle.py, beside this file).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantParameters.h"
#include "DataVariant/Data_Variant_JSONSerialization.h"
#include "Serialization/Tests/StreamTestSupport.h"
#include "VariantTestSupport.h"
#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

using namespace Data;

namespace
{
// Entries are stored under the hash of a name and not the name itself, so both languages must
// compute the same hash to find each other's entries.
uint32_t Key(const char* name)
{
    return HashVariantKeyName(name);
}

template <typename T> void WriteTo(const std::string& path, const T& value)
{
    StreamTest::WriteFile(path, VariantTest::WriteBytes(value));
}

// Succeeds only if the target consumed the whole file. Without the position check, a layout
// difference that leaves bytes unread at the end would go unnoticed.
template <typename T> bool ReadFrom(const std::string& path, T& target)
{
    const std::vector<uint8_t> bytes = StreamTest::ReadFile(path);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    return target.Read(stream) && stream.GetPosition() == bytes.size();
}
} // namespace

// The order matters: our files and the name list are written first, then the script runs, and only
// then are its py_ files read. A failing script ends the test early, since none of the later
// checks would have input.
TEST(VariantOracle, PythonAgreesWithUs)
{
    // Declared first so that the directory outlives every stream opened in it.
    StreamTest::TempDir dir;

    // Binary forms written by us.
    TypedVariantMap map;
    map.SetInt(Key("A"), -3);
    map.SetString(Key("B"), "Rome");
    map.SetInt64(Key("C"), -9);
    // Maps two levels deep put a container inside a container, so the Python reader has to follow
    // the nesting and not just a flat list of entries.
    auto* inner = new TypedVariantMap();
    inner->SetFloat(1, 0.5f);
    auto* innerMost = new TypedVariantMap();
    innerMost->SetBool(2, true);
    inner->SetMap(3, innerMost);
    map.SetMap(Key("D"), inner);
    // The vector is written as a typed variant, header included, unlike the plain map above.
    // Values created through the manager have to be released by hand, which happens at the end of
    // the test.
    TypedVariant vector;
    TypedVariantManager::GetDefault()->CreateTypedVariantVector(vector);
    vector.AsTypedVariantVector()->AppendInt(5);
    vector.AsTypedVariantVector()->AppendString("five");
    TypedVariant vectorMap;
    TypedVariantManager::GetDefault()->CreateTypedVariantVectorMap(vectorMap);
    vectorMap.AsTypedVariantVectorMap()->SetInt(4, 1);
    vectorMap.AsTypedVariantVectorMap()->SetString(2, "two");
    VariantParameters parameters;
    parameters.Parse("Startup", "A=1, Names={a, b}", false);
    parameters.Parse("Tests", "2, 3", false);
    WriteTo(dir.File("cpp_map.bin"), map);
    WriteTo(dir.File("cpp_vector.bin"), vector);
    WriteTo(dir.File("cpp_vectormap.bin"), vectorMap);
    WriteTo(dir.File("cpp_parameters.bin"), parameters);

    // JSON written by us.
    TypedVariantMap jsonMap;
    jsonMap.SetInt(0xD08444C1u, 2);
    // The keys 0xF and 0x10 tell hexadecimal from decimal key text: 0x10 has to appear as "10",
    // while a decimal writer would give "16".
    jsonMap.SetFloat(0xF, 0.1f);
    jsonMap.SetString(0x10, "text");
    auto* jsonInner = new TypedVariantMap();
    jsonInner->SetUInt(1, 7);
    auto* jsonVector = new TypedVariantVector();
    jsonVector->AppendInt(1);
    jsonInner->SetVector(2, jsonVector);
    jsonMap.SetMap(0xABCDEF01u, jsonInner);
    rapidjson::Document document;
    ASSERT_EQ(JSON_Success, TypedVariantMap::ToJSON(jsonMap, document, document.GetAllocator()));
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    {
        std::ofstream out(dir.File("cpp.json"));
        out << buffer.GetString();
    }

    // Names for the key hash.
    std::vector<std::string> names = {
        "CONFIGURATION_TYPE", "CONFIGURATION_GAME", "[unnamed_array]", "", "R\xC3\xA9sum\xC3\xA9", "\x80\xFF"};
    // The multiples of 7919 run from 0 to 1575881, so the suffix has between one and seven digits
    // and the hash is tested on names of different lengths.
    for (int i = 0; i < 200; ++i)
        names.push_back("GAME_OPTION_" + std::to_string(i * 7919));
    {
        // Binary mode keeps the bytes and the line ends unchanged on every platform. The list
        // contains bytes such as 80 FF, which aren't valid UTF-8, and both sides must hash the
        // same bytes.
        std::ofstream out(dir.File("names.txt"), std::ios::binary);
        for (const std::string& name : names)
            out << name << '\n';
    }

    std::string output;
    // The script is located from __FILE__, so it has to stay in the same directory as this source.
    // Whatever it printed is shown when it returns a nonzero code.
    ASSERT_EQ(0, StreamTest::RunPython(__FILE__, "variant_oracle.py", dir.File(""), output)) << output;

    // Key hashes equal zlib.crc32(name) ^ 0xFFFFFFFF (the empty name is not listed by Python).
    std::ifstream hashes(dir.File("py_hashes.txt"));
    // Hash lines are matched to names by position alone. The empty name has to be skipped before a
    // line is read, or each later name would be compared with its neighbour's hash.
    for (const std::string& name : names)
    {
        if (name.empty())
            continue;
        std::string line;
        ASSERT_TRUE(std::getline(hashes, line));
        EXPECT_EQ(std::stoul(line, nullptr, 16), Key(name.c_str())) << name;
    }
    EXPECT_EQ(0x22CE766Eu, Key("[unnamed_array]"));
    // The hash leaves out the final inversion of the usual CRC-32. For no input zlib gives 0, and
    // 0 ^ 0xFFFFFFFF is 0xFFFFFFFF.
    EXPECT_EQ(0xFFFFFFFFu, Key(""));

    // Binary forms written by Python.
    TypedVariantMap fromPython;
    ASSERT_TRUE(ReadFrom(dir.File("py_map.bin"), fromPython));
    EXPECT_EQ(42, fromPython.FindOrNone(Key("ANSWER")).m_Value.m_Payload.m_iValue);
    EXPECT_STREQ("python", static_cast<const char*>(fromPython.FindOrNone(Key("NAME")).m_Value.m_Payload.m_pData));
    EXPECT_EQ(1.5f, fromPython.FindOrNone(Key("SPEED")).m_Value.m_Payload.m_fValue);
    const TypedVariantMap* nested = fromPython.FindOrNone(Key("NESTED")).AsTypedVariantMap();
    ASSERT_NE(nullptr, nested);
    // The value 2^40 has a zero low half, so a reader that took only 32 bits would return 0 and
    // not something that looks plausible.
    EXPECT_EQ(1ull << 40, nested->FindOrNone(Key("DEPTH")).m_Value.m_Payload.m_ui64Value);
    const TypedVariantVector* list = fromPython.FindOrNone(Key("LIST")).AsTypedVariantVector();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2u, list->GetCount());
    // Bound by reference, so it refers to the entry inside fromPython and is valid only while that
    // map is left unchanged.
    const TypedVariant& ordered = fromPython.FindOrNone(Key("ORDERED"));
    EXPECT_EQ(1u, ordered.m_uiFlags) << "the flag word is carried";
    ASSERT_NE(nullptr, ordered.AsTypedVariantVectorMap());
    EXPECT_EQ(2u, ordered.AsTypedVariantVectorMap()->GetCount()) << "duplicate keys are kept in order";
    EXPECT_EQ(dvt_Bool, ordered.AsTypedVariantVectorMap()->Find(9)->m_eType);

    VariantParameters pythonParameters;
    ASSERT_TRUE(ReadFrom(dir.File("py_parameters.bin"), pythonParameters));
    ASSERT_EQ(2u, pythonParameters.GetSets().size());
    EXPECT_EQ(1, pythonParameters.GetValue("Startup", "A")->m_Value.m_Payload.m_iValue);

    // JSON made by Python.
    std::ifstream jsonFile(dir.File("py.json"));
    std::stringstream jsonText;
    jsonText << jsonFile.rdbuf();
    rapidjson::Document pythonDocument;
    pythonDocument.Parse<rapidjson::kParseIterativeFlag>(jsonText.str().c_str());
    ASSERT_FALSE(pythonDocument.HasParseError());
    TypedVariantMap fromJson;
    // The document mixes good and bad entries on purpose. A partial result means that the bad ones
    // were dropped and the rest can be checked one by one.
    EXPECT_EQ(JSON_Partial, TypedVariantMap::FromJSON(pythonDocument, fromJson));
    EXPECT_EQ(5, fromJson.FindOrNone(0x1A2B).m_Value.m_Payload.m_iValue);
    EXPECT_EQ(7, fromJson.FindOrNone(0x12).m_Value.m_Payload.m_iValue);
    // Find is used for the dropped entries because it returns null for a missing key, while
    // FindOrNone always gives a value to look at.
    EXPECT_EQ(nullptr, fromJson.Find(0x3)) << "a string for dvt_Int32 fails";
    EXPECT_EQ(nullptr, fromJson.Find(0x4)) << "a number for dvt_char8 fails";
    EXPECT_EQ(0u, fromJson.FindOrNone(0x5).m_Value.m_Payload.m_ui64Value) << "Bool 1 reads as false";
    ASSERT_NE(nullptr, fromJson.FindOrNone(0x6).AsTypedVariantVector());
    EXPECT_EQ(2u, fromJson.FindOrNone(0x6).AsTypedVariantVector()->GetCount());
    EXPECT_EQ(UINT64_MAX, fromJson.FindOrNone(0x7).m_Value.m_Payload.m_ui64Value);
    EXPECT_EQ(UINT64_MAX, fromJson.FindOrNone(0x8).m_Value.m_Payload.m_ui64Value);
    EXPECT_EQ(0.25f, fromJson.FindOrNone(0x9).m_Value.m_Payload.m_fValue);
    ASSERT_NE(nullptr, fromJson.FindOrNone(0xA).AsTypedVariantMap());
    EXPECT_EQ(UINT32_MAX, fromJson.FindOrNone(0xA).AsTypedVariantMap()->FindOrNone(0xB).m_Value.m_Payload.m_uiValue);
    EXPECT_EQ(nullptr, fromJson.Find(0xC));
    EXPECT_EQ(nullptr, fromJson.Find(0xE));
    // Matches the entries checked above: 1A2B, 12, 5, 6, 7, 8, 9 and A were kept, and 3, 4, C and
    // E were dropped. The total would also reveal an unexpected extra entry.
    EXPECT_EQ(8u, fromJson.GetCount());

    // Only these two are released by hand, as they are bare variants that own a container. The map
    // objects in this test clean up their own entries.
    TypedVariantManager::GetDefault()->ReleaseValue(vector);
    TypedVariantManager::GetDefault()->ReleaseValue(vectorMap);
}
