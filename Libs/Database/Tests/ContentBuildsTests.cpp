/*
 * Runs the configuration, gameplay and localization content builds, and the load context that
 * reads single files, against fixture folders, then checks load order, failures and log lines. A
 * typical test fills a fresh RunTree with content, builds it into an in-memory database or opens a
 * database object on it, and reads the outcome back with Column. The fixture keeps the database
 * layer initialised around each test body and records log lines in m_log. Connections from Memory
 * must be released before a test ends, because TearDown expects none to be open.
 */
#include "DatabaseTestSupport.h"
#include "RunTree.h"

#include "Database/ConfigurationDatabase.h"
#include "Database/ContentBuilds.h"
#include "Database/Database.h"
#include "Database/DatabaseLoadContext.h"
#include "Database/DatabaseLogger.h"
#include "Database/GameplayDatabase.h"
#include "Database/LocalizationDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace DatabaseTests;

// gtest calls SetUp, the body and TearDown between the fixture's constructor and destructor, so
// m_log is installed before the layer starts and stays until it has shut down.
class ContentBuildsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Database::Initialize()); }
    void TearDown() override
    {
        // Counted before Shutdown, so a connection that a test left open fails that test.
        EXPECT_EQ(Database::Test::GetOpenConnectionCount(), 0);
        Database::Shutdown();
    }

    // SQLite gives each ":memory:" open its own empty database, so two calls share no tables. The
    // caller must release the result.
    static Database::IDatabaseConnection1* Memory()
    {
        return Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate,
                                          new DatabaseLogger("Test"));
    }

    ScopedLogTarget m_log;
};

// Widens byte by byte without decoding UTF-8, so only ASCII text comes out right.
std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Schema files load first and once, then the data files in code-unit order (upper case before
// lower case), for both folder builds.
TEST_F(ContentBuildsTest, SchemaFirstThenDataInCodeUnitOrder)
{
    for (const char* database : {"Configuration", "Gameplay"})
    {
        RunTree tree;
        tree.CopyContent(ContentFolder("Ordering"), std::string(database) + "/Data");
        Database::IDatabaseConnection1* connection = Memory();
        ASSERT_NE(connection, nullptr);
        const bool built = std::string(database) == "Configuration"
                               ? ContentBuilds::BuildConfiguration(connection, ContentBuilds::kConfigurationData)
                               : ContentBuilds::BuildGameplay(connection, ContentBuilds::kGameplayData);
        EXPECT_TRUE(built) << database;
        // Sorting all three by name would give B, Types, a, since 'B' is 0x42, 'T' 0x54 and 'a'
        // 0x61; Types comes first only because schema files precede data. A sort that ignored case
        // would put a before B.
        EXPECT_EQ(Column(connection, "SELECT File FROM Loaded ORDER BY Id"), "Types,B,a") << database;
        connection->Release();
    }
}

// A byte-order mark is skipped, an empty file adds nothing, extensions are compared without
// regard to case, and a text file is neither loaded nor collected.
TEST_F(ContentBuildsTest, ByteOrderMarkEmptyFileAndExtensions)
{
    const std::string mixed = ContentFolder("Mixed");
    std::string dumps[2];
    const char* files[] = {"Plain.xml", "Bom.xml"};
    const std::string scratch = MakeTempFolder();
    // The same schema and rows go into two separate databases, once from a file without the mark
    // and once from one with it, so that the dumps can be compared.
    for (int i = 0; i < 2; ++i)
    {
        Database::IDatabaseConnection1* connection = Memory();
        {
            // The inner block ends the context before the connection it works on is released.
            DatabaseLoadContext context(connection, true);
            ASSERT_TRUE(context.LoadFile(U16(mixed + "/Schema.sql").c_str()));
            ASSERT_TRUE(context.LoadFile(U16(mixed + "/" + files[i]).c_str())) << files[i];
            // Taken before the empty file loads, so the second dump shows whether that file
            // changed anything.
            const std::string before = Dump(connection, scratch);
            EXPECT_TRUE(context.LoadFile(U16(mixed + "/Empty.xml").c_str()));
            EXPECT_EQ(Dump(connection, scratch), before);
            dumps[i] = before;
        }
        connection->Release();
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    // Two equally empty dumps would also compare equal, so one known row is looked for as well.
    EXPECT_NE(dumps[0].find("'stone',3,1"), std::string::npos) << dumps[0];

    Database::IDatabaseConnection1* connection = Memory();
    {
        DatabaseLoadContext context(connection, true);
        ASSERT_TRUE(context.LoadFile(U16(mixed + "/Schema.sql").c_str()));
        const std::string scratchText = scratch + "/x.TXT";
        // The text file holds valid SQL: had it been run as a script, the table Never would exist
        // and the count below would be 1.
        std::ofstream(scratchText) << "CREATE TABLE Never(A);";
        EXPECT_FALSE(context.LoadFile(U16(scratchText).c_str()));
        EXPECT_TRUE(context.LoadFile(U16(mixed + "/Upper.XML").c_str()));
        EXPECT_EQ(Column(connection, "SELECT COUNT(*) FROM Words"), "2");
        EXPECT_EQ(Column(connection, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Never'"), "0");
    }
    connection->Release();

    std::vector<std::u16string> list;
    // The lower-case pattern has to match Upper.XML too, while Schema.sql stays out of the list.
    DatabaseLoadContext::CollectFiles(U16(mixed).c_str(), u"*.xml", true, list);
    // A directory has no fixed listing order, so the list is sorted before its names are compared.
    DatabaseLoadContext::SortFiles(list);
    std::string names;
    for (const std::u16string& path : list)
        names += std::string(path.begin() + path.rfind(u'/') + 1, path.end()) + " ";
    EXPECT_EQ(names, "Bom.xml Empty.xml Plain.xml Upper.XML ");
    RemoveFolder(scratch);
}

// Paths are never cut: one longer than 259 units fails with a log line.
TEST_F(ContentBuildsTest, OverlongPathFailsInsteadOfBeingCut)
{
    Database::IDatabaseConnection1* connection = Memory();
    {
        DatabaseLoadContext context(connection, true);
        // 5 + 300 + 4 = 309 units, well over the limit.
        const std::u16string path = u"/tmp/" + std::u16string(300, u'a') + u".sql";
        EXPECT_FALSE(context.ReadFile(path.c_str()));
        EXPECT_FALSE(context.LoadFile(path.c_str()));
        // The two failing calls together leave one such line and one counted failure.
        EXPECT_EQ(m_log.target.Count("the path is too long"), 1);
        EXPECT_EQ(context.GetFailedCount(), 1);
    }
    connection->Release();
}

// A file that ends before its recorded size (a kernel file reports 4,096 bytes and holds
// fewer) fails the read with a log line instead of waiting for bytes that never come.
TEST_F(ContentBuildsTest, FileEndingBeforeItsSizeFailsTheRead)
{
    const char16_t* path = u"/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat info;
    // The test needs a file whose size overstates its content, so it skips where the kernel offers
    // none. The skip returns before a connection is opened, which keeps TearDown's count at zero.
    if (stat("/sys/kernel/mm/transparent_hugepage/enabled", &info) != 0 || info.st_size != 4096)
        GTEST_SKIP() << "no file that lies about its size here";
    Database::IDatabaseConnection1* connection = Memory();
    {
        DatabaseLoadContext context(connection, true);
        EXPECT_FALSE(context.ReadFile(path));
        EXPECT_EQ(m_log.target.Count("the file ended early"), 1);
    }
    connection->Release();
}

// A folder whose every file fails, or an empty or missing one, builds nothing and fails; one
// failing file among good ones is named and counted, and the rest load.
TEST_F(ContentBuildsTest, BuildsFailWhenNothingLoaded)
{
    struct Case
    {
        const char* content; // null: no content folder
        bool built;
        // What Column should return for Items: "<error>" where nothing was built, "first,last"
        // where the good files loaded around the bad Middle.xml.
        const char* items;
    };
    const Case cases[] = {
        {"AllFailing", false, "<error>"},
        {nullptr, false, "<error>"},
        {"PartlyFailing", true, "first,last"},
    };
    for (const Case& c : cases)
    {
        // Three cases on two databases make six builds, each with its own tree and connection.
        for (const char* database : {"Configuration", "Gameplay"})
        {
            RunTree tree;
            if (c.content)
                tree.CopyContent(ContentFolder(c.content), std::string(database) + "/Data");
            // m_log lasts for the whole test, so without this the counts below would include lines
            // from earlier builds.
            m_log.target.Clear();
            Database::IDatabaseConnection1* connection = Memory();
            const bool built = std::string(database) == "Configuration"
                                   ? ContentBuilds::BuildConfiguration(connection, ContentBuilds::kConfigurationData)
                                   : ContentBuilds::BuildGameplay(connection, ContentBuilds::kGameplayData);
            // The null content of the second case must not reach std::string, hence the
            // replacement text.
            const std::string label = std::string(database) + " " + (c.content ? c.content : "(none)");
            EXPECT_EQ(built, c.built) << label;
            EXPECT_EQ(Column(connection, "SELECT Name FROM Items ORDER BY Name"), c.items) << label;
            if (c.content && std::string(c.content) == "PartlyFailing")
            {
                EXPECT_EQ(m_log.target.Count("ERROR: Failed to load ../../Assets/" + std::string(database) +
                                             "/Data/Middle.xml"),
                          1)
                    << label;
                EXPECT_EQ(m_log.target.Count("1 content file(s) failed to load."), 1) << label;
            }
            connection->Release();
        }
    }
}

// Without the schema script the localization build stops and says so.
TEST_F(ContentBuildsTest, LocalizationNeedsItsSchemaScript)
{
    RunTree tree;
    // Only the data script exists. It is valid SQL, so the absent schema script alone accounts for
    // the failure.
    tree.Write("Text/LocalizationDatabase_Data.sql", "SELECT 1;");
    LocalizationDatabase localization;
    EXPECT_FALSE(localization.Open(ContentBuilds::kLocalizationPrebuilt));
    EXPECT_EQ(localization.GetConnection(), nullptr);
    EXPECT_EQ(m_log.target.Count("[Localization] ERROR: Cannot load \\Text\\LocalizationDatabase_Schema.sql"), 1);
}

// The user's "/Text/" content joins the localization build.
TEST_F(ContentBuildsTest, LocalizationLoadsAssetAndUserText)
{
    RunTree tree;
    // The scripts and content files below all write to this table, so it has to exist before any
    // of them runs.
    tree.Write("Text/LocalizationDatabase_Schema.sql", "CREATE TABLE LocalizedText(Language, Tag, Text, "
                                                       "PRIMARY KEY(Language, Tag));");
    // An empty script must not stop the build.
    tree.Write("Text/LocalizationDatabase_Data.sql", "");
    tree.Write("Text/LocalizationDatabase_PostProcessing.sql", "CREATE INDEX ByTag ON LocalizedText(Tag);");
    tree.Write("Text/Menu/Menu.xml", "<Content><LocalizedText><Replace Language=\"en_US\" Tag=\"A\" "
                                     "Text=\"true\"/></LocalizedText></Content>");
    tree.Write("UI/Text/Extra.sql", "INSERT INTO LocalizedText VALUES('en_US', 'B', 'ui');");
    // This script lies directly in Text and is not one of the LocalizationDatabase scripts, so its
    // row C must stay out of the result.
    tree.Write("Text/Ignored.sql", "INSERT INTO LocalizedText VALUES('en_US', 'C', 'never');");
    // Write places files under the assets, so the user's file is made through the shell. The
    // double quotes around the SQL let its single quotes reach the file.
    std::system(("mkdir -p '" + tree.Documents() +
                 "/Text' && echo \"INSERT INTO LocalizedText VALUES('en_US', "
                 "'D', 'user');\" > '" +
                 tree.Documents() + "/Text/Mine.sql'")
                    .c_str());
    LocalizationDatabase localization(tree.Documents16());
    ASSERT_TRUE(localization.Open(ContentBuilds::kLocalizationPrebuilt));
    // A comes from the XML below Text, B from UI/Text and D from the user's folder; C is absent.
    EXPECT_EQ(Column(localization.GetConnection(), "SELECT Tag || '=' || Text FROM LocalizedText ORDER BY Tag"),
              "A=true,B=ui,D=user");
    // The index exists only if the post-processing script ran.
    EXPECT_EQ(Column(localization.GetConnection(), "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                                   "name = 'ByTag'"),
              "ByTag");
}

// Hostile content: the build goes on past every bad file, nothing crashes, and no file
// appears outside the database.
TEST_F(ContentBuildsTest, HostileContentIsSurvived)
{
    RunTree tree;
    tree.CopyContent(ContentFolder("PartlyFailing"), "Configuration/Data");
    const std::string data = tree.Assets() + "/Configuration/Data";
    tree.Write("Configuration/Data/Truncated.xml", "<?xml version=\"1.0\"?><Content><Items><Row Name=\"cut");
    {
        // The block closes the stream, so the whole file is on disk before the build reads it.
        std::ofstream big(data + "/Big.xml", std::ios::binary);
        big << "<Content><Items>";
        const std::string row = "<Row Name=\"" + std::string(80, 'x') + "\"/>";
        // A row is 11 + 80 + 3 = 94 bytes, so the loop writes 111,551 rows and stops just past 10
        // MiB. None of them may remain in Items, although each row is complete in itself.
        for (size_t written = 0; written < 10u * 1024u * 1024u; written += row.size())
            big << row;
        // no closing tags: a 10 MB file that is not well-formed
    }
    const std::string outside = tree.Root() + "/outside.sqlite";
    // If the attach went through, SQLite would create outside.sqlite to hold Leak; the stat below
    // has to find no such file.
    tree.Write("Configuration/Data/Schema/Attach.sql", "ATTACH DATABASE '" + outside +
                                                           "' AS other;\n"
                                                           "CREATE TABLE other.Leak(A);");
    // The link points back at its own parent folder, so a walk that followed it without limit
    // would never end.
    ASSERT_EQ(symlink(data.c_str(), (data + "/Loop").c_str()), 0);
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this name cannot be decoded. The content is
    // well-formed, yet its row "odd" is not expected in Items.
    tree.Write("Configuration/Data/Bad\xff\xfeName.xml", "<Content><Items><Row Name=\"odd\"/></Items></Content>");

    ConfigurationDatabase configuration(tree.Documents16());
    ASSERT_TRUE(configuration.Open());
    EXPECT_EQ(Column(configuration.GetConnection(), "SELECT Name FROM Items ORDER BY Name"), "first,last");
    struct stat info;
    EXPECT_NE(stat(outside.c_str(), &info), 0);
    EXPECT_GE(m_log.target.Count("Failed to load"), 4);
}
} // namespace
