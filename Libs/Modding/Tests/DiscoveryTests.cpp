/*
 * Runs mod discovery and the .modinfo loader against real files and compares what they store and
 * log with expected text. Discovery tests fill a search folder, call DiscoverMods and look at the
 * resulting rows; loader tests skip the scan, record a scanned file themselves and load it
 * directly. Stored rows are read through the database shell on the mods file, not through the
 * framework's own connection. Python and xmllint serve as independent judges of file times and of
 * well-formed XML. Literal row ids in the tests rely on each test starting with an empty database.
 */
#include "ModFixtures.h"
#include "ModdingTestSupport.h"

#include "Database/Database.h"
#include "Modding/FilePath.h"
#include "Modding/Framework.h"
#include "Modding/ModAssociationService.h"
#include "Modding/ModDiscoveryService.h"
#include "Modding/ModLoaderService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace
{
using namespace ModdingTests;
using Modding::FilePath;
using Modding::RowIdList;

// Finds the sample mods beside this source through __FILE__, so the source tree must still be
// where it was compiled.
std::string DiscoveryFixtures()
{
    return (std::filesystem::path(__FILE__).parent_path() / "Fixtures" / "Discovery").string();
}

std::string RunCommand(const std::string& command)
{
    // Error output is merged into the result and the exit status is dropped, so callers judge a
    // command by its text alone. If the pipe cannot be opened the result is empty.
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// Every table of the mods database as the shell prints it, in a fixed order.
std::string DumpTables(const std::string& file, const std::string& where = "")
{
    // Each table is paired with the columns that order its rows; without an ordering two dumps of
    // equal data might differ.
    static constexpr const char* kTables[][2] = {
        {"ScannedFiles", "ScannedFileRowId"},
        {"Mods", "ModRowId"},
        {"ModProperties", "ModRowId, Name"},
        {"ModRelationships", "ModRowId, Relationship, OtherModId"},
        {"LocalizedText", "ModRowId, Tag, Locale"},
        {"Files", "FileRowId"},
        {"Components", "ComponentRowId"},
        {"ComponentFiles", "ComponentRowId, FileRowId"},
        {"ComponentProperties", "ComponentRowId, Name"},
        {"Settings", "SettingRowId"},
        {"SettingFiles", "SettingRowId, FileRowId"},
        {"SettingProperties", "SettingRowId, Name"},
    };
    std::string sql;
    // The table name is selected as a line of its own, so an empty table still shows up in the
    // dump, as SettingProperties does in the fixture test.
    for (const auto& table : kTables)
        sql += std::string("SELECT '") + table[0] + "'; SELECT * FROM " + table[0] + " ORDER BY " + table[1] + ";\n";
    (void)where;
    return ShellQuery(file, sql);
}

// A started framework with association, discovery and loader services, and one search folder,
// m_mods, tagged 0. Files written directly into m_folder lie outside that search folder and are
// loaded only when a test asks for them.
class DiscoveryTest : public FrameworkFixture
{
protected:
    // The services are set before Start so that they are started with the framework. The search
    // folder is added afterwards, through the running discovery service, once the folder exists.
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        m_framework->SetModAssociationService(new Modding::ModAssociation());
        m_framework->SetModDiscoveryService(new Modding::ModDiscovery());
        m_framework->SetModLoaderService(new Modding::ModLoader());
        ASSERT_TRUE(Start());
        m_mods = m_folder + "/Mods";
        std::filesystem::create_directories(m_mods);
        ASSERT_TRUE(Discovery().AddSearchPath(FilePath(m_mods), 0));
    }

    Modding::ModDiscoveryService& Discovery() { return *m_framework->GetModDiscoveryService(); }
    Modding::ModLoaderService& Loader() { return *m_framework->GetModLoaderService(); }

    // Tests change and delete these files, so they work on a copy and leave the samples in the
    // source tree alone.
    void CopyFixtures()
    {
        std::filesystem::copy(DiscoveryFixtures(), m_mods, std::filesystem::copy_options::recursive);
    }

    bool Discover(RowIdList& mods, uint32_t& deleted, bool deleteMissing = true)
    {
        // Clearing the log first means that Has and Messages speak of this run only. The mods list
        // is not cleared here; a test that runs discovery again does so itself.
        m_lines->clear();
        return Discovery().DiscoverMods(mods, deleted, deleteMissing);
    }

    // Records the scanned file and loads it: the new mod's row id, or 0.
    uint32_t LoadOne(const std::string& path, bool* result = nullptr)
    {
        const std::string sql = "INSERT INTO ScannedFiles(Path) VALUES('" + path + "')";
        EXPECT_TRUE(m_framework->GetDatabase()->Execute(sql.c_str()));
        // Has to be read directly after the insert, before the load adds rows of its own. The
        // loader stores this id with the mod, which ties the mod to its file.
        const uint32_t scanned = static_cast<uint32_t>(m_framework->GetDatabase()->GetLastInsertRowId());
        RowIdList mods;
        const bool loaded = Loader().LoadFile(FilePath(path), scanned, mods);
        if (result)
            *result = loaded;
        EXPECT_LE(mods.size(), 1u);
        return mods.empty() ? 0 : mods[0];
    }

    uint32_t LoadText(const std::string& name, const std::string& text, bool* result = nullptr)
    {
        // The name may include a folder: "Mods/One.modinfo" lands inside the search folder, a bare
        // name outside it.
        const std::string path = m_folder + "/" + name;
        WriteFile(path, text);
        return LoadOne(path, result);
    }

    std::string Query(const std::string& sql) { return ShellQuery(m_modsPath, sql); }

    std::vector<std::string> Messages() const
    {
        std::vector<std::string> texts;
        for (const LogLine& line : *m_lines)
            texts.push_back(line.text);
        return texts;
    }

    std::string m_mods;
};

TEST_F(DiscoveryTest, FixtureFolder)
{
    CopyFixtures();
    RowIdList mods;
    uint32_t deleted = 0;
    ASSERT_TRUE(Discover(mods, deleted));
    // Eight files are scanned but six mods result: G does not parse, and H is well-formed yet
    // yields no mod. Neither stops the others.
    EXPECT_EQ(mods, (RowIdList{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(deleted, 0u);

    const std::vector<std::string> messages = Messages();
    ASSERT_GE(messages.size(), 11u);
    // Only the closing summary is compared line by line: five fixed lines and one for each of the
    // six mods. The lines before it are checked singly with Has. Mod A appears under its raw text
    // tag, LOC_A_NAME.
    const std::vector<std::string> tail(messages.end() - 11, messages.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Finished Discovery.", "Discovery Summary:", "Deleted 0 mods.",
                                              "Discovered 6 mods.", "New/Reloaded Mods:", "LOC_A_NAME (mod-a)",
                                              "Bravo (mod-b)", "Charlie (mod-c)", "Delta (mod-d)", "Echo (mod-e)",
                                              "Foxtrot (mod-f)"}));
    EXPECT_TRUE(Has(2, "Cannot parse .modinfo file."));
    EXPECT_TRUE(Has(0, "Loading Mod - " + m_mods + "/G/G.modinfo"));
    EXPECT_TRUE(Has(0, "Loading Mod - " + m_mods + "/F/F.MODINFO"));

    const std::string& f = m_mods;
    // The complete database after the first run, with the time column of ScannedFiles left out.
    // Files 7 and 8 are recorded although no mod refers to them. The last column of Mods is the
    // enabled flag: only mod-e has 0, following its EnabledByDefault property.
    const std::string expected = "ScannedFiles\n"
                                 "1|" +
                                 f + "/A/A.modinfo\n2|" + f + "/B/B.modinfo\n3|" + f + "/C/C.modinfo\n4|" + f +
                                 "/D/D.modinfo\n5|" + f + "/E/E.modinfo\n6|" + f + "/F/F.MODINFO\n7|" + f +
                                 "/G/G.modinfo\n8|" + f +
                                 "/H/H.modinfo\n"
                                 "Mods\n1|1|mod-a|3|1\n2|2|mod-b|1|1\n3|3|mod-c|1|1\n4|4|mod-d|1|1\n5|5|mod-e|1|0\n"
                                 "6|6|mod-f|1|1\n"
                                 "ModProperties\n1|Name|LOC_A_NAME\n2|Name|Bravo\n3|Name|Charlie\n4|Name|Delta\n"
                                 "5|EnabledByDefault|0\n5|Name|Echo\n6|Name|Foxtrot\n"
                                 "ModRelationships\n1|Depends|mod-b|Bravo\n2|Depends|mod-c|\n4|Blocks|mod-a|\n"
                                 "LocalizedText\n1|LOC_A_NAME|de_DE|Alpha DE\n1|LOC_A_NAME|en_US|Alpha\n"
                                 "Files\n1|1|Data/Tables.sql\n"
                                 "Components\n1|1|a-data|UpdateDatabase\n"
                                 "ComponentFiles\n1|1|2\n"
                                 "ComponentProperties\n1|LoadOrder|5\n"
                                 "Settings\n1|1|a-map|MapScript\n"
                                 "SettingFiles\n1|1|0\n"
                                 "SettingProperties\n";
    // Last-write times are checked apart, against Python.
    std::string dump = DumpTables(m_modsPath);
    std::string withoutTimes;
    // Walks the dump line by line and counts on the last line ending in a newline, as the shell
    // writes it.
    for (size_t start = 0; start < dump.size();)
    {
        size_t end = dump.find('\n', start);
        std::string line = dump.substr(start, end - start);
        // The bar after the extension picks out the ScannedFiles rows, where another column
        // follows the path. Cutting at the last bar turns "1|.../A.modinfo|<time>" into
        // "1|.../A.modinfo".
        if (line.find(".modinfo|") != std::string::npos || line.find(".MODINFO|") != std::string::npos)
            line = line.substr(0, line.rfind('|'));
        withoutTimes += line + "\n";
        start = end + 1;
    }
    EXPECT_EQ(withoutTimes, expected);

    const std::string times = Query("SELECT LastWriteTime FROM ScannedFiles ORDER BY ScannedFileRowId;");
    // Python reads the same files and converts nanoseconds to steps of 100 ns plus a fixed offset,
    // the form the database stores. The files are passed in the order of their row ids, so the two
    // outputs can be compared as whole texts.
    const std::string python = RunCommand(
        "python3 -c 'import os,sys\nfor p in sys.argv[1:]: print(os.stat(p).st_mtime_ns // 100 + 116444736000000000)' " +
        f + "/A/A.modinfo " + f + "/B/B.modinfo " + f + "/C/C.modinfo " + f + "/D/D.modinfo " + f + "/E/E.modinfo " +
        f + "/F/F.MODINFO " + f + "/G/G.modinfo " + f + "/H/H.modinfo");
    EXPECT_EQ(times, python);

    // A second run finds nothing new.
    mods.clear();
    // Unchanged files are not loaded again, not even to be listed as known mods.
    ASSERT_TRUE(Discover(mods, deleted));
    EXPECT_TRUE(mods.empty());
    EXPECT_TRUE(Has(0, "Discovered 0 mods."));
}

TEST_F(DiscoveryTest, FixturesOtherThanTheBrokenOnePassXmllint)
{
    // xmllint prints nothing for a well-formed document, so empty output means a pass. This shows
    // that a sample's failure to load, apart from G's, is not due to broken XML.
    for (const char* name :
         {"A/A.modinfo", "B/B.modinfo", "C/C.modinfo", "D/D.modinfo", "E/E.modinfo", "F/F.MODINFO", "H/H.modinfo"})
        EXPECT_EQ(RunCommand("xmllint --noout '" + DiscoveryFixtures() + "/" + name + "'"), "") << name;
    EXPECT_NE(RunCommand("xmllint --noout '" + DiscoveryFixtures() + "/G/G.modinfo'"), "");
}

TEST_F(DiscoveryTest, ReloadAndRemoval)
{
    CopyFixtures();
    RowIdList mods;
    uint32_t deleted = 0;
    ASSERT_TRUE(Discover(mods, deleted));
    // E was disabled by default; enable it by hand, then change its file.
    ASSERT_TRUE(m_framework->EnableMod(5, false));
    // The pair is access time and modification time in nanoseconds. Only the second matters here:
    // 1234567800 / 100 gives the 12345678 expected below, before the offset.
    RunCommand("python3 -c 'import os; os.utime(\"" + m_mods + "/E/E.modinfo\", ns=(1, 1234567800))'");
    mods.clear();
    deleted = 0;
    ASSERT_TRUE(Discover(mods, deleted));
    EXPECT_TRUE(Has(0, "Mod timestamps do not match.  Will reload the mod."));
    EXPECT_TRUE(Has(0, "Deleted 1 mods."));
    // A changed file is not updated in place: the old mod is deleted and a new one stored. Row 6
    // is still in use, so the new row gets 7.
    ASSERT_EQ(mods, RowIdList{7});
    // The reload goes back to the file's default, so enabling the mod by hand does not survive a
    // change of its file.
    EXPECT_EQ(Query("SELECT ModRowId, ModId, Enabled FROM Mods WHERE ModId = 'mod-e';"), "7|mod-e|0\n");
    // The old mod's dependent rows must go with it.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ModProperties WHERE ModRowId = 5;"), "0\n");
    EXPECT_EQ(Query("SELECT LastWriteTime FROM ScannedFiles WHERE Path LIKE '%/E/E.modinfo';"),
              std::to_string(12345678 + 116444736000000000) + "\n");

    // Without the flag a removed folder's records stay; with it they go.
    std::filesystem::remove_all(m_mods + "/C");
    deleted = 0;
    mods.clear();
    ASSERT_TRUE(Discover(mods, deleted, false));
    EXPECT_EQ(deleted, 0u);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Mods WHERE ModId = 'mod-c';"), "1\n");
    // The folder is already gone at this point; only the flag differs from the run before, so the
    // deletion is due to it.
    ASSERT_TRUE(Discover(mods, deleted, true));
    EXPECT_TRUE(Has(0, "Deleting missing mod."));
    EXPECT_EQ(deleted, 1u);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Mods WHERE ModId = 'mod-c';"), "0\n");
}

TEST_F(DiscoveryTest, SearchPathTags)
{
    Modding::ModDiscoveryService& d = Discovery();
    d.ClearSearchPaths();
    EXPECT_TRUE(d.AddSearchPath(FilePath("/x/Mods"), 1));
    // The same folder is refused a second time and keeps its first tag, 1, as the lookup below
    // shows. Two different folders may share a tag.
    EXPECT_FALSE(d.AddSearchPath(FilePath("/x/Mods"), 9));
    EXPECT_TRUE(d.AddSearchPath(FilePath("/x/mods/12345"), 12345));
    EXPECT_TRUE(d.AddSearchPath(FilePath("/y/12345"), 12345));
    uint64_t tag = 0;
    EXPECT_TRUE(d.GetSearchPathTagForPath(FilePath("/X/MODS/12345/a.modinfo"), tag));
    EXPECT_EQ(tag, 1u); // the first listed folder wins, case ignored
    // Whole folder names are compared, not leading text: /y/12345 is no parent of /y/123456.
    EXPECT_FALSE(d.GetSearchPathTagForPath(FilePath("/y/123456/x.modinfo"), tag));
    EXPECT_TRUE(d.GetSearchPathTagForPath(FilePath("/y/12345/x.modinfo"), tag));
    EXPECT_EQ(tag, 12345u);
    // With the outer folder gone, the same file falls to the inner folder that was hidden behind
    // it, and its tag changes from 1 to 12345.
    EXPECT_TRUE(d.RemoveSearchPath(FilePath("/x/Mods")));
    EXPECT_TRUE(d.GetSearchPathTagForPath(FilePath("/x/mods/12345/a.modinfo"), tag));
    EXPECT_EQ(tag, 12345u);

    d.ClearSearchPaths();
    EXPECT_TRUE(d.AddSearchPath(FilePath(m_mods), 77));
    const uint32_t mod = LoadText("Mods/One.modinfo", "<Mod id='one'/>");
    ASSERT_NE(mod, 0u);
    ASSERT_TRUE(m_framework->GetDatabase()->Execute(
        ("UPDATE ScannedFiles SET Path = '" + m_mods + "/One.modinfo' WHERE Path LIKE '%One.modinfo'").c_str()));
    // The lookup goes from the mod to its scanned file's path and from there to the search folder.
    // A row id without a mod gives false.
    EXPECT_TRUE(d.GetSearchPathTagForMod(mod, tag));
    EXPECT_EQ(tag, 77u);
    EXPECT_FALSE(d.GetSearchPathTagForMod(999, tag));
}

struct ModInfoCase
{
    const char* name;
    const char* text;
    // $m stands for the row id of the mod just loaded. The cases all use mod id 'm' in one
    // database, so only the row id tells their rows apart.
    const char* query;
    // The rows as the shell prints them: columns parted by a bar, each row ended by a newline.
    const char* expected;
    const char* warning; // a level-1 line the load writes, or null
};

TEST_F(DiscoveryTest, ModInfoCases)
{
    // Each text loads, whatever is dropped or refused on the way. Versions follow their own rules:
    // "  +7x" gives 7, "abc" gives 0, and an absent or non-ASCII version gives 1. A version that
    // is too large is clamped to 2147483647, where ParseLoadOrder would answer 0.
    const ModInfoCase cases[] = {
        {"an item not under Files is dropped",
         "<Mod id='m'><Files><File>a.sql</File></Files><Settings><S id='s'><Items><File>a.sql</File>"
         "<File>b.sql</File></Items></S></Settings></Mod>",
         "SELECT f.Path FROM SettingFiles s JOIN Files f USING(FileRowId) WHERE f.ModRowId = $m;", "a.sql\n",
         "Left out a file the mod's Files section does not list: b.sql (S s setting, mod m, $path)"},
        {"an art file not under Files is dropped and named",
         "<Mod id='m'><Files><File>a.artdef</File></Files><Components><ModArt id='art'><Items><File>a.artdef</File>"
         "<File>Art/b.artdef</File></Items></ModArt></Components></Mod>",
         "SELECT f.Path FROM ComponentFiles c JOIN Files f USING(FileRowId) WHERE f.ModRowId = $m;", "a.artdef\n",
         "Left out a file the mod's Files section does not list: Art/b.artdef (ModArt art component, mod m, $path)"},
        {"a Text without id",
         "<Mod id='m'><LocalizedText><Text><en_US>x</en_US></Text><Text id='T'><en_US>y</en_US>"
         "</Text></LocalizedText></Mod>",
         "SELECT Tag, Text FROM LocalizedText WHERE ModRowId = $m;", "T|y\n", "Missing attribute 'id' in Text."},
        {"version with blanks, sign and tail", "<Mod id='m' version='  +7x'/>",
         "SELECT Version FROM Mods WHERE ModRowId = $m;", "7\n", nullptr},
        {"version without digits", "<Mod id='m' version='abc'/>", "SELECT Version FROM Mods WHERE ModRowId = $m;",
         "0\n", nullptr},
        {"version absent", "<Mod id='m'/>", "SELECT Version FROM Mods WHERE ModRowId = $m;", "1\n", nullptr},
        {"version not ASCII", "<Mod id='m' version='7\xc3\xa9'/>", "SELECT Version FROM Mods WHERE ModRowId = $m;",
         "1\n", nullptr},
        {"version beyond 32 bits", "<Mod id='m' version='99999999999'/>",
         "SELECT Version FROM Mods WHERE ModRowId = $m;", "2147483647\n", nullptr},
        {"empty title is NULL", "<Mod id='m'><References><Mod id='o' title=''/></References></Mod>",
         "SELECT OtherModId, OtherModTitle IS NULL FROM ModRelationships WHERE ModRowId = $m;", "o|1\n", nullptr},
        {"sections in any order",
         "<Mod id='m'><Settings><S id='s'><Items><File Priority='4'>a.sql</File></Items></S></Settings>"
         "<Files><File>a.sql</File></Files><Properties><P>v</P></Properties></Mod>",
         "SELECT Priority FROM SettingFiles JOIN Settings USING(SettingRowId) WHERE ModRowId = $m "
         "UNION ALL SELECT Value FROM ModProperties WHERE ModRowId = $m;",
         "4\nv\n", nullptr},
        // Refused paths stay listed (the file service never resolves them), so the items that
        // name them keep them.
        {"parent path refused",
         "<Mod id='m'><Files><File>../x</File><File>ok/x</File></Files><Components><GameplayScripts><Items>"
         "<File>../x</File></Items></GameplayScripts></Components></Mod>",
         "SELECT Path FROM Files WHERE ModRowId = $m ORDER BY Path; SELECT f.Path FROM ComponentFiles c JOIN Files f "
         "USING(FileRowId) WHERE f.ModRowId = $m;",
         "../x\nok/x\n../x\n", "Refused a mod file path that leaves its mod folder: ../x (mod m, $path)"},
        {"rooted path refused", "<Mod id='m'><Files><File>/x</File></Files></Mod>",
         "SELECT COUNT(*) FROM Files WHERE ModRowId = $m;", "1\n",
         "Refused a mod file path that leaves its mod folder: /x (mod m, $path)"},
        {"drive path refused", "<Mod id='m'><Files><File>C:/x</File></Files></Mod>",
         "SELECT COUNT(*) FROM Files WHERE ModRowId = $m;", "1\n",
         "Refused a mod file path that leaves its mod folder: C:/x (mod m, $path)"},
        {"empty path not stored", "<Mod id='m'><Files><File></File></Files></Mod>",
         "SELECT COUNT(*) FROM Files WHERE ModRowId = $m;", "0\n",
         "Refused a mod file path that leaves its mod folder:  (mod m, $path)"},
        {"component without id",
         "<Mod id='m'><Components><UpdateDatabase><Properties><A>b</A></Properties>"
         "</UpdateDatabase></Components></Mod>",
         "SELECT ComponentId IS NULL, ComponentType, Name, Value FROM Components JOIN ComponentProperties "
         "USING(ComponentRowId) WHERE ModRowId = $m;",
         "1|UpdateDatabase|A|b\n", nullptr},
    };
    int index = 0;
    for (const ModInfoCase& c : cases)
    {
        // Without this a line logged by an earlier case could satisfy the checks of a later one.
        m_lines->clear();
        const std::string file = "case" + std::to_string(index++) + ".modinfo";
        bool result = false;
        const uint32_t mod = LoadText(file, c.text, &result);
        ASSERT_NE(mod, 0u) << c.name;
        EXPECT_TRUE(result) << c.name;
        std::string query = c.query;
        // Replaces each $m, as some queries name it twice. The loop ends because the digits put in
        // its place contain no new $m.
        for (size_t at; (at = query.find("$m")) != std::string::npos;)
            query.replace(at, 2, std::to_string(mod));
        EXPECT_EQ(Query(query), c.expected) << c.name;
        if (c.warning)
        {
            std::string warning = c.warning;
            // A warning names the path at most once, so a single replacement is enough.
            if (size_t at = warning.find("$path"); at != std::string::npos)
                warning.replace(at, 5, m_folder + "/" + file);
            EXPECT_TRUE(Has(1, warning)) << c.name;
        }
        EXPECT_TRUE(Has(0, "Loaded a mod!")) << c.name;
    }
}

TEST_F(DiscoveryTest, UnlistedItemsAreNamedUpToABound)
{
    std::string items;
    for (int i = 0; i < 12; ++i)
        items += "<File>x" + std::to_string(i) + ".artdef</File>";
    m_lines->clear();
    ASSERT_NE(LoadText("many.modinfo", "<Mod id='m'><Components><ModArt id='a'><Items>" + items +
                                           "</Items></ModArt></Components></Mod>"),
              0u);
    int named = 0, summaries = 0;
    for (const std::string& text : Messages())
    {
        // The prefix ends in the x that starts each item's name, so it counts the lines that name
        // one of these items.
        named += text.starts_with("Left out a file the mod's Files section does not list: x");
        summaries += text.starts_with("Further files the mod's Files section does not list are not named");
    }
    // Of twelve unlisted items eight are named; the other four share one closing line, which keeps
    // a bad file from flooding the log.
    EXPECT_EQ(named, 8);
    EXPECT_EQ(summaries, 1);
}

TEST_F(DiscoveryTest, LoadFileResults)
{
    // Starts as true so that the first check proves the loader really answered false.
    bool result = true;
    EXPECT_EQ(LoadText("x.txt", "<Mod id='m'/>", &result), 0u);
    EXPECT_FALSE(result);
    m_lines->clear();
    // The document is well-formed, but a mod without an id is not stored, and the failure is
    // logged at level 2.
    EXPECT_EQ(LoadText("NoId.modinfo", "<Mod version='2'/>", &result), 0u);
    EXPECT_FALSE(result);
    EXPECT_TRUE(Has(2, "Failed to load mod :("));
    m_lines->clear();
    // A file that cannot be found also fails, but without the failure line that a rejected
    // document gets.
    EXPECT_EQ(LoadOne(m_folder + "/Missing.modinfo", &result), 0u);
    EXPECT_FALSE(result);
    EXPECT_FALSE(Has(2, "Failed to load mod :("));
    EXPECT_FALSE(Has(0, "Loaded a mod!"));
    // The extension's case does not matter.
    EXPECT_NE(LoadText("Upper.MODINFO", "<Mod id='u'/>", &result), 0u);
    EXPECT_TRUE(result);
}

TEST_F(DiscoveryTest, FailedLoadsAreReportedByDiscovery)
{
    WriteFile(m_mods + "/Bad.modinfo", "<Mod id='x'>");
    RowIdList mods;
    uint32_t deleted = 0;
    // One bad file is no failure of the discovery as a whole: the call still returns true and only
    // a level-1 line tells of it. The file stays recorded without a mod, hence the counts 1 and 0.
    ASSERT_TRUE(Discover(mods, deleted));
    EXPECT_TRUE(Has(1, "Failed to load new mods."));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM ScannedFiles; SELECT COUNT(*) FROM Mods;"), "1\n0\n");
}

TEST_F(DiscoveryTest, DiscoveryNeedsItsProcedures)
{
    ASSERT_TRUE(m_framework->GetDatabase()->Execute("DELETE FROM StoredProcedures WHERE Name = 'AddScannedFile'"));
    m_framework->Shutdown();
    // A new service is set before the restart so that nothing the first one prepared, while the
    // procedure still existed, can be used.
    m_framework->SetModDiscoveryService(new Modding::ModDiscovery());
    ASSERT_TRUE(Start());
    RowIdList mods;
    uint32_t deleted = 0;
    EXPECT_FALSE(Discovery().DiscoverMods(mods, deleted, true));
}

TEST_F(DiscoveryTest, LoaderNeedsAllItsProcedures)
{
    // Two procedures are removed, not one, to show that initialization goes on after the first gap
    // and names each of them.
    ASSERT_TRUE(m_framework->GetDatabase()->Execute(
        "DELETE FROM StoredProcedures WHERE Context = 'Modding_LoadMod' AND Name IN ('AddMod', 'GetComponentId')"));
    m_lines->clear();
    Modding::ModLoader bare;
    EXPECT_FALSE(bare.Initialize(nullptr));
    auto* loader = new Modding::ModLoader();
    EXPECT_FALSE(loader->Initialize(m_framework));
    EXPECT_TRUE(Has(2, "Missing Stored Procedure - AddMod"));
    EXPECT_TRUE(Has(2, "Missing Stored Procedure - GetComponentId"));
    // The loader is installed although its initialization failed, so discovery now runs with a
    // loader that cannot load.
    m_framework->SetModLoaderService(loader);

    // Every load then fails, and a map file next to the metadata is never discovered.
    WriteFile(m_mods + "/One.modinfo", "<Mod id='one'/>");
    WriteFile(m_mods + "/Map.vlq6map", "");
    m_lines->clear();
    RowIdList mods;
    uint32_t deleted = 0;
    ASSERT_TRUE(Discovery().DiscoverMods(mods, deleted, true));
    EXPECT_TRUE(mods.empty());
    EXPECT_TRUE(Has(2, "Failed to load mod :("));
    // The output is a single row, so the .modinfo is recorded and the map file has no row at all.
    EXPECT_EQ(Query("SELECT Path LIKE '%One.modinfo' FROM ScannedFiles;"), "1\n");
}

// Hostile metadata: each load fails or stores its own rows only; the rows of the mod stored
// before are unchanged.
TEST_F(DiscoveryTest, HostileModInfoFiles)
{
    // Loaded from the source tree, so its path should not match the '%hostile%' pattern that
    // removes the other rows at the end.
    const uint32_t keep = LoadOne(DiscoveryFixtures() + "/A/A.modinfo");
    ASSERT_NE(keep, 0u);
    const std::string before = DumpTables(m_modsPath);

    std::vector<std::pair<std::string, std::string>> files;
    const std::string text = ReadFile(DiscoveryFixtures() + "/A/A.modinfo");
    // Cuts the valid document after every byte, from the empty text up to all but its last byte,
    // so each place where a file could break off is tried.
    for (size_t length = 0; length < text.size(); ++length)
        files.emplace_back("prefix", text.substr(0, length));
    std::string deep;
    // A hundred thousand elements are opened and never closed; a parser that recursed without
    // limit could run out of stack here.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    files.emplace_back("deep", "<Mod id='d'>" + deep);
    files.emplace_back("huge attribute", "<Mod id='h' version='1' x='" + std::string(1 << 20, 'x') + "'/>");
    std::mt19937 random(7);
    // 4096 bytes of noise, zero bytes included where they occur, and the same on each run because
    // the seed is constant.
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    files.emplace_back("random", noise);
    files.emplace_back("invalid UTF-8 id",
                       "<Mod id='\xff\xfe\x80'><Dependencies><Mod id='\xc0'/></Dependencies></Mod>");

    // One transaction keeps the many small loads quick; each load still has its own save point.
    Database::IDatabaseConnection1* db = m_framework->GetDatabase();
    ASSERT_TRUE(db->BeginTransaction());
    int index = 0;
    for (const auto& file : files)
    {
        // The word in the file name is what the clean-up below searches for, so it must stay part
        // of each name.
        const std::string name = "hostile" + std::to_string(index++) + ".modinfo";
        const uint32_t mod = LoadText(name, file.second);
        // Loading is allowed but not required. The margin of two bytes covers the end of the
        // document: of a 1000-byte text only the prefixes of 998 and 999 bytes may load.
        if (mod != 0)
        {
            // Only a prefix that holds the whole document (all but trailing blanks) loads.
            EXPECT_TRUE(file.first != "prefix" || file.second.size() + 2 >= text.size()) << file.first;
        }
    }
    // The shell opens the database file separately and sees only committed data, so the commit has
    // to come before the clean-up and the dump.
    ASSERT_TRUE(db->CommitTransaction());
    // Everything added since is the hostile files' own: without it the tables are as before.
    EXPECT_EQ(ShellQuery(m_modsPath, "PRAGMA foreign_keys = ON; DELETE FROM ScannedFiles WHERE Path LIKE '%hostile%';"),
              "");
    EXPECT_EQ(DumpTables(m_modsPath), before);
}
} // namespace
