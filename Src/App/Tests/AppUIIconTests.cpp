// CreateUI loads the shipped font-icon list and icon documents: both answer after start-up,
// also to a context's script.
#include "App/AppUI.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/FontIcons.h"
#include "KilnUI/Managers/IconManager.h"
#include "KilnUI/Textures/UITextureInfo.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(AppUIIcons, ShippedIconsAndFontIconsAnswerAfterStartUp)
{
    // The shipped assets are found from the executable's folder, as the program finds them.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    ASSERT_TRUE(App::CreateUI(1280, 720, 1.0f, 0, 0));
    KilnUI::KilnUI_UIManager* manager = KilnUI::KilnUI_UIManager::GetGlobal();
    ASSERT_NE(manager, nullptr);
    KilnUI::IconManager* icons = KilnUI::IconManager::GetInstance();
    ASSERT_NE(icons, nullptr);
    EXPECT_GE(icons->GetDatabaseFiles().size(), 2u);
    KilnUI::IconPlacement placement{};
    EXPECT_TRUE(icons->FindIconAtlas("ICON_FAVOURITE", 0, &placement));
    EXPECT_TRUE(icons->FindIconAtlasNearestSize("ICON_SQUARE", 30, &placement, false));
    EXPECT_EQ(placement.size, 32);
    KilnUI::FontIcon icon;
    EXPECT_TRUE(manager->FindFontIcon(KilnUI::FontIconTable::HashIconName("icon_star"), icon));
    // The shipped atlas texture is found: the icons draw from its quad.
    ASSERT_EQ(KilnUI::TextControl::GetFontIconAtlasCount(), 1u);
    EXPECT_EQ(icon.atlasQuad, 0u);
    KilnUI::UITextureInfo* atlas = manager->GetTexture("UI/FontIcons.dds", nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->width, 64u);
    EXPECT_EQ(atlas->height, 32u);
    EXPECT_EQ(KilnUI::TextControl::AddFontIcon(atlas), 0u) << "the same texture as the icons' quad";
    manager->ReleaseTexture(atlas);
    App::DestroyUI();
    EXPECT_EQ(KilnUI::IconManager::GetInstance(), nullptr);
    std::filesystem::current_path(previous);
}
