// The icon manager over the shipped schema and small icon documents written per test.
#include "KilnUI/Managers/IconManager.h"

#include "Database/Database.h"
#include "Platform/Utf.h"
#include "UITestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
namespace fs = std::filesystem;

// Cuts this source file's own path at the first "/Libs/KilnUI/" and appends the asset path, so
// /src/Libs/KilnUI/Tests/X.cpp with "Database/IconManager.sql" gives
// /src/Data/Assets/Database/IconManager.sql. It relies on the compiler putting a path with forward
// slashes and that folder into __FILE__; without the marker, find gives npos and the whole file
// path is kept as the prefix.
std::string ShippedFile(const char* relative)
{
    std::string source = __FILE__;
    return source.substr(0, source.find("/Libs/KilnUI/")) + "/Data/Assets/" + relative;
}

// A run tree with the schema in place, entered for the test's length.
class IconManagerTest : public ::testing::Test
{
protected:
    // The schema has to be in the tree before a test calls Initialize, so it is copied here and
    // not in the test bodies. The old working directory is saved before the change because it
    // belongs to the whole process and later tests share it.
    void SetUp() override
    {
        ASSERT_TRUE(Database::Initialize());
        const fs::path root(m_Folder.Path());
        fs::create_directories(root / "Game/Bin/Linux");
        fs::create_directories(root / "Game/Assets/Database");
        if (WithSchema())
            fs::copy_file(ShippedFile("Database/IconManager.sql"), root / "Game/Assets/Database/IconManager.sql");
        m_Previous = fs::current_path();
        fs::current_path(root / "Game/Bin/Linux");
    }
    // GoogleTest calls this before the fixture is destroyed, so the process has already left the
    // temporary tree when m_Folder goes away.
    void TearDown() override { fs::current_path(m_Previous); }
    // SetUp asks this through the virtual call, which works because SetUp runs after construction;
    // from a constructor the derived answer would not be seen.
    virtual bool WithSchema() const { return true; }

    // Writes an icon document and gives its absolute path.
    std::u16string Document(const std::string& name, const std::string& body)
    {
        // The outer Icons element is only the document root; the tables in the body, including one
        // also called Icons, are nested inside it. The body is pasted unescaped, which lets tests
        // pass malformed text on purpose.
        const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Icons>\n" + body + "</Icons>\n";
        return Platform::Utf8ToUtf16(m_Folder.Write(name, text));
    }
    // One atlas holding the given icons (name, index) at one cell size.
    static std::string Atlas(const std::string& atlas, int size, const std::string& file, const std::string& extra,
                             std::initializer_list<std::pair<const char*, int>> icons)
    {
        // The tables are written with names before the rows that refer to them: the atlas, its
        // texture, the icon names, then the cells. InsertOrIgnore lets a name appear in several
        // atlases, as ROUND does in four, without the repeats failing.
        std::string text = "<IconAtlases><InsertOrIgnore Name=\"" + atlas + "\"/></IconAtlases>\n";
        text += "<IconAtlasTextures><Row Name=\"" + atlas + "\" IconSize=\"" + std::to_string(size) + "\" Filename=\"" +
                file + "\" " + extra + "/></IconAtlasTextures>\n<Icons>";
        for (const auto& icon : icons)
            text += std::string("<InsertOrIgnore Name=\"") + icon.first + "\"/>";
        text += "</Icons>\n<AtlasIcons>";
        for (const auto& icon : icons)
            text += std::string("<Replace Name=\"") + icon.first + "\" Atlas=\"" + atlas + "\" Index=\"" +
                    std::to_string(icon.second) + "\"/>";
        return text + "</AtlasIcons>\n";
    }
    // Builds pairs of alias and target. All alias names are inserted before the first alias row,
    // so a row may point at an alias that comes later in the list, as A does with B. A target that
    // is not itself an alias must come from an atlas elsewhere in the document.
    static std::string Aliases(std::initializer_list<std::pair<const char*, const char*>> aliases)
    {
        std::string text = "<Icons>";
        for (const auto& alias : aliases)
            text += std::string("<InsertOrIgnore Name=\"") + alias.first + "\"/>";
        text += "</Icons>\n<IconAliases>";
        for (const auto& alias : aliases)
            text += std::string("<Row Name=\"") + alias.first + "\" OtherName=\"" + alias.second + "\"/>";
        return text + "</IconAliases>\n";
    }

    KilnUITest::TempFolder m_Folder;
    fs::path m_Previous;
};

// Converts to UTF-8 so that the expectations can compare with plain literals and print readable
// names on failure.
std::string FileOf(const KilnUI::IconPlacement& placement)
{
    return Platform::Utf16ToUtf8(placement.fileName);
}

// Builds one database from a base document and an override, then checks exact and nearest lookups
// against a table, the untouched output on a miss, and the return to the base cell once the
// override is removed.
TEST_F(IconManagerTest, LookupsChooseSizeCellAliasAndPriority)
{
    KilnUI::IconManager icons;
    ASSERT_TRUE(icons.Initialize());
    std::string body;
    for (int size : {256, 128, 64, 32})
        body += Atlas("SIZES_" + std::to_string(size), size, "Sizes" + std::to_string(size) + ".dds",
                      "IconsPerRow=\"4\"", {{"ROUND", 0}});
    // A cell's place is column times size plus offset. CELL has index 17 with 8 per row, so column
    // 1 and row 2, giving x = 64 + 2 = 66 and y = 128 + 3 = 131. PLAIN at index 1 gives x = 66, y
    // = 3.
    body +=
        Atlas("GRID", 64, "Grid.dds", "IconsPerRow=\"8\" OffsetH=\"2\" OffsetV=\"3\"", {{"CELL", 17}, {"PLAIN", 1}});
    // A reaches CELL through B, so finding A proves that more than one alias step is followed.
    body += Aliases({{"A", "B"}, {"B", "CELL"}});
    ASSERT_TRUE(icons.AddDatabaseFile(Document("base.xml", body).c_str(), 0));
    // A later priority replaces the cell of PLAIN even though its file is listed first.
    const std::u16string over =
        Document("over.xml", "<AtlasIcons><Replace Name=\"PLAIN\" Atlas=\"GRID\" Index=\"2\"/></AtlasIcons>");
    // The base file is taken out and added again after the override, which puts the override first
    // in the list. The path is copied into a string of its own so that the argument does not refer
    // to the entry being removed.
    ASSERT_TRUE(icons.RemoveDatabaseFiles(std::u16string(icons.GetDatabaseFiles()[0].path).c_str()));
    ASSERT_TRUE(icons.AddDatabaseFile(over.c_str(), 1));
    ASSERT_TRUE(icons.AddDatabaseFile(Document("base.xml", body).c_str(), 0));
    // The same path is refused even with a different priority, so a path cannot be moved to
    // another priority without removing it first.
    EXPECT_FALSE(icons.AddDatabaseFile(over.c_str(), 0)); // listed already, first entry stays
    ASSERT_EQ(icons.GetDatabaseFiles().size(), 2u);
    EXPECT_EQ(icons.GetDatabaseFiles()[0].priority, 1);
    // If the files were applied in list order, the base document would come last and PLAIN would
    // end at index 1 with x = 66. The table below expects x = 2 * 64 + 2 = 130, which needs
    // priority 0 applied before priority 1.
    ASSERT_TRUE(icons.RebuildDatabase());

    struct Case
    {
        const char* name;
        int32_t size;
        bool nearest;
        int32_t x, y, cell;
        const char* file;
    };
    // Size 100 picks 128, which is both the next larger cell and the closer one (28 away against
    // 36 for 64). Sizes beyond either end settle on the largest or smallest cell: 300 gives 256
    // and 10 gives 32. Size 0 in the exact lookup means any size.
    const Case cases[] = {
        {"ROUND", 100, true, 0, 0, 128, "Sizes128.dds"}, {"ROUND", 64, true, 0, 0, 64, "Sizes64.dds"},
        {"ROUND", 300, true, 0, 0, 256, "Sizes256.dds"}, {"ROUND", 10, true, 0, 0, 32, "Sizes32.dds"},
        {"CELL", 64, false, 66, 131, 64, "Grid.dds"},    {"CELL", 0, false, 66, 131, 64, "Grid.dds"},
        {"A", 64, false, 66, 131, 64, "Grid.dds"},       {"A", 20, true, 66, 131, 64, "Grid.dds"},
        {"PLAIN", 0, false, 130, 3, 64, "Grid.dds"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size));
        KilnUI::IconPlacement placement{};
        ASSERT_TRUE(c.nearest ? icons.FindIconAtlasNearestSize(c.name, c.size, &placement, false)
                              : icons.FindIconAtlas(c.name, c.size, &placement));
        EXPECT_EQ(placement.x, c.x);
        EXPECT_EQ(placement.y, c.y);
        EXPECT_EQ(placement.size, c.cell);
        EXPECT_EQ(FileOf(placement), c.file);
    }
    // Size 0 takes some atlas of the icon with that atlas's own size.
    KilnUI::IconPlacement any{};
    ASSERT_TRUE(icons.FindIconAtlas("ROUND", 0, &any));
    // Which of the four atlases answers is left open; the check only ties the file name to the
    // size that was returned.
    EXPECT_EQ(FileOf(any), "Sizes" + std::to_string(any.size) + ".dds");
    // Absent names and sizes leave the output untouched; a null output only answers.
    KilnUI::IconPlacement untouched{};
    // A marker other than zero is needed, because a lookup that wrongly cleared the output would
    // otherwise look the same as one that left it alone.
    untouched.x = 7;
    EXPECT_FALSE(icons.FindIconAtlas("NOTHING", 0, &untouched));
    // The exact lookup does not round: ROUND exists at 32 and 64, but 48 is a miss.
    EXPECT_FALSE(icons.FindIconAtlas("ROUND", 48, &untouched));
    EXPECT_FALSE(icons.FindIconAtlasNearestSize("NOTHING", 64, &untouched, true));
    EXPECT_EQ(untouched.x, 7);
    EXPECT_TRUE(icons.FindIconAtlasNearestSize("ROUND", 64, nullptr, false));
    EXPECT_TRUE(icons.FindIconAtlas("round", 0, nullptr) == false); // names compare exactly

    // A rebuild without the override goes back to the base cell.
    EXPECT_TRUE(icons.RemoveDatabaseFilesWithPriority(1));
    // The second call finds nothing left at priority 1, and removing nothing is reported as false.
    EXPECT_FALSE(icons.RemoveDatabaseFilesWithPriority(1));
    ASSERT_TRUE(icons.RebuildDatabase());
    KilnUI::IconPlacement plain{};
    ASSERT_TRUE(icons.FindIconAtlas("PLAIN", 0, &plain));
    EXPECT_EQ(plain.x, 66);
    EXPECT_TRUE(icons.ClearDatabase());
    EXPECT_FALSE(icons.FindIconAtlas("PLAIN", 0, nullptr));
}

// Loads well-formed rows with impossible values, alias loops and documents that cannot be read,
// and expects the rebuild to succeed, the bad names to be misses and the good icon TARGET to stay
// reachable.
TEST_F(IconManagerTest, HostileDataIsNotFoundAndBreaksNothing)
{
    KilnUI::IconManager icons;
    ASSERT_TRUE(icons.Initialize());
    // Finding the column and row means dividing the index by the icons per row, so a zero here has
    // to be caught before the division.
    std::string body = Atlas("ZERO", 64, "Zero.dds", "IconsPerRow=\"0\"", {{"ZERO_ROW", 3}});
    // Index 9 with 8 per row is column 1, row 1, so each coordinate would be 64 + 2147483600 =
    // 2147483664, just past the int32 maximum of 2147483647.
    body += Atlas("FAR", 64, "Far.dds", "IconsPerRow=\"8\" OffsetH=\"2147483600\" OffsetV=\"2147483600\"",
                  {{"FAR_CELL", 9}});
    body += Atlas("HUGE", 64, "Huge.dds", "IconsPerRow=\"1\"", {{"HUGE_INDEX", 0}});
    // The Atlas helper takes an int index, so the value too large for 32 bits is written by hand
    // over the valid index 0. Cutting it down to 32 bits would produce a wrong cell instead of a
    // miss.
    body += "<AtlasIcons><Replace Name=\"HUGE_INDEX\" Atlas=\"HUGE\" Index=\"9000000000000\"/></AtlasIcons>";
    body += Atlas("OK", 32, "Ok.dds", "IconsPerRow=\"4\"", {{"TARGET", 5}});
    body += Aliases({{"LOOP_A", "LOOP_B"}, {"LOOP_B", "LOOP_A"}});
    // A chain of 16 aliases is followed; 20 is refused.
    std::string chain;
    for (int i = 0; i < 20; ++i)
        chain += "<InsertOrIgnore Name=\"CHAIN" + std::to_string(i) + "\"/>";
    body += "<Icons>" + chain + "</Icons><IconAliases>";
    // CHAINk needs 20 - k alias rows to reach TARGET: 20 from CHAIN0, one from CHAIN19. One chain
    // can therefore test both sides of the limit by starting at different names.
    for (int i = 0; i < 20; ++i)
        body += "<Row Name=\"CHAIN" + std::to_string(i) + "\" OtherName=\"" +
                (i == 19 ? std::string("TARGET") : "CHAIN" + std::to_string(i + 1)) + "\"/>";
    body += "</IconAliases>";
    ASSERT_TRUE(icons.AddDatabaseFile(Document("hostile.xml", body).c_str(), 0));
    // Documents that do not load change nothing; a missing file is skipped.
    ASSERT_TRUE(icons.AddDatabaseFile(Document("cut.xml", "<Icons><Row Name=\"CUT\"").c_str(), 0));
    ASSERT_TRUE(icons.AddDatabaseFile(Document("typed.xml", "<Nowhere><Row Name=\"X\"/></Nowhere>").c_str(), 0));
    // The name closes a quote and carries a statement of its own. If it were pasted into SQL text
    // and run, it would create evil.db in the working directory, which is checked for further
    // down.
    ASSERT_TRUE(icons.AddDatabaseFile(
        Document("attach.xml", "<Table name=\"x\"><Column name=\"a\" type=\"text\"/></Table>"
                               "<Icons><Row Name=\"'); ATTACH DATABASE 'evil.db' AS evil; --\"/></Icons>")
            .c_str(),
        0));
    // Adding a file only lists it; the path is not opened at this point, so a missing file is
    // still accepted.
    ASSERT_TRUE(icons.AddDatabaseFile(u"/nonexistent/icons.xml", 0));
    std::u16string longPath(300, u'a');
    EXPECT_FALSE(icons.AddDatabaseFile(longPath.c_str(), 0));
    // 259 characters are accepted where 300 were refused. The entry is removed again so that the
    // rebuild works only on the documents above.
    longPath.resize(259);
    EXPECT_TRUE(icons.AddDatabaseFile(longPath.c_str(), 0));
    EXPECT_TRUE(icons.RemoveDatabaseFile(longPath.c_str(), 0));
    EXPECT_TRUE(icons.RebuildDatabase());

    for (const char* name : {"ZERO_ROW", "FAR_CELL", "HUGE_INDEX", "LOOP_A", "CHAIN0", "CUT"})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(icons.FindIconAtlas(name, 0, nullptr));
        EXPECT_FALSE(icons.FindIconAtlasNearestSize(name, 64, nullptr, false));
    }
    KilnUI::IconPlacement placement{};
    EXPECT_TRUE(icons.FindIconAtlas("CHAIN4", 0, &placement)); // 15 aliases to the icon
    // TARGET has index 5 with 4 per row, so column 1 at cell size 32 gives x = 32; the alias leads
    // to the target's own cell.
    EXPECT_EQ(placement.x, 32);
    EXPECT_FALSE(icons.FindIconAtlas("CHAIN3", 0, &placement)); // 16 aliases and the icon's row
    EXPECT_FALSE(fs::exists("evil.db"));
    // TARGET shares its document with the bad rows, so this shows that they did not cost the good
    // ones.
    EXPECT_TRUE(icons.FindIconAtlas("TARGET", 32, nullptr));

    // Not initialised: everything refuses.
    icons.Shutdown();
    EXPECT_FALSE(icons.AddDatabaseFile(u"a.xml", 0));
    EXPECT_FALSE(icons.ClearDatabaseFiles());
    EXPECT_FALSE(icons.RebuildDatabase());
    EXPECT_FALSE(icons.FindIconAtlas("TARGET", 32, nullptr));
}

// Runs the inherited set-up with the run tree in place but no schema file copied into it.
class IconManagerWithoutSchemaTest : public IconManagerTest
{
    bool WithSchema() const override { return false; }
};

// Initialize reports the missing schema as false yet leaves the manager initialised. Its file list
// then works as usual, while the rebuild and both lookups fail.
TEST_F(IconManagerWithoutSchemaTest, StaysInitialisedAndEmpty)
{
    KilnUI::IconManager icons;
    EXPECT_FALSE(icons.Initialize());
    EXPECT_TRUE(icons.IsInitialized());
    EXPECT_TRUE(icons.AddDatabaseFile(u"a.xml", 3));
    EXPECT_TRUE(icons.RemoveDatabaseFilesWithPriority(3));
    EXPECT_TRUE(icons.ClearDatabaseFiles());
    EXPECT_FALSE(icons.RebuildDatabase());
    EXPECT_FALSE(icons.FindIconAtlas("ANY", 0, nullptr));
    EXPECT_FALSE(icons.FindIconAtlasNearestSize("ANY", 0, nullptr, false));
}

// Reads the real asset documents from the source tree, so a change to these icons' sizes, cells or
// file names there must be matched here.
TEST_F(IconManagerTest, ShippedDocumentsLoad)
{
    KilnUI::IconManager icons;
    ASSERT_TRUE(icons.Initialize());
    for (const char* name : {"UI/Icons/Aliases.xml", "UI/Icons/Interface.xml"})
        ASSERT_TRUE(icons.AddDatabaseFile(Platform::Utf8ToUtf16(ShippedFile(name)).c_str(), 0));
    ASSERT_TRUE(icons.RebuildDatabase());
    KilnUI::IconPlacement placement{};
    ASSERT_TRUE(icons.FindIconAtlasNearestSize("ICON_FAVOURITE", 40, &placement, false));
    EXPECT_EQ(FileOf(placement), "Interface64.dds");
    ASSERT_TRUE(icons.FindIconAtlas("ICON_SQUARE", 32, &placement));
    EXPECT_EQ(placement.x, 32);
    EXPECT_EQ(placement.y, 32);
}
} // namespace
