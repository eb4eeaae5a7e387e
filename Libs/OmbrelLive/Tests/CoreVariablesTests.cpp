#include "OmbrelLive/Core/Hash.h"
#include "OmbrelLive/Core/Util.h"
#include "OmbrelLive/Core/Variables.h"
#include "OracleSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace OmbrelLive;

namespace CoreVariablesTests
{
struct Item
{
    uint32_t id;
    uint32_t value;
    uint32_t tag;
};
static_assert(sizeof(Item) == 12);

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : bytes)
    {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex.empty() ? "-" : hex;
}

void ExpectFailure(const Result& result, const std::string& message)
{
    EXPECT_FALSE(result.ok) << message;
    EXPECT_EQ(result.code, -1) << message;
    EXPECT_EQ(std::string(result.message), message);
}

std::shared_ptr<Variables> Sample()
{
    auto inner = std::make_shared<Variables>();
    inner->AddData("Depth", uint32_t(2));
    inner->AddString("Label", "inner");
    auto vars = std::make_shared<Variables>();
    vars->AddString("Name", "Caravan");
    vars->AddData("Count", uint32_t(0xDEADBEEF));
    vars->AddData("Total", uint64_t(0x0123456789ABCDEFull));
    vars->AddData("Flag", true);
    vars->AddList("Items", std::vector<Item>{{0, 0, 0xA0}, {1, 10, 0xA1}, {2, 20, 0xA2}});
    vars->AddBinary("Blob", {0, 1, 2, 3, 4, 5, 6});
    vars->AddVariables("Child", inner);
    vars->AddString("Empty", "");
    return vars;
}

void ExpectSample(const Variables& vars)
{
    std::string text;
    EXPECT_TRUE(vars.GetString("Name", text).ok);
    EXPECT_EQ(text, "Caravan");
    uint32_t count = 0;
    EXPECT_TRUE(vars.GetUInt32("Count", count).ok);
    EXPECT_EQ(count, 0xDEADBEEFu);
    uint64_t total = 0;
    EXPECT_TRUE(vars.GetUInt64("Total", total).ok);
    EXPECT_EQ(total, 0x0123456789ABCDEFull);
    bool flag = false;
    EXPECT_TRUE(vars.GetBool("Flag", flag).ok);
    EXPECT_TRUE(flag);
    std::list<Item> items;
    EXPECT_TRUE(vars.GetList("Items", items).ok);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items.back().value, 20u);
    EXPECT_EQ(items.back().tag, 0xA2u);
    std::vector<uint8_t> blob;
    EXPECT_TRUE(vars.GetList("Blob", blob).ok);
    EXPECT_EQ(blob, (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
    std::shared_ptr<Variables> child;
    ASSERT_TRUE(vars.GetVariables("Child", child).ok);
    EXPECT_TRUE(child->GetString("Label", text).ok);
    EXPECT_EQ(text, "inner");
    EXPECT_EQ(vars.GetType("Empty"), Variables::kKindString);
    EXPECT_EQ(vars.GetSize("Empty"), 0u);
}
} // namespace CoreVariablesTests

using CoreVariablesTests::ExpectFailure;

TEST(OmbrelLiveVariables, AddAndQueryEdgeCases)
{
    Variables vars;
    EXPECT_TRUE(vars.AddData("Key", uint32_t(1)).ok);
    EXPECT_TRUE(vars.AddString("Key", "second").ok);
    EXPECT_EQ(vars.Count(), 1u);
    EXPECT_EQ(vars.GetType("Key"), Variables::kKindString);
    EXPECT_EQ(vars.GetSize("Key"), 6u);
    EXPECT_TRUE(vars.AddString("Empty", "").ok);
    EXPECT_EQ(vars.GetSize("Empty"), 0u);
    EXPECT_EQ(vars.GetType("Empty"), 1);
    EXPECT_EQ(vars.GetType("Missing"), 0);
    EXPECT_EQ(vars.GetSize("Missing"), 0u);
    EXPECT_EQ(vars.Find("Missing"), nullptr);
    EXPECT_FALSE(vars.Has("Missing"));
    vars.AddBinary("List", {1, 2});
    EXPECT_EQ(vars.GetType("List"), 3);
    vars.AddData("Value", 1.5);
    EXPECT_EQ(vars.GetType("Value"), 4);
    EXPECT_TRUE(vars.AddVariables("Nested", std::make_shared<Variables>()).ok);
    EXPECT_EQ(vars.GetType("Nested"), 2);
    EXPECT_EQ(vars.GetSize("Nested"), 12u);

    const char bytes[4] = {1, 2, 3, 4};
    struct Row
    {
        Result result;
        const char* message;
    };
    const Row rows[] = {
        {vars.AddData("", bytes, 4), "'name' is empty"},
        {vars.AddData("Zero", bytes, 0), "Var \"Zero\" is 0 bytes, ignored"},
        {vars.AddData("Huge", bytes, Variables::kMaxPayload + 1), "Var \"Huge\" is too large"},
        {vars.AddData("Null", nullptr, 4), "Var \"Null\" is NULL"},
        {vars.AddString("NullText", static_cast<const char*>(nullptr)), "Var \"NullText\" string is NULL, ignored."},
        {vars.AddString("Long", std::string(Variables::kMaxPayload + 1, 'l')), "String variable \"Long\" is too long"},
        {vars.AddVariables("NoContainer", nullptr), "Var \"NoContainer\" is NULL"},
        {vars.GetData("", nullptr, 4), "'name' is empty"},
        {vars.GetData("Value", nullptr, 0), "Var \"Value\" is 0 bytes, ignored"},
        {vars.GetData("Value", nullptr, 8), "Var \"Value\" is NULL"},
    };
    for (const Row& row : rows)
        ExpectFailure(row.result, row.message);
    EXPECT_FALSE(vars.Has("Zero") || vars.Has("Huge") || vars.Has("Null") || vars.Has("NullText") || vars.Has("Long"));

    // AddString of a C string cuts at the payload limit instead of failing.
    const std::string longest(Variables::kMaxPayload + 5, 'c');
    EXPECT_TRUE(vars.AddString("Cut", longest.c_str()).ok);
    EXPECT_EQ(vars.GetSize("Cut"), Variables::kMaxPayload);
}

TEST(OmbrelLiveVariables, ReadersAndTheirTexts)
{
    Variables vars;
    vars.AddString("Text", "abc");
    vars.AddData("U32", uint32_t(7));
    vars.AddVariables("Nested", std::make_shared<Variables>());
    vars.AddList("Items", std::vector<CoreVariablesTests::Item>{{1, 2, 3}});
    vars.AddBinary("Bytes", {9, 8, 7});

    uint32_t u32 = 0;
    uint64_t u64 = 99;
    std::string text = "unchanged";
    std::vector<uint8_t> bytes;
    std::vector<CoreVariablesTests::Item> itemVector;
    std::list<CoreVariablesTests::Item> itemList;
    std::shared_ptr<Variables> nested;
    struct Row
    {
        Result result;
        const char* message;
    };
    const Row rows[] = {
        {vars.GetUInt64("U32", u64), "Var \"U32\" types do not match"},
        {vars.GetUInt32("Missing", u32), "Var \"Missing\" was not found"},
        {vars.GetUInt32("Text", u32), "Var \"Text\" types do not match"},
        {vars.GetValue("Missing", u64), "Var \"Missing\" was not found"},
        {vars.GetValue("Text", u64), "Var \"Text\" is a string!"},
        {vars.GetValue("Nested", u64), "Var \"Nested\" is a Variables container"},
        {vars.GetValue("U32", u64), "Var \"U32\" size mismatch! Size:4 Requested:8"},
        {vars.GetValue("Bytes", u64), "Var \"Bytes\" size mismatch! Size:3 Requested:8"},
        {vars.GetString("U32", text), "Var \"U32\" is not a String Container"},
        {vars.GetString("Missing", text), "Var \"Missing\" was not found"},
        {vars.GetVariables("Text", nested), "Var \"Text\" is not a Variables Container"},
        {vars.GetVariables("Missing", nested), "Var \"Missing\" was not found"},
        {vars.GetList("Missing", bytes), "Var \"Missing\" was not found"},
        {vars.GetList("Text", bytes), "Var \"Text\" is a string container!"},
        {vars.GetList("Nested", bytes), "Var \"Nested\" is a Variables container"},
        {vars.GetList("U32", bytes), "Var \"U32\" is a binary container!"},
        {vars.GetList("U32", itemList), "Var \"U32\" is not Not a list Container"},
        {vars.GetList("Items", bytes), "Var \"Items\" element size mismatch! (source=12, dest=1)"},
        {vars.GetList("Bytes", itemVector), "Var \"Bytes\" element size mismatch! (source=1, dest=12)"},
    };
    for (const Row& row : rows)
        ExpectFailure(row.result, row.message);
    EXPECT_EQ(u64, 99u);
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(nested, nullptr);
    EXPECT_TRUE(bytes.empty());

    EXPECT_TRUE(vars.GetValue("U32", u32).ok);
    EXPECT_EQ(u32, 7u);
    EXPECT_TRUE(vars.GetList("Items", itemVector).ok);
    ASSERT_EQ(itemVector.size(), 1u);
    EXPECT_EQ(itemVector[0].tag, 3u);

    size_t count = 0;
    const Result sized = vars.GetBinary("Text", nullptr, count);
    EXPECT_TRUE(sized.ok);
    EXPECT_EQ(sized.code, 0);
    EXPECT_STREQ(sized.message, "Size returned");
    EXPECT_EQ(count, 4u);
    char small[3];
    count = sizeof(small);
    ExpectFailure(vars.GetBinary("Text", small, count), "Var \"Text\" return buffer is too small");
    EXPECT_EQ(count, 4u);
    char room[8] = {};
    count = sizeof(room);
    EXPECT_TRUE(vars.GetBinary("Text", room, count).Equals(Result::kOK));
    EXPECT_EQ(count, 4u);
    EXPECT_STREQ(room, "abc");
    ExpectFailure(vars.GetBinary("Missing", room, count), "Var \"Missing\" was not found");
}

TEST(OmbrelLiveVariables, SerialisedFormAndRoundTrip)
{
    Variables empty;
    std::vector<uint8_t> form;
    ASSERT_TRUE(empty.Serialize(form).ok);
    EXPECT_EQ(form, (std::vector<uint8_t>{'o', 'v', 'a', 'r', 0, 0, 0, 0, 0, 0, 0, 0}));
    Variables rebuilt;
    rebuilt.AddString("Gone", "x");
    EXPECT_TRUE(rebuilt.Deserialize(form.data(), form.size()).ok);
    EXPECT_EQ(rebuilt.Count(), 0u);

    const auto sample = CoreVariablesTests::Sample();
    size_t size = 0;
    const Result sized = sample->SerializeTo(nullptr, size);
    EXPECT_TRUE(sized.ok);
    EXPECT_STREQ(sized.message, "Size Returned");
    EXPECT_EQ(size, sample->SerializedSize());
    std::vector<uint8_t> buffer(size - 1);
    size_t small = buffer.size();
    ExpectFailure(sample->SerializeTo(buffer.data(), small), "Buffer too small");

    ASSERT_TRUE(sample->Serialize(form).ok);
    EXPECT_EQ(form.size(), 12 + 16 * sample->Count() + (sample->SerializedSize() - 12 - 16 * sample->Count()));
    ASSERT_TRUE(rebuilt.Deserialize(form.data(), form.size()).ok);
    ASSERT_EQ(rebuilt.Count(), sample->Count());
    auto original = sample->All().begin();
    for (const auto& [hash, variable] : rebuilt.All())
    {
        EXPECT_EQ(hash, original->first);
        EXPECT_EQ(variable.type, original->second.type);
        EXPECT_EQ(variable.data, original->second.data);
        EXPECT_TRUE(variable.name.empty());
        EXPECT_FALSE(original->second.name.empty());
        ++original;
    }
    CoreVariablesTests::ExpectSample(rebuilt);
}

TEST(OmbrelLiveVariables, FormsOfAnIndependentPythonWriterAndReader)
{
    OmbrelLiveTest::ScratchFolder folder("omb-ovar");
    const std::string theirs = folder.File("python.ovar");
    ASSERT_EQ(OmbrelLiveTest::RunOracle("ovar.py", "write '" + theirs + "'"), 0);
    const std::string blob = OmbrelLiveTest::ReadWhole(theirs);
    Variables read;
    ASSERT_TRUE(read.Deserialize(blob.data(), blob.size()).ok);
    CoreVariablesTests::ExpectSample(read);

    const auto sample = CoreVariablesTests::Sample();
    std::vector<uint8_t> form;
    ASSERT_TRUE(sample->Serialize(form).ok);
    EXPECT_EQ(std::string(form.begin(), form.end()), blob) << "both writers give the same bytes";
    const std::string ours = folder.File("ours.ovar");
    const std::string listing = folder.File("ours.txt");
    std::ofstream(ours, std::ios::binary)
        .write(reinterpret_cast<const char*>(form.data()), std::streamsize(form.size()));
    ASSERT_EQ(OmbrelLiveTest::RunOracle("ovar.py", "read '" + ours + "' '" + listing + "'"), 0);
    std::istringstream lines(OmbrelLiveTest::ReadWhole(listing));
    std::string expected;
    uint32_t offset = 0;
    for (const auto& [hash, variable] : sample->All())
    {
        expected += Util::FormatString("%08x %u %zu %d %s\n", hash, offset, variable.data.size(), variable.type,
                                       CoreVariablesTests::Hex(variable.data).c_str());
        offset += uint32_t(variable.data.size());
    }
    EXPECT_EQ(lines.str(), expected);
}

TEST(OmbrelLiveVariables, StringAndMetadataTables)
{
    const std::vector<uint8_t> table = {'<', ':', '>', 0, 'a', 0, 'b', 'c', 0, 'd', 'e'};
    struct Row
    {
        uint32_t offset;
        const char* text;
    };
    const Row rows[] = {{0, ""},   {3, ""},   {4, "a"}, {6, "bc"},       {7, "c"},
                        {9, "de"}, {10, "e"}, {11, ""}, {0xFFFFFFFF, ""}};
    for (const Row& row : rows)
        EXPECT_EQ(Variables::StringAt(table, row.offset), row.text) << row.offset;
    EXPECT_FALSE(Variables::IsValidStringOffset(table, 3));
    EXPECT_TRUE(Variables::IsValidStringOffset(table, 10));
    EXPECT_FALSE(Variables::IsValidStringOffset(table, 11));
    EXPECT_EQ(Variables::DataAt(table, 0), nullptr);
    EXPECT_EQ(Variables::DataAt(table, 1), table.data() + 1);
    EXPECT_EQ(Variables::DataAt(table, 11), nullptr);

    std::vector<uint8_t> out = {42};
    EXPECT_TRUE(Variables::CopyTableBytes(table, 2, 8, out));
    EXPECT_EQ(out, std::vector<uint8_t>(table.begin() + 2, table.begin() + 10));
    out = {42};
    EXPECT_FALSE(Variables::CopyTableBytes(table, 2, 9, out)); // reaches the end
    EXPECT_FALSE(Variables::CopyTableBytes(table, 1, 2, out));
    EXPECT_FALSE(Variables::CopyTableBytes(table, 2, 0, out));
    EXPECT_FALSE(Variables::CopyTableBytes(table, 0xFFFFFFFF, 2, out));
    EXPECT_EQ(out, std::vector<uint8_t>{42});

    std::vector<uint8_t> read;
    ExpectFailure(Variables::ReadStringTable(read, nullptr), "No Vars");
    auto vars = std::make_shared<Variables>();
    ExpectFailure(Variables::ReadStringTable(read, vars), "No StringTable");
    ExpectFailure(Variables::ReadMetadataTable(read, vars), "No MetadataTable");
    vars->AddBinary("StringTable", {'<', ':', '>'});
    ExpectFailure(Variables::ReadStringTable(read, vars), "Bad StringTable size");
    vars->AddBinary("StringTable", std::vector<uint8_t>(0x20001));
    ExpectFailure(Variables::ReadStringTable(read, vars), "Bad StringTable size");
    vars->AddString("StringTable", "<:>_abc");
    ExpectFailure(Variables::ReadStringTable(read, vars), "Var \"StringTable\" return buffer is too small");
    vars->AddBinary("StringTable", table);
    EXPECT_TRUE(Variables::ReadStringTable(read, vars).ok);
    EXPECT_EQ(read, table);

    vars->AddBinary("MetadataTable", {});
    ExpectFailure(Variables::ReadMetadataTable(read, vars), "Bad MetadataTable size");
    vars->AddData("MetadataTable", uint32_t(5));
    ExpectFailure(Variables::ReadMetadataTable(read, vars), "Var \"MetadataTable\" is a binary container!");
    vars->AddBinary("MetadataTable", {1, 2, 3});
    EXPECT_TRUE(Variables::ReadMetadataTable(read, vars).ok);
    EXPECT_EQ(read, (std::vector<uint8_t>{1, 2, 3}));
}
