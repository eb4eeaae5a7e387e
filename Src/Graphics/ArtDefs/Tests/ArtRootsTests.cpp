// The art roots of one dependency file: folders made from its path, last-root-first look-ups,
// names that try to leave the folders, and the case fallback.
#include "Graphics/ArtDefs/ArtRoots.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "Platform/Utf.h"

#include <gtest/gtest.h>

namespace ArtRootsTests
{
std::string Text(const FileSystem::PathBuffer& path)
{
    return Platform::Utf16ToUtf8(path.c_str());
}

// Nothing is written to disk here, so Make has to work from the text of the path alone.
TEST(ArtRootsTest, MakeJoinsTheDependencyFilesFolderWithTheTwoArtFolders)
{
    ArtRootList roots;
    ASSERT_TRUE(roots.Make(u"/art/Base/Base.dep"));
    ASSERT_EQ(roots.Count(), 1u);
    EXPECT_EQ(Text(roots.At(0).packageFolder), "/art/Base/Platforms/Windows/BLPs");
    EXPECT_EQ(Text(roots.At(0).artDefFolder), "/art/Base/ArtDefs");
    std::vector<FileSystem::PathBuffer> folders;
    roots.CollectPackageFolders(folders);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(Text(folders[0]), "/art/Base/Platforms/Windows/BLPs");
}

TEST(ArtRootsTest, TheLaterRootWinsAndAnEmptyListFindsNothing)
{
    ArtTest::TempFolder folder;
    folder.Write("Base/ArtDefs/Units.artdef", "base");
    folder.Write("Mod/ArtDefs/Units.artdef", "mod");
    folder.Write("Base/ArtDefs/Only.artdef", "base");
    folder.Write("Mod/Platforms/Windows/BLPs/units.blp", "p");

    // Starts with a marker text to show that a failed look-up leaves the output as it was.
    FileSystem::PathBuffer out(u"untouched");
    const ArtRootList empty;
    EXPECT_FALSE(empty.FindArtDefFile("Units.artdef", out));
    EXPECT_EQ(Text(out), "untouched");

    // Base is added before Mod, so for Units.artdef, present in both, the Mod copy must win.
    // Only.artdef exists in Base alone and shows that the search goes on to earlier roots.
    ArtRootList roots;
    ASSERT_TRUE(roots.Make(folder.WidePath("Base/Base.dep").c_str()));
    ASSERT_TRUE(roots.Make(folder.WidePath("Mod/Mod.dep").c_str()));
    ASSERT_TRUE(roots.FindArtDefFile("Units.artdef", out));
    EXPECT_EQ(Text(out), folder.Path() + "/Mod/ArtDefs/Units.artdef");
    ASSERT_TRUE(roots.FindArtDefFile("Only.artdef", out));
    EXPECT_EQ(Text(out), folder.Path() + "/Base/ArtDefs/Only.artdef");
    ASSERT_TRUE(roots.FindPackageFile("units.blp", out));
    EXPECT_EQ(Text(out), folder.Path() + "/Mod/Platforms/Windows/BLPs/units.blp");
    // Written on a case-blind system: found in its stored case.
    ASSERT_TRUE(roots.FindArtDefFile("UNITS.ARTDEF", out));
    EXPECT_EQ(Text(out), folder.Path() + "/Mod/ArtDefs/Units.artdef");
    EXPECT_FALSE(roots.FindArtDefFile("Missing.artdef", out));
}

TEST(ArtRootsTest, NamesThatLeaveTheFoldersResolveToNothing)
{
    ArtTest::TempFolder folder;
    // This file really exists two levels above Mod/ArtDefs, so the climbing names below would
    // reach it if they were merely joined and opened. A refusal therefore comes from the name
    // check, not from a missing file.
    folder.Write("outside.artdef", "x");
    folder.Write("Mod/ArtDefs/Sub/inside.artdef", "x");
    ArtRootList roots;
    ASSERT_TRUE(roots.Make(folder.WidePath("Mod/Mod.dep").c_str()));
    FileSystem::PathBuffer out;
    const std::string absolute = folder.Path() + "/outside.artdef";
    const std::string tooLong(300, 'a');
    // Covers a direct climb, a climb hidden behind a real subfolder (Sub, then up three levels),
    // backslashes, an absolute path to an existing file, a name of 300 characters and an empty
    // name.
    for (const std::string& name : {std::string("../../outside.artdef"), std::string("Sub/../../../outside.artdef"),
                                    std::string("..\\..\\outside.artdef"), absolute, tooLong, std::string()})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(roots.FindArtDefFile(name.c_str(), out));
    }
    // The counterpart to the refusals: a subfolder is allowed, with either kind of slash.
    EXPECT_TRUE(roots.FindArtDefFile("Sub/inside.artdef", out));
    EXPECT_TRUE(roots.FindArtDefFile("Sub\\inside.artdef", out));
    EXPECT_TRUE(IsContainedArtName(u"a..b/c.artdef")) << "only whole '..' segments climb";
}

TEST(ArtRootsTest, AFolderThatDoesNotFitIsRefusedWithALine)
{
    ArtTest::LogCapture log;
    ArtRootList roots;
    const std::u16string deep = u"/" + std::u16string(300, u'd') + u"/Art.dep";
    EXPECT_FALSE(roots.Make(deep.c_str()));
    // The dependency path itself has 1 + 240 + 8 = 249 characters and fits, as does the ArtDefs
    // folder with 241 + 8 = 249. Adding /Platforms/Windows/BLPs gives 241 + 23 = 264, past the
    // limit of 259.
    const std::u16string nearlyFull = u"/" + std::u16string(240, u'd') + u"/Art.dep";
    EXPECT_FALSE(roots.Make(nearlyFull.c_str())) << "the package folder would pass 259 characters";
    // A refused root must leave nothing behind, even when one of its two folders would have
    // fitted.
    EXPECT_EQ(roots.Count(), 0u);
    // One line for each of the two refused calls.
    EXPECT_EQ(log.Count(" Art folder '"), 2u);
}
} // namespace ArtRootsTests
