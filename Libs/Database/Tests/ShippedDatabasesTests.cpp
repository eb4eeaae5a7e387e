#include "Database/ConfigurationDatabase.h"
#include "Database/LocalizationDatabase.h"

#include "Database/Database.h"

#include <gtest/gtest.h>

#include <string>

#ifdef AUREVANT_SHIPPED_ASSETS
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

// The build turns the SQL text of Data/ into databases that open read-only, pass their check,
// and answer the language queries the application makes at start-up.
TEST(ShippedDatabasesTest, BuiltDatabasesOpenValidateAndAnswer)
{
    ASSERT_TRUE(Database::Initialize());
    {
        ConfigurationDatabase configuration;
        ASSERT_TRUE(configuration.Open(AUREVANT_SHIPPED_ASSETS "/Database/Configuration.sqlite",
                                       AUREVANT_SHIPPED_ASSETS "/Configuration/Data/"));
        EXPECT_TRUE(configuration.Validate());

        LocalizationDatabase localization;
        ASSERT_TRUE(localization.Open(AUREVANT_SHIPPED_ASSETS "/Text/Localization.sqlite"));
        EXPECT_TRUE(localization.Validate());
        struct Case
        {
            const char* storeLanguage;
            const char* locale;
            const char* audio;
        };
        const Case cases[] = {
            {"english", "en_US", "English(US)"},
            {"german", "de_DE", "German"},
            {"brazilian", "pt_BR", "English(US)"},
            {"English", "<none>", "<none>"}, // the store's names are lower case
            {"klingon", "<none>", "<none>"},
        };
        for (const Case& c : cases)
        {
            std::string locale = QueryOne(localization.GetConnection(),
                                          "SELECT Locale from SteamLanguages where SteamLanguage = ? LIMIT 1",
                                          c.storeLanguage);
            EXPECT_EQ(locale, c.locale) << c.storeLanguage;
            EXPECT_EQ(QueryOne(localization.GetConnection(),
                               "SELECT AudioLanguage from DefaultAudioLanguages where Locale = ? LIMIT 1",
                               locale.c_str()),
                      c.audio)
                << c.storeLanguage;
        }
        // Shipped databases are never written by the program.
        EXPECT_FALSE(localization.GetConnection()->Execute("DELETE FROM SteamLanguages"));
    }
    Database::Shutdown();
}
} // namespace
#endif
