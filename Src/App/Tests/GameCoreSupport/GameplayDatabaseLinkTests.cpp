// The gameplay database and the sample gameplay library: the application's start-up installs
// the link, Open hands the connection to the context, Validate takes the context's check, and
// the context never keeps a connection that is closed.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Host/GameCoreDatabaseLink.h"
#include "App/GameCoreSupport/Host/GameCore_Library.h"
#include "App/Vlq6App.h"
#include "Database/Database.h"
#include "Database/GameplayContextLink.h"
#include "Database/GameplayDatabase.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using GameCoreTest::GameCoreFixture;

constexpr const char* kCheckSwitch = "AUREVANT_SAMPLE_DATABASE_CHECK";

std::string Count(Database::IDatabaseConnection1* connection, const char* sql)
{
    Database::DatabaseQuery* query = connection->Prepare(sql);
    if (!query)
        return "no query";
    const std::string count = query->Step() ? std::to_string(query->GetColumnInt(0)) : "no row";
    query->Release();
    return count;
}

std::string TableCount(Database::IDatabaseConnection1* connection)
{
    return Count(connection, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
}

// Runs in the staged program folder, where the gameplay content and its prebuilt file sit,
// with the databases set up as the application's start-up does.
class GameplayDatabaseLinkTest : public GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        unsetenv(kCheckSwitch);
        ASSERT_NE(getcwd(m_SavedFolder, sizeof m_SavedFolder), nullptr);
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
        ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
        ASSERT_TRUE(m_pApp->SetupDatabase());
        m_Documents = Platform::Utf8ToUtf16(m_pApp->GetProductFolder());
    }
    void TearDown() override
    {
        m_pApp->ReleaseDatabases();
        unsetenv(kCheckSwitch);
        EXPECT_EQ(chdir(m_SavedFolder), 0);
        GameCoreFixture::TearDown();
    }

    // The sample's database lines (context 64 and 65) and its creations, in order.
    std::vector<std::string> DatabaseTrace() const
    {
        std::vector<std::string> lines = Trace();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) {
                                       return line.rfind("ctx 64", 0) != 0 && line.rfind("ctx 65", 0) != 0 &&
                                              line.rfind("create", 0) != 0;
                                   }),
                    lines.end());
        return lines;
    }

    char m_SavedFolder[4096] = {};
    std::u16string m_Documents;
};

TEST_F(GameplayDatabaseLinkTest, StartUpInstallsTheLinkAndShutDownRemovesIt)
{
    EXPECT_EQ(GameplayContextLink::Get(), &GameCoreDatabaseLink::Get());
    m_pApp->ReleaseDatabases();
    EXPECT_EQ(GameplayContextLink::Get(), nullptr);
}

// Validate needs both the connection's own check and the library's; the library sees the
// tables of the connection it was handed and is asked about that same connection.
TEST_F(GameplayDatabaseLinkTest, HandOverAndCheckFollowTheSample)
{
    struct Case
    {
        const char* name;
        const char* sampleSwitch; // null: the sample's default
        bool breakForeignKey;
        bool valid;
        const char* sampleAnswer;
    };
    const Case cases[] = {
        {"both pass", nullptr, false, true, "ctx 65 yes"},
        {"sample refuses", "0", false, false, "ctx 65 no"},
        {"foreign key broken", "1", true, false, "ctx 65 yes"},
        {"both fail", "0", true, false, "ctx 65 no"},
    };
    ASSERT_NE(LoadSample(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.sampleSwitch)
            setenv(kCheckSwitch, c.sampleSwitch, 1);
        else
            unsetenv(kCheckSwitch);
        ClearTrace();
        std::string tables;
        {
            GameplayDatabase gameplay(m_Documents);
            ASSERT_TRUE(gameplay.Open());
            Database::IDatabaseConnection1* connection = gameplay.GetConnection();
            tables = TableCount(connection);
            ASSERT_NE(tables, "0");
            if (c.breakForeignKey)
            {
                ASSERT_TRUE(connection->Execute("PRAGMA foreign_keys = OFF"));
                ASSERT_TRUE(connection->Execute("INSERT INTO Types(Type, Kind) VALUES ('TYPE_STRAY', 'KIND_NOWHERE')"));
            }
            EXPECT_EQ(gameplay.Validate(), c.valid);
        }
        const std::vector<std::string> expected = {"ctx 64 tables " + tables, c.sampleAnswer, "ctx 64 none"};
        EXPECT_EQ(DatabaseTrace(), expected);
    }
}

// A loaded library whose context does not exist yet gets it created by the hand-over; a
// revert takes the old connection back and hands over the new one.
TEST_F(GameplayDatabaseLinkTest, HandOverCreatesTheContextAndRevertHandsOverAgain)
{
    ASSERT_TRUE(GameCore::LoadGameplayDll(GameCoreTest::kSamplePath));
    ClearTrace();
    GameplayDatabase gameplay(m_Documents);
    ASSERT_TRUE(gameplay.Open());
    const std::string tables = TableCount(gameplay.GetConnection());
    ASSERT_TRUE(gameplay.GetConnection()->Execute("CREATE TABLE Scratch(Id INTEGER)"));
    ASSERT_TRUE(gameplay.RevertToOriginal());
    EXPECT_EQ(TableCount(gameplay.GetConnection()), tables);
    const std::vector<std::string> expected = {"create 1", "ctx 64 tables " + tables, "ctx 64 none",
                                               "ctx 64 tables " + tables};
    EXPECT_EQ(DatabaseTrace(), expected);
    EXPECT_TRUE(gameplay.Validate());
}

// Without a library the hand-over and the check are skipped: the connection's own check
// decides, and nothing is created.
TEST_F(GameplayDatabaseLinkTest, NoLibraryLeavesTheConnectionsCheckAlone)
{
    ClearTrace();
    GameplayDatabase gameplay(m_Documents);
    ASSERT_TRUE(gameplay.Open());
    EXPECT_TRUE(gameplay.Validate());
    ASSERT_TRUE(gameplay.GetConnection()->Execute("PRAGMA foreign_keys = OFF"));
    ASSERT_TRUE(
        gameplay.GetConnection()->Execute("INSERT INTO Types(Type, Kind) VALUES ('TYPE_STRAY', 'KIND_NOWHERE')"));
    EXPECT_FALSE(gameplay.Validate());
    EXPECT_TRUE(DatabaseTrace().empty());
}
} // namespace
