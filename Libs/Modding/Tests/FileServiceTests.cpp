#include "ModFixtures.h"
#include "ModdingTestSupport.h"

#include "Modding/FileService.h"
#include "Modding/Framework.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using namespace ModdingTests;
namespace fs = std::filesystem;

// Mod "One" in Mods/One, with a link that leads out of it; mod "Two" whose whole folder is a
// link to a folder elsewhere.
class FileServiceTest : public FrameworkFixture
{
protected:
    void SetUp() override
    {
        FrameworkFixture::SetUp();
        ASSERT_TRUE(Start());
        const std::string one = m_folder + "/Mods/One";
        WriteFile(one + "/One.modinfo", "<Mod/>");
        WriteFile(one + "/Data/a.xml", "a");
        WriteFile(one + "/Data/unlisted.xml", "u");
        WriteFile(one + "/art/x.dds", "x");
        WriteFile(m_folder + "/outside/secret.txt", "s");
        fs::create_symlink(m_folder + "/outside/secret.txt", one + "/link");
        fs::create_symlink(m_folder + "/outside", one + "/linkedFolder");
        WriteFile(m_folder + "/Real/Two/Two.modinfo", "<Mod/>");
        WriteFile(m_folder + "/Real/Two/Data/b.xml", "b");
        fs::create_symlink(m_folder + "/Real/Two", m_folder + "/Mods/Two");

        FixtureMod modOne{one + "/One.modinfo", "One"};
        modOne.files = {"Data/a.xml", "Art/X.DDS", "Missing.xml", "link", "linkedFolder/secret.txt",
                        "../x",       "a/../../x", "/etc/passwd", "C:/x", "//server/x"};
        m_one = StoreFixtureMod(m_framework->GetDatabase(), modOne).modRowId;
        FixtureMod modTwo{m_folder + "/Mods/Two/Two.modinfo", "Two"};
        modTwo.files = {"Data\\b.xml"};
        m_two = StoreFixtureMod(m_framework->GetDatabase(), modTwo).modRowId;
        ASSERT_NE(m_one, 0u);
        ASSERT_NE(m_two, 0u);
        m_lines->clear();
    }

    uint32_t m_one = 0, m_two = 0;
};

TEST_F(FileServiceTest, GetModFilePathCases)
{
    constexpr const char* kUnlisted = "Attempted to evaluate a path for a mod that doesn't actually contain that path.";
    constexpr const char* kRefused = "Refused a mod file path that leaves its mod folder: ";
    struct PathCase
    {
        const char* relative;
        bool second;          // mod Two
        const char* expected; // below the temp folder, or null for a refusal
        const char* line;     // the one level-2 line of a refusal (begins with), or null for none
    };
    const PathCase cases[] = {
        {"Data/a.xml", false, "/Mods/One/Data/a.xml", nullptr},
        {"Data\\a.xml", false, "/Mods/One/Data/a.xml", nullptr},
        {"./Data/./a.xml", false, "/Mods/One/Data/a.xml", nullptr},
        {"Art/X.DDS", false, "/Mods/One/art/x.dds", nullptr},
        {"Missing.xml", false, "/Mods/One/Missing.xml", nullptr},
        {"Data/b.xml", true, "/Mods/Two/Data/b.xml", nullptr},
        {"Data/unlisted.xml", false, nullptr, kUnlisted},
        // Listed by the mod: its loading warned; it fails quietly, like a missing file.
        {"../x", false, nullptr, nullptr},
        {"a/../../x", false, nullptr, nullptr},
        {"/etc/passwd", false, nullptr, nullptr},
        {"C:/x", false, nullptr, nullptr},
        // Listed, but the listing's spelling (one slash) is not the stored one: refused aloud,
        // and still no file.
        {"//server/x", false, nullptr, kRefused},
        // Not listed (a reference from elsewhere): refused aloud.
        {"../y", false, nullptr, kRefused},
        {"Data/../../y", false, nullptr, kRefused},
        {"", false, nullptr, kRefused},
        {"link", false, nullptr, kRefused},
        {"linkedFolder/secret.txt", false, nullptr, kRefused},
    };
    Modding::FileService* files = m_framework->GetFileService();
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.relative);
        m_lines->clear();
        Modding::FilePath full("untouched");
        const bool ok = files->GetModFilePath(c.second ? m_two : m_one, Modding::FilePath(c.relative), full);
        EXPECT_EQ(ok, c.expected != nullptr);
        if (c.expected)
        {
            EXPECT_EQ(full, Modding::FilePath(m_folder + c.expected));
            EXPECT_TRUE(m_lines->empty());
            continue;
        }
        EXPECT_EQ(full, Modding::FilePath("untouched"));
        if (!c.line)
        {
            EXPECT_TRUE(m_lines->empty());
            continue;
        }
        ASSERT_EQ(m_lines->size(), 1u);
        EXPECT_EQ(m_lines->front().level, 2);
        EXPECT_EQ(m_lines->front().text.rfind(c.line, 0), 0u) << m_lines->front().text;
    }
}

TEST_F(FileServiceTest, ModFileReferencesResolveThroughTheSameChecks)
{
    Modding::FileService* files = m_framework->GetFileService();
    Modding::FilePath full;
    ASSERT_TRUE(files->ResolveModFileReference("{One}Art/X.DDS", full));
    EXPECT_EQ(full, Modding::FilePath(m_folder + "/Mods/One/art/x.dds"));
    EXPECT_FALSE(files->ResolveModFileReference("{One}../../x", full));
    EXPECT_FALSE(files->ResolveModFileReference("{Nobody}Data/a.xml", full));
    EXPECT_FALSE(files->ResolveModFileReference("{One", full));
    EXPECT_FALSE(files->ResolveModFileReference("Data/a.xml", full));
}

// Asked once per file a component lists: a search of the index, never a walk of the mod's files.
TEST_F(FileServiceTest, TheListedPathCheckSearchesAnIndex)
{
    m_framework->Shutdown();
    std::string sql = ShellQuery(m_modsPath, "SELECT SQL FROM StoredProcedures WHERE Name = 'PathExistsByModRowId';");
    ASSERT_NE(sql.find("FROM Files"), std::string::npos) << sql;
    const std::string plan = ShellQuery(m_modsPath, "EXPLAIN QUERY PLAN " + sql + ";");
    EXPECT_NE(plan.find("SEARCH Files USING INDEX FilesByMod (ModRowId=? AND <expr>=?)"), std::string::npos) << plan;
}

TEST_F(FileServiceTest, WithoutProceduresNothingResolves)
{
    Modding::FileService detached;
    Modding::FilePath full;
    Modding::FilePathList paths;
    EXPECT_FALSE(detached.GetModFilePath(m_one, Modding::FilePath("Data/a.xml"), full));
    EXPECT_FALSE(detached.ListPathsByModRowId(m_one, paths));
    EXPECT_TRUE(paths.empty());
    m_framework->Shutdown();
    EXPECT_FALSE(detached.GetModInfoPath(m_one, full));
}
} // namespace
