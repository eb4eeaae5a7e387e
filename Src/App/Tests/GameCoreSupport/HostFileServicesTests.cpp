// Host services that hand files to the gameplay library: a content set's file list (grown as
// the library's record needs) and mod file references resolved inside the mod's folder.
#include "GameCoreTestSupport.h"

#include "App/GameCoreSupport/Host/GameCoreHostServices.h"
#include "App/Modding/AppModdingFramework.h"
#include "Database/Database.h"
#include "Modding/FileService.h"
#include "Modding/Framework.h"
#include "Modding/Tests/ModFixtures.h"
#include "Platform/Utf.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace HostFileServicesTests
{
namespace fsys = std::filesystem;

// Teardown undoes StartFramework in reverse and also works for tests that never called it, since
// its members then are still null or empty.
class HostFileServicesTest : public GameCoreTest::GameCoreFixture
{
protected:
    void TearDown() override
    {
        // Empty unless a test saved the working directory before changing it. The directory
        // belongs to the whole process, so a later test would otherwise resolve its relative paths
        // from the wrong place.
        if (!m_Previous.empty())
            fsys::current_path(m_Previous);
        // The application's pointer is cleared before the framework is deleted, so nothing can
        // reach a freed object through it. The bootstrap connection, which the framework was
        // given, goes next, and the database layer last.
        AppModdingFramework::SetFrameworkForTests(nullptr);
        delete m_pFramework;
        if (m_pBootstrap)
            m_pBootstrap->Release();
        Database::Shutdown();
        GameCoreFixture::TearDown();
    }

    // Each object is stored in its member as soon as it exists, so TearDown still frees it when a
    // later assertion here fails.
    void StartFramework()
    {
        ASSERT_TRUE(Database::Initialize());
        // The path starts from the program's own folder. The normalising is purely textual: it
        // folds the ".." parts without looking at the disk.
        const std::string bootstrap =
            (fsys::path(AUREVANT6_PATH).parent_path() / "../../Assets/Database/Modding.sqlite")
                .lexically_normal()
                .string();
        m_pBootstrap = Database::CreateConnection(bootstrap.c_str(), Database::kReadOnly, nullptr);
        ASSERT_NE(m_pBootstrap, nullptr);
        m_pFramework = new Modding::Framework();
        m_pFramework->SetFileService(new Modding::FileService());
        // The bootstrap database is opened read-only; the framework's own database is a separate
        // file in the test's home folder.
        ASSERT_TRUE(m_pFramework->Initialize(m_pBootstrap, (m_Home + "/Mods.sqlite").c_str()));
        AppModdingFramework::SetFrameworkForTests(m_pFramework);
    }

    Database::IDatabaseConnection1* m_pBootstrap = nullptr;
    Modding::Framework* m_pFramework = nullptr;
    fsys::path m_Previous;
};

TEST_F(HostFileServicesTest, ContentFilesFillAndGrowTheLibrarysList)
{
    const fsys::path schema = fsys::path(m_Home) / "Assets" / "WorldBuilder" / "Data" / "Schema";
    fsys::create_directories(schema);
    // This folder must exist to become the working directory. Two levels up from Game/Bin is the
    // home folder, which is why the expected paths begin with "../../Assets".
    fsys::create_directories(fsys::path(m_Home) / "Game" / "Bin");
    for (const char* name : {"a.xml", "b.xml", "c.xml"})
        std::ofstream(schema / name) << "x";
    m_Previous = fsys::current_path();
    fsys::current_path(fsys::path(m_Home) / "Game" / "Bin");

    GameCoreHostServices* host = GameCoreHostServices::Get();
    // A list with room for one and a stale count: the host starts over and grows it to
    // max(needed, twice the capacity).
    GameCore::ContentFileList list{5, 1, static_cast<char16_t(*)[260]>(std::calloc(1, sizeof(char16_t[260])))};
    ASSERT_EQ(host->GetContentFiles("WorldBuilder/SerializationSchema", &list), 3);
    EXPECT_EQ(list.count, 3u);
    // Growth goes file by file: the second needs 2 and twice 1 is 2, the third needs 3 but twice 2
    // is 4. Growing once for all three would have given max(3, 2) = 3.
    EXPECT_EQ(list.capacity, 4u);
    std::vector<std::string> files;
    for (uint32_t i = 0; i < list.count; ++i)
        files.push_back(Platform::Utf16ToUtf8(list.entries[i]));
    EXPECT_EQ(files, (std::vector<std::string>{"../../Assets/WorldBuilder/Data/Schema/a.xml",
                                               "../../Assets/WorldBuilder/Data/Schema/b.xml",
                                               "../../Assets/WorldBuilder/Data/Schema/c.xml"}));
    // Another set: nothing, and the count says so.
    EXPECT_EQ(host->GetContentFiles("WorldBuilder/Other", &list), 0);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(host->GetContentFiles(nullptr, &list), 0);
    // Freed through the list's current pointer, because growing may have moved the entries away
    // from the block allocated above.
    std::free(list.entries);

    // An empty list grows from nothing.
    GameCore::ContentFileList empty{0, 0, nullptr};
    // The set's name is also found in lower case. Twice a capacity of zero is still zero, so here
    // the needed count has to drive the first growth.
    EXPECT_EQ(host->GetContentFiles("worldbuilder/serializationschema", &empty), 3);
    EXPECT_GE(empty.capacity, 3u);
    std::free(empty.entries);
}

TEST_F(HostFileServicesTest, ModFileReferencesResolveInsideTheModOnly)
{
    GameCoreHostServices* host = GameCoreHostServices::Get();
    char16_t path[260] = u"untouched";
    // No framework yet.
    EXPECT_FALSE(host->ResolveModFileReference(u"{Test.A}Data/Rows.xml", path));

    StartFramework();
    const std::string folder = m_Home + "/Mods/TestA";
    fsys::create_directories(folder + "/Data");
    std::ofstream(folder + "/TestA.modinfo") << "<Mod/>";
    std::ofstream(folder + "/Data/Rows.xml") << "<Rows/>";
    ModdingTests::FixtureMod mod;
    mod.metadataPath = folder + "/TestA.modinfo";
    mod.modId = "Test.A";
    // The mod itself lists "../../x", so the refusal below cannot be explained by the file being
    // absent from its list.
    mod.files = {"Data/Rows.xml", "../../x"};
    ASSERT_NE(ModdingTests::StoreFixtureMod(m_pFramework->GetDatabase(), mod).modRowId, 0u);

    ASSERT_TRUE(host->ResolveModFileReference(u"{Test.A}Data/Rows.xml", path));
    // Compared as paths, so a difference such as a doubled separator does not matter.
    EXPECT_EQ(fsys::path(Platform::Utf16ToUtf8(path)), fsys::path(folder + "/Data/Rows.xml"));
    // In order: a path that climbs out of the mod, a mod that was not stored, no mod id, a brace
    // that is never closed, and an empty text.
    struct Case
    {
        const char16_t* text;
    } refused[] = {{u"{Test.A}../../x"}, {u"{Test.B}Data/Rows.xml"}, {u"Data/Rows.xml"}, {u"{Test.A"}, {u""}};
    for (const Case& c : refused)
    {
        const std::u16string before = u"kept";
        // The size plus one copies the terminator too, (4 + 1) * 2 = 10 bytes. The buffer is
        // refilled for each case so that a write by a refused call would show.
        std::memcpy(path, before.c_str(), (before.size() + 1) * sizeof(char16_t));
        EXPECT_FALSE(host->ResolveModFileReference(c.text, path)) << Platform::Utf16ToUtf8(c.text);
        EXPECT_EQ(std::u16string(path), before);
    }
    EXPECT_FALSE(host->ResolveModFileReference(nullptr, path));
    EXPECT_FALSE(host->ResolveModFileReference(u"{Test.A}Data/Rows.xml", nullptr));
}
} // namespace HostFileServicesTests
