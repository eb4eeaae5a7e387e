/*
 * Builds small SQLite map files, hands them to the mod loader and checks which rows end up in the
 * mods database. LoadMap writes a file with the shell; Load records it as scanned and passes that
 * record's id to the loader; Query reads the result from the mods file. The tests go from a
 * complete map through absent and oddly typed values to files that must not become mods.
 */
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Modding/FilePath.h"
#include "Modding/Framework.h"
#include "Modding/ModLoaderService.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace ModdingTests;
using Modding::FilePath;
using Modding::RowIdList;

// No column has a key or a NOT NULL rule, so tests can insert NULLs freely. Numbers are turned
// into text by the TEXT columns, so 42 is stored as '42'.
constexpr const char* kMapTables = "CREATE TABLE ModProperties(Name TEXT, Value TEXT);"
                                   "CREATE TABLE ModDependencies(ID TEXT, Title TEXT);"
                                   "CREATE TABLE ModSettings(Type TEXT, ID TEXT);"
                                   "CREATE TABLE ModComponents(Type TEXT, ID TEXT);"
                                   "CREATE TABLE ModSettings_Items(Type TEXT, ID TEXT, Name TEXT, Value TEXT);"
                                   "CREATE TABLE ModSettings_Properties(Type TEXT, ID TEXT, Name TEXT, Value TEXT);";

// Names vary in case ('id', 'VERSION', 'file', '[SELF]') because the loader has to accept them
// all. The items and properties tables serve settings and components alike, told apart by type and
// id.
constexpr const char* kValidMap =
    "INSERT INTO ModProperties VALUES('id', 'map-mod'), ('VERSION', ' 4x'), ('DBVersion', '1'),"
    " ('Name', 'Map Mod'), ('Note', NULL);"
    "INSERT INTO ModDependencies VALUES('base', 'Base Title'), ('other', NULL);"
    "INSERT INTO ModSettings VALUES('MapScript', 's1');"
    "INSERT INTO ModComponents VALUES('UpdateDatabase', 'c1');"
    "INSERT INTO ModSettings_Items VALUES('MapScript', 's1', 'file', '[SELF]'),"
    " ('MapScript', 's1', 'Other', 'x'), ('UpdateDatabase', 'c1', 'File', 'Data/Map.sql'),"
    " ('UpdateDatabase', 'c1', 'File', '../escape.sql');"
    "INSERT INTO ModSettings_Properties VALUES('MapScript', 's1', 'LoadOrder', '3'),"
    " ('UpdateDatabase', 'c1', 'RuleSet', 'Standard');";

class MapFileTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        // Attached before the start, which initializes the services it finds.
        m_framework->SetModLoaderService(new Modding::ModLoader());
        ASSERT_TRUE(Start());
    }

    // Builds the map with the sqlite3 shell and loads it; the new mod's row id or 0.
    uint32_t LoadMap(const std::string& name, const std::string& sql, bool* result = nullptr)
    {
        const std::string path = m_folder + "/" + name;
        if (!sql.empty())
        {
            // The shell prints nothing when all goes well, so any output means that the map was
            // not built properly.
            EXPECT_EQ(ShellQuery(path, sql), "");
        }
        return Load(path, result);
    }

    uint32_t Load(const std::string& path, bool* result = nullptr)
    {
        Database::IDatabaseConnection1* db = m_framework->GetDatabase();
        EXPECT_TRUE(db->Execute(("INSERT INTO ScannedFiles(Path) VALUES('" + path + "')").c_str()));
        RowIdList mods;
        // The row id of the scanned record is read as an argument, before the loader makes inserts
        // of its own that would change it.
        const bool loaded = m_framework->GetModLoaderService()->LoadFile(
            FilePath(path), static_cast<uint32_t>(db->GetLastInsertRowId()), mods);
        if (result)
            *result = loaded;
        // The 0 means that no mod was stored, which is not the same as a failed load: a map
        // without an ID gives 0 while the result is true.
        return mods.empty() ? 0 : mods[0];
    }

    std::string Query(const std::string& sql) { return ShellQuery(m_modsPath, sql); }
};

TEST_F(MapFileTest, ValidMap)
{
    const uint32_t mod = LoadMap("Island.Vlq6Map", std::string(kMapTables) + kValidMap);
    ASSERT_EQ(mod, 1u);
    // The version ' 4x' is read as 4: the leading blank is skipped and reading stops at the first
    // character that is no digit.
    EXPECT_EQ(Query("SELECT ModId, Version FROM Mods;"), "map-mod|4\n");
    // The id and both version entries are used up by the loader and do not appear again as
    // properties. With quote() a NULL can be told from an empty text.
    EXPECT_EQ(Query("SELECT Name, quote(Value) FROM ModProperties ORDER BY Name;"), "Name|'Map Mod'\nNote|NULL\n");
    EXPECT_EQ(Query("SELECT Relationship, OtherModId, quote(OtherModTitle) FROM ModRelationships ORDER BY OtherModId;"),
              "Depends|base|'Base Title'\nDepends|other|NULL\n");
    // "[self]" names the map file; the refused path stays listed for its component, a file that
    // never resolves.
    EXPECT_EQ(Query("SELECT Path FROM Files ORDER BY FileRowId;"), "Island.Vlq6Map\nData/Map.sql\n../escape.sql\n");
    // The item named 'Other' adds no file. The priority is 0 although the setting has a LoadOrder
    // of 3, which is kept as a plain property only.
    EXPECT_EQ(Query("SELECT SettingId, SettingType, Path, Priority FROM Settings JOIN SettingFiles "
                    "USING(SettingRowId) JOIN Files USING(FileRowId);"),
              "s1|MapScript|Island.Vlq6Map|0\n");
    EXPECT_EQ(Query("SELECT ComponentId, Path FROM Components JOIN ComponentFiles USING(ComponentRowId) "
                    "JOIN Files USING(FileRowId);"),
              "c1|Data/Map.sql\nc1|../escape.sql\n");
    EXPECT_EQ(Query("SELECT Name, Value FROM SettingProperties UNION ALL SELECT Name, Value FROM ComponentProperties;"),
              "LoadOrder|3\nRuleSet|Standard\n");
    EXPECT_TRUE(Has(1, "Refused a mod file path that leaves its mod folder: ../escape.sql (mod map-mod, " + m_folder +
                           "/Island.Vlq6Map)"));
}

TEST_F(MapFileTest, VersionsAndMissingRows)
{
    // DBVersion 0 (absent): no relationships; Version absent: 1.
    uint32_t mod =
        LoadMap("Old.vlq6map", std::string(kMapTables) + "INSERT INTO ModProperties VALUES('ID', 'old');"
                                                         "INSERT INTO ModDependencies VALUES('base', NULL);");
    ASSERT_NE(mod, 0u);
    EXPECT_EQ(Query("SELECT Version FROM Mods WHERE ModRowId = " + std::to_string(mod) + ";"), "1\n");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ModRelationships;"), "0\n");

    // Without an ID the file is no mod: success, and only its scanned record.
    m_lines->clear();
    bool result = false;
    EXPECT_EQ(
        LoadMap("NoId.vlq6map", std::string(kMapTables) + "INSERT INTO ModProperties VALUES('Name', 'x');", &result),
        0u);
    EXPECT_TRUE(result);
    EXPECT_TRUE(Has(0, "Loaded a mod!"));
    // The one mod is the one from the first map.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Mods;"), "1\n");

    // NULLs and numbers where text is expected.
    mod = LoadMap("Odd.vlq6map", std::string(kMapTables) +
                                     "INSERT INTO ModProperties VALUES(NULL, 'v'), ('ID', 42), ('Version', NULL);"
                                     "INSERT INTO ModSettings VALUES(NULL, 's'), ('T', NULL), (7, 8);"
                                     "INSERT INTO ModSettings_Items VALUES(7, 8, 'File', NULL);");
    ASSERT_NE(mod, 0u);
    // The numeric ID arrives as the text 42, and a NULL version counts as 1, just like an absent
    // one.
    EXPECT_EQ(Query("SELECT ModId, Version FROM Mods WHERE ModRowId = " + std::to_string(mod) + ";"), "42|1\n");
    // The setting without a type is dropped, while the one without an id is kept with a NULL id.
    EXPECT_EQ(Query("SELECT quote(SettingId), SettingType FROM Settings ORDER BY SettingRowId;"), "NULL|T\n'8'|7\n");
}

// Files from outside: only the scanned record is stored, and the file is never written.
TEST_F(MapFileTest, HostileMapFiles)
{
    const std::string good = m_folder + "/good.vlq6map";
    ASSERT_EQ(ShellQuery(good, std::string(kMapTables) + kValidMap), "");
    const std::string bytes = ReadFile(good);
    // The fixed seed makes mt19937 give the same noise in every run, so a failure can be repeated.
    std::mt19937 random(11);
    std::string noise(2048, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    struct HostileMap
    {
        const char* name;
        std::string bytes; // written as is when sql is empty
        std::string sql;
    };
    // The first three are written as raw bytes, the others are real databases. In both view cases
    // ModProperties is no table, and reading it would run the function named in the view.
    const HostileMap maps[] = {
        {"half", bytes.substr(0, bytes.size() / 2), ""},
        {"random", noise, ""},
        {"empty", "", ""},
        {"tokenizer view", "",
         "CREATE TABLE t(x); CREATE VIEW ModProperties AS SELECT 'ID' AS Name, "
         "hex(fts3_tokenizer('simple')) AS Value FROM t; INSERT INTO t VALUES(1);"},
        {"extension view", "",
         "CREATE VIEW ModProperties AS SELECT 'ID' AS Name, "
         "load_extension('/nonexistent') AS Value;"},
        {"trigger", "",
         std::string(kMapTables) + "CREATE TABLE Log(x);"
                                   "CREATE TRIGGER t AFTER INSERT ON ModSettings BEGIN "
                                   "INSERT INTO Log VALUES(1); END;"},
    };
    int index = 0;
    for (const HostileMap& map : maps)
    {
        const std::string path = m_folder + "/hostile" + std::to_string(index++) + ".vlq6map";
        if (map.sql.empty())
            WriteFile(path, map.bytes);
        else
            ShellQuery(path, map.sql);
        // Compared with the content after the load, so even a single byte changed by the loader is
        // noticed.
        const std::string before = ReadFile(path);
        bool result = true;
        const uint32_t mod = Load(path, &result);
        EXPECT_EQ(mod, 0u) << map.name;
        EXPECT_EQ(ReadFile(path), before) << map.name;
    }
    // Load itself adds one scanned record per map, hence six records and no mod.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Mods; SELECT COUNT(*) FROM ScannedFiles;"), "0\n6\n");
}
} // namespace
