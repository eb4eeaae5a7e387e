/*
 * Looks up paths with FindPathIgnoringCase in real temporary folders and compares the result with
 * the spelling on disk. One test runs a table of relative paths against a single tree, the other
 * builds names right at the length limit. The folders hold names that differ only in case, so the
 * tests need a case-sensitive file system.
 */
#include "FileSystem/CaseInsensitivePath.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using FileSystemTests::TempFolder;
using FileSystemTests::U16;
using FileSystemTests::U8;

TEST(CaseInsensitivePathTest, ResolvesEachSegment)
{
    TempFolder tree;
    tree.Write("base/art/x.dds");
    tree.Write("base/Both/Art/one.txt");
    tree.Write("base/Both/art/two.txt");
    tree.Write("base/Twins/ART/first.txt");
    tree.Write("base/Twins/art/second.txt");
    tree.Write("base/star/a*b.txt");
    tree.Write("base/star/aXb.txt");
    tree.Write("base/Name?.txt");
    tree.Write("outside.txt");

    struct LookupCase
    {
        const char* relative;
        const char* expected; // below base; null when not found
    };
    const LookupCase cases[] = {
        {"art/x.dds", "art/x.dds"},
        {"ART/X.DDS", "art/x.dds"},
        {"Art\\x.DDS", "art/x.dds"},
        {"./art//x.dds", "art/x.dds"},
        // Both spellings on disk: the exact one wins.
        {"Both/Art/one.txt", "Both/Art/one.txt"},
        {"Both/art/two.txt", "Both/art/two.txt"},
        // Neither exact: the first in NTFS order (upper-cased equal, then plain order: "ART" < "art").
        {"Twins/Art/first.txt", "Twins/ART/first.txt"},
        {"Twins/Art/second.txt", nullptr},
        // Wildcards are plain characters.
        {"STAR/A*B.TXT", "star/a*b.txt"},
        {"star/a?b.txt", nullptr},
        {"name?.TXT", "Name?.txt"},
        {"art/missing.dds", nullptr},
        {"missing/x.dds", nullptr},
        {"../outside.txt", nullptr},
        {"art/../../outside.txt", nullptr},
    };
    const std::u16string base = U16(tree / "base");
    for (const LookupCase& c : cases)
    {
        // Names the failing row, since the assertions below are the same for each one.
        SCOPED_TRACE(c.relative);
        FileSystem::PathBuffer out;
        const bool found = FileSystem::FindPathIgnoringCase(base.c_str(), U16(c.relative).c_str(), out);
        ASSERT_EQ(found, c.expected != nullptr) << U8(out.c_str());
        if (c.expected)
        {
            // The result carries the base folder too, followed by the spelling on disk and not the
            // one asked for.
            EXPECT_EQ(U8(out.c_str()), tree / (std::string("base/") + c.expected));
        }
    }
}

TEST(CaseInsensitivePathTest, RefusesResultsOverTheLimit)
{
    TempFolder tree;
    // Just fits as written; one character more in the folder name does not.
    const std::string base = tree / "b";
    // The 1 is the separator between folder and name. With a limit of 259 and a base of 21
    // characters, room is 237: 21 + 1 + 237 = 259.
    const size_t room = FileSystem::PathBuffer::kMaxLength - base.size() - 1;
    const std::string fits(room, 'f');
    const std::string tooLong(room + 1, 'g');
    tree.Write("b/" + fits);
    tree.Write("b/" + tooLong);
    // No character matches exactly, so the name can only be found by ignoring case.
    std::string upper = fits;
    for (char& c : upper)
        c = 'F';
    FileSystem::PathBuffer out;
    EXPECT_TRUE(FileSystem::FindPathIgnoringCase(U16(base).c_str(), U16(upper).c_str(), out));
    EXPECT_EQ(U8(out.c_str()), base + "/" + fits);
    // This file exists and is asked for in its exact spelling, so only its length can make the
    // lookup fail.
    EXPECT_FALSE(FileSystem::FindPathIgnoringCase(U16(base).c_str(), U16(tooLong).c_str(), out));
    EXPECT_FALSE(FileSystem::FindPathIgnoringCase(nullptr, u"x", out));
}
} // namespace
