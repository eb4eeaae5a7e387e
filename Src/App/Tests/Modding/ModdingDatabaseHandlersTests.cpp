/*
 * Runs App::ApplyDatabaseItem against a small in-memory database and checks its result, the rows
 * it leaves and the lines it logs. The fixture keeps two databases apart: the framework's own mods
 * database, where StoreItem records a mod and its files, and a target database that receives the
 * contents of those files. A test stores an item, passes the row id to ApplyDatabaseItem together
 * with a set of traits, then reads the target back with CountRows. A second connection to the
 * target shows whether a transaction was left open.
 */
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"

#include "App/Modding/ModdingDatabaseHandlers.h"
#include "Database/Database.h"
#include "Database/MakeHashFunction.h"
#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct HandlerLogCapture final : Modding::ILogger
{
    explicit HandlerLogCapture(std::vector<std::string>* sink) : lines(sink) {}
    void Log(const char* text, int32_t) override { lines->push_back(text); }
    std::vector<std::string>* lines;
};

// Returns the first column of the first row, or -1 when the statement does not prepare or gives no
// row. A missing table therefore can't be mistaken for an empty one, which gives 0.
int64_t CountRows(Database::IDatabaseConnection1* connection, const char* sql)
{
    int64_t count = -1;
    if (Database::DatabaseQuery* query = connection->Prepare(sql))
    {
        if (query->Step())
            count = query->GetColumnInt64(0);
        // A single Step leaves the statement standing on its row. The reset ends that read, so it
        // can't hold a shared-cache lock against the write that follows through m_other.
        query->Reset();
        query->Release();
    }
    return count;
}

// A framework on a fresh mods database with its file service, and a shared-cache target
// database (two connections) with a foreign key the mods' rows can break.
class DatabaseHandlerTest : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        ASSERT_TRUE(Database::Initialize());
        m_bootstrap = Database::CreateConnection(":memory:", Database::kReadWrite | Database::kCreate, nullptr);
        ASSERT_NE(m_bootstrap, nullptr);
        // SQLite functions belong to one connection, so this is done on the bootstrap connection
        // before the schema script and the framework use it.
        RegisterMakeHash(m_bootstrap);
        std::ifstream source(std::string(AUREVANT_SOURCE_DIR) + "/Data/Assets/Database/Modding.sql");
        std::stringstream script;
        script << source.rdbuf();
        ASSERT_TRUE(m_bootstrap->ExecuteScript(script.str().c_str()));
        m_framework.SetLogger(new HandlerLogCapture(&m_log));
        m_framework.SetFileService(new Modding::FileService());
        ASSERT_TRUE(m_framework.Initialize(m_bootstrap, (m_Home + "/Mods.sqlite").c_str()));

        // The shared name lets both connections open the same in-memory database, and kUri makes
        // SQLite read it as a URI instead of a file name. The database lasts until its last
        // connection closes, so each test starts with an empty one.
        const char* uri = "file:handler-target?mode=memory&cache=shared";
        const uint32_t flags = Database::kReadWrite | Database::kCreate | Database::kUri;
        m_target = Database::CreateConnection(uri, flags, nullptr);
        m_other = Database::CreateConnection(uri, flags, nullptr);
        ASSERT_NE(m_target, nullptr);
        ASSERT_NE(m_other, nullptr);
        ASSERT_TRUE(m_target->Execute("PRAGMA foreign_keys = ON;"));
        ASSERT_TRUE(m_target->ExecuteScript("CREATE TABLE Parent(Id INTEGER PRIMARY KEY);"
                                            "CREATE TABLE Child(Id INTEGER, ParentId INTEGER REFERENCES Parent(Id));"
                                            "INSERT INTO Parent VALUES(1);"));
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT stopped SetUp halfway, hence the null checks. The
        // framework is shut down while the bootstrap connection it was given is still open, and
        // Database::Shutdown comes after the connections are released.
        if (m_other)
            m_other->Release();
        if (m_target)
            m_target->Release();
        m_framework.Shutdown();
        if (m_bootstrap)
            m_bootstrap->Release();
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }

    // A mod with one setting (or component) of that id listing the files, written to disk.
    uint32_t StoreItem(const std::string& id, bool setting,
                       const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The counter gives each stored item its own folder and mod id, so several items in one
        // test don't collide: the first is Mod1 with id "mod-1".
        const std::string folder = m_Home + "/Mod" + std::to_string(++m_mods);
        std::filesystem::create_directories(folder);
        ModdingTests::FixtureMod mod{folder + "/Mod.modinfo", "mod-" + std::to_string(m_mods), 1, true};
        // A component is stored as "UpdateDatabase" even in the LocalizedText test. The traits
        // given to ApplyDatabaseItem decide how the files are treated, not this type.
        ModdingTests::FixturePart part{id, setting ? "Custom" : "UpdateDatabase", {}, {}};
        for (const auto& [name, text] : files)
        {
            // An empty text lists the file without writing it, which is how a test gets an item
            // that names a missing file.
            if (!text.empty())
                std::ofstream(folder + "/" + name) << text;
            mod.files.push_back(name);
            part.files.push_back({name, 0});
        }
        (setting ? mod.settings : mod.components).push_back(part);
        const ModdingTests::StoredMod stored = ModdingTests::StoreFixtureMod(m_framework.GetDatabase(), mod);
        const std::vector<uint32_t>& rows = setting ? stored.settings : stored.components;
        // Zero means that no row was stored; callers assert against it before they apply the item.
        return rows.empty() ? 0 : rows[0];
    }

    Database::IDatabaseConnection1* m_bootstrap = nullptr;
    Database::IDatabaseConnection1* m_target = nullptr;
    Database::IDatabaseConnection1* m_other = nullptr;
    Modding::Framework m_framework;
    std::vector<std::string> m_log;
    int m_mods = 0;
};

TEST_F(DatabaseHandlerTest, ItemsApplyAsOneUnitAndAFailedReleaseLeavesNothingOpen)
{
    // Whether the handler repairs (validates) on a failed release or only reports: either way
    // a save point still open afterwards is rolled back, so no write transaction stays open.
    const App::DatabaseHandlerTraits repairing{"T",   nullptr, false, false, "UpdateDatabase", "UpdateDatabase",
                                               false, true,    true};
    const App::DatabaseHandlerTraits reporting{
        "T", nullptr, true, true, "UpdateDatabase", "ModdingUpdateConfigurationDatabase", false, true, false};
    const struct
    {
        const char* name;
        const App::DatabaseHandlerTraits* traits;
        const char* sql;
        bool result;
        int64_t children;
    } cases[] = {
        {"valid, component", &repairing, "INSERT INTO Child VALUES(1, 1);", true, 1},
        {"violating, component", &repairing, "INSERT INTO Child VALUES(2, 1); INSERT INTO Child VALUES(3, 99);", false,
         0},
        {"valid, setting", &reporting, "INSERT INTO Child VALUES(4, 1);", true, 1},
        {"violating, setting", &reporting, "INSERT INTO Child VALUES(5, 1); INSERT INTO Child VALUES(6, 99);", false,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Parent rows stay between cases. The NULL insert below adds ids 2, 3, 4 and 5 over the
        // four cases, so parent 99 is still missing whenever a violating case refers to it.
        ASSERT_TRUE(m_target->Execute("DELETE FROM Child;"));
        m_log.clear();
        // The id holds a quote and a DROP TABLE to show that it is not run as SQL. If Child were
        // dropped, CountRows would give -1 and the check below would fail.
        const uint32_t row = StoreItem(std::string("item \"") + c.name + "\"; DROP TABLE Child; --",
                                       c.traits->bySetting, {{"Rows.sql", c.sql}});
        ASSERT_NE(row, 0u);
        EXPECT_EQ(App::ApplyDatabaseItem(*c.traits, &m_framework, m_target, row), c.result);
        // In the violating cases the first insert is valid by itself, yet the count must be 0: the
        // whole item is undone, not just the row that points to parent 99.
        EXPECT_EQ(CountRows(m_target, "SELECT count(*) FROM Child;"), c.children);
        // Another connection on the shared cache can still write.
        EXPECT_TRUE(m_other->Execute("INSERT INTO Parent VALUES(NULL);"));
        const bool released = std::find(m_log.begin(), m_log.end(), "Successfully released save point.") != m_log.end();
        EXPECT_EQ(released, c.result);
    }
}

TEST_F(DatabaseHandlerTest, FilesAreLoadedByKindAndMissingOnesReported)
{
    const App::DatabaseHandlerTraits texts{"T",  nullptr, false, true, "LocalizedText", "LocalizedText",
                                           true, false,   false};
    // "Rows.XML" has its extension in capitals to show that the kind is chosen without regard to
    // case. Its Child element names the table and its attributes the columns.
    const uint32_t row = StoreItem("texts", false,
                                   {{"../Outside.xml", ""},
                                    {"Gone.xml", ""},
                                    {"Rows.XML", "<Content><Child><Row Id=\"7\" ParentId=\"1\"/></Child></Content>"},
                                    {"Notes.txt", "words"}});
    ASSERT_NE(row, 0u);
    m_log.clear();
    // The result is true although three of the four files can't be loaded: those are logged and
    // passed over, and the save point is still released.
    EXPECT_TRUE(App::ApplyDatabaseItem(texts, &m_framework, m_target, row));
    // A path the mod's folder does not hold is not found (its loading warned); a listed file
    // that is missing on disk fails to load.
    EXPECT_EQ(m_log, (std::vector<std::string>{
                         "Creating database save point.", "LocalizedText - Loading ../Outside.xml",
                         "LocalizedText - Could not find file.", "LocalizedText - Loading Gone.xml",
                         "LocalizedText - Error Loading XML.", "LocalizedText - Loading Rows.XML",
                         "LocalizedText - Loading Notes.txt", "LocalizedText - Could not load file. Unknown extension.",
                         "Successfully released save point."}));
    EXPECT_EQ(CountRows(m_target, "SELECT count(*) FROM Child WHERE Id = 7;"), 1);

    // Without a connection nothing is loaded and nothing fails; an item without a mod gives
    // the kind's answer.
    m_log.clear();
    EXPECT_TRUE(App::ApplyDatabaseItem(texts, &m_framework, nullptr, row));
    EXPECT_TRUE(App::ApplyDatabaseItem(texts, &m_framework, m_target, 999999));
    const App::DatabaseHandlerTraits gameplay{"T",   nullptr, false, false, "UpdateDatabase", "UpdateDatabase",
                                              false, true,    true};
    // The same unknown row id gives true with the text traits and false with these.
    EXPECT_FALSE(App::ApplyDatabaseItem(gameplay, &m_framework, m_target, 999999));
}
} // namespace
