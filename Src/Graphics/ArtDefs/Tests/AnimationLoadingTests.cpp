// Animations of a load pass: which records get kit files, from the package file or from bytes
// already in memory, and what unloading frees.
#include "Graphics/ArtDefs/PackageResources.h"
#include "ResourceTestSupport.h"

#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/ResourceEntries.h"
#include "Platform/TempHeap.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <gtest/gtest.h>

namespace AnimationLoadingTests
{
using BLP::BigDataType;

// Each test loads one package of four animation records at fixed indices: 0 "walk", 1 "junk", 2
// "shared", 3 "unmarked". The expectations address records by these indices, so the order of the
// build calls in File must not change.
struct AnimationLoadingTest : ResourceTest::LoadFixture
{
    void SetUp() override
    {
        LoadFixture::SetUp();
        kit = ResourceTest::KitFileBytes();
        ASSERT_FALSE(kit.empty());
    }
    // walk (kit file), junk (no kit file), shared (kit file, flag 1), unmarked (kit file).
    std::vector<uint8_t> File(bool mark)
    {
        BLP::Package package;
        ResourceTest::PackageBuilder build(package);
        build.Animation("walk", kit);
        // 48 equal bytes that do not parse as a kit file: the record is marked like "walk" but has
        // to end the pass without a file.
        build.Animation("junk", std::vector<uint8_t>(48, 0x5A));
        build.Animation("shared", kit, kResourceShared);
        build.Animation("unmarked", kit);
        // The entry's references decide what is marked. Index 3 is referenced in neither branch,
        // so it stays unmarked even when mark is true.
        if (mark)
            build.Entry("Unit",
                        {{BigDataType::ANIMATION, 0}, {BigDataType::ANIMATION, 1}, {BigDataType::ANIMATION, 2}});
        else
            build.Entry("Unit", {});
        return build.File(ResourceTest::WritePlainPackage(package));
    }
    static void* FileOf(const BLP::Package& package, uint32_t index)
    {
        return package.m_Animations[index].m_pAnimationFile;
    }

    std::vector<uint8_t> kit;
};

TEST_F(AnimationLoadingTest, MarkedAnimationsOfThePackageFileBecomeKitFilesUntilUnload)
{
    struct Case
    {
        const char* name;
        bool mark;
        bool walk, junk, shared, unmarked; // which records hold a kit file after the pass
    };
    const Case cases[] = {
        {"nothing marked", false, false, false, false, false},
        {"marked", true, true, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The pass under test runs from the library's load hook, so the kit files checked after
        // Load come from this LoadAnimations call.
        m_library.onLoad = [](ResourceTest::ResourceLibrary& library) {
            Platform::TempHeapAllocator allocator;
            LoadAnimations(allocator, library);
        };
        BLP::PackageRecord* record = Load(File(c.mark));
        ASSERT_NE(record, nullptr);
        const BLP::Package& package = PackageOf(record);
        EXPECT_EQ(FileOf(package, 0) != nullptr, c.walk);
        EXPECT_EQ(FileOf(package, 1) != nullptr, c.junk) << "bytes that are no kit file give no file";
        EXPECT_EQ(FileOf(package, 2) != nullptr, c.shared) << "shared animations are the store's";
        EXPECT_EQ(FileOf(package, 3) != nullptr, c.unmarked);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(package.m_Animations[i].GetStorage(), nullptr) << "no staging bytes kept, " << i;
        if (c.walk)
        {
            // A non-null pointer alone would not show that the right bytes were parsed, so the
            // animation inside the file is read back by name.
            const granny_file_info* info = ModelKit::GetFileInfo(static_cast<granny_file*>(FileOf(package, 0)));
            ASSERT_NE(info, nullptr);
            ASSERT_EQ(info->AnimationCount, 1);
            EXPECT_STREQ(info->Animations[0]->Name, "Walk");
        }
        UnloadAll(); // frees the files (LeakSanitizer checks)
    }
}

TEST_F(AnimationLoadingTest, BytesInMemoryAreParsedInJobsAndLoadedFilesAreNotParsedAgain)
{
    // The hook lambda captures nothing, so the kit bytes and the loaded file reach it through
    // statics. They are assigned in separate statements because a static's initializer runs only
    // once, even if the test is repeated in one process.
    static std::vector<uint8_t>* s_kit = nullptr;
    static granny_file* s_loaded = nullptr;
    s_kit = &kit;
    // The test does not free this file itself: the hook stores it in record 1, and it is left to
    // the unload.
    s_loaded = Granny::ReadFileFromMemory(kit.data(), kit.size());
    ASSERT_NE(s_loaded, nullptr);
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) {
        BLP::Package& package = *library.GetPackages()[0]->m_pHeaderObject;
        // walk: bytes in memory; junk: bytes in memory and a file already loaded.
        BLP::BigDataStorage::Set(package.m_Animations[0], s_kit->data(), nullptr);
        // Record 1 gets valid kit bytes here in place of its junk, so a second parse would succeed
        // and replace the pointer. Finding s_loaded afterwards therefore shows that the record was
        // skipped.
        BLP::BigDataStorage::Set(package.m_Animations[1], s_kit->data(), nullptr);
        package.m_Animations[1].m_pAnimationFile = s_loaded;
        Platform::TempHeapAllocator allocator;
        LoadAnimations(allocator, library);
        // The bytes belong to the fixture's vector, not to the records, so both pointers are taken
        // back before the hook returns.
        BLP::BigDataStorage::Set(package.m_Animations[0], nullptr, nullptr);
        BLP::BigDataStorage::Set(package.m_Animations[1], nullptr, nullptr);
    };
    BLP::PackageRecord* record = Load(File(true));
    ASSERT_NE(record, nullptr);
    const BLP::Package& package = PackageOf(record);
    EXPECT_NE(FileOf(package, 0), nullptr);
    EXPECT_NE(FileOf(package, 0), s_loaded);
    EXPECT_EQ(FileOf(package, 1), s_loaded) << "a loaded file is kept";
    // Marked, but flagged shared, so LoadAnimations leaves it without a file here too.
    EXPECT_EQ(FileOf(package, 2), nullptr);
    UnloadAll();
}
} // namespace AnimationLoadingTests
