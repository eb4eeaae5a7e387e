#include "DatabaseTestSupport.h"
#include "RunTree.h"

#include "Database/ConfigurationDatabase.h"
#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/GameplayContextLink.h"
#include "Database/GameplayDatabase.h"
#include "Database/LocalizationDatabase.h"
#include "Database/ModdingDatabase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
using namespace DatabaseTests;

class ApplicationDatabasesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Database::Initialize()); }
    void TearDown() override
    {
        GameplayContextLink::Install(nullptr);
        EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
        Database::Shutdown();
    }

    ScopedLogTarget m_log;
};

// A context that counts the tables it is handed and answers the check as told.
class FakeContextLink final : public GameplayContextLink
{
public:
    bool HandOver(Database::IDatabaseConnection1* connection) override
    {
        handed = connection;
        if (connection)
            tables = Column(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
        else
            ++takenBack;
        return hasContext;
    }
    bool Check(Database::IDatabaseConnection1*, bool& context) override
    {
        context = hasContext;
        return answer;
    }

    bool hasContext = true;
    bool answer = true;
    Database::IDatabaseConnection1* handed = nullptr;
    std::string tables;
    int takenBack = 0;
};

// Built once: a revert copies the staging database again and reads no content file, even
// with the content folder gone. An unchanged database is not reverted; an index alone counts
// as a change.
TEST_F(ApplicationDatabasesTest, ConfigurationRevertCopiesFromStaging)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Configuration/Data");
    ConfigurationDatabase configuration(tree.Documents16());
    ASSERT_TRUE(configuration.Open());
    EXPECT_EQ(configuration.GetURI(), "file:configuration-0?mode=memory&cache=shared");
    EXPECT_FALSE(configuration.RevertToOriginal());
    EXPECT_EQ(configuration.GetURI(), "file:configuration-0?mode=memory&cache=shared");

    tree.Remove("Configuration");
    m_log.target.Clear();
    ASSERT_TRUE(configuration.GetConnection()->Execute("UPDATE Items SET Name = 'changed' WHERE Name = 'first'"));
    EXPECT_TRUE(configuration.RevertToOriginal());
    EXPECT_EQ(configuration.GetURI(), "file:configuration-1?mode=memory&cache=shared");
    EXPECT_EQ(Column(configuration.GetConnection(), "SELECT Name FROM Items ORDER BY Name"), "first,last");
    EXPECT_EQ(m_log.target.Count("Failed to load"), 0);
    EXPECT_EQ(m_log.target.Count("no content file"), 0);

    ASSERT_TRUE(configuration.GetConnection()->Execute("CREATE INDEX ItemsByName ON Items(Name)"));
    EXPECT_TRUE(configuration.RevertToOriginal());
    EXPECT_EQ(Column(configuration.GetConnection(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                                    "name = 'ItemsByName'"),
              "0");
}

// Gameplay: a revert moves to the next URI and rebuilds; a second connection on the URI (as
// the gameplay library opens one) sees the object's rows.
TEST_F(ApplicationDatabasesTest, GameplayRevertMovesToNextUri)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Gameplay/Data");
    GameplayDatabase gameplay(tree.Documents16());
    EXPECT_STREQ(gameplay.GetURI(), "file:gameplay-0?mode=memory&cache=shared");
    ASSERT_TRUE(gameplay.Open());
    EXPECT_FALSE(gameplay.RevertToOriginal());
    EXPECT_STREQ(gameplay.GetURI(), "file:gameplay-0?mode=memory&cache=shared");

    ASSERT_TRUE(gameplay.GetConnection()->Execute("DELETE FROM Items"));
    EXPECT_TRUE(gameplay.RevertToOriginal());
    EXPECT_STREQ(gameplay.GetURI(), "file:gameplay-1?mode=memory&cache=shared");
    Database::IDatabaseConnection1* library =
        Database::CreateConnection(gameplay.GetURI(), Database::kReadOnly | Database::kUri, nullptr);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(Column(library, "SELECT Name FROM Items ORDER BY Name"), "first,last");
    library->Release();
}

// Open hands the connection to the game context; Validate needs both the connection's check
// and the context's answer, and skips the context when there is none.
TEST_F(ApplicationDatabasesTest, GameplayHandOverAndContextCheck)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Gameplay/Data");
    struct Case
    {
        bool hasContext;
        bool answer;
        bool valid;
    };
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, false, true}};
    for (const Case& c : cases)
    {
        FakeContextLink link;
        link.hasContext = c.hasContext;
        link.answer = c.answer;
        GameplayContextLink::Install(&link);
        GameplayDatabase gameplay;
        ASSERT_TRUE(gameplay.Open());
        EXPECT_EQ(link.handed, gameplay.GetConnection());
        EXPECT_EQ(link.tables, "1");
        EXPECT_EQ(gameplay.Validate(), c.valid) << c.hasContext << c.answer;
        GameplayContextLink::Install(nullptr);
    }
}

// The context never keeps a connection that has been closed: a revert takes the old one back
// before handing over the new one, and so does the database's destruction.
TEST_F(ApplicationDatabasesTest, GameplayConnectionTakenBackBeforeClose)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Gameplay/Data");
    FakeContextLink link;
    GameplayContextLink::Install(&link);
    {
        GameplayDatabase gameplay;
        ASSERT_TRUE(gameplay.Open());
        Database::IDatabaseConnection1* first = gameplay.GetConnection();
        ASSERT_TRUE(first->Execute("CREATE TABLE Extra(Id INTEGER)"));
        ASSERT_TRUE(gameplay.RevertToOriginal());
        EXPECT_EQ(link.takenBack, 1);
        EXPECT_EQ(link.handed, gameplay.GetConnection());
        EXPECT_EQ(link.tables, "1");
    }
    EXPECT_EQ(link.takenBack, 2);
    EXPECT_EQ(link.handed, nullptr);
}

// Content that breaks a deferred foreign key is loaded again with foreign keys off: every row
// once, foreign keys stay off, and the violation shows in Validate and the log.
TEST_F(ApplicationDatabasesTest, GameplayDeferredKeyViolationLoadsWithKeysOff)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("BrokenKeys"), "Gameplay/Data");
    GameplayDatabase gameplay;
    ASSERT_TRUE(gameplay.Open());
    Database::IDatabaseConnection1* connection = gameplay.GetConnection();
    EXPECT_EQ(Column(connection, "SELECT COUNT(*) FROM Kinds"), "2");
    EXPECT_EQ(Column(connection, "SELECT Type FROM Types ORDER BY Type"), "TYPE_ONE,TYPE_THREE,TYPE_TWO");
    EXPECT_EQ(Column(connection, "PRAGMA foreign_keys"), "0");
    m_log.target.Clear();
    EXPECT_FALSE(gameplay.Validate());
    EXPECT_GE(m_log.target.Count("[Gameplay] Warning: "), 1);
    EXPECT_GE(m_log.target.Count("Types"), 1);
}

// The localization revert rolls back on the same connection; when the rollback cannot be
// made and the reopen fails, the revert says so.
TEST_F(ApplicationDatabasesTest, LocalizationRevert)
{
    RunTree tree;
    tree.Write("Text/LocalizationDatabase_Schema.sql", "CREATE TABLE LocalizedText(Language, Tag, Text);");
    tree.Write("Text/LocalizationDatabase_Data.sql", "INSERT INTO LocalizedText VALUES('en_US', 'A', 'one');");
    LocalizationDatabase localization;
    ASSERT_TRUE(localization.Open(ContentBuilds::kLocalizationPrebuilt));
    EXPECT_FALSE(localization.Open(ContentBuilds::kLocalizationPrebuilt)); // already open
    Database::IDatabaseConnection1* connection = localization.GetConnection();
    EXPECT_FALSE(localization.RevertToOriginal());
    ASSERT_TRUE(connection->Execute("UPDATE LocalizedText SET Text = 'two'"));
    EXPECT_TRUE(localization.RevertToOriginal());
    EXPECT_EQ(localization.GetConnection(), connection);
    EXPECT_EQ(Column(connection, "SELECT Text FROM LocalizedText"), "one");

    // Without its save point the revert must reopen, and without content that fails.
    ASSERT_TRUE(connection->Execute("RELEASE Origin"));
    ASSERT_TRUE(connection->Execute("UPDATE LocalizedText SET Text = 'three'"));
    tree.Remove("Text");
    EXPECT_FALSE(localization.RevertToOriginal());
    EXPECT_EQ(localization.GetConnection(), nullptr);
}

// A second debug copy replaces the first; a file where the Cache folder belongs makes it fail.
TEST_F(ApplicationDatabasesTest, DebugCopies)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Configuration/Data");
    tree.CopyContent(ContentFolder("PartlyFailing"), "Gameplay/Data");
    ConfigurationDatabase configuration(tree.Documents16());
    GameplayDatabase gameplay(tree.Documents16());
    ASSERT_TRUE(configuration.Open());
    ASSERT_TRUE(gameplay.Open());
    struct Case
    {
        bool (*save)(ConfigurationDatabase&, GameplayDatabase&);
        Database::IDatabaseConnection1* connection;
        const char* file;
    };
    const Case cases[] = {
        {[](ConfigurationDatabase& c, GameplayDatabase&) { return c.SaveDebugCopy(); }, configuration.GetConnection(),
         "DebugConfiguration.sqlite"},
        {[](ConfigurationDatabase&, GameplayDatabase& g) { return g.SaveDebugCopy(); }, gameplay.GetConnection(),
         "DebugGameplay.sqlite"},
    };
    const std::string copy = tree.Documents() + "/Cache/";
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.save(configuration, gameplay)) << c.file;
        EXPECT_EQ(ShellQuery(copy + c.file, "SELECT Name FROM Items ORDER BY Name;"), "first\nlast\n");
        ASSERT_TRUE(c.connection->Execute("INSERT INTO Items VALUES('added')"));
        ASSERT_TRUE(c.save(configuration, gameplay));
        EXPECT_EQ(ShellQuery(copy + c.file, "SELECT Name FROM Items ORDER BY Name;"), "added\nfirst\nlast\n");
    }
    RemoveFolder(tree.Documents() + "/Cache");
    std::ofstream(tree.Documents() + "/Cache") << "in the way";
    EXPECT_FALSE(configuration.SaveDebugCopy());
    EXPECT_FALSE(gameplay.SaveDebugCopy());
}

// Without a prebuilt file Modding.sql runs into memory with Make_Hash; a prebuilt file opens
// read-only.
TEST_F(ApplicationDatabasesTest, ModdingDatabase)
{
    RunTree tree;
    tree.Write("Database/Modding.sql", "PRAGMA user_version = 3;\n"
                                       "CREATE TABLE StoredProcedures(Context, Name, SQL);\n"
                                       "INSERT INTO StoredProcedures VALUES('Mods', 'P', 'SELECT 1');\n"
                                       "CREATE TABLE Hashes(Hash);\n"
                                       "INSERT INTO Hashes VALUES(Make_Hash('Mods'));");
    {
        ModdingDatabase modding;
        ASSERT_TRUE(modding.Open());
        EXPECT_EQ(Column(modding.GetConnection(), "PRAGMA user_version"), "3");
        EXPECT_EQ(Column(modding.GetConnection(), "SELECT Hash = Make_Hash('Mods') FROM Hashes"), "1");
        EXPECT_TRUE(modding.GetConnection()->Execute("INSERT INTO Hashes VALUES(1)"));
        // The built database becomes the prebuilt file of the next test.
        Database::IDatabaseConnection1* file = Database::CreateConnection(
            (tree.Assets() + "/Database/Modding.sqlite").c_str(), Database::kReadWrite | Database::kCreate, nullptr);
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(modding.GetConnection()->BackupTo(file));
        file->Release();
    }
    tree.Remove("Database/Modding.sql");
    ModdingDatabase modding;
    ASSERT_TRUE(modding.Open());
    EXPECT_EQ(Column(modding.GetConnection(), "SELECT COUNT(*) FROM Hashes"), "2");
    EXPECT_EQ(Column(modding.GetConnection(), "SELECT Make_Hash('Mods') = Hash FROM Hashes LIMIT 1"), "1");
    EXPECT_FALSE(modding.GetConnection()->Execute("INSERT INTO Hashes VALUES(2)"));
}

// With a prebuilt file present no content file is read: a broken file there leaves no trace.
TEST_F(ApplicationDatabasesTest, PrebuiltFileIsCopiedWithoutReadingContent)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Configuration/Data");
    tree.CopyContent(ContentFolder("PartlyFailing"), "Gameplay/Data");
    {
        ConfigurationDatabase configuration(tree.Documents16());
        GameplayDatabase gameplay(tree.Documents16());
        ASSERT_TRUE(configuration.Open());
        ASSERT_TRUE(gameplay.Open());
        for (auto* connection : {configuration.GetConnection(), gameplay.GetConnection()})
            ASSERT_TRUE(connection->Execute("INSERT INTO Items VALUES('prebuilt')"));
        ASSERT_TRUE(configuration.SaveDebugCopy());
        ASSERT_TRUE(gameplay.SaveDebugCopy());
    }
    std::system(("mkdir -p '" + tree.Assets() + "/Database' && mv '" + tree.Documents() +
                 "/Cache/DebugConfiguration.sqlite' '" + tree.Assets() + "/Database/Configuration.sqlite' && mv '" +
                 tree.Documents() + "/Cache/DebugGameplay.sqlite' '" + tree.Assets() + "/Database/Gameplay.sqlite'")
                    .c_str());
    tree.Write("Configuration/Data/Poison.xml", "<Content><Poison>");
    tree.Write("Gameplay/Data/Poison.xml", "<Content><Poison>");
    m_log.target.Clear();
    ConfigurationDatabase configuration;
    GameplayDatabase gameplay;
    ASSERT_TRUE(configuration.Open());
    ASSERT_TRUE(gameplay.Open());
    for (auto* connection : {configuration.GetConnection(), gameplay.GetConnection()})
        EXPECT_EQ(Column(connection, "SELECT Name FROM Items ORDER BY Name"), "first,last,prebuilt");
    EXPECT_EQ(m_log.target.Count("Poison"), 0);
    EXPECT_EQ(m_log.target.Count("Failed to load"), 0);
}

#ifdef AUREVANT_GAME_DIR
// The build tool's prebuilt files and the databases built at open from the same staged content
// dump the same.
TEST_F(ApplicationDatabasesTest, PrebuiltAndBuiltAtOpenAgree)
{
    RunTree tree;
    const std::string shipped = AUREVANT_GAME_DIR "/Assets";
    for (const char* folder : {"Configuration", "Gameplay", "Text", "Database"})
        tree.CopyContent(shipped + "/" + folder, folder);
    for (const char* prebuilt : {"Database/Configuration.sqlite", "Database/Gameplay.sqlite",
                                 "Text/Localization.sqlite", "Database/Modding.sqlite"})
        tree.Remove(prebuilt);

    const std::string scratch = tree.Root();
    auto shippedDump = [&](const char* file) {
        Database::IDatabaseConnection1* connection =
            Database::CreateConnection((shipped + "/" + file).c_str(), Database::kReadOnly, nullptr);
        const std::string dump = Dump(connection, scratch);
        if (connection)
            connection->Release();
        return dump;
    };
    ConfigurationDatabase configuration;
    GameplayDatabase gameplay;
    LocalizationDatabase localization;
    ModdingDatabase modding;
    ASSERT_TRUE(configuration.Open());
    ASSERT_TRUE(gameplay.Open());
    ASSERT_TRUE(localization.Open(ContentBuilds::kLocalizationPrebuilt));
    ASSERT_TRUE(modding.Open());
    EXPECT_EQ(Dump(configuration.GetConnection(), scratch), shippedDump("Database/Configuration.sqlite"));
    EXPECT_EQ(Dump(gameplay.GetConnection(), scratch), shippedDump("Database/Gameplay.sqlite"));
    EXPECT_EQ(Dump(localization.GetConnection(), scratch), shippedDump("Text/Localization.sqlite"));
    EXPECT_EQ(Dump(modding.GetConnection(), scratch), shippedDump("Database/Modding.sqlite"));
    EXPECT_EQ(m_log.target.Count("ERROR"), 0);
    EXPECT_TRUE(configuration.Validate());
    EXPECT_TRUE(gameplay.Validate());
    EXPECT_TRUE(localization.Validate());
}
#endif
} // namespace
