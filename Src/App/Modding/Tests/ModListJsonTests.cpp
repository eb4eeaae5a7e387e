/*
 * Checks the mod list JSON in both directions: text written from configuration records is compared
 * byte for byte, written text is read back into records, and malformed texts are read to see which
 * records remain. ModdingMetaData::AddModEntry builds the records and WriteModList turns their map
 * into text. The reading tests use the fixture because titles are looked up through localization,
 * which it starts over a table in memory.
 */
#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/Modding/ModListJson.h"
#include "App/Modding/ModdingMetaData.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "Database/Database.h"
#include "Localization/Localization.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Mod records under ENABLED_MODS, written through the key variant the configuration passes.
std::string WriteModList(Data::TypedVariantMap& map)
{
    Data::TypedVariantMap keyHolder;
    const Data::TypedVariant* key = keyHolder.SetUInt(0, ConfigKey::ENABLED_MODS);
    // The old content shows that Write replaces the string: if it appended, the exact comparisons
    // in the tests would fail.
    std::string out = "stale";
    if (key)
        ModListJson::Write(out, map, *key);
    return out;
}

// A started localization layer over a small in-memory text table.
class ModListJsonTest : public testing::Test
{
protected:
    // The order matters: the database has to be up before a connection is made, and the text table
    // is filled before localization starts on that connection.
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        m_connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
        ASSERT_NE(m_connection, nullptr);
        ASSERT_TRUE(m_connection->ExecuteScript(
            "CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
            " PRIMARY KEY(Language, Tag));"
            "INSERT INTO LocalizedText VALUES ('en_US','LOC_KNOWN','Known Title'),"
            " ('en_US','LOC_ARGS','Map of {1}');"));
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, "en_US", false, nullptr));
    }
    // Undone in the reverse order, since localization was started on the connection and the
    // connection belongs to the database.
    void TearDown() override
    {
        Localization::Shutdown();
        m_connection->Release();
        Database::Shutdown();
    }

    Database::IDatabaseConnection1* m_connection = nullptr;
};
} // namespace

TEST(ModListJsonWrite, MatchesThePrettyFormAndItsRules)
{
    Data::TypedVariantMap map;
    // An empty map has no list under the key, yet the text still carries "mods" with an empty
    // array.
    EXPECT_EQ(WriteModList(map), "{\n    \"mods\": []\n}");

    // The expected results 1, 2 and 3 are the list's length after each add. This title mixes
    // UTF-8, quotes, a backslash and a slash: quotes and backslashes come out escaped, the rest
    // unchanged. The subscription id is the largest 64-bit unsigned value and is written as a
    // string, so no digit is lost to a reader that holds numbers as doubles.
    ASSERT_EQ(ModdingMetaData::AddModEntry(map, ConfigKey::ENABLED_MODS, "a/b", "1", "Caf\xC3\xA9 \"q\" \\ x/y",
                                           "18446744073709551615"),
              1u);
    // Without a mod id the record is left out; without a title the id stands in.
    ASSERT_EQ(ModdingMetaData::AddModEntry(map, ConfigKey::ENABLED_MODS, "skip", "1", "Skip", ""), 2u);
    ASSERT_EQ(ModdingMetaData::AddModEntry(map, ConfigKey::ENABLED_MODS, "m2", "1", "m2", ""), 3u);
    Data::TypedVariant* list = map.Find(ConfigKey::ENABLED_MODS);
    ASSERT_NE(list, nullptr);
    // Fields are removed after the adds to make incomplete records. Entries keep the order they
    // were added in, counted from 0, so index 1 is "skip" and index 2 is "m2".
    Data::TypedVariantMap* skipped = list->AsTypedVariantVector()->GetAt(1)->AsTypedVariantMap();
    Data::TypedVariantMap* untitled = list->AsTypedVariantVector()->GetAt(2)->AsTypedVariantMap();
    skipped->Remove(ConfigKey::MOD_ID);
    untitled->Remove(ConfigKey::MOD_TITLE_KEY);
    untitled->Remove(ConfigKey::MOD_SUBSCRIPTION_ID);

    // Byte for byte what json.dumps(obj, indent=4, ensure_ascii=False) gives.
    const char* expected = "{\n"
                           "    \"mods\": [\n"
                           "        {\n"
                           "            \"modid\": \"a/b\",\n"
                           "            \"version\": \"1\",\n"
                           "            \"title\": \"Caf\xC3\xA9 \\\"q\\\" \\\\ x/y\",\n"
                           "            \"subscriptionid\": \"18446744073709551615\"\n"
                           "        },\n"
                           "        {\n"
                           "            \"modid\": \"m2\",\n"
                           "            \"version\": \"1\",\n"
                           "            \"title\": \"m2\",\n"
                           "            \"subscriptionid\": null\n"
                           "        }\n"
                           "    ]\n"
                           "}";
    EXPECT_EQ(WriteModList(map), expected);

    // A key holding something that is not a list writes the empty form.
    Data::TypedVariantMap other;
    other.SetInt(ConfigKey::ENABLED_MODS, 4);
    EXPECT_EQ(WriteModList(other), "{\n    \"mods\": []\n}");
}

TEST_F(ModListJsonTest, ReadGivesTheWrittenTextsBack)
{
    Data::TypedVariantMap map;
    // This is "tab", a tab character, "here" and a byte of value 1. JSON allows such characters in
    // a string only as escapes, so the id survives only if writer and reader agree on them.
    const char* control = "tab\there\x01";
    // The title is itself JSON: a text tag with its entries by locale. LOC_NONE is not in the
    // fixture's table, so the name has to come from the entries, and the German one stands first
    // so that simply taking the first would give "Eins" and fail.
    ASSERT_EQ(ModdingMetaData::AddModEntry(map, ConfigKey::ENABLED_MODS, "mod-one", "1",
                                           "{\"LOC_NONE\":[{\"locale\":\"de_DE\",\"text\":\"Eins\"},"
                                           "{\"locale\":\"en_US\",\"text\":\"One \\u00e9\"}]}",
                                           "18446744073709551615"),
              1u);
    ASSERT_EQ(ModdingMetaData::AddModEntry(map, ConfigKey::ENABLED_MODS, "mod-two", "1", "LOC_KNOWN", ""), 2u);
    // LOC_ARGS is in the table as "Map of {1}", so the array's first element, "Hills", fills {1}.
    ASSERT_EQ(ModdingMetaData::AddModEntry(map, ConfigKey::ENABLED_MODS, control, "2",
                                           "{\"LOC_ARGS\":[\"Hills\",{\"locale\":\"en_US\",\"text\":\"x\"}]}", "7"),
              3u);
    const std::vector<ModRecord> records = ModListJson::Read(WriteModList(map));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].modId, "mod-one");
    EXPECT_EQ(records[0].version, "1");
    EXPECT_EQ(records[0].name, "One \xC3\xA9"); // the entry of the current language
    EXPECT_EQ(records[0].subscriptionId, "18446744073709551615");
    EXPECT_EQ(records[1].name, "Known Title"); // not a bundle: the plain lookup
    EXPECT_EQ(records[1].subscriptionId, "");
    EXPECT_EQ(records[2].modId, control); // control characters survive the escapes
    EXPECT_EQ(records[2].version, "2");
    EXPECT_EQ(records[2].name, "Map of Hills"); // the database text with its argument
}

TEST_F(ModListJsonTest, HostileTextsNeverCrashAndKeepTheGoodRecords)
{
    const std::string good = "{\"modid\":\"ok\",\"version\":\"1\",\"title\":\"LOC_KNOWN\",\"subscriptionid\":\"5\"}";
    struct Case
    {
        std::string text;
        size_t expectedCount;
    };
    // The count is the number of records kept. A bad element is dropped by itself and a good one
    // after it still counts, while a text whose root is not an object with a "mods" array gives
    // none. A number or null in place of a modid, version or title string drops the record; a
    // numeric subscriptionid does not. The 100000 nested brackets would exhaust the stack of a
    // parser that recurses without a limit.
    const std::vector<Case> cases = {
        {"not json", 0},
        {"{}", 0},
        {"[" + good + "]", 0},
        {"{\"mods\":{\"a\":" + good + "}}", 0},
        {"{\"mods\":[1,null,\"x\",[]," + good + "]}", 1},
        {"{\"mods\":[{\"modid\":1,\"version\":\"1\",\"title\":\"t\"}," + good + "]}", 1},
        {"{\"mods\":[{\"modid\":\"a\",\"version\":1,\"title\":\"t\"}]}", 0},
        {"{\"mods\":[{\"modid\":\"a\",\"version\":\"1\",\"title\":null}]}", 0},
        {"{\"mods\":[{\"modid\":\"a\",\"version\":\"1\",\"title\":\"t\",\"subscriptionid\":12}]}", 1},
        {"{\"mods\":[{\"modid\":\"\xFF\xFE\",\"version\":\"1\",\"title\":\"t\"}]}", 0}, // invalid UTF-8
        {std::string(100000, '[') + std::string(100000, ']'), 0},
        {"{\"mods\":[" + std::string(100000, '[') + std::string(100000, ']') + "," + good + "]}", 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<ModRecord> records = ModListJson::Read(c.text);
        EXPECT_EQ(records.size(), c.expectedCount) << c.text.substr(0, 80);
        // Just one case lets a record "a" through, the one with the numeric subscriptionid, so
        // this loop checks that case alone.
        for (const ModRecord& record : records)
            if (record.modId == "a")
            {
                EXPECT_EQ(record.subscriptionId, ""); // a number reads as none
            }
    }

    // A 10 MB title is read whole.
    const std::string longTitle(10 * 1024 * 1024, 'w');
    // The title is no known tag and comes back as itself, so equal lengths show that nothing was
    // cut. The record also has no subscriptionid, which does not drop it.
    const std::vector<ModRecord> big =
        ModListJson::Read("{\"mods\":[{\"modid\":\"big\",\"version\":\"1\",\"title\":\"" + longTitle + "\"}]}");
    ASSERT_EQ(big.size(), 1u);
    EXPECT_EQ(big[0].name.size(), longTitle.size());

    // Every prefix of one valid text: no crash, and the whole text reads its record.
    const std::string whole = "{\"mods\":[" + good + "]}";
    // The longest prefix lacks just the final brace: its record is complete, but the text is not
    // valid JSON and must give nothing.
    for (size_t length = 0; length < whole.size(); ++length)
        EXPECT_TRUE(ModListJson::Read(whole.substr(0, length)).empty()) << length;
    const std::vector<ModRecord> records = ModListJson::Read(whole);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].name, "Known Title");
    EXPECT_EQ(records[0].subscriptionId, "5");
}
