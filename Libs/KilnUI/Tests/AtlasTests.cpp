// UI textures from atlas pages: pages bound while used, rebuilds and the memory report.
#include "BLP/UITextureAtlasPackage.h"
#include "Graphics/Renderer.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Textures/UITextureAtlas.h"

#include <gtest/gtest.h>

namespace AtlasTests
{
// Page 0: flat 128 x 64 holding "Star" and "Moon"; page 1: compressed 64 x 64 holding "Sun";
// page 2: flat, holding "Cloud".
BLP::UITextureAtlasPackage MakePackage()
{
    BLP::UITextureAtlasPackage package;
    auto image = [](const char* name, uint32_t width, uint32_t height)
    {
        return BLP::AtlasTextureRecord{name, width, height, 28,
                                       std::vector<uint8_t>(size_t(width) * height * 4, 9)};
    };
    package.textures = {image("page0", 128, 64), image("page1 data", 64, 64), image("page1 index", 16, 16),
                        image("page2", 32, 32)};
    package.pages = {{0, 0, 0, 128, 64, false}, {1, 2, 77, 64, 64, true}, {3, 0, 0, 32, 32, false}};
    auto atlas = [](const char* name, uint32_t page, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
    {
        const std::u16string wide(name, name + std::strlen(name));
        return BLP::RegisteredAtlasTexture{
            name, KilnUI::KilnUI_UIManager::GetFilenameHash(wide.c_str()), page, x, y, w, h};
    };
    package.atlasTextures = {atlas("Star", 0, 0, 0, 32, 32), atlas("Moon", 0, 64, 32, 64, 32),
                             atlas("Sun", 1, 0, 0, 64, 64), atlas("Cloud", 2, 0, 0, 32, 32)};
    return package;
}

TEST(AtlasTest, TwoTexturesOnOnePageShareItsTextures)
{
    BLP::UITextureAtlasPackage package = MakePackage();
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
        EXPECT_FLOAT_EQ(moon->uvOffset[0], 0.5f);
        EXPECT_FLOAT_EQ(moon->uvOffset[1], 0.5f);
        EXPECT_FLOAT_EQ(moon->uvSize[0], 0.5f);
        EXPECT_EQ(moon->width, 64u);
        EXPECT_TRUE(pool.GetTaken() == 1 && !pool.IsEmpty());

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
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live) << "the atlas releases its pages";
}

TEST(AtlasTest, RebuildKeepsEntriesInUseBoundAndTheReportListsUsedPages)
{
    BLP::UITextureAtlasPackage package = MakePackage();
    KilnUI::UITextureAtlas atlas(&package);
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
    const std::string expected =
        "FLAT PAGE:  128x64  32768\r\n"
        "    Moon  \r\n"
        "    Star  USED\r\n"
        "COMPRESSED PAGE:  64x64  idx:1024 data:16384\r\n"
        "    Sun  USED\r\n"
        "****TOTALS***\r\nUncompressed: 0.03\r\nBlocks: 0.02\r\nIndex: 0.00\r\nTotal: 0.05\r\n";
    EXPECT_EQ(report, expected);
    atlas.ResetUsage();
    EXPECT_EQ(atlas.GetPageUsers(0), 0u);
    EXPECT_EQ(atlas.GetPageDataHandle(1), 0);
}
} // namespace AtlasTests
