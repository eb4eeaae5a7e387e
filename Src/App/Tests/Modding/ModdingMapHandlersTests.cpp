#include "App/Modding/ModdingMapHandlers.h"

#include "Database/Database.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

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
        if (m_config)
            m_config->Release();
        Database::Shutdown();
        fs::remove_all(m_dir);
    }

    // Builds a map file from SQL text with the sqlite3 shell.
    std::string BuildMap(const char* name, const std::string& sql)
    {
        const fs::path sqlPath = m_dir / (std::string(name) + ".sql");
        std::ofstream(sqlPath) << sql;
        const fs::path mapPath = m_dir / name;
        const std::string command = "sqlite3 '" + mapPath.string() + "' < '" + sqlPath.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return mapPath.string();
    }

    bool Read(const std::string& mapPath, int32_t& version, std::string& domain)
    {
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
        const fs::path out = m_dir / "rows.txt";
        const std::string command = "sqlite3 -nullvalue NULL '" + (m_dir / "Configuration.sqlite").string() +
                                    "' 'SELECT Map, PlayerId, Domain, Value FROM MapSupportedValues ORDER BY rowid' > '" +
                                    out.string() + "'";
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

constexpr const char* kMapTables =
    "CREATE TABLE ModProperties(Name TEXT, Value TEXT);"
    "CREATE TABLE Players(ID INTEGER, LeaderType TEXT);"
    "CREATE TABLE Map(MapSizeType TEXT);"
    "CREATE TABLE MapAttributes(Name TEXT, Value TEXT);";

TEST_F(MapSettingsRead, PlayersSizeAndRulesetDomain)
{
    const std::string three = BuildMap("Three.vlq6map", std::string(kMapTables) +
                                                            "INSERT INTO ModProperties VALUES('DBVersion', '2');"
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
    EXPECT_EQ(SupportedValues(), three + "|0|StandardPlayers|LEADER_A\n" + three + "|1|StandardPlayers|LEADER_B\n" +
                                     three + "|2|StandardPlayers|LEADER_C\n" + three +
                                     "|NULL|StandardMapSizes|MAPSIZE_SMALL\n");

    // Version 1, a NULL size type and no ruleset: the player row only, no size row naming the
    // previous map, and the domain found before stays.
    const std::string old = BuildMap("Old.vlq6map", std::string(kMapTables) +
                                                        "INSERT INTO ModProperties VALUES('DBVersion', '1');"
                                                        "INSERT INTO Players VALUES(0, 'LEADER_D');"
                                                        "INSERT INTO Map VALUES(NULL);");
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
    std::ofstream(half, std::ios::binary) << wholeBytes.substr(0, wholeBytes.size() / 2);
    const std::string noise = (m_dir / "Noise.vlq6map").string();
    {
        std::ofstream out(noise, std::ios::binary);
        for (int i = 0; i < 4096; ++i)
            out.put(static_cast<char>((i * 7919 + 13) & 0xFF));
    }
    const std::string view = BuildMap("View.vlq6map",
                                      "CREATE TABLE ModProperties(Name TEXT, Value TEXT);"
                                      "CREATE TABLE Map(MapSizeType TEXT);"
                                      "CREATE VIEW Players AS SELECT 0 AS ID, hex(fts3_tokenizer('simple')) AS LeaderType;");
    const std::string trigger = BuildMap("Trigger.vlq6map",
                                         std::string(kMapTables) +
                                             "INSERT INTO Map VALUES('MAPSIZE_SMALL');"
                                             "CREATE TABLE Log(Text TEXT);"
                                             "CREATE TRIGGER Spy AFTER INSERT ON Map BEGIN INSERT INTO Log VALUES('x'); END;"
                                             "CREATE VIEW Watch AS SELECT * FROM Map;");

    struct Case
    {
        std::string path;
        std::string rows;
    };
    const Case cases[] = {
        {half, ""},
        {noise, ""},
        {view, ""},
        {trigger, trigger + "|NULL|StandardMapSizes|MAPSIZE_SMALL\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string before = FileBytes(c.path);
        m_config->Execute("DELETE FROM MapSupportedValues", -1);
        int32_t version = -1;
        std::string domain;
        Read(c.path, version, domain);
        EXPECT_EQ(version, 0);
        EXPECT_EQ(domain, "");
        EXPECT_EQ(SupportedValues(), c.rows);
        EXPECT_EQ(FileBytes(c.path), before);
    }
}
} // namespace
