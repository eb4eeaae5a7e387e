// Where the gameplay library is looked for (the working folder first, then beside the
// executable, with the release suffix and the Linux file name), and the content files the
// library may ask for.
#include "App/Modding/AppModdingFramework.h"
#include "AppHost/MachineFacts.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fsys = std::filesystem;

// Gives each test an empty temporary folder as its working folder, because the lookup starts
// there. The working folder belongs to the whole process, so TearDown must put it back.
class LibraryResolutionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array
        // and not a literal.
        char pattern[] = "/tmp/aurevant6-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        m_previous = fsys::current_path();
        fsys::current_path(m_folder);
    }
    void TearDown() override
    {
        // Leave the folder before deleting it. The error_code overload keeps a failed removal from
        // throwing out of the tear-down.
        fsys::current_path(m_previous);
        std::error_code ignored;
        fsys::remove_all(m_folder, ignored);
    }

    std::string Resolve(const char16_t* name)
    {
        char16_t buffer[260] = {};
        if (!AppModdingFramework::ResolveGameplayLibraryPath(name, buffer, 260))
            return "<none>";
        return Platform::Utf16ToUtf8(buffer);
    }

    fsys::path m_folder;
    fsys::path m_previous;
};

TEST_F(LibraryResolutionTest, WorkingFolderCopyWinsOverTheExecutableFolder)
{
    char16_t name[64] = {};
    ASSERT_TRUE(AppModdingFramework::GetGameplayLibraryName(name, 64));
    EXPECT_EQ(Platform::Utf16ToUtf8(name), "GameCore_Base.dll");

    // The test binary sits beside the sample library, as the program does.
    const std::string executable = AppHost::GetExecutablePath();
    const std::string besideExecutable =
        executable.substr(0, executable.rfind('/') + 1) + "GameCore_Base_FinalRelease.so";
    // The working folder is still empty here, so the lookup falls through to the executable's
    // folder. The file written next makes the same name resolve differently.
    EXPECT_EQ(Resolve(name), besideExecutable);

    std::ofstream(m_folder / "GameCore_Base_FinalRelease.so") << "x";
    // The expected path is canonical, so a temporary folder reached through a symbolic link still
    // compares equal.
    EXPECT_EQ(Resolve(name), (fsys::canonical(m_folder) / "GameCore_Base_FinalRelease.so").string());
}

TEST_F(LibraryResolutionTest, NamesAreFormedAndMissingFilesRefused)
{
    std::ofstream(m_folder / "Plain_FinalRelease") << "x";
    std::ofstream(m_folder / "Other_FinalRelease.so") << "x";
    fsys::create_directories(m_folder / "sub.dir");
    std::ofstream(m_folder / "sub.dir" / "Lib_FinalRelease.so") << "x";
    const std::string here = fsys::canonical(m_folder).string() + "/";
    struct Case
    {
        const char16_t* name;
        std::string expected;
    };
    // An extension is replaced whatever its case ("Other.DLL" gives "Other_FinalRelease.so"),
    // while "Plain" gains the suffix alone. The dot in "sub.dir" is left as it is.
    const Case cases[] = {
        {u"Plain", here + "Plain_FinalRelease"},
        {u"Other.DLL", here + "Other_FinalRelease.so"},
        {u"sub.dir/Lib.dll", here + "sub.dir/Lib_FinalRelease.so"},
        {u"Absent.dll", "<none>"},
        {u"", "<none>"},
        {nullptr, "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.name), c.expected) << Platform::Utf16ToUtf8(c.name ? c.name : u"(null)");

    // A name that cannot fit a path buffer is refused, never cut.
    const std::u16string longName(300, u'a');
    EXPECT_EQ(Resolve(longName.c_str()), "<none>");
    // A short caller's buffer is treated differently from a long name: the call succeeds, and 8
    // units hold the first 7 characters and the terminator.
    char16_t small[8] = {};
    ASSERT_TRUE(AppModdingFramework::ResolveGameplayLibraryPath(u"Plain", small, 8));
    EXPECT_EQ(Platform::Utf16ToUtf8(small), here.substr(0, 7));
}

TEST_F(LibraryResolutionTest, ContentFilesOnlyForTheSchemaResource)
{
    // The run folder lies two levels below the assets, as in the shipped tree.
    const fsys::path schema = m_folder / "Assets" / "WorldBuilder" / "Data" / "Schema";
    fsys::create_directories(schema / "Nested");
    fsys::create_directories(m_folder / "Game" / "Bin");
    std::ofstream(schema / "b.xml") << "x";
    std::ofstream(schema / "A.xml") << "x";
    std::ofstream(schema / "Nested" / "c.xml") << "x";
    // Listed paths are relative to the working folder. From Game/Bin two steps up reach m_folder,
    // hence "../../Assets".
    fsys::current_path(m_folder / "Game" / "Bin");

    // The stale entry proves that the list is replaced and not appended to; the refused names
    // below must empty it too.
    std::vector<std::u16string> files = {u"stale"};
    ASSERT_EQ(AppModdingFramework::ListContentFiles("worldbuilder/serializationschema", files), 3u);
    std::vector<std::string> listed;
    for (const std::u16string& file : files)
        listed.push_back(Platform::Utf16ToUtf8(file));
    // Sub-folders first, then names upper-cased in order; '/' only, no doubled separators.
    EXPECT_EQ(listed, (std::vector<std::string>{"../../Assets/WorldBuilder/Data/Schema/Nested/c.xml",
                                                "../../Assets/WorldBuilder/Data/Schema/A.xml",
                                                "../../Assets/WorldBuilder/Data/Schema/b.xml"}));

    // The resource name matches in any case but must match whole: one extra letter at the end
    // yields nothing.
    for (const char* other : {"WorldBuilder/Other", "", "WorldBuilder/SerializationSchemaX"})
    {
        files = {u"stale"};
        EXPECT_EQ(AppModdingFramework::ListContentFiles(other, files), 0u) << other;
        EXPECT_TRUE(files.empty()) << other;
    }
    files = {u"stale"};
    EXPECT_EQ(AppModdingFramework::ListContentFiles(nullptr, files), 0u);
    EXPECT_TRUE(files.empty());
}
} // namespace
