// UI textures from atlas pages: pages bound while used, rebuilds and the memory report.
#include "BLP/Package/Hash.h"
#include "BLP/Package/ResourceEntries.h"
#include "BLP/UITextureAtlasPackage.h"
#include "Graphics/Renderer.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Thread.h"
#include "TexturePackageTestSupport.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureAtlas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace AtlasTests
{
// A UI texture package file. Page 0: flat 128 x 64 holding "Star" and "Moon"; page 1:
// block-compressed 64 x 64 (BC1 data and an index texture) holding "Sun"; page 2: flat, holding
// "Cloud", its block past the end of the file.
struct AtlasFixture
{
    TexturePackageTest::PackageFiles files;
    BLP::UITextureAtlasPackage package;
    std::vector<uint8_t> bigData;
    BLP::PackageRecord* record = nullptr;

    AtlasFixture()
    {
        KilnUI::TexturePackage source;
        source.m_nContentVersionNumber = 1;
        auto texture = [&](const char* name, uint16_t format, uint16_t width, uint16_t height, uint32_t size,
                           bool inFile) {
            BLP::TextureEntry& entry = *source.m_Textures.PushBack();
            entry.m_Name.Assign(name);
            entry.m_nNameHash = BLP::HashName(name);
            entry.m_eFormat = format;
            entry.m_nWidth = width;
            entry.m_nHeight = height;
            entry.m_nDepth = 1;
            entry.m_nArraySize = 1;
            entry.m_nMips = 1;
            entry.m_nSize = size;
            // Read before the block is appended, so an in-file texture starts at the current end.
            // With the three real blocks in place (32768 + 2048 + 1024 bytes), page2 gets 35840 +
            // 4096 = 39936, past the last byte, and nothing is appended for it.
            entry.m_nOffset = inFile ? bigData.size() : bigData.size() + 4096;
            if (inFile)
            {
                for (uint32_t i = 0; i < size; ++i)
                    bigData.push_back(uint8_t(i * 13 + size));
            }
        };
        // The order fixes the indices that the pages below refer to: page 0 uses texture 0, page 1
        // uses data texture 1 with index texture 2, and page 2 uses texture 3.
        texture("page0", 28, 128, 64, 128 * 64 * 4, true);
        // 64 x 64 pixels make 16 x 16 blocks of 4 x 4, at 8 bytes each: 2048 bytes. The index
        // texture has one 4-byte texel per block, 1024 bytes.
        texture("page1 data", 71, 64, 64, 16 * 16 * 8, true);
        texture("page1 index", 28, 16, 16, 16 * 16 * 4, true);
        texture("page2", 28, 32, 32, 32 * 32 * 4, false);
        *source.m_Pages.PushBack() = KilnUI::TexturePage{0, 0, 0, 128, 64, 0, false};
        *source.m_Pages.PushBack() = KilnUI::TexturePage{1, 2, 77, 64, 64, 0, true};
        *source.m_Pages.PushBack() = KilnUI::TexturePage{3, 0, 0, 32, 32, 0, false};
        auto atlas = [&](const char* name, uint32_t page, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
            const std::u16string wide(name, name + std::strlen(name));
            auto* entry = new KilnUI::TexturePackageEntry();
            entry->m_Name.Assign(name);
            entry->m_nNameHash = BLP::HashName(name);
            entry->m_nPageIndex = page;
            entry->m_nXOffset = x;
            entry->m_nYOffset = y;
            entry->m_nTextureWidth = w;
            entry->m_nTextureHeight = h;
            // A second hash, made by the UI manager's file name function. The tests reach the
            // entry stored as plain Star through UI/Star.dds, so folder and extension must not
            // matter to a lookup.
            entry->m_nNameLookupHash = KilnUI::KilnUI_UIManager::GetFilenameHash(wide.c_str());
            BLP::Package::EntryMap& row = *source.m_Entries.PushBack();
            row.nNameHash = entry->m_nNameHash;
            row.pEntry = entry;
        };
        atlas("Star", 0, 0, 0, 32, 32);
        atlas("Moon", 0, 64, 32, 64, 32);
        atlas("Sun", 1, 0, 0, 64, 64);
        atlas("Cloud", 2, 0, 0, 32, 32);
        std::vector<uint8_t> body;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor. Failures are only recorded, and the null check below
        // keeps the code from dereferencing a missing record.
        EXPECT_TRUE(PackageTool::AssemblePackage(body, &source, KilnUI::GetTexturePackageTypeInfo(), {}, &error))
            << error;
        record = files.WriteAndLoad("ui.blp", body, bigData);
        EXPECT_NE(record, nullptr);
        if (record != nullptr)
        {
            EXPECT_TRUE(KilnUI::RegisterTexturePackage(*record, package));
        }
    }
};

TEST(AtlasTest, TwoTexturesOnOnePageShareItsTextures)
{
    AtlasFixture fixture;
    BLP::UITextureAtlasPackage& package = fixture.package;
    KilnUI::PlainPageLoadItemPool pool;
    const uint32_t live = Graphics::Renderer::GetLiveHandleCount();
    {
        KilnUI::UITextureAtlas atlas(&package, &pool);
        atlas.Rebuild();
        EXPECT_EQ(atlas.GetEntryCount(), 4u);
        EXPECT_EQ(atlas.Find(u"Missing.dds"), nullptr);
        KilnUI::UITextureInfo* star = atlas.Find(u"UI/Star.dds");
        KilnUI::UITextureInfo* moon = atlas.Find(u"Moon");
        ASSERT_NE(star, nullptr);
        ASSERT_NE(moon, nullptr);
        EXPECT_EQ(package.loads, 1u) << "the page loads once";
        EXPECT_EQ(atlas.GetPageUsers(0), 2u);
        EXPECT_EQ(star->ownHandle, moon->ownHandle);
        EXPECT_EQ(star->drawHandle, star->ownHandle);
        // Moon starts at (64, 32) on the 128 x 64 page, so its offset is 64 / 128 and 32 / 64, and
        // its width gives 64 / 128.
        EXPECT_FLOAT_EQ(moon->uvOffset[0], 0.5f);
        EXPECT_FLOAT_EQ(moon->uvOffset[1], 0.5f);
        EXPECT_FLOAT_EQ(moon->uvSize[0], 0.5f);
        EXPECT_EQ(moon->width, 64u);
        EXPECT_TRUE(pool.GetTaken() == 1 && !pool.IsEmpty());

        // Moon still uses page 0, so releasing Star leaves the one texture bound. Releasing Moon,
        // the last user, drops it and the count returns to the baseline.
        atlas.Release(star);
        EXPECT_NE(atlas.GetPageDataHandle(0), 0);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live + 1);
        atlas.Release(moon);
        EXPECT_EQ(atlas.GetPageDataHandle(0), 0);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live);

        // A compressed page binds its index texture for drawing and its data texture as its own.
        KilnUI::UITextureInfo* sun = atlas.Find(u"Sun");
        ASSERT_NE(sun, nullptr);
        EXPECT_EQ(sun->extra, 77u);
        EXPECT_TRUE(sun->compressed);
        EXPECT_NE(sun->drawHandle, 0);
        EXPECT_NE(sun->drawHandle, sun->ownHandle);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live + 2);
    }
    // Sun was never released, so this shows that destroying the atlas frees textures still in use.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live) << "the atlas releases its pages";
}

TEST(AtlasTest, RebuildKeepsEntriesInUseBoundAndTheReportListsUsedPages)
{
    AtlasFixture fixture;
    KilnUI::UITextureAtlas atlas(&fixture.package);
    atlas.Rebuild();
    KilnUI::UITextureInfo* star = atlas.Find(u"Star");
    KilnUI::UITextureInfo* sun = atlas.Find(u"Sun");
    ASSERT_NE(star, nullptr);
    ASSERT_NE(sun, nullptr);
    const uint16_t bound = star->ownHandle;
    atlas.Rebuild();
    EXPECT_EQ(atlas.Find(u"Star"), star) << "the same entry";
    EXPECT_EQ(star->ownHandle, bound);
    EXPECT_EQ(star->drawHandle, bound);

    const std::string report = atlas.WriteMemoryReport();
    // 128 x 64 x 4 is 32768 bytes, which is 0.03125 MB and prints as 0.03; the 2048 and 1024 bytes
    // of page 1 round to 0.00. Moon is listed unmarked because it shares a used page, while
    // Cloud's page is absent because nothing was looked up on it.
    const std::string expected =
        "FLAT PAGE:  128x64  32768\r\n"
        "    Moon  \r\n"
        "    Star  USED\r\n"
        "COMPRESSED PAGE:  64x64  idx:1024 data:2048\r\n"
        "    Sun  USED\r\n"
        "****TOTALS***\r\nUncompressed: 0.03\r\nBlocks: 0.00\r\nIndex: 0.00\r\nTotal: 0.03\r\n";
    EXPECT_EQ(report, expected);
    // Neither Star nor Sun was released; the reset alone must take page 0 to no users and unbind
    // page 1.
    atlas.ResetUsage();
    EXPECT_EQ(atlas.GetPageUsers(0), 0u);
    EXPECT_EQ(atlas.GetPageDataHandle(1), 0);
}
TEST(AtlasTest, PageTexturesAreMadeFromTheEntriesBlocksOnTheCallingThread)
{
    AtlasFixture fixture;
    ASSERT_NE(fixture.record, nullptr);
    ASSERT_EQ(fixture.package.textures.size(), 4u);
    EXPECT_EQ(fixture.package.GetTextureBytes(1), 2048u);
    KilnUI::UITextureAtlas atlas(&fixture.package);
    atlas.Rebuild();
    ASSERT_NE(atlas.Find(u"Moon.dds"), nullptr);
    const uint16_t page0 = atlas.GetPageDataHandle(0);
    ASSERT_NE(page0, 0);
    const uint8_t* kept = Graphics::Renderer::GetTextureBytes(page0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::memcmp(kept, fixture.bigData.data(), 128 * 64 * 4), 0) << "the texture holds the block";

    KilnUI::UITextureInfo* sun = atlas.Find(u"Sun");
    ASSERT_NE(sun, nullptr);
    const uint8_t* blocks = Graphics::Renderer::GetTextureBytes(sun->ownHandle);
    ASSERT_NE(blocks, nullptr);
    // The page 1 data block follows the 32768 bytes of page 0. It is compared through ownHandle
    // because drawHandle names the index texture.
    EXPECT_EQ(std::memcmp(blocks, fixture.bigData.data() + 128 * 64 * 4, 2048), 0);

    // A block past the end of the file: no texture, and the page keeps none.
    const uint32_t live = Graphics::Renderer::GetLiveHandleCount();
    // The lookup succeeds even though the page cannot load: the entry comes back with a zero
    // handle, so a non-null entry is no proof of a texture.
    KilnUI::UITextureInfo* cloud = atlas.Find(u"Cloud");
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(atlas.GetPageDataHandle(2), 0);
    EXPECT_EQ(cloud->ownHandle, 0);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live);

    struct Completion
    {
        uint16_t handle = 0;
        uint32_t thread = 0;
    } completion;
    // Loads the index texture of page 1 directly from the package. The lambda captures nothing, so
    // its results travel through the user pointer. The checks follow with no wait, so the callback
    // has to run before LoadTexture returns.
    fixture.package.LoadTexture(
        2,
        [](void* user, uint16_t handle) {
            auto& c = *static_cast<Completion*>(user);
            c.handle = handle;
            c.thread = Platform::GetCurrentThreadId();
        },
        &completion);
    EXPECT_NE(completion.handle, 0);
    EXPECT_EQ(completion.thread, Platform::GetCurrentThreadId());
    // This handle came from the package, not through an atlas page, so the test releases it
    // itself.
    Graphics::Renderer::ReleaseTexture(completion.handle);
    atlas.Clear();
}
} // namespace AtlasTests
