/*
 * Runs FindFiles over a small real folder tree and compares what it reports with expected paths,
 * including their order. The fixture builds the tree in a fresh temporary folder; Find then passes
 * Record as the callback and a Found as its data, so results come back as UTF-8 paths relative to
 * the root. Tests with another root call FindFiles directly with their own Found.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "FilesTestSupport.h"
#include "Platform/Directories.h"
#include "Platform/File.h"

using namespace Platform;

namespace
{

struct Found
{
    std::vector<std::string> m_Paths; // relative to the root, with the kind appended
    // Counts the slash after the root too: a root of 20 characters gives 21, so the recorded path
    // starts at its first name.
    size_t m_uiRootLength;
};

void Record(const char16_t* path, int kind, void* data)
{
    auto* found = static_cast<Found*>(data);
    const std::string full = Platform::Utf16ToUtf8(path);
    found->m_Paths.push_back(full.substr(found->m_uiRootLength) + (kind == FIND_KIND_DIRECTORY ? " dir" : ""));
}

class FindFilesTest : public FilesTest::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // mkdir makes one level at a time, so Sub1 must come before Sub1/deeper.
        for (const char* folder : {"Sub1", "Sub1/deeper", "sub2", "dir.log", ".hiddendir"})
            ASSERT_EQ(0, ::mkdir(Path(folder).c_str(), 0777));
        // The dot names and the name that is not valid UTF-8 are absent from the expected lists,
        // which pins that they are skipped.
        for (const char* file : {"b.log", "A.log", "_u.log", ".hidden.log", ".hiddendir/x.log", "\xFF.log", "notes.txt",
                                 "sub2/c.log", "Sub1/d.log", "Sub1/deeper/e.log", "dir.log/f.log"})
            FilesTest::WriteText(Path(file), "x");
        // Links count as their targets; loops end and dangling links are skipped.
        ASSERT_EQ(0, ::symlink(".", Path("loop").c_str()));
        ASSERT_EQ(0, ::symlink("..", Path("Sub1/up").c_str()));
        ASSERT_EQ(0, ::symlink("nowhere", Path("dangling.log").c_str()));
        ASSERT_EQ(0, ::symlink("b.log", Path("linked.log").c_str()));
    }

    std::vector<std::string> Find(const char16_t* pattern, bool recursive, int* result = nullptr)
    {
        Found found{{}, m_Folder.size() + 1};
        const int rc = FindFiles(FilesTest::Wide(m_Folder).c_str(), pattern, recursive, Record, &found);
        if (result != nullptr)
            *result = rc;
        return found.m_Paths;
    }
};

TEST_F(FindFilesTest, RecursiveListsSubfoldersFirstInNtfsOrder)
{
    int rc = -1;
    // Names compare as if in upper case: '_' (0x5F) sorts after 'Z' (0x5A), so _u.log comes last.
    // The folder dir.log matches the pattern itself and is also searched.
    const std::vector<std::string> expected = {
        "dir.log/f.log", "Sub1/deeper/e.log", "Sub1/d.log", "sub2/c.log", "A.log",
        "b.log",         "dir.log dir",       "linked.log", "_u.log",
    };
    EXPECT_EQ(expected, Find(u"*.log", true, &rc));
    EXPECT_EQ(IO_OK, rc);
}

TEST_F(FindFilesTest, FlatListingAndPatterns)
{
    EXPECT_EQ((std::vector<std::string>{"A.log", "b.log", "dir.log dir", "linked.log", "_u.log"}),
              Find(u"*.LOG", false));
    // "*.*" keeps the Windows rule and also matches names without a dot.
    const std::vector<std::string> all = Find(u"*.*", false);
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "loop dir"));
    EXPECT_NE(all.end(), std::find(all.begin(), all.end(), "notes.txt"));
    EXPECT_EQ(all.end(), std::find(all.begin(), all.end(), "dangling.log"));
    EXPECT_TRUE(Find(u"*.dds", true).empty());
}

TEST_F(FindFilesTest, MissingFolderFails)
{
    // Nothing should be recorded here, so no root length is needed.
    Found found{{}, 0};
    EXPECT_EQ(1, FindFiles(WidePath("absent").c_str(), u"*", true, Record, &found));
    FilesTest::WriteText(Path("plain"), "x");
    EXPECT_EQ(1, FindFiles(WidePath("plain").c_str(), u"*", false, Record, &found));
    EXPECT_TRUE(found.m_Paths.empty());
}

TEST_F(FindFilesTest, OverlongPathsAreSkippedNotCut)
{
    // Folder path of ~240 characters, then names that make the full path 259 and 260 long.
    std::string deep = m_Folder;
    // Ends at 240 or 241 characters, because the slash comes on top of the remaining length; names
    // stay at 40 or fewer.
    while (deep.size() < 240)
        deep += "/" + std::string(std::min<size_t>(40, 240 - deep.size()), 'd');
    ASSERT_EQ(0, FilesTest::Run("mkdir -p '" + deep + "' && echo ok") == "ok\n" ? 0 : 1);
    // With a folder of 241 characters room is 17: 13 letters and ".log" make a path of 259, and
    // one letter more makes 260.
    const size_t room = 259 - (deep.size() + 1);
    FilesTest::WriteText(deep + "/" + std::string(room - 4, 'a') + ".log", "fits");
    FilesTest::WriteText(deep + "/" + std::string(room - 3, 'b') + ".log", "too long");
    Found found{{}, deep.size() + 1};
    // A skipped path does not turn the result into a failure.
    EXPECT_EQ(IO_OK, FindFiles(FilesTest::Wide(deep).c_str(), u"*.log", false, Record, &found));
    ASSERT_EQ(1u, found.m_Paths.size());
    EXPECT_EQ('a', found.m_Paths[0][0]);
}

} // namespace
