#include "Database/ConfigurationDatabase.h"
#include "Database/LocalizationDatabase.h"

#include "Database/Database.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#ifdef AUREVANT_GAME_DIR
namespace
{
// The first column of the first row, or "<none>".
std::string QueryOne(Database::IDatabaseConnection1* connection, const char* sql, const char* parameter)
{
    Database::DatabaseQuery* query = connection->Prepare(sql);
    if (!query)
        return "<error>";
    query->BindText(1, parameter);
    std::string value = "<none>";
    if (query->Step() && query->GetColumnText(0))
        value = query->GetColumnText(0);
    query->Release();
    return value;
}

// The staged run tree opens as the program opens it (from its own folder): the databases pass
// their checks and answer the language queries the application makes at start-up.
TEST(ShippedDatabasesTest, BuiltDatabasesOpenValidateAndAnswer)
{
    ASSERT_EQ(chdir(AUREVANT_GAME_DIR "/Bin/Linux"), 0);
    ASSERT_TRUE(Database::Initialize());
    {
        ConfigurationDatabase configuration;
        ASSERT_TRUE(configuration.Open());
        EXPECT_TRUE(configuration.Validate());

        LocalizationDatabase localization;
        ASSERT_TRUE(localization.Open(u"../../Assets/Text/Localization.sqlite"));
        EXPECT_TRUE(localization.Validate());
        struct Case
        {
            const char* storeLanguage;
            const char* locale;
            const char* audio;
        };
        const Case cases[] = {
            {"english", "en_US", "English(US)"},   {"german", "de_DE", "German"},
            {"brazilian", "pt_BR", "English(US)"}, {"English", "<none>", "<none>"}, // the store's names are lower case
            {"klingon", "<none>", "<none>"},
        };
        for (const Case& c : cases)
        {
            std::string locale =
                QueryOne(localization.GetConnection(),
                         "SELECT Locale from SteamLanguages where SteamLanguage = ? LIMIT 1", c.storeLanguage);
            EXPECT_EQ(locale, c.locale) << c.storeLanguage;
            EXPECT_EQ(QueryOne(localization.GetConnection(),
                               "SELECT AudioLanguage from DefaultAudioLanguages where Locale = ? LIMIT 1",
                               locale.c_str()),
                      c.audio)
                << c.storeLanguage;
        }
        // The text content is loaded without boolean conversion: "true" stays text.
        EXPECT_EQ(QueryOne(localization.GetConnection(),
                           "SELECT Text FROM LocalizedText WHERE Language = 'en_US' AND Tag = ?",
                           "LOC_OPTIONS_ENABLED"),
                  "true");
        // The configuration content converts booleans.
        EXPECT_EQ(QueryOne(configuration.GetConnection(), "SELECT IsMultiplayer FROM Rulesets WHERE Ruleset = ?",
                           "RULESET_TEAMS"),
                  "1");
    }
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
    Database::Shutdown();
}
} // namespace
#endif
