/*
 * Runs the localization library against SQLite databases whose rows are known, so that expected
 * texts can be written out as literals. The library keeps one process-wide state: Initialize sets
 * it, and Lookup, the dictionary and the number formats of String then work in that language.
 * Tests therefore start it before they check such results, and often start it again to change
 * language. A database is opened before the start and released after Shutdown. The tests of plain
 * String behavior and of key syntax touch no database, and two tests that read the shipped
 * database are built only when its macro is defined.
 */
#include "Localization/Localization.h"

#include "Database/Database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Keeps what the library logs so that a test can inspect it afterwards. Each call appends to both
// vectors, so entry i of one belongs to entry i of the other as long as both are cleared together.
struct RecordingLogger : Localization::ILocalizationLogger
{
    void LogMessage(const char* message, int32_t severity) override
    {
        lines.emplace_back(message);
        severities.push_back(severity);
    }
    std::vector<std::string> lines;
    std::vector<int32_t> severities;
};

// Gives a test its own in-memory database with the text table filled, but leaves starting the
// library to the test, since the language and fallback flag vary. There is no Languages table, so
// the running language is the only one, at index 0, until a test adds that table.
class LocalizationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        // An SQLite ":memory:" database lives only as long as its connection, so nothing a test
        // writes reaches the next one.
        m_connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
        ASSERT_NE(m_connection, nullptr);
        // LOC_A exists in three languages and LOC_B only in en_US; that gap is what makes fallback
        // visible. Adding a German LOC_B would break the fallback and HasKey checks below.
        ASSERT_TRUE(m_connection->ExecuteScript(
            "CREATE TABLE LocalizedText(Language TEXT NOT NULL, Tag TEXT NOT NULL, Text TEXT,"
            " PRIMARY KEY(Language, Tag));"
            "INSERT INTO LocalizedText VALUES"
            " ('en_US','LOC_A','Apple'), ('en_US','LOC_B','Bread'),"
            " ('de_DE','LOC_A','Apfel'), ('fr_FR','LOC_A','Pomme \xC3\xA9t\xC3\xA9 \xE2\x82\xAC');"));
    }
    void TearDown() override
    {
        // The library reads through the connection until it is shut down, so this comes before
        // Release. Some tests have already called Shutdown themselves, so a second call must do no
        // harm.
        Localization::Shutdown();
        m_connection->Release();
        Database::Shutdown();
    }

    Database::IDatabaseConnection1* m_connection = nullptr;
    // Handed to Initialize and still used by later lookups, so it must live until the Shutdown in
    // TearDown; a member of the fixture does.
    RecordingLogger m_logger;
};

// Restarts the library for each case without a Shutdown in between, so it also checks that a new
// start replaces the language and fallback flag of the earlier one.
TEST_F(LocalizationTest, LookupByLanguageWithFallback)
{
    static const char kIcuBlob[] = "not real ICU data";
    struct Case
    {
        const char* language;
        bool noFallback;
        const char* key;
        const char* expected;
    };
    // The French case has to stay last: the UTF-16 checks after the loop look up LOC_A in the
    // language the final pass left running.
    const Case cases[] = {
        {"en_US", false, "LOC_A", "Apple"},       {"de_DE", false, "LOC_A", "Apfel"},
        {"de_DE", false, "LOC_B", "Bread"}, // falls back to en_US
        {"de_DE", true, "LOC_B", "LOC_B"},  // no fallback: the key
        {"de_DE", false, "LOC_NONE", "LOC_NONE"}, {"fr_FR", false, "LOC_A", "Pomme \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(
            Localization::Initialize(kIcuBlob, sizeof(kIcuBlob), m_connection, c.language, c.noFallback, &m_logger));
        Localization::String text = Localization::Lookup(c.key);
        EXPECT_EQ(text.toUTF8(), c.expected) << c.language << " " << c.key;
    }
    // UTF-16 inside: the euro sign is one unit.
    Localization::String french = Localization::Lookup("LOC_A");
    EXPECT_EQ(french.text().back(), u'\u20AC');
    // Five letters, a blank, three letters, a blank and the euro sign make 11 units, while the
    // same text takes 15 bytes in UTF-8.
    EXPECT_EQ(french.length(), 11u);
}

TEST_F(LocalizationTest, RefusesBadStartsAndIsEmptyWhenStopped)
{
    EXPECT_FALSE(Localization::Initialize(nullptr, 0, nullptr, "en_US", false, &m_logger));
    // Empty rather than the key: the key comes back only from a running library that has no text
    // for it.
    EXPECT_TRUE(Localization::Lookup("LOC_A").empty());
    // A language that is no locale (a hand-edited options file) runs in en_US, with a log line.
    for (const char* language : {"en_US", "zh_Hans_CN", "es-419", "ast_ES"})
    {
        // Script parts, a hyphen, a numeric region and three-letter languages are accepted, and
        // GetLanguage returns the name in the spelling given.
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, language, false, &m_logger));
        EXPECT_EQ(Localization::GetLanguage(), language);
    }
    // The cast on the null is needed because the list's element type is deduced: the literals give
    // const char*, and a bare nullptr would give a conflicting type.
    for (const char* language :
         {"", "!!", "../x", "EN_us", "e", "en_", "en_US_x", "en US", static_cast<const char*>(nullptr)})
    {
        // Emptied for each name so that the first line and severity checked below come from this
        // start.
        m_logger.lines.clear();
        m_logger.severities.clear();
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, language, true, &m_logger));
        EXPECT_EQ(Localization::GetLanguage(), "en_US");
        // Fallback is off here, so "Apple" shows that en_US is really the running language and not
        // just the second choice.
        EXPECT_EQ(Localization::Lookup("LOC_A").toUTF8(), "Apple");
        ASSERT_FALSE(m_logger.lines.empty());
        EXPECT_NE(m_logger.lines[0].find("not a language"), std::string::npos);
        EXPECT_EQ(m_logger.severities[0], Localization::kLogWarning);
    }
    Localization::Shutdown();

    // A working connection to a database without the text table: the start is refused as with a
    // null connection, and logged as an error.
    Database::IDatabaseConnection1* empty = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(empty, nullptr);
    m_logger.severities.clear();
    EXPECT_FALSE(Localization::Initialize(nullptr, 0, empty, "en_US", false, &m_logger));
    empty->Release();
    EXPECT_FALSE(m_logger.lines.empty());
    EXPECT_EQ(m_logger.severities.back(), Localization::kLogError);

    // The logger is optional; a null one must not stop the start or the lookups after it.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, "en_US", false, nullptr));
    EXPECT_EQ(Localization::GetLanguage(), "en_US");
    EXPECT_TRUE(Localization::Lookup(nullptr).empty());
    Localization::Shutdown();
    EXPECT_TRUE(Localization::Lookup("LOC_A").empty());
    EXPECT_EQ(Localization::GetLanguage(), "");
}

TEST(LocalizationStringTest, ToUtf8ReplacesUnpairedSurrogates)
{
    EXPECT_EQ(Localization::String(u"ok").toUTF8(), "ok");
    EXPECT_EQ(Localization::String(std::u16string(1, char16_t(0xD800))).toUTF8(), "\xEF\xBF\xBD");
    EXPECT_EQ(Localization::String().toUTF8(), "");
}

#ifdef AUREVANT_SHIPPED_LOCALIZATION
// The database the program ships holds the exit prompt.
TEST(LocalizationShippedTest, ExitPromptIsThere)
{
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(AUREVANT_SHIPPED_LOCALIZATION, Database::kReadOnly, nullptr);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", true, nullptr));
    std::string text = Localization::Lookup("LOC_CONFIRM_EXIT_TXT").toUTF8();
    // A missing text would come back as the key itself, so checking only for a non-empty result
    // would not notice it.
    EXPECT_NE(text, "LOC_CONFIRM_EXIT_TXT");
    EXPECT_FALSE(text.empty());
    Localization::Shutdown();
    connection->Release();
    Database::Shutdown();
}

// The shipped languages, against what the sqlite3 shell selects.
TEST(LocalizationShippedTest, LanguagesAreTheShippedRows)
{
    // Reads the rows without going through the library, so the two results are independent. The
    // sqlite3 program must be on the PATH, and the order by rowid is the order the dictionary
    // promises.
    const std::string command =
        std::string("sqlite3 '") + AUREVANT_SHIPPED_LOCALIZATION + "' 'SELECT Locale FROM Languages ORDER BY rowid'";
    FILE* shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::vector<std::string> expected;
    char line[64];
    // strcspn stops at the newline or, if the last line has none, at the end, so the stored name
    // never carries a line break.
    while (std::fgets(line, sizeof line, shell))
        expected.emplace_back(line, std::strcspn(line, "\n"));
    // Zero only if the command ran and succeeded; a missing sqlite3 ends the test here instead of
    // comparing against an empty list.
    ASSERT_EQ(pclose(shell), 0);
    ASSERT_FALSE(expected.empty());

    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection =
        Database::CreateConnection(AUREVANT_SHIPPED_LOCALIZATION, Database::kReadOnly, nullptr);
    ASSERT_NE(connection, nullptr);
    // The language given must be one of the shipped rows: a language the table lacks is added at
    // the end and would make the lists differ.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "en_US", true, nullptr));
    std::vector<std::string> languages;
    for (int32_t i = 0; i < Localization::GetLanguageCount(); ++i)
        languages.push_back(Localization::GetLanguageType(i));
    EXPECT_EQ(languages, expected);
    Localization::Shutdown();
    connection->Release();
    Database::Shutdown();
}
#endif
} // namespace

TEST(LocalizationStringTest, PushArgumentFillsNumberedPlaceholders)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::string> textArguments;
        // When set, the number 3 is pushed after the text arguments.
        bool integer;
        const char* expected;
    };
    // In the last case the outer brace opens no valid placeholder, because its name would contain
    // "{". Only the inner "{1}" is filled, which leaves "{1_a" + "z" + "}". The case before the
    // last two shows that an argument reading "{1}{2}" is not expanded again.
    const Case cases[] = {
        {u"{1_PlayerName}'s Game", {"bob"}, false, "bob's Game"},
        {u"Team {1_TeamNumber}", {}, true, "Team 3"},
        {u"{2} after {1}, {1} again", {"one", "two"}, false, "two after one, one again"},
        {u"{1} left, {2} waits", {"x"}, false, "x left, {2} waits"},
        {u"no placeholder", {"x"}, false, "no placeholder"},
        {u"{1}", {"{1}{2}"}, false, "{1}{2}"},
        {u"{} {x} {1 {1", {"a"}, false, "{} {x} {1 {1"},
        {u"{1_a{1}}", {"z"}, false, "{1_az}"},
    };
    for (const Case& c : cases)
    {
        Localization::String text{std::u16string(c.text)};
        for (const std::string& argument : c.textArguments)
            text.PushArgument(argument.c_str());
        // A plain 3 would be ambiguous between the int64_t and double overloads, hence the cast.
        if (c.integer)
            text.PushArgument(int64_t(3));
        EXPECT_EQ(text.toUTF8(), c.expected) << c.expected;
    }
}

TEST(LookupBundle, PicksTheDatabaseThenTheLocaleThenTheFirstText)
{
    ASSERT_TRUE(Database::Initialize());
    Database::IDatabaseConnection1* connection = Database::CreateConnection(":memory:", Database::kReadWrite, nullptr);
    ASSERT_NE(connection, nullptr);
    // Only LOC_T has a row, so the LOC_U bundles must be answered from their own entries.
    ASSERT_TRUE(connection->ExecuteScript("CREATE TABLE LocalizedText(Language TEXT, Tag TEXT, Text TEXT);"
                                          "INSERT INTO LocalizedText VALUES ('fr_FR','LOC_T','Titre');"));
    struct Case
    {
        const char* bundle;
        const char* expected;
    };
    // Cases run from the strongest source to none: the database row beats the bundle's "ignored";
    // the fr_FR entry wins although it is second; with no French entry, the one lacking a text is
    // skipped and "C" is taken. A numeric "text" does not count, and a bare "LOC_T" renders empty
    // even though the database has that key.
    const Case cases[] = {
        {"{\"LOC_T\":[{\"locale\":\"fr_FR\",\"text\":\"ignored\"}]}", "Titre"},
        {"{\"LOC_U\":[{\"locale\":\"en_US\",\"text\":\"A\"},{\"locale\":\"fr_FR\",\"text\":\"B\"}]}", "B"},
        {"{\"LOC_U\":[{\"locale\":\"en_US\"},{\"locale\":\"de_DE\",\"text\":\"C\"}]}", "C"},
        {"{\"LOC_U\":[]}", ""},
        {"{\"LOC_U\":[1,null,{\"text\":5}]}", ""},
        {"{\"LOC_U\":{}}", ""},
        {"{\"a\":[],\"b\":[]}", ""},
        {"LOC_T", ""},
        {"[{\"text\":\"x\"}]", ""},
        {"", ""},
    };
    // Before the layer starts there is no current language.
    EXPECT_EQ(Localization::GetCurrentLanguageIndex(), -1);
    // The same bundle gives "B" once the library runs in French.
    EXPECT_EQ(Localization::LookupBundle(cases[1].bundle, std::strlen(cases[1].bundle), 0).toUTF8(), "");
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, connection, "fr_FR", true, nullptr));
    const int32_t index = Localization::GetCurrentLanguageIndex();
    EXPECT_EQ(index, 0);
    for (const Case& c : cases)
        EXPECT_EQ(Localization::LookupBundle(c.bundle, std::strlen(c.bundle), index).toUTF8(), c.expected) << c.bundle;
    // Index 3 is not the current language, so even a bundle with a French entry renders empty.
    EXPECT_EQ(Localization::LookupBundle(cases[1].bundle, std::strlen(cases[1].bundle), 3).toUTF8(), "");
    Localization::Shutdown();
    connection->Release();
    Database::Shutdown();
}

TEST(LocalizationKeys, ValidKeysAreLocPrefixedWordCharacters)
{
    // 4 + 251 = 255 bytes, the longest key allowed; one more letter in the cases below makes it
    // invalid.
    const std::string longest = "LOC_" + std::string(251, 'A');
    const struct
    {
        // A std::string rather than a pointer, so that a case can hold a NUL inside: "LOC_A\0B" is
        // given its length of 7.
        std::string text;
        bool valid;
    } cases[] = {
        {"LOC_A", true},
        {"LOC_UNIT_name_2", true},
        {longest, true},
        {longest + "B", false},
        {"LOC_", false},
        {"loc_A", false},
        {"LOC_A B", false},
        {"LOC_A.B", false},
        {"LOC_\xC3\xA4", false},
        {std::string("LOC_A\0B", 7), false},
        {"", false},
    };
    // No start is needed, since the check depends on the text alone.
    const Localization::StringDictionary* dictionary = Localization::GetStringDictionary();
    for (const auto& c : cases)
        EXPECT_EQ(dictionary->IsValidKey(c.text.data(), c.text.size()), c.valid) << c.text;
    // A null pointer must be refused before the length is believed.
    EXPECT_FALSE(dictionary->IsValidKey(nullptr, 5));
}

TEST_F(LocalizationTest, NumberAndNamedArgumentsAndKeysOfTheCurrentLanguage)
{
    const struct
    {
        const char* language;
        const char* number;
    } numbers[] = {{"en_US", "1,234.5"}, {"de_DE", "1.234,5"}};
    for (const auto& c : numbers)
    {
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, c.language, false, nullptr));
        // PushArgument returns a reference to the temporary String, which is good only until the
        // end of this expression, so the text is taken here.
        EXPECT_EQ(Localization::String(u"{1}").PushArgument(1234.5).toUTF8(), c.number) << c.language;
    }
    // A name refers to its argument as well as the number does; unknown or invalid names stay.
    Localization::String named(u"{Count} of {1}, {Other} {2_x}");
    // "Count" leads to argument 1, giving 5 twice. "1x" starts with a digit and is ignored, yet
    // "{2_x}" is filled, because that is a numbered placeholder with a name behind it. A name may
    // be given before its argument is pushed.
    named.PushArgument(int64_t{5}).NameArgument(1, "Count").NameArgument(2, "1x").PushArgument("b");
    EXPECT_EQ(named.toUTF8(), "5 of 5, {Other} b");
    Localization::String renamed(u"{Name}");
    renamed.PushArgument("first").PushArgument("second").NameArgument(1, "Name").NameArgument(2, "Name");
    EXPECT_EQ(renamed.toUTF8(), "second");
    EXPECT_EQ(Localization::String(u"{Name").NameArgument(1, "Name").PushArgument("x").toUTF8(), "{Name");

    // Keys of the current language only (de_DE has no LOC_B, even with the fallback on).
    const Localization::StringDictionary* dictionary = Localization::GetStringDictionary();
    // The loop above left de_DE running, so index 0 means German here.
    EXPECT_TRUE(dictionary->HasKey("LOC_A", 5, 0));
    EXPECT_FALSE(dictionary->HasKey("LOC_B", 5, 0));
    EXPECT_FALSE(dictionary->HasKey("LOC_A", 5, 1));
    EXPECT_FALSE(dictionary->HasKey("LOC_AB", 4, 1));
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, "en_US", false, nullptr));
    // Only the first five bytes count, so this asks for LOC_A; the table has no LOC_AB.
    EXPECT_TRUE(dictionary->HasKey("LOC_AB", 5, 0)) << "(pointer, length)";
}

TEST_F(LocalizationTest, FormatOptionsOfPatterns)
{
    // A null text selects the number. The German word is written as two literals because the "e"
    // after \x9F would be read as another hex digit. Its six letters become seven in capitals, as
    // the sharp s turns into SS. "{1: lower} {1}" shows that an option affects only its own
    // placeholder and not the argument.
    const struct
    {
        const char* language;
        const char16_t* pattern;
        double number; // pushed as a number unless text is set
        const char* text;
        const char* expected;
    } cases[] = {
        {"en_US", u"{1 : number}", 1234.5, nullptr, "1,234.5"},
        {"de_DE", u"{1: number}", 1234.5, nullptr, "1.234,5"},
        {"en_US", u"{1: number #,##0.00}", 1234.5, nullptr, "1,234.50"},
        {"en_US", u"{1:percent}", 0.25, nullptr, "25%"},
        {"en_US", u"{1: roman}", 14, nullptr, "XIV"},
        {"en_US", u"{1: spellout}", 42, nullptr, "forty-two"},
        {"en_US", u"{1: ordinal}", 2, nullptr, "2nd"},
        {"de_DE", u"{1: upper}", 0,
         "stra\xC3\x9F"
         "e",
         "STRASSE"},
        {"en_US", u"{1: lower} {1}", 0, "MiXed", "mixed MiXed"},
        // Unknown options and number options on texts give the argument as it is.
        {"en_US", u"{1 : nosuch}", 7, nullptr, "7"},
        {"en_US", u"{1: roman}", 0, "text", "text"},
        // Unclosed, missing and out-of-range placeholders stay as written.
        {"en_US", u"{1: number", 3, nullptr, "{1: number"},
        {"en_US", u"{2: number} {999}", 3, nullptr, "{2: number} {999}"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, c.language, false, nullptr));
        Localization::String text{std::u16string(c.pattern)};
        if (c.text)
            text.PushArgument(c.text);
        else
            text.PushArgument(c.number);
        EXPECT_EQ(text.toUTF8(), c.expected) << c.language << " " << text.toUTF8();
    }
    // A pattern the language rejects falls back to its default format.
    Localization::String rejected(u"{1: number #,##0.0.0'}");
    // The grouping and decimal signs are those of en_US, left running by the last case above.
    EXPECT_EQ(rejected.PushArgument(1234.5).toUTF8(), "1,234.5");
}

TEST_F(LocalizationTest, LanguagesOfTheDictionaryAndCollation)
{
    // Without a Languages table the current language is the only one.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, "de_DE", false, nullptr));
    EXPECT_EQ(Localization::GetLanguageCount(), 1);
    EXPECT_EQ(Localization::GetCurrentLanguageIndex(), 0);

    // Insertion order sets the rowids, so the indexes are 0 for en_US, 1 for de_DE and 2 for
    // sv_SE. The library is started again before they are checked.
    ASSERT_TRUE(m_connection->ExecuteScript("CREATE TABLE Languages(Locale TEXT NOT NULL);"
                                            "INSERT INTO Languages VALUES ('en_US'), ('de_DE'), ('sv_SE');"));
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, "de_DE", false, nullptr));
    const Localization::StringDictionary* dictionary = Localization::GetStringDictionary();
    EXPECT_EQ(dictionary->GetLanguageCount(), 3);
    EXPECT_EQ(dictionary->GetCurrentLanguageIndex(), 1);
    EXPECT_EQ(dictionary->GetLanguageType(2), "sv_SE");
    // One past the end and -1 both give an empty type instead of reading outside the list.
    EXPECT_EQ(dictionary->GetLanguageType(3), "");
    EXPECT_EQ(dictionary->GetLanguageType(-1), "");
    EXPECT_EQ(dictionary->GetLanguageDisplayName(1).toUTF8(), "Deutsch (Deutschland)");
    EXPECT_EQ(Localization::GetLanguageDisplayName("de_DE", "en_US").toUTF8(), "German (Germany)");
    EXPECT_EQ(Localization::GetLanguageDisplayName("not a type", "en_US").toUTF8(), "");
    // Unlike HasKey, this reads languages other than the running one: German is current, yet index
    // 0 gives the English text.
    EXPECT_EQ(dictionary->LookupLanguage("LOC_A", 0).toUTF8(), "Apple");
    EXPECT_EQ(dictionary->LookupLanguage("LOC_A", 1).toUTF8(), "Apfel");
    EXPECT_EQ(dictionary->LookupLanguage("LOC_B", 1).toUTF8(), "Bread") << "falls back to en_US";
    // An index out of range gives an empty text, not the key.
    EXPECT_EQ(dictionary->LookupLanguage("LOC_A", 3).toUTF8(), "");
    EXPECT_TRUE(dictionary->HasKey("LOC_A", 5, 1));
    EXPECT_FALSE(dictionary->HasKey("LOC_A", 5, 0)) << "only the current language";

    // A language missing from the table is added at the end.
    ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, "fr_FR", false, nullptr));
    // Three rows plus the added fr_FR make four, with the new one at index 3.
    EXPECT_EQ(Localization::GetLanguageCount(), 4);
    EXPECT_EQ(Localization::GetCurrentLanguageIndex(), 3);
    // With no entries in the bundle, the text can only come from the database.
    const char* bundle = "{\"LOC_A\":[]}";
    EXPECT_EQ(Localization::LookupBundle(bundle, std::strlen(bundle), 3).toUTF8(),
              "Pomme \xC3\xA9t\xC3\xA9 \xE2\x82\xAC");

    // Collation: 'ä' sorts after 'z' in Swedish, before it in German.
    const struct
    {
        const char* language;
        // The sign for "z" against "ä": -1 puts z first, 1 puts it after.
        int32_t expected;
    } orders[] = {{"sv_SE", -1}, {"de_DE", 1}};
    for (const auto& c : orders)
    {
        ASSERT_TRUE(Localization::Initialize(nullptr, 0, m_connection, c.language, false, nullptr));
        // Fetched again on each pass, because the pointer is valid only until the next Initialize.
        const Localization::Language* language = Localization::GetCurrentLanguage();
        ASSERT_NE(language, nullptr);
        EXPECT_STREQ(language->GetType(), c.language);
        int32_t result = 0;
        // Lengths are in bytes, so "ä" counts as 2. The return value tells whether a collator
        // exists; the order comes back in result.
        ASSERT_TRUE(language->Compare("z", 1, "\xC3\xA4", 2, result));
        EXPECT_EQ(result, c.expected) << c.language;
        ASSERT_TRUE(language->Compare("a", 1, "a", 1, result));
        EXPECT_EQ(result, 0);
    }
    Localization::Shutdown();
    EXPECT_EQ(Localization::GetCurrentLanguage(), nullptr);
    EXPECT_EQ(Localization::GetLanguageCount(), 0);
}
