/*
 * Runs the application's component discovery and localized text services inside a real framework
 * and checks their answers for mods that each test stores first. Row ids returned by Store are
 * what the tests pass to the services. The ruleset that filters components comes from the shared
 * configuration, which the fixture resets around each test, or from a temporary map file in world
 * builder mode. Two tests also call the sqlite3 and python3 command line tools, which therefore
 * have to be installed.
 */
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/GameCoreSupport/Configuration/ConfigurationKeys.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Saves/GameCore_Serializer_LocalStorage.h"
#include "App/Modding/ModdingComponentDiscoveryService.h"
#include "App/Modding/ModdingLocalizedTextService.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "Database/Database.h"
#include "Database/MakeHashFunction.h"
#include "Modding/Framework.h"
#include "Modding/ModAssociationService.h"
#include "Modding/PropertiesService.h"
#include "Modding/Tests/ModFixtures.h"
#include "Platform/Utf.h"

#include <fstream>
#include <sstream>

namespace
{
using Modding::RowIdList;
using ModdingTests::FixtureMod;
using ModdingTests::StoredMod;

// Error output is folded into the result, so a caller that compares the whole text also sees a
// tool's complaint in the failure message.
std::string ServicesShell(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// A framework on a fresh mods database with the properties and association services and the
// application's two services.
class ModdingServicesTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_TRUE(Database::Initialize());
        // An in-memory database lives only as long as its connection, so this one stays open until
        // TearDown.
        m_bootstrap = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, nullptr);
        ASSERT_NE(m_bootstrap, nullptr);
        // SQLite functions belong to one connection, so the hash function is registered on this
        // one before the script runs on it.
        RegisterMakeHash(m_bootstrap);
        std::ifstream source(std::string(AUREVANT_SOURCE_DIR) + "/Data/Assets/Database/Modding.sql");
        std::stringstream script;
        script << source.rdbuf();
        ASSERT_TRUE(m_bootstrap->ExecuteScript(script.str().c_str()));
        m_framework.SetPropertiesService(new Modding::PropertiesService());
        m_framework.SetModAssociationService(new Modding::ModAssociation());
        // The services are in place before Initialize. The fixture deletes none of them;
        // m_discovery and m_texts are extra pointers for calling the application's own methods
        // directly.
        m_framework.SetComponentDiscoveryService(m_discovery = new App::ModdingComponentDiscoveryService());
        m_framework.SetLocalizationService(m_texts = new App::ModdingLocalizedTextService());
        ASSERT_TRUE(m_framework.Initialize(m_bootstrap, (m_Home + "/Mods.sqlite").c_str()));
        m_config = GameCoreConfiguration::Get();
        ASSERT_NE(m_config, nullptr);
        m_config->Reset();
    }

    // m_framework is a member and would be destroyed only after TearDown, so it is shut down
    // explicitly while the bootstrap connection and the database layer still exist.
    void TearDown() override
    {
        m_config->Reset();
        m_framework.Shutdown();
        if (m_bootstrap)
            m_bootstrap->Release();
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }

    StoredMod Store(const FixtureMod& mod) { return ModdingTests::StoreFixtureMod(m_framework.GetDatabase(), mod); }

    // Writes the value that GetCurrentRuleset reports when no temporary map supplies one.
    void SetRuleset(const char* ruleset) { m_config->GetGameMap()->SetString(ConfigKey::RULESET, ruleset); }

    Database::IDatabaseConnection1* m_bootstrap = nullptr;
    Modding::Framework m_framework;
    App::ModdingComponentDiscoveryService* m_discovery = nullptr;
    App::ModdingLocalizedTextService* m_texts = nullptr;
    GameCoreConfiguration* m_config = nullptr;
};

TEST_F(ModdingServicesTest, ComponentsByRulesetLoadOrderAndDependencies)
{
    FixtureMod a{m_Home + "/A/A.modinfo", "A", 1, true};
    // Indexes used below: 0 is a1, 1 is a10, 2 is aneg, 3 is aother and 4 is astd. A missing
    // LoadOrder and the unreadable "abc" both count as 0, and a component without a RuleSet fits
    // any ruleset.
    a.components = {{"a1", "UpdateDatabase", {}, {}},
                    {"a10", "UpdateDatabase", {{"LoadOrder", "10"}}, {}},
                    {"aneg", "UpdateDatabase", {{"LoadOrder", "-1"}}, {}},
                    {"aother", "UpdateDatabase", {{"RuleSet", "RULESET_OTHER"}}, {}},
                    {"astd", "UpdateDatabase", {{"RuleSet", "RULESET_STANDARD"}, {"LoadOrder", "abc"}}, {}}};
    FixtureMod b{m_Home + "/B/B.modinfo", "B", 1, true};
    // This text counts as 0 as well, so b1 ties with a1 and astd and the dependency has to decide.
    b.components = {{"b1", "UpdateDatabase", {{"LoadOrder", " 0x"}}, {}}};
    const StoredMod sa = Store(a), sb = Store(b);
    // Makes A depend on B, which is named by its mod id and not by its row.
    ASSERT_TRUE(m_framework.GetDatabase()->Execute(
        ("INSERT INTO ModRelationships VALUES(" + std::to_string(sa.modRowId) + ", 'Depends', 'B', NULL)").c_str()));
    SetRuleset("RULESET_STANDARD");

    // Entries already in the list take part in the ordering.
    RowIdList components{sb.components[0]};
    ASSERT_TRUE(m_discovery->DiscoverComponents({sa.modRowId}, components));
    // Load orders run -1, 0, 0, 0, 10. Among the zeros b1 comes first because A depends on B, then
    // a1 and astd keep their order within the mod.
    EXPECT_EQ(components,
              (RowIdList{sa.components[2], sb.components[0], sa.components[0], sa.components[4], sa.components[1]}));

    // DiscoverComponents adds to the list it is given, so it is emptied between calls. Here A is
    // passed ahead of B, yet b1 still precedes a1.
    components.clear();
    ASSERT_TRUE(m_discovery->DiscoverComponents({sa.modRowId, sb.modRowId}, components));
    EXPECT_EQ(components,
              (RowIdList{sa.components[2], sb.components[0], sa.components[0], sa.components[4], sa.components[1]}));

    // Under another ruleset only the components made for it, or for any, stay.
    SetRuleset("RULESET_OTHER");
    components.clear();
    ASSERT_TRUE(m_discovery->DiscoverComponents({sa.modRowId}, components));
    // aother takes the place of astd, giving load orders -1, 0, 0, 10. b1 is gone because the list
    // was emptied and B was not passed.
    EXPECT_EQ(components, (RowIdList{sa.components[2], sa.components[0], sa.components[3], sa.components[1]}));

    // Without a properties service nothing is kept.
    m_framework.SetPropertiesService(nullptr);
    components.clear();
    // The call still reports success; an empty result is not a failure.
    ASSERT_TRUE(m_discovery->DiscoverComponents({sa.modRowId, sb.modRowId}, components));
    EXPECT_TRUE(components.empty());
}

TEST_F(ModdingServicesTest, WorldBuilderRulesetComesFromTheTemporaryMap)
{
    SetRuleset("RULESET_STANDARD");
    m_config->SetWorldBuilder(true);
    const std::string path = Platform::Utf16ToUtf8(GameCoreSerializer::GetTempFilePath(u"WorldBuilderTemp.db"));
    // rfind with position 0 tests for a prefix. The test stops here unless the file lies under its
    // own home folder, because it is created and overwritten below.
    ASSERT_EQ(path.rfind(m_Home, 0), 0u) << path;
    // Absent: the configuration's.
    EXPECT_EQ(App::ModdingComponentDiscoveryService::GetCurrentRuleset(), "RULESET_STANDARD");

    // sqlite3 prints nothing when these statements succeed, so any output is an error.
    EXPECT_EQ(ServicesShell("sqlite3 '" + path +
                            "' \"CREATE TABLE MapAttributes(Name TEXT, Value TEXT); "
                            "INSERT INTO MapAttributes VALUES('Ruleset', 'RULESET_EDITED');\""),
              "");
    // The intact file is kept in memory, because the loop below overwrites it and needs its first
    // third as a sample.
    const std::string bytes = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(App::ModdingComponentDiscoveryService::GetCurrentRuleset(), "RULESET_EDITED");
    // The map file is still there, so this shows that it counts only in world builder mode.
    m_config->SetWorldBuilder(false);
    EXPECT_EQ(App::ModdingComponentDiscoveryService::GetCurrentRuleset(), "RULESET_STANDARD");
    m_config->SetWorldBuilder(true);

    // A damaged file, or one that is no database: the configuration's.
    for (const std::string& damaged : {bytes.substr(0, bytes.size() / 3), std::string("not a database at all")})
    {
        // The temporary stream closes at the end of this statement, so the damaged bytes are in
        // the file before the ruleset is read.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
        EXPECT_EQ(App::ModdingComponentDiscoveryService::GetCurrentRuleset(), "RULESET_STANDARD");
    }
}

TEST_F(ModdingServicesTest, LocalizedTextLookups)
{
    FixtureMod mod{m_Home + "/T/T.modinfo", "T"};
    mod.localizedTexts = {{"LOC_HELLO", "en_US", "Hello"},
                          {"LOC_HELLO", "fr_FR", "Bonjour"},
                          {"LOC_ONLY_FR", "fr_FR", "Seulement"},
                          {"LOC_EMPTY", "en_US", ""}};
    const uint32_t m = Store(mod).modRowId;
    ASSERT_NE(m, 0u);

    std::string language;
    EXPECT_TRUE(m_texts->GetCurrentLanguage(language));
    EXPECT_EQ(language, "en_US"); // the localization layer is not started

    EXPECT_TRUE(m_texts->HasLocalizedText(m, "fr_FR", "LOC_HELLO"));
    EXPECT_FALSE(m_texts->HasLocalizedText(m, "de_DE", "LOC_HELLO"));
    // Only one mod is stored, so the next row id names none.
    EXPECT_FALSE(m_texts->HasLocalizedText(m + 1, "en_US", "LOC_HELLO"));
    EXPECT_TRUE(m_texts->HasLocalizedTextAnyLocale(m, "LOC_ONLY_FR"));
    EXPECT_FALSE(m_texts->HasLocalizedTextAnyLocale(m, "LOC_NONE"));

    std::string text = "unchanged";
    // A failed lookup must leave the caller's string alone.
    EXPECT_FALSE(m_texts->GetLocalizedText(m, "de_DE", "LOC_HELLO", text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_TRUE(m_texts->GetLocalizedText(m, "fr_FR", "LOC_HELLO", text));
    EXPECT_EQ(text, "Bonjour");
    EXPECT_TRUE(m_texts->GetLocalizedTextCurrentLanguage(m, "LOC_HELLO", text));
    EXPECT_EQ(text, "Hello");
    // No text in the current language: any locale's.
    EXPECT_TRUE(m_texts->GetLocalizedTextCurrentLanguage(m, "LOC_ONLY_FR", text));
    EXPECT_EQ(text, "Seulement");

    // The string works both ways: it carries the locale in and the translated text out.
    text = "fr_FR";
    EXPECT_TRUE(m_texts->TranslateForLocale(m, "LOC_HELLO", text));
    EXPECT_EQ(text, "Bonjour");
    // Here the string carries the tag in. When nothing is found it keeps the tag, as the LOC_NONE
    // case shows.
    text = "LOC_HELLO";
    EXPECT_TRUE(m_texts->TranslateTag(m, text));
    EXPECT_EQ(text, "Hello");
    text = "LOC_NONE";
    EXPECT_FALSE(m_texts->TranslateTag(m, text));
    EXPECT_EQ(text, "LOC_NONE");

    // Bundles.
    text = "LOC_HELLO";
    EXPECT_TRUE(m_texts->MakeLocalizedBundle(m, text));
    // The French text of the same tag is left out; the bundle holds the en_US entry alone.
    EXPECT_EQ(text, "{\"LOC_HELLO\":[{\"locale\":\"en_US\", \"text\":\"Hello\"}]}");
    text = "LOC_NONE";
    // Unlike TranslateTag, an unknown tag succeeds here and gives an empty list.
    EXPECT_TRUE(m_texts->MakeLocalizedBundle(m, text));
    EXPECT_EQ(text, "{\"LOC_NONE\":[]}");
    text = "LOC_EMPTY"; // an empty text gives no entry
    EXPECT_TRUE(m_texts->MakeLocalizedBundle(m, text));
    EXPECT_EQ(text, "{\"LOC_EMPTY\":[]}");
    text = "";
    // An empty tag and mod row 0 are refused, and in the second case the tag stays as it was.
    EXPECT_FALSE(m_texts->MakeLocalizedBundle(m, text));
    text = "LOC_HELLO";
    EXPECT_FALSE(m_texts->MakeLocalizedBundle(0, text));
    EXPECT_EQ(text, "LOC_HELLO");
}

// Tags and texts that would break the bundle's JSON come back exactly through Python's reader.
TEST_F(ModdingServicesTest, BundlesAreValidJson)
{
    // Quotes, a backslash, a line break and multi-byte UTF-8 all need correct handling. The value
    // also holds text shaped like another JSON member, which would become one if its quotes were
    // not escaped.
    const std::string tag = "LOC_\"Q\"\\x\n\xc3\xa9";
    const std::string value = "say \"hi\"\\\n, \"x\":1 \xe2\x82\xac";
    FixtureMod mod{m_Home + "/J/J.modinfo", "J"};
    mod.localizedTexts = {{tag, "en_US", value}};
    const uint32_t m = Store(mod).modRowId;
    std::string text = tag;
    ASSERT_TRUE(m_texts->MakeLocalizedBundle(m, text));
    const std::string bundlePath = m_Home + "/bundle.json";
    std::ofstream(bundlePath, std::ios::binary) << text;
    const std::string expectedPath = m_Home + "/expected.txt";
    // A zero byte separates the two strings because neither contains one, while both contain
    // quotes and line breaks. Passing them in a file also keeps them out of the shell's quoting.
    std::ofstream(expectedPath, std::ios::binary) << tag << '\0' << value;
    // The script stands in single quotes for the shell, so it uses only double quotes itself.
    // Comparing the full key list and the full entry list also catches additions, not just wrong
    // text.
    const std::string output = ServicesShell("python3 -c 'import json,sys\n"
                                             "b = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                                             "tag, text = open(sys.argv[2], encoding=\"utf-8\").read().split(\"\\0\")\n"
                                             "assert list(b) == [tag], b\n"
                                             "assert b[tag] == [{\"locale\": \"en_US\", \"text\": text}], b\n"
                                             "print(\"ok\")' '" +
                                             bundlePath + "' '" + expectedPath + "'");
    // A failed assert prints its trace into the output instead of "ok", so the mismatch shows the
    // bundle.
    EXPECT_EQ(output, "ok\n");
}
} // namespace
