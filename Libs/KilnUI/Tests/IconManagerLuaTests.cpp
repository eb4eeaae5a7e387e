// What scripts see of the icon manager: its two functions, their signature texts and results.
#include "ContextTestSupport.h"

#include "Database/Database.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Managers/IconManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using KilnUITest::ContextTest;

// The context test's manager, with the shipped schema and one icon document behind it.
class IconScriptTest : public ContextTest
{
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        // Cuts the compile-time path of this file at its library folder to reach the top of the
        // source tree, so that tree has to be present at run time.
        std::string source = __FILE__;
        source = source.substr(0, source.find("/Libs/KilnUI/")) + "/Data/Assets/Database/IconManager.sql";
        // A small game tree in the test's own folder: the working directory becomes Game/Bin/Linux
        // and the schema lies under Game/Assets. Both are put in place before Initialize is
        // called.
        const std::filesystem::path root = std::filesystem::path(m_Folder.Path()) / "tree";
        std::filesystem::create_directories(root / "Game/Bin/Linux");
        std::filesystem::create_directories(root / "Game/Assets/Database");
        std::filesystem::copy_file(source, root / "Game/Assets/Database/IconManager.sql");
        m_Before = std::filesystem::current_path();
        std::filesystem::current_path(root / "Game/Bin/Linux");
        auto* icons = new KilnUI::IconManager();
        ASSERT_TRUE(icons->Initialize());
        // The UI manager's destructor deletes the process-wide manager.
        KilnUI::IconManager::SetInstance(icons);
        // DOT sits at index 5 of PAGE, and SPOT reaches it only as an alias. The ä in one file
        // name shows whether UTF-8 comes through the XML, the database and Lua unchanged.
        const std::string document = m_Folder.Write("Icons.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Icons>
  <IconAtlases><Row Name="PAGE"/></IconAtlases>
  <IconAtlasTextures>
    <Row Name="PAGE" IconSize="48" Filename="Page48.dds" IconsPerRow="4"/>
    <Row Name="PAGE" IconSize="24" Filename="Päge24.dds" IconsPerRow="4"/>
  </IconAtlasTextures>
  <Icons><Row Name="DOT"/><Row Name="SPOT"/></Icons>
  <AtlasIcons><Row Name="DOT" Atlas="PAGE" Index="5"/></AtlasIcons>
  <IconAliases><Row Name="SPOT" OtherName="DOT"/></IconAliases>
</Icons>
)");
        ASSERT_TRUE(icons->AddDatabaseFile(KilnUITest::ToU16(document).c_str(), 0));
        ASSERT_TRUE(icons->RebuildDatabase());
    }
    void TearDown() override
    {
        ContextTest::TearDown();
        // The working directory belongs to the whole process, so without this the next test would
        // start inside this test's tree.
        std::filesystem::current_path(m_Before);
    }
    std::filesystem::path m_Before;
};

TEST_F(IconScriptTest, ScriptsFindIconsThroughTheManager)
{
    KilnUI::LuaContext* context = Load("Icons", R"(<Context Name="Icons"/>)", "x = 1");
    ASSERT_NE(context, nullptr);
    struct Case
    {
        const char* code;
        const char* expected;
    };
    // Index 5 with 4 icons per row is column 5 % 4 = 1, row 5 / 4 = 1, hence (48, 48) in the 48
    // atlas and (24, 24) in the 24 one. A failed lookup returns no values at all rather than nil,
    // which is why select('#') counts them. A table as self of FindIconAtlas also gives no values;
    // a string as self of FindIconAtlasNearestSize raises the error that pcall catches.
    const Case cases[] = {
        {"r = tostring(IconManager.FindIconAtlas)", "CFunction: FindIconAtlas"},
        {"r = tostring(IconManager.FindIconAtlasNearestSize)", "CFunction: FindIconAtlasNearestSize"},
        {"local x, y, f, s = IconManager:FindIconAtlas('DOT', 48); r = x .. ',' .. y .. ',' .. f .. ',' .. s",
         "48,48,Page48.dds,48"},
        {"local x, y, f, s = IconManager:FindIconAtlasNearestSize('SPOT', 20, true);"
         "r = x .. ',' .. y .. ',' .. f .. ',' .. s",
         "24,24,Päge24.dds,24"},
        {"r = select('#', IconManager:FindIconAtlasNearestSize('NONE', 24))", "0"},
        {"r = select('#', IconManager:FindIconAtlas('DOT', 30)) .. select('#', IconManager:FindIconAtlas())", "00"},
        {"r = select('#', IconManager.FindIconAtlas({}, 'DOT', 48))", "0"},
        {"local ok, e = pcall(IconManager.FindIconAtlasNearestSize, 'DOT', 24); r = tostring(ok) .. ' ' .. e",
         "false Invalid instance, did you use '.' instead of ':'?"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << "\n" << Reports();
        EXPECT_EQ(Global(context, "r"), c.expected) << c.code;
    }
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::IconManager>::GetTypeDescriptor();
    EXPECT_EQ(descriptor.m_uNumEntries, 2u);
}

// An independent reading of the same tables (a copy of the database, read by a script through
// the sqlite3 shell, with its own alias walk and size choice) gives what scripts get.
TEST_F(IconScriptTest, ScriptResultsMatchAnIndependentReadingOfTheTables)
{
    if (std::system("command -v sqlite3 > /dev/null && command -v python3 > /dev/null") != 0)
        GTEST_SKIP() << "sqlite3 or python3 missing";
    KilnUI::IconManager* icons = KilnUI::IconManager::GetInstance();
    // HALO leads to SPOT and SPOT to DOT, an alias of an alias. RING lies in two atlases with
    // different sizes, so a nearest search has to choose across both. The rows refer to SPOT and
    // PAGE from the first document, so both files have to be in the rebuilt database.
    const std::string more = m_Folder.Write("More.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<Icons>
  <IconAtlases><Row Name="WIDE"/></IconAtlases>
  <IconAtlasTextures>
    <Row Name="WIDE" IconSize="96" Filename="Wide96.dds" IconsPerRow="3" OffsetH="4" OffsetV="6"/>
  </IconAtlasTextures>
  <Icons><Row Name="RING"/><Row Name="HALO"/></Icons>
  <AtlasIcons><Row Name="RING" Atlas="WIDE" Index="7"/><Row Name="RING" Atlas="PAGE" Index="2"/></AtlasIcons>
  <IconAliases><Row Name="HALO" OtherName="SPOT"/></IconAliases>
</Icons>
)");
    ASSERT_TRUE(icons->AddDatabaseFile(KilnUITest::ToU16(more).c_str(), 1));
    ASSERT_TRUE(icons->RebuildDatabase());
    const std::string copy = m_Folder.Path() + "/copy.sqlite";
    Database::IDatabaseConnection1* file =
        Database::CreateConnection(copy.c_str(), Database::kReadWrite | Database::kCreate, nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(icons->GetConnection()->BackupTo(file));
    // Released before the script opens the copy, so the script does not share the file with this
    // connection.
    file->Release();

    // Name, size and mode. With DOT in sizes 24 and 48, the nearest search is asked below the
    // range (10), above it (100) and, through HALO, in between (30).
    const char* requests[] = {"DOT:48:exact",    "DOT:24:exact",     "DOT:30:exact",    "DOT:10:nearest",
                              "DOT:100:nearest", "SPOT:24:exact",    "HALO:30:nearest", "RING:96:exact",
                              "RING:50:nearest", "RING:200:nearest", "RING:24:nearest", "NONE:24:nearest"};
    std::string script = __FILE__;
    script = script.substr(0, script.find_last_of('/')) + "/Fixtures/icon_expect.py";
    std::string command = "python3 " + script + " " + copy;
    for (const char* request : requests)
        command += std::string(" ") + request;
    const std::string output = m_Folder.Path() + "/expected.txt";
    // The script prints one line per request in the given order, and the loop below pairs them by
    // position.
    ASSERT_EQ(std::system((command + " > " + output).c_str()), 0);
    std::ifstream in(output);
    KilnUI::LuaContext* context = Load("Independent", R"(<Context Name="Independent"/>)", "x = 1");
    ASSERT_NE(context, nullptr);
    for (const char* request : requests)
    {
        std::string expected;
        ASSERT_TRUE(std::getline(in, expected)) << request;
        const std::string text(request);
        // For HALO:30:nearest the colons are at 4 and 7, so the name is the first 4 characters and
        // the size the 7 - 4 - 1 = 2 characters after the first colon.
        const size_t a = text.find(':'), b = text.rfind(':');
        const std::string function = text.substr(b + 1) == "exact" ? "FindIconAtlas" : "FindIconAtlasNearestSize";
        // The function returns the file name before the size; the text puts them the other way
        // round to match the script's lines. No result leaves x nil and gives none, while an x of
        // 0 still counts as true in Lua.
        const std::string code = "local x, y, s, f; x, y, f, s = IconManager:" + function + "('" + text.substr(0, a) +
                                 "', " + text.substr(a + 1, b - a - 1) +
                                 "); r = x and (x .. ' ' .. y .. ' ' .. s .. ' ' .. f) or 'none'";
        ASSERT_TRUE(Run(context, code)) << code << Reports();
        EXPECT_EQ(Global(context, "r"), expected) << request;
    }
}
} // namespace
