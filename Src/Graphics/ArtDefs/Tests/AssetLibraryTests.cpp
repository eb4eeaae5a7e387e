// The asset-library framework: the entry pool's blocks and the library's defaults over
// packages loaded by the package loader.
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/BLPEntryResolver.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "BLP/Loader/PackageLoader.h"
#include "BLP/Tests/LoaderTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace AssetLibraryTests
{
// Drives a pool of fixed-size slots first on its own and then through an asset library. The pool
// carves slots from whole blocks, reuses released slots and gives blocks back only on Clear; this
// function takes the place of its block source and refuses every request, which is how the failure
// path is reached. The last test writes package files, loads them through the fixture and reads
// the result from the name lookups, the pool's counts and the library's recorded calls.
void* RefuseBlock(size_t, size_t)
{
    return nullptr;
}

TEST(AssetEntryPoolTest, BlocksHoldWholeSlotsAndStayUntilClear)
{
    AssetEntryPool pool(72);
    EXPECT_EQ(pool.GetSlotsPerBlock(), 56u) << "floor(4088 / 72)";
    std::vector<void*> slots;
    // 56 slots of 72 bytes take 4032 of the 4088 bytes, and the 56 left over are too few for
    // another slot, so this loop fills exactly one block.
    for (int i = 0; i < 56; ++i)
        slots.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    for (size_t i = 1; i < slots.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t*>(slots[i]) - static_cast<uint8_t*>(slots[i - 1]), 72) << "first slot first";
    slots.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetBlockCount(), 2u) << "the 57th adds a block";
    EXPECT_EQ(pool.GetLiveCount(), 57u);
    // The slots go back in the order they were taken, so the 57th is released last. The next
    // Allocate returns that same slot, which shows that reuse is last in, first out.
    for (void* slot : slots)
        pool.Release(slot);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 2u) << "freeing every entry keeps the blocks";
    EXPECT_EQ(pool.Allocate(), slots.back()) << "freed slots are reused";
    pool.Clear();
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetLiveCount(), 0u);
}

TEST(AssetEntryPoolTest, ARefusedBlockGivesNoEntryAndOneLineNamingTheLibrary)
{
    ArtTest::LogCapture log;
    AssetLibrary library("Lamps");
    library.GetEntryPool().SetBlockAllocator(&RefuseBlock);
    EXPECT_EQ(library.AllocateEntry(nullptr), nullptr);
    // The second refusal returns null as well but adds no line, so a library that keeps failing
    // does not flood the log.
    EXPECT_EQ(library.AllocateEntry(nullptr), nullptr);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{" Asset library 'Lamps' could not allocate an entry block.\r\n"});
}

struct LoadedLibraryFixture : testing::Test
{
    // Shutdown runs in the destructor body, while the library and the folder still exist, because
    // the loader calls the library when packages go.
    ~LoadedLibraryFixture() override { loader.Shutdown(); }
    std::u16string Write(const std::string& name, const std::vector<LoaderTest::EntryRow>& entries,
                         uint64_t version = 1)
    {
        LoaderTest::WriteBytes(folder.File(name), LoaderTest::BuildFile(LoaderTest::FileLayout(
                                                      LoaderTest::BuildBody(entries, {}, version))));
        return folder.Wide(name);
    }
    void Pass(const std::u16string& path, bool reload = false)
    {
        const char16_t* list[] = {path.c_str()};
        if (reload)
            loader.ReloadPackages(&library, list, 1);
        else
            loader.LoadPackages(&library, list, 1);
        // The tests read the library right after Pass, so the loads have to be complete before it
        // returns.
        loader.WaitForLoads();
        loader.CloseFiles();
    }

    LoaderTest::TempFolder folder;
    ArtTest::RecordingLibrary library{"Lamps"};
    BLP::PackageLoader loader;
};

TEST_F(LoadedLibraryFixture, NamesOfOneEntryShareOnePooledEntryUntilTheLastGoes)
{
    const std::u16string path = Write("lamps.blp", {{"Desk"}, {"Desk2", "Desk"}, {"Floor"}});
    Pass(path);
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 2u) << "three names, two entries";
    BLP::PackageEntryRef* desk = library.FindEntry("Desk");
    ASSERT_NE(desk, nullptr);
    EXPECT_EQ(library.FindEntry("Desk2"), desk);
    EXPECT_EQ(desk->m_nCount, 2);

    AssetLibraryRegistry::Get().RegisterLibrary("Lamps", &library);
    RegistryEntryResolver resolver(AssetLibraryRegistry::Get());
    EXPECT_EQ(resolver.Resolve("Lamps", "ignored", "Desk2"), desk);
    EXPECT_EQ(resolver.Resolve("lamps", nullptr, "Desk"), nullptr) << "library names are case-sensitive";
    EXPECT_EQ(resolver.Resolve("Lamps", nullptr, "Nobody"), nullptr);
    // The registry is one object for the whole program and the library belongs to the fixture, so
    // leaving it registered would keep a dangling pointer for later tests.
    AssetLibraryRegistry::Get().UnregisterLibrary(&library);
    EXPECT_EQ(AssetLibraryRegistry::Get().FindLibrary("Lamps"), nullptr);

    // A reload without "Desk2" and "Desk": the shared entry is released once, after both names.
    library.calls.clear();
    // The same path is written again with a higher version, and the ordinary load pass then
    // replaces the package.
    Write("lamps.blp", {{"Floor"}}, 2);
    Pass(path);
    const std::vector<std::string> expected = {"AcceptPackage", "BeforePackageUnload", "ReleaseEntry",  "FreeEntry",
                                               "ReleaseEntry",  "FreeEntry",           "UnloadPackage", "LoadResources",
                                               "AllocateEntry", "CreateEntry",         "FinishLoad"};
    EXPECT_EQ(library.calls, expected);
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 1u);
    EXPECT_EQ(library.GetEntryPool().GetBlockCount(), 1u);

    loader.UnloadAll();
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
    EXPECT_EQ(library.GetEntryPool().GetBlockCount(), 1u) << "blocks stay until Clear";
    library.Clear();
    EXPECT_EQ(library.GetEntryPool().GetBlockCount(), 0u);
}
} // namespace AssetLibraryTests
