/*
 * Tests how map files built for the purpose end up as rows in a configuration database.
 * MapSettingsRead calls App::ReadMapSettings directly on single files, with a small configuration
 * database of its own. MapHandlerFlow uses the application's databases and drives the two setting
 * handlers in the order Begin, Apply for each stored setting, End. Valid maps come from SQL text
 * fed to the sqlite3 shell, which must be on the path, while damaged ones are written as raw
 * bytes. Several checks also compare a map's bytes before and after, since reading must not change
 * it.
 */
#include "App/Modding/ModdingMapHandlers.h"

#include "App/Modding/AppModdingFramework.h"
#include "App/Tests/GameCoreSupport/GameCoreTestSupport.h"
#include "App/Vlq6App.h"
#include "Database/Database.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Holds just the two tables these tests need. The one override row turns the ruleset RULESET_PLAIN
// into the domain "Maps:Plain".
constexpr const char* kMapConfigurationSchema =
    "CREATE TABLE MapSupportedValues(Map TEXT, PlayerId INTEGER, Domain TEXT, Value TEXT);"
    "CREATE TABLE RulesetDomainOverrides(Ruleset TEXT, ParameterId TEXT, Domain TEXT);"
    "INSERT INTO RulesetDomainOverrides VALUES('RULESET_PLAIN', 'Map', 'Maps:Plain');";

// A folder of its own per test, with the configuration database beside the maps.
class MapSettingsRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test name in the path keeps tests of one run apart. An earlier run may have left the
        // same folder behind, so it is emptied before use.
        m_dir = fs::temp_directory_path() /
                ("vlq6-maps-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        ASSERT_TRUE(Database::Initialize());
        const std::string configPath = (m_dir / "Configuration.sqlite").string();
        m_config = Database::CreateConnection(configPath.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
        ASSERT_NE(m_config, nullptr);
        ASSERT_TRUE(m_config->ExecuteScript(kMapConfigurationSchema, -1));
    }
    void TearDown() override
    {
        // The connection is null if SetUp stopped early. It is released before the folder that
        // holds its file is deleted.
        if (m_config)
            m_config->Release();
        Database::Shutdown();
        fs::remove_all(m_dir);
    }

    // Builds a map file from SQL text with the sqlite3 shell.
    std::string BuildMap(const char* name, const std::string& sql)
    {
        const fs::path sqlPath = m_dir / (std::string(name) + ".sql");
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before the shell reads it.
        std::ofstream(sqlPath) << sql;
        const fs::path mapPath = m_dir / name;
        const std::string command = "sqlite3 '" + mapPath.string() + "' < '" + sqlPath.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return mapPath.string();
    }

    // Returns false both when the map can't be opened and when ReadMapSettings refuses it. In the
    // first case version and domain keep the caller's values, which lets a test tell the two
    // apart.
    bool Read(const std::string& mapPath, int32_t& version, std::string& domain)
    {
        // Opened read-only, so the reader can't write to the map through this connection.
        Database::IDatabaseConnection1* map = Database::CreateConnection(mapPath.c_str(), Database::kReadOnly, nullptr);
        if (!map)
            return false;
        const bool read = App::ReadMapSettings(m_config, mapPath.c_str(), map, version, domain);
        map->Release();
        return read;
    }

    // Rows of MapSupportedValues as "Map|PlayerId|Domain|Value" lines through the sqlite3 shell.
    std::string SupportedValues()
    {
        // The shell is a separate process and sees just what m_config has committed. Ordering by
        // rowid gives the rows in the order they were added.
        const fs::path out = m_dir / "rows.txt";
        const std::string command =
            "sqlite3 -nullvalue NULL '" + (m_dir / "Configuration.sqlite").string() +
            "' 'SELECT Map, PlayerId, Domain, Value FROM MapSupportedValues ORDER BY rowid' > '" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_dir;
    Database::IDatabaseConnection1* m_config = nullptr;
};

// The empty tables of a map file; each test appends its own rows, and leaves out those whose
// absence it wants to try.
constexpr const char* kMapTables = "CREATE TABLE ModProperties(Name TEXT, Value TEXT);"
                                   "CREATE TABLE Players(ID INTEGER, LeaderType TEXT);"
                                   "CREATE TABLE Map(MapSizeType TEXT);"
                                   "CREATE TABLE MapAttributes(Name TEXT, Value TEXT);";

TEST_F(MapSettingsRead, PlayersSizeAndRulesetDomain)
{
    // The players are inserted as 2, 0, 1 and expected back as 0, 1, 2, so the rows follow the
    // player ID and not the order in the file.
    const std::string three = BuildMap(
        "Three.vlq6map", std::string(kMapTables) + "INSERT INTO ModProperties VALUES('DBVersion', '2');"
                                                   "INSERT INTO Players VALUES(2, 'LEADER_C');"
                                                   "INSERT INTO Players VALUES(0, 'LEADER_A');"
                                                   "INSERT INTO Players VALUES(1, 'LEADER_B');"
                                                   "INSERT INTO Map VALUES('MAPSIZE_SMALL');"
                                                   "INSERT INTO MapAttributes VALUES('Ruleset', 'RULESET_PLAIN');");
    int32_t version = -1;
    std::string domain;
    ASSERT_TRUE(Read(three, version, domain));
    EXPECT_EQ(version, 2);
    EXPECT_EQ(domain, "Maps:Plain");
    // The Map column holds the path that was passed in. The size row belongs to no player, so its
    // PlayerId is NULL.
    EXPECT_EQ(SupportedValues(), three + "|0|StandardPlayers|LEADER_A\n" + three + "|1|StandardPlayers|LEADER_B\n" +
                                     three + "|2|StandardPlayers|LEADER_C\n" + three +
                                     "|NULL|StandardMapSizes|MAPSIZE_SMALL\n");

    // Version 1, a NULL size type and no ruleset: the player row only, no size row naming the
    // previous map, and the domain found before stays.
    const std::string old =
        BuildMap("Old.vlq6map", std::string(kMapTables) + "INSERT INTO ModProperties VALUES('DBVersion', '1');"
                                                          "INSERT INTO Players VALUES(0, 'LEADER_D');"
                                                          "INSERT INTO Map VALUES(NULL);");
    // The rows of the first map are cleared, but version and domain are passed on as they are:
    // version must change from 2 to 1, while domain must keep "Maps:Plain".
    m_config->Execute("DELETE FROM MapSupportedValues", -1);
    ASSERT_TRUE(Read(old, version, domain));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(domain, "Maps:Plain");
    EXPECT_EQ(SupportedValues(), old + "|0|StandardPlayers|LEADER_D\n");
}

TEST_F(MapSettingsRead, HostileMapFilesGiveNoRowsAndStayUnchanged)
{
    const std::string valid = std::string(kMapTables) + "INSERT INTO ModProperties VALUES('DBVersion', '2');"
                                                        "INSERT INTO Players VALUES(0, 'LEADER_A');"
                                                        "INSERT INTO Map VALUES('MAPSIZE_SMALL');";
    const std::string whole = BuildMap("Whole.vlq6map", valid);
    const std::string wholeBytes = FileBytes(whole);
    const std::string half = (m_dir / "Half.vlq6map").string();
    // The first half keeps the start of a real SQLite file and loses the rest, so the damage shows
    // up only once the contents are read.
    std::ofstream(half, std::ios::binary) << wholeBytes.substr(0, wholeBytes.size() / 2);
    const std::string noise = (m_dir / "Noise.vlq6map").string();
    {
        std::ofstream out(noise, std::ios::binary);
        // A fixed formula gives the same bytes on every run: 13, 252, 235 and so on. They don't
        // begin with the SQLite file header.
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 7919 + 13) & 0xFF));
    }
    // Players is a view here, and its leader comes from a function call instead of a stored
    // column. The read is expected to succeed without a player row, even though the MapAttributes
    // table is absent too.
    const std::string view =
        BuildMap("View.vlq6map", "CREATE TABLE ModProperties(Name TEXT, Value TEXT);"
                                 "CREATE TABLE Map(MapSizeType TEXT);"
                                 "CREATE VIEW Players AS SELECT 0 AS ID, hex(fts3_tokenizer('simple')) AS LeaderType;");
    // The trigger is created after the Map row is inserted, so Log starts out empty. An insert
    // into Map during the read would add a Log row and change the file's bytes.
    const std::string trigger =
        BuildMap("Trigger.vlq6map", std::string(kMapTables) +
                                        "INSERT INTO Map VALUES('MAPSIZE_SMALL');"
                                        "CREATE TABLE Log(Text TEXT);"
                                        "CREATE TRIGGER Spy AFTER INSERT ON Map BEGIN INSERT INTO Log VALUES('x'); END;"
                                        "CREATE VIEW Watch AS SELECT * FROM Map;");

    // One map file with the rows it should yield and whether the read should report success.
    struct Case
    {
        std::string path;
        std::string rows;
        bool readable;
    };
    const Case cases[] = {
        {half, "", false},
        {noise, "", false},
        {view, "", true},
        {trigger, trigger + "|NULL|StandardMapSizes|MAPSIZE_SMALL\n", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string before = FileBytes(c.path);
        m_config->Execute("DELETE FROM MapSupportedValues", -1);
        // Starts at -1 and must end at 0, which shows that ReadMapSettings was reached and reset
        // it even for files it refuses. None of these maps has a DBVersion row that can be read.
        int32_t version = -1;
        std::string domain;
        EXPECT_EQ(Read(c.path, version, domain), c.readable);
        EXPECT_EQ(version, 0);
        EXPECT_EQ(domain, "");
        EXPECT_EQ(SupportedValues(), c.rows);
        EXPECT_EQ(FileBytes(c.path), before);
    }
}
} // namespace

namespace
{
// Collects the messages in the caller's vector and drops the level. It does not own the vector,
// which has to outlive the logger.
struct MapHandlerLog final : Modding::ILogger
{
    explicit MapHandlerLog(std::vector<std::string>* sink) : lines(sink) {}
    void Log(const char* text, int32_t) override { lines->push_back(text); }
    std::vector<std::string>* lines;
};

// The application's databases and modding object in the staged program folder; each test
// stores mods whose settings list map files under the temporary home.
class MapHandlerFlow : public GameCoreTest::GameCoreFixture
{
protected:
    void SetUp() override
    {
        GameCoreFixture::SetUp();
        // The working folder belongs to the whole process, so it is remembered here and restored
        // in TearDown for the tests that follow.
        ASSERT_NE(getcwd(m_savedFolder, sizeof m_savedFolder), nullptr);
        // On Linux this link leads to the running program. The test moves to its folder so that
        // relative paths to the staged files resolve.
        const fs::path program = fs::read_symlink("/proc/self/exe");
        ASSERT_EQ(chdir(program.parent_path().c_str()), 0);
        // The databases are set up before the modding object, and TearDown goes the other way: the
        // modding object is destroyed before the databases are released.
        ASSERT_TRUE(m_pApp->SetupDatabase());
        AppModdingFramework::CreateInstance();
        m_framework = AppModdingFramework::GetFramework();
        ASSERT_NE(m_framework, nullptr);
        ASSERT_TRUE(m_framework->IsInitialized());
        // Set once the framework is initialized, so start-up messages don't reach m_log.
        m_framework->SetLogger(new MapHandlerLog(&m_log));
        m_config = m_pApp->GetConfigurationDatabaseConnection();
        ASSERT_NE(m_config, nullptr);
    }
    void TearDown() override
    {
        AppModdingFramework::DestroyInstance();
        m_pApp->ReleaseDatabases();
        EXPECT_EQ(chdir(m_savedFolder), 0);
        GameCoreFixture::TearDown();
    }

    // A non-empty sql takes precedence, in which case bytes is ignored.
    struct MapFile
    {
        std::string name;
        std::string sql;   // built by the sqlite3 shell when set
        std::string bytes; // written as they are otherwise
    };

    // A mod with one setting of the type listing the files; returns the setting's row id.
    uint32_t StoreSetting(const char* type, const std::vector<MapFile>& files, const ModdingTests::Pairs& properties)
    {
        // m_modId and m_modFolder describe the mod stored last. A test that needs them after
        // another StoreSetting call must copy them first.
        m_modId = "map-mod-" + std::to_string(++m_mods);
        m_modFolder = m_Home + "/MapMods/" + m_modId;
        fs::create_directories(m_modFolder);
        ModdingTests::FixtureMod mod{m_modFolder + "/Mod.modinfo", m_modId, 1, true};
        ModdingTests::FixturePart part{"maps", type, properties, {}};
        for (const MapFile& file : files)
        {
            const std::string path = m_modFolder + "/" + file.name;
            if (!file.sql.empty())
            {
                std::ofstream(path + ".sql") << file.sql;
                const std::string command = "sqlite3 '" + path + "' < '" + path + ".sql'";
                EXPECT_EQ(std::system(command.c_str()), 0) << command;
            }
            else
                std::ofstream(path, std::ios::binary) << file.bytes;
            mod.files.push_back(file.name);
            part.files.push_back({file.name, 0});
        }
        mod.settings.push_back(part);
        const ModdingTests::StoredMod stored = ModdingTests::StoreFixtureMod(m_framework->GetDatabase(), mod);
        // Zero means that the setting was not stored.
        return stored.settings.empty() ? 0 : stored.settings[0];
    }

    // Rows of a configuration query, "|" between columns and NULL for null.
    std::string Rows(const char* sql)
    {
        // Reads through m_config itself, so unlike a separate process it would also see rows that
        // are not yet committed. A row with the values a and null becomes "a|NULL" and a line end.
        std::string text;
        Database::DatabaseQuery* query = m_config->Prepare(sql, -1);
        // A query that fails to prepare is reported with its SQL; the checks below then skip it,
        // and the result is an empty string.
        EXPECT_NE(query, nullptr) << sql;
        while (query && query->Step())
        {
            for (int32_t c = 0; c < query->GetColumnCount(); ++c)
            {
                const char* value = query->GetColumnText(c);
                text += (c ? "|" : "") + std::string(value ? value : "NULL");
            }
            text += "\n";
        }
        if (query)
            query->Release();
        return text;
    }

    bool Logged(const std::string& text) const { return std::find(m_log.begin(), m_log.end(), text) != m_log.end(); }

    char m_savedFolder[4096] = {};
    Modding::Framework* m_framework = nullptr;
    // Borrowed from m_pApp: the fixture doesn't release it, and ReleaseDatabases ends its use.
    Database::IDatabaseConnection1* m_config = nullptr;
    std::vector<std::string> m_log;
    std::string m_modId;
    std::string m_modFolder;
    int m_mods = 0;
};

TEST_F(MapHandlerFlow, MapSettingRegistersOneFileWithItsName)
{
    const MapFile plain{"Maps/Plain.vlq6map", "", "map"};
    const MapFile other{"Maps/Other.vlq6map", "", "map"};
    struct Case
    {
        const char* label;
        std::vector<MapFile> files;
        ModdingTests::Pairs properties;
        bool result;
        const char* error; // logged, or null
        const char* row;   // File|Name|Description|Domain of the new row, or null
    };
    // The first two settings must be refused with one message and no row. The other two show the
    // defaults: an empty description is stored as NULL, and without a group the domain is
    // "StandardMaps".
    const Case cases[] = {
        {"two files",
         {plain, other},
         {{"Name", "Two"}},
         false,
         "There should only be 1 file specified for a map.",
         nullptr},
        {"no name",
         {plain},
         {{"Description", "Wide"}},
         false,
         "A 'Name' property must be set for this setting.",
         nullptr},
        {"no group, empty description",
         {plain},
         {{"Name", "Plain"}, {"Description", ""}},
         true,
         nullptr,
         "Maps/Plain.vlq6map|Plain|NULL|StandardMaps"},
        {"group and description",
         {plain},
         {{"Name", "Grouped"}, {"Description", "Wide"}, {"Group", "Maps:Grouped"}},
         true,
         nullptr,
         "Maps/Plain.vlq6map|Grouped|Wide|Maps:Grouped"},
    };
    // One handler serves all the cases between a single Begin and End, so a refused setting must
    // not stop the ones after it. It is destroyed when the test body ends, before TearDown
    // destroys the framework it was given.
    std::unique_ptr<Modding::SettingHandler> handler(App::CreateMapSettingHandler());
    ASSERT_TRUE(handler->BeginApplySettings(m_framework));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const uint32_t row = StoreSetting("Map", c.files, c.properties);
        ASSERT_NE(row, 0u);
        // Cleared after the mod is stored, so that the exact comparison below covers ApplySettings
        // alone.
        m_log.clear();
        EXPECT_EQ(handler->ApplySettings(row), c.result);
        if (c.error)
        {
            EXPECT_EQ(m_log, std::vector<std::string>{c.error});
        }
        // The File column holds the mod id in braces followed by the listed name, so the pattern
        // picks out this case's mod. The third case gives
        // "{map-mod-3}Maps/Plain.vlq6map|Plain|NULL|StandardMaps".
        const std::string query =
            "SELECT File, Name, Description, Domain FROM Maps WHERE File LIKE '{" + m_modId + "}%'";
        EXPECT_EQ(Rows(query.c_str()), c.row ? "{" + m_modId + "}" + c.row + "\n" : std::string());
    }
    EXPECT_TRUE(handler->EndApplySettings());
}

TEST_F(MapHandlerFlow, WorldBuilderMapsAddTheirValuesAndRowsPastHostileFiles)
{
    // In this table the value expected for the map is the one in Domain. OverrideDomain holds
    // "Maps:Unused", which must not turn up in the results.
    ASSERT_TRUE(m_config->Execute("INSERT INTO RulesetDomainOverrides(Domain, Ruleset, ParameterId, OverrideDomain) "
                                  "VALUES('Maps:Override', 'RULESET_STANDARD', 'Map', 'Maps:Unused')",
                                  -1));
    const std::string world = std::string(kMapTables) +
                              "INSERT INTO ModProperties VALUES('DBVersion', '2');"
                              "INSERT INTO Players VALUES(2, 'LEADER_C');"
                              "INSERT INTO Players VALUES(0, 'LEADER_A');"
                              "INSERT INTO Players VALUES(1, 'LEADER_B');"
                              "INSERT INTO Map VALUES('MAPSIZE_SMALL');"
                              "INSERT INTO MapAttributes VALUES('Ruleset', 'RULESET_STANDARD');";
    // Two players share a leader here, and both rows must survive: the values are not merged by
    // leader.
    const std::string old = std::string(kMapTables) + "INSERT INTO ModProperties VALUES('DBVersion', '1');"
                                                      "INSERT INTO Players VALUES(0, 'LEADER_D');"
                                                      "INSERT INTO Players VALUES(1, 'LEADER_D');"
                                                      "INSERT INTO Map VALUES(NULL);";
    std::string noise;
    for (int i = 0; i < 4096; ++i)
        noise += static_cast<char>((i * 7919 + 13) & 0xFF);
    // This map has a version but no players, size or ruleset. It is expected to get a Maps row
    // with the default domain and no supported values.
    const std::string trigger = std::string(kMapTables) + "INSERT INTO ModProperties VALUES('DBVersion', '2');"
                                                          "CREATE TABLE Log(Text TEXT);"
                                                          "CREATE TRIGGER Spy AFTER INSERT ON Map BEGIN "
                                                          "INSERT INTO Log VALUES('x'); END;";

    std::unique_ptr<Modding::SettingHandler> handler(App::CreateWorldBuilderSettingHandler());
    ASSERT_TRUE(handler->BeginApplySettings(m_framework));
    // A hostile file first: the run goes on and the later maps still land.
    const uint32_t noisy = StoreSetting("WorldBuilder", {{"Noise.vlq6map", "", noise}}, {{"Name", "Noise"}});
    const std::string noisePath = m_modFolder + "/Noise.vlq6map";
    m_log.clear();
    // An unreadable map is logged and the setting still counts as applied, so the result is true.
    EXPECT_TRUE(handler->ApplySettings(noisy));
    EXPECT_EQ(m_log, (std::vector<std::string>{"ModdingWorldBuilderSettingHandler - Loading Noise.vlq6map",
                                               "ModdingWorldBuilderSettingHandler - Could not read map file "
                                               "Noise.vlq6map"}));
    const uint32_t spied = StoreSetting("WorldBuilder", {{"Spy.vlq6map", trigger, ""}}, {{"Name", "Spy"}});
    // Copied now because the next StoreSetting call overwrites m_modId and m_modFolder.
    const std::string spyMod = m_modId;
    const std::string spyPath = m_modFolder + "/Spy.vlq6map";
    // The bytes are taken after the shell has built the file and before the handler opens it, so a
    // later difference can come only from the handler's run.
    std::string spyBefore;
    {
        std::ifstream in(spyPath, std::ios::binary);
        spyBefore.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_TRUE(handler->ApplySettings(spied));

    // The capital extension must be accepted, and the Maps row must keep the name as it was
    // listed.
    const uint32_t worldRow = StoreSetting("WorldBuilder", {{"World.VLQ6MAP", world, ""}}, {{"Name", "World"}});
    const std::string worldMod = m_modId;
    const std::string worldPath = m_modFolder + "/World.VLQ6MAP";
    m_log.clear();
    EXPECT_TRUE(handler->ApplySettings(worldRow));
    EXPECT_EQ(m_log, (std::vector<std::string>{"ModdingWorldBuilderSettingHandler - Loading World.VLQ6MAP",
                                               "Loaded WorldBuilder settings!"}));
    // The second file is no map. Its unknown extension is logged, while the map listed before it
    // still adds its values.
    const uint32_t oldRow =
        StoreSetting("WorldBuilder", {{"Old.vlq6map", old, ""}, {"Notes.txt", "", "x"}}, {{"Name", "Old"}});
    const std::string oldPath = m_modFolder + "/Old.vlq6map";
    m_log.clear();
    EXPECT_TRUE(handler->ApplySettings(oldRow));
    EXPECT_TRUE(Logged("ModdingWorldBuilderSettingHandler - Could not load file. Unknown extension."));
    EXPECT_TRUE(handler->EndApplySettings());

    // Four mods were stored but just two rows are expected. The noise file couldn't be read, and
    // the version 1 map adds its player values without a Maps row. The spy is map-mod-2 and the
    // world map-mod-3, in the order they were applied.
    EXPECT_EQ(Rows("SELECT File, Name, Domain FROM Maps WHERE File LIKE '{map-mod-%' ORDER BY rowid"),
              "{" + spyMod + "}Spy.vlq6map|Spy|StandardMaps\n{" + worldMod + "}World.VLQ6MAP|World|Maps:Override\n");
    // Here Map holds the path on disk, not the "{mod id}name" form of Maps.File. Filtering on the
    // MapMods folder leaves out rows that came with the application's own data.
    EXPECT_EQ(Rows("SELECT Map, PlayerId, Domain, Value FROM MapSupportedValues WHERE Map LIKE '%/MapMods/%' "
                   "ORDER BY rowid"),
              worldPath + "|0|StandardPlayers|LEADER_A\n" + worldPath + "|1|StandardPlayers|LEADER_B\n" + worldPath +
                  "|2|StandardPlayers|LEADER_C\n" + worldPath + "|NULL|StandardMapSizes|MAPSIZE_SMALL\n" + oldPath +
                  "|0|StandardPlayers|LEADER_D\n" + oldPath + "|1|StandardPlayers|LEADER_D\n");
    std::string noiseAfter;
    {
        std::ifstream in(noisePath, std::ios::binary);
        noiseAfter.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Neither the unreadable file nor the one with the trigger may be changed by being loaded.
    EXPECT_EQ(noiseAfter, noise);
    std::string spyAfter;
    {
        std::ifstream in(spyPath, std::ios::binary);
        spyAfter.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(spyAfter, spyBefore);
}
} // namespace
