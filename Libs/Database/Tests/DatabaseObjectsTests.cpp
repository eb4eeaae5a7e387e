/*
 * Checks the database objects as wholes: opening, validating, the writable debug copy, the
 * full-text search, and the trace they leave when opened and deleted. The first test works on real
 * files in a temporary folder, one a good database and one junk. The second uses paths that do not
 * exist, because the trace records attempts and deletions whether or not a file opens. Each test
 * initialises the layer itself and shuts it down after its objects are gone.
 */
#include "Database/ConfigurationDatabase.h"
#include "Database/FullTextSearch.h"
#include "Database/GameplayDatabase.h"
#include "Database/LocalizationDatabase.h"

#include "Database/Database.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
TEST(DatabaseObjectsTest, OpenValidateAndDebugCopy)
{
    ASSERT_TRUE(Database::Initialize());
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/dbobjXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string good = folder + "/good.sqlite", junk = folder + "/junk.sqlite";
    {
        Database::IDatabaseConnection1* writer =
            Database::CreateConnection(good.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->Execute("CREATE TABLE T(V)"));
        // Released before the objects below open the same file.
        writer->Release();
        std::ofstream(junk) << std::string(4096, 'x');
    }
    {
        // The block destroys all the objects before the connection count is checked.
        LocalizationDatabase localization;
        ASSERT_TRUE(localization.Open(good.c_str()));
        EXPECT_TRUE(localization.Validate());
        EXPECT_NE(localization.GetConnection(), nullptr);
        GameplayDatabase gameplay;
        EXPECT_FALSE(gameplay.Validate()); // never opened
        EXPECT_FALSE(gameplay.Open((folder + "/missing.sqlite").c_str()));

        ConfigurationDatabase configuration;
        // The result is not asserted: SQLite reads a file's header only when it first needs it, so
        // opening junk can succeed and Validate is what detects it.
        configuration.Open(junk.c_str(), "../../Assets/Configuration/Data/");
        EXPECT_FALSE(configuration.Validate()); // not a database
        EXPECT_EQ(configuration.GetDataFolder(), "../../Assets/Configuration/Data/");
        std::string debug = folder + "/DebugConfiguration.sqlite";
        EXPECT_TRUE(configuration.SetupDebugCopy(debug.c_str(), "Configuration - Debug"));
        EXPECT_EQ(access(debug.c_str(), F_OK), 0);
        // The copy is writable, unlike the shipped database.
        ASSERT_NE(configuration.GetDebugConnection(), nullptr);
        // IF NOT EXISTS lets the statement succeed whether or not the copy already holds T.
        EXPECT_TRUE(configuration.GetDebugConnection()->Execute("CREATE TABLE IF NOT EXISTS T(V)"));

        FullTextSearch search;
        EXPECT_TRUE(search.Initialize());
        EXPECT_TRUE(search.Initialize()); // already open
        search.Shutdown();
        EXPECT_FALSE(search.IsOpen());
    }
    EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
    Database::Shutdown();
    std::system(("rm -rf '" + folder + "'").c_str());
}

// The objects trace their opening and their deletion, so the shut-down order can be checked.
TEST(DatabaseObjectsTest, TraceShowsOpenAndDeleteInOrder)
{
    ASSERT_TRUE(Database::Initialize());
    Platform::StandInTrace::Enable();
    {
        // Created on the heap so that the test decides the order of deletion.
        auto* configuration = new ConfigurationDatabase();
        auto* gameplay = new GameplayDatabase();
        auto* localization = new LocalizationDatabase();
        localization->Open("/nonexistent/Localization.sqlite");
        EXPECT_FALSE(configuration->SetupDebugCopy("/nonexistent/Cache/DebugConfiguration.sqlite",
                                                   "Configuration - Debug"));
        EXPECT_EQ(configuration->GetDebugConnection(), nullptr);
        // Deleting this object gives two trace lines, its debug part first and then itself, even
        // though the debug copy never opened.
        delete configuration;
        delete gameplay;
        delete localization;
    }
    EXPECT_EQ(Platform::StandInTrace::Take(),
              (std::vector<std::string>{"Localization Open /nonexistent/Localization.sqlite",
                                        "Configuration - Debug Open /nonexistent/Cache/DebugConfiguration.sqlite",
                                        "Configuration - Debug Delete", "Configuration Delete", "Gameplay Delete",
                                        "Localization Delete"}));
    // Tracing is global, so it is switched off before other tests run.
    Platform::StandInTrace::Disable();
    Database::Shutdown();
}
} // namespace
