/*
 * Mounts temporary folders into catalogs and checks which file CatalogManager then returns for a
 * name. The fixture builds the shared name tables, the tests fill a base catalog and sometimes
 * later ones, and the helpers turn results into UTF-8 paths that can be compared as strings. The
 * manager and the tables are reached through static and free functions, so their state outlives a
 * test unless TearDown clears it. The hash function and the hash table are tested on their own,
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "FileSystem/Catalog/Catalog.h"
#include "FileSystem/Catalog/CatalogHashTable.h"
#include "FileSystem/Catalog/CatalogManager.h"
#include "FileSystem/Catalog/NameTables.h"
#include "TestSupport.h"

using namespace FileSystem;
using namespace FileSystemTests;

namespace
{

// Every test starts from empty shared tables and no catalogs.
class CatalogTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its
    // tables.
    void SetUp() override { ASSERT_TRUE(CatalogManager::InitializeNameTables(0, 0, 0)); }
    // Undoes SetUp in reverse: the catalogs go first, then the name tables. A catalog left
    // registered would still be searched in the next test.
    void TearDown() override
    {
        CatalogManager::Shutdown();
        CatalogManager::DestroyAll(true);
        CatalogManager::ShutdownNameTables();
    }

    static std::string Find(const std::string& path)
    {
        char16_t out[PathBuffer::kCapacity];
        if (CatalogManager::FindFile(U16(path).c_str(), out, PathBuffer::kCapacity) != 1)
            return "<none>";
        return U8(out);
    }

    // Keeps the manager's order, which some tests check. Null patterns list all entries. The
    // returned count must equal the vector's size, which holds because the vector starts empty.
    static std::vector<std::string> EnumerateNames(const char16_t* patterns)
    {
        std::vector<CatalogEntry*> entries;
        const uint32_t count = CatalogManager::Enumerate(entries, patterns);
        EXPECT_EQ(count, entries.size());
        std::vector<std::string> names;
        for (const CatalogEntry* entry : entries)
        {
            char16_t full[PathBuffer::kCapacity];
            EXPECT_TRUE(entry->GetFullPath(full, PathBuffer::kCapacity));
            names.push_back(U8(full));
        }
        return names;
    }

    // Created anew with the fixture object of each test and deleted after TearDown, so the files
    // are still there while the catalogs shut down.
    TempFolder m_Temp;
};

TEST(CatalogHash, MatchesTheReferenceCrcOfTheLowerCasedUtf16Bytes)
{
    EXPECT_EQ(HashFileName(u"abc"), 0x526A854Fu);
    EXPECT_EQ(HashFileName(u"ABC"), 0x526A854Fu);
    // Two different names with one hash. NamesWithEqualHashesStaySeparate relies on this pair.
    EXPECT_EQ(HashFileName(u"jbcruyls.xml"), 0x753B329Cu);
    EXPECT_EQ(HashFileName(u"wodzeplw.xml"), 0x753B329Cu);

    // Accented, Cyrillic and Japanese names are included because both sides must agree on
    // lower-casing and on the UTF-16 bytes, not just on ASCII.
    const std::vector<std::string> names = {
        "a",          "Scripts.LUA", "UI_Main-Menu.xml", "x y.dds",        "Ärger.txt",
        "ДАННЫЕ.xml", "日本語.lua",  "naïve.Json",       "0123456789.bin", "MiXeD.CaSe.With.Many.Dots.xml"};
    // Each name goes in single quotes because one contains a space. A name with a single quote in
    // it would break the command.
    std::string command = std::string("python3 '") + FILESYSTEM_FIXTURES_DIR + "/hash_names.py'";
    for (const std::string& name : names)
        command += " '" + name + "'";
    std::istringstream lines(RunCommand(command));
    for (const std::string& name : names)
    {
        std::string expected;
        // The script prints one line per name in argument order. If it cannot run, the output is
        // empty and the test stops here instead of comparing with an empty string.
        ASSERT_TRUE(std::getline(lines, expected)) << "python3 gave no hash for " << name;
        char ours[16];
        // Eight upper-case hex digits with leading zeros, to match the script's text exactly.
        std::snprintf(ours, sizeof(ours), "%08X", HashFileName(U16(name).c_str()));
        EXPECT_EQ(std::string(ours), expected) << name;
    }
}

TEST(CatalogHashTable, KeepsDuplicateKeysInOrderAcrossGrowth)
{
    CatalogHashTable table;
    ASSERT_TRUE(table.Init(1, 1, 1)); // raised to 64 nodes, 32 buckets, steps of 4
    EXPECT_EQ(table.NodeCapacity(), 64u);
    EXPECT_EQ(table.BucketCount(), 32u);

    // Only the addresses matter: they tell apart the values stored under one key.
    static int values[300];
    // Each key is inserted three times, 100 steps apart: key 7 gets values 7, 107 and 207. Insert
    // returns 1 for a new key and 2 for one already present. 300 nodes do not fit the initial 64,
    // so the table must grow on the way.
    for (uint32_t i = 0; i < 300; ++i)
        ASSERT_EQ(table.Insert(i % 100, &values[i]), i < 100 ? 1 : 2);
    EXPECT_EQ(table.Count(), 300u);
    for (uint32_t key = 0; key < 100; ++key)
    {
        std::vector<void*> chain;
        for (auto* node = table.FindNode(key); node != nullptr; node = CatalogHashTable::NextNode(node))
            chain.push_back(node->value);
        ASSERT_EQ(chain, (std::vector<void*>{&values[key], &values[key + 100], &values[key + 200]}));
    }
    // Removing by value takes exactly that node; without a value, the first of the key.
    EXPECT_EQ(table.Remove(7, &values[107]), &values[107]);
    EXPECT_EQ(table.Remove(7, &values[107]), nullptr);
    EXPECT_EQ(table.Remove(7, nullptr), &values[7]);
    EXPECT_EQ(table.Find(7), &values[207]);
    EXPECT_EQ(table.Find(1000), nullptr);
}

TEST_F(CatalogTest, ReplacementFlagsDecideTheWinner)
{
    const std::string a = m_Temp.Write("A/x.xml");
    const std::string b = m_Temp.Write("B/x.xml");
    m_Temp.Write("B/onlyb.xml");
    struct Case
    {
        uint32_t flagsB;
        // Refers to a or b above, which outlive the table.
        const std::string& winner;
        bool onlyBAdded;
    };
    // A is mounted first, so the winner shows whether B's flags let it replace an existing name.
    // 0x12 is 2 plus 0x10: B still replaces x.xml, but its new name onlyb.xml is not added.
    const Case cases[] = {{0, a, true}, {2, b, true}, {0x12, b, false}, {1, b, true}, {4, a, true}, {8, b, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("flags " + std::to_string(c.flagsB));
        // Each round asks for the base catalog again and starts empty; otherwise the entry count
        // below would include files from the round before.
        Catalog* base = CatalogManager::CreateBaseCatalog();
        EXPECT_EQ(base->Mount(U16(m_Temp / "A").c_str(), 0), 0);
        EXPECT_EQ(base->Mount(U16(m_Temp / "B").c_str(), c.flagsB), 0);
        EXPECT_EQ(Find("x.xml"), c.winner);
        EXPECT_EQ(Find("onlyb.xml") != "<none>", c.onlyBAdded);
        // A replaced name still counts once: x.xml plus onlyb.xml gives 2, or 1 when the new name
        // is left out.
        EXPECT_EQ(base->GetEntryCount(), c.onlyBAdded ? 2u : 1u);
    }

    // Overrides give the matching files flag 2.
    Catalog* base = CatalogManager::CreateBaseCatalog();
    base->Mount(U16(m_Temp / "A").c_str(), 0);
    // With flags 0 alone A would win, as in the first row above, so B winning shows that the
    // override took effect. The pattern matches x.xml although its case differs.
    base->Mount(U16(m_Temp / "B").c_str(), 0, nullptr, u"*.XML");
    EXPECT_EQ(Find("x.xml"), b);
}

TEST_F(CatalogTest, FindsByBareNameIgnoringCaseAndKeepsTheRegisteredCase)
{
    const std::string foo = m_Temp.Write("data/scripts/Foo.lua");
    Catalog* base = CatalogManager::CreateBaseCatalog();
    EXPECT_EQ(base->Mount(U16(m_Temp / "data").c_str(), 0), 0);
    EXPECT_EQ(Find("scripts/Foo.LUA"), foo);
    EXPECT_EQ(Find("foo.lua"), foo);
    // The folders in a request are not compared: only the last part, without regard to case,
    // decides the match.
    EXPECT_EQ(Find("ui\\other\\FOO.lua"), foo);
    EXPECT_EQ(Find("bar.lua"), "<none>");
    EXPECT_EQ(std::string(U8(base->GetName())), "Base");

    // Mounting the same folder with a backslashed, doubled path registers no second folder.
    const uint32_t folders = GetFolderCount();
    // Both spellings must normalise to the folder already registered, or the table would gain an
    // entry.
    base->Mount(U16(m_Temp.Path() + "//data\\").c_str(), 2);
    EXPECT_EQ(GetFolderCount(), folders);
}

TEST_F(CatalogTest, TheModdingCatalogIsSearchedFirstUntilDestroyed)
{
    const std::string baseFile = m_Temp.Write("base/x.xml");
    const std::string modFile = m_Temp.Write("mod/x.xml");
    CatalogManager::CreateBaseCatalog()->Mount(U16(m_Temp / "base").c_str(), 0);

    Catalog* mod = CatalogManager::CreateCatalog();
    mod->SetName(u"Modding Search Path");
    // The return value is the number of files added.
    EXPECT_EQ(mod->AddFiles(U16(m_Temp / "mod/*.xml").c_str(), 0), 1u);
    EXPECT_EQ(Find("x.xml"), modFile);

    CatalogManager::DestroyCatalog(mod, true);
    // The base file shows up again, so the modding entry had only hidden it, not replaced it.
    EXPECT_EQ(Find("x.xml"), baseFile);
    // A catalog that is not registered is left alone.
    Catalog loose;
    // This catalog lives on the stack, so the call must not delete it.
    CatalogManager::DestroyCatalog(&loose, true);
}

TEST_F(CatalogTest, ExclusionsSkipWholeFolders)
{
    m_Temp.Write("root/a.xml");
    m_Temp.Write("root/Scenarios/s.xml");
    m_Temp.Write("root/deep/scenarios/inner/t.xml");
    m_Temp.Write("root/NotScenarios/u.xml");
    Catalog* base = CatalogManager::CreateBaseCatalog();
    // The pattern needs a separator on both sides of the name, so NotScenarios stays in. Case is
    // ignored and files deeper down are skipped as well, which leaves a.xml and u.xml.
    EXPECT_EQ(base->AddFolder(U16(m_Temp / "root").c_str(), 0, u"*/Scenarios/*"), 2u);
    EXPECT_NE(Find("a.xml"), "<none>");
    EXPECT_NE(Find("u.xml"), "<none>");
    EXPECT_EQ(Find("s.xml"), "<none>");
    EXPECT_EQ(Find("t.xml"), "<none>");
}

TEST_F(CatalogTest, EnumerateListsNewestCatalogFirstAndBaseLast)
{
    m_Temp.Write("base/a.lua");
    m_Temp.Write("base/B.LUA");
    m_Temp.Write("base/c.xml");
    const std::string first = m_Temp.Write("one/d.lua");
    const std::string second = m_Temp.Write("two/a.lua");
    CatalogManager::CreateBaseCatalog()->Mount(U16(m_Temp / "base").c_str(), 0);
    CatalogManager::CreateCatalog(U16(m_Temp / "one").c_str(), 0);
    CatalogManager::CreateCatalog(U16(m_Temp / "two").c_str(), 0);

    // Enumerate does not hide shadowed names: a.lua is listed from both two and base, which makes
    // four.
    const std::vector<std::string> names = EnumerateNames(u"*.lua");
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names[0], second);
    EXPECT_EQ(names[1], first);
    std::vector<std::string> baseNames(names.begin() + 2, names.end());
    // The order of files within the base folder is not part of the test, so they are sorted. In
    // plain character order "B" comes before "a".
    std::sort(baseNames.begin(), baseNames.end());
    EXPECT_EQ(baseNames, (std::vector<std::string>{m_Temp / "base/B.LUA", m_Temp / "base/a.lua"}));
    EXPECT_EQ(EnumerateNames(nullptr).size(), 5u);
}

TEST_F(CatalogTest, WithoutABaseCatalogNothingIsFound)
{
    m_Temp.Write("a/x.xml");
    Catalog* other = CatalogManager::CreateCatalog(U16(m_Temp / "a").c_str(), 0);
    // The catalog itself holds the file, so the empty results below come from the manager, which
    // finds nothing without a base catalog.
    EXPECT_NE(other->FindEntry(u"x.xml"), nullptr);
    EXPECT_EQ(Find("x.xml"), "<none>");
    std::vector<CatalogEntry*> entries;
    EXPECT_EQ(CatalogManager::Enumerate(entries, nullptr), 0u);
    EXPECT_TRUE(entries.empty());
}

TEST_F(CatalogTest, AFullFolderTableRegistersNoMoreFoldersAndSaysSo)
{
    // Must come before anything is logged, because the log stays under the root it was first
    // written to.
    const std::string& logs = LogFolder();
    // Indexes are handed out from 0 because SetUp starts with empty tables. The folders need not
    // exist on disk.
    for (uint32_t i = 0; i < kMaxFolders; ++i)
        ASSERT_EQ(RegisterFolder(U16("/virtual/" + std::to_string(i) + "/").c_str()), i);
    EXPECT_EQ(RegisterFolder(u"/virtual/0/"), 0u); // known folders keep their index
    EXPECT_EQ(RegisterFolder(u"/virtual/4096/"), kInvalidFolder);

    m_Temp.Write("late/x.xml");
    Catalog* base = CatalogManager::CreateBaseCatalog();
    EXPECT_EQ(base->AddFolder(U16(m_Temp / "late").c_str(), 0), 0u);
    EXPECT_EQ(Find("x.xml"), "<none>");
    EXPECT_NE(ReadText(logs + "/FileSystem.log").find("Folder table full"), std::string::npos);
}

TEST_F(CatalogTest, NamesWithEqualHashesStaySeparate)
{
    const std::string one = m_Temp.Write("a/jbcruyls.xml");
    const std::string two = m_Temp.Write("b/wodzeplw.xml");
    Catalog* base = CatalogManager::CreateBaseCatalog();
    base->Mount(U16(m_Temp / "a").c_str(), 2);
    // With flag 2 a comparison by hash alone would let this file take the place of the one from a.
    base->Mount(U16(m_Temp / "b").c_str(), 2); // replaces same names only
    EXPECT_EQ(Find("JBCRUYLS.xml"), one);
    EXPECT_EQ(Find("wodzeplw.xml"), two);
    EXPECT_EQ(EnumerateNames(nullptr).size(), 2u);

    // One of them in a later catalog hides only its own name.
    const std::string three = m_Temp.Write("c/wodzeplw.xml");
    CatalogManager::CreateCatalog(U16(m_Temp / "c").c_str(), 0);
    EXPECT_EQ(Find("jbcruyls.xml"), one);
    EXPECT_EQ(Find("wodzeplw.xml"), three);
}

TEST_F(CatalogTest, OverlongPathsAreRefusedNotCut)
{
    // A real file whose 300-character path would, cut to 259 characters, name its folder.
    std::string folder = m_Temp.Path();
    // Each step adds 21 characters, so the loop ends between 240 and 260. The cut to 258 then
    // keeps the folder itself within the limit, while the separator and the 45-character name push
    // the file past it.
    while (folder.size() < 240)
        folder += "/dddddddddddddddddddd";
    folder = folder.substr(0, 258);
    std::filesystem::create_directories(folder);
    // Write puts the temp folder in front again, so that part and its separator are stripped here.
    const std::string file =
        m_Temp.Write(folder.substr(m_Temp.Path().size() + 1) + "/" + std::string(41, 'n') + ".xml");
    ASSERT_GT(file.size(), 259u);

    Catalog* base = CatalogManager::CreateBaseCatalog();
    // Mount reports failure with 1 and success with 0, whereas the Add functions return what they
    // added, so 0 means refused.
    EXPECT_EQ(base->Mount(U16(file).c_str(), 0), 1);
    EXPECT_EQ(base->AddFolder(U16(file).c_str(), 0), 0u);
    EXPECT_EQ(base->AddPath(U16(file).c_str(), 0), 0);
    EXPECT_EQ(base->AddFilePath(U16(file).c_str(), 0), 0);
    // Its folder fits, so the walk enters it, but the file's full path does not: skipped.
    EXPECT_EQ(base->AddFolder(U16(folder).c_str(), 0), 0u);
    // A refused path must leave neither an entry nor a recorded root behind.
    EXPECT_EQ(base->GetEntryCount(), 0u);
    EXPECT_EQ(base->GetRootCount(), 0u);

    // Found by its name alone, but a 300-character request is refused.
    m_Temp.Write("short/x.xml");
    base->Mount(U16(m_Temp / "short").c_str(), 0);
    EXPECT_NE(Find("x.xml"), "<none>");
    EXPECT_EQ(Find(std::string(296, 'p') + "/x.xml"), "<none>");
}

TEST_F(CatalogTest, LinkedFoldersAreWalkedOnce)
{
    m_Temp.Write("root/sub/x.xml");
    // One link leads from sub back up to root, the other offers a second way into sub. Following
    // either without remembering visited folders would reach x.xml again.
    std::filesystem::create_directory_symlink(m_Temp / "root", m_Temp / "root/sub/loop");
    std::filesystem::create_directory_symlink(m_Temp / "root/sub", m_Temp / "root/again");
    Catalog* base = CatalogManager::CreateBaseCatalog();
    EXPECT_EQ(base->Mount(U16(m_Temp / "root").c_str(), 0), 0);
    EXPECT_EQ(base->GetEntryCount(), 1u);
    EXPECT_NE(Find("x.xml"), "<none>");
}

TEST_F(CatalogTest, AddFilesAddPathAndEntrySizes)
{
    m_Temp.Write("f/a.dds", std::string(1234, 'z'));
    m_Temp.Write("f/b.dds");
    m_Temp.Write("f/c.xml");
    m_Temp.Write("f/pack.fpk");
    Catalog* base = CatalogManager::CreateBaseCatalog();
    EXPECT_EQ(base->AddFiles(U16(m_Temp / "f/*.dds").c_str(), 0), 2u);
    EXPECT_EQ(base->AddFiles(U16(m_Temp / "f/c.xml").c_str(), 0), 1u);
    EXPECT_EQ(base->AddPath(U16(m_Temp / "f/missing.xml").c_str(), 0), 0);
    EXPECT_EQ(base->AddPath(U16(m_Temp / "f/pack.fpk").c_str(), 0), 1); // loose; not read
    EXPECT_EQ(base->GetRootCount(), 1u);                                // one folder recorded once
    const CatalogEntry* entry = base->FindEntry(u"A.DDS");
    ASSERT_NE(entry, nullptr);
    // The size on disk of the 1234 characters written above.
    EXPECT_EQ(entry->m_uiSize, 1234u);
    EXPECT_EQ(entry->m_uiPackedOffset, 0u);
    EXPECT_EQ(U8(entry->GetFolder()), m_Temp / "f/");

    // A full path that does not fit the caller's buffer is not cut.
    char16_t small[8] = u"keep";
    // On failure the text is emptied, not left as it was: "keep" is gone afterwards.
    EXPECT_FALSE(entry->GetFullPath(small, 8));
    EXPECT_EQ(small[0], 0);
}

} // namespace
