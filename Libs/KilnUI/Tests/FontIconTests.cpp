// The UI manager's font-icon table: loading lists, first definitions winning, lookups by the
// hash of the upper-cased name, and lists that are broken or hostile.
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/FontIcons.h"
#include "UITestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Exercises the icon table through the manager: lists are written to a temporary folder, loaded,
// and read back by hashed name. Lookups go through this helper, except one that hashes an already
// cut and upper-cased name directly. Loads add up within one manager, so later lists meet the
// entries of earlier ones, and each test builds its own manager to start afresh.
uint32_t IconKey(const char* name)
{
    return KilnUI::FontIconTable::HashIconName(name);
}

TEST(FontIcons, ListsLoadFirstDefinitionsAndFields)
{
    KilnUITest::TempFolder folder;
    KilnUI::KilnUI_UIManager manager;
    // Longer than the table keeps: the icon is looked up further down by its first 31 letters, in
    // upper case.
    const std::string longName(40, 'q');
    const std::string first = folder.Write("first.xml", R"(<?xml version="1.0"?>
<Root>
  <Atlas File="One.dds"/>
  <Atlas File="Two.dds"/>
  <Icon Name="Sun" Start="1.5,2" Size="16,18" Baseline="0,-3" Advance="300"/>
  <Icon Name="SUN" Start="9,9" Size="9,9" Baseline="9,9" Advance="9"/>
  <Icon Name="Bare"/>
  <Icon Name=")" + longName + R"(" Advance="-1"/>
</Root>)");
    // Defines the sun again with an advance of 1; the checks below still expect the first list's
    // values.
    const std::string second =
        folder.Write("second.xml", R"(<Root><Icon Name="sun" Advance="1"/><Icon Name="Moon" Advance="7"/></Root>)");
    ASSERT_TRUE(manager.LoadFontIcons(first.c_str()));
    ASSERT_TRUE(manager.LoadFontIcons(second.c_str()));

    KilnUI::FontIcon sun;
    ASSERT_TRUE(manager.FindFontIcon(IconKey("sun"), sun));
    EXPECT_EQ(sun.start.x, 1.5f);
    EXPECT_EQ(sun.start.y, 2.0f);
    EXPECT_EQ(sun.size.x, 16.0f);
    EXPECT_EQ(sun.size.y, 18.0f);
    EXPECT_EQ(sun.baseline.y, -3.0f);
    EXPECT_EQ(sun.advance, 44u) << "the low 8 bits of 300";

    KilnUI::FontIcon bare;
    // A non-zero start value proves that the lookup overwrites the field with the default 0 and
    // does not merely leave it alone.
    bare.advance = 5;
    ASSERT_TRUE(manager.FindFontIcon(IconKey("BARE"), bare));
    EXPECT_EQ(bare.advance, 0u);
    EXPECT_EQ(bare.start.x, 0.0f);
    EXPECT_EQ(bare.size.y, 0.0f);
    EXPECT_EQ(bare.baseline.x, 0.0f);

    KilnUI::FontIcon cut;
    ASSERT_TRUE(manager.FindFontIcon(KilnUI::HashName(std::string(31, 'Q').c_str()), cut));
    // The list gives -1, whose low 8 bits are 255.
    EXPECT_EQ(cut.advance, 255u);
    KilnUI::FontIcon moon;
    ASSERT_TRUE(manager.FindFontIcon(IconKey("Moon"), moon));
    EXPECT_EQ(moon.advance, 7u);
    EXPECT_FALSE(manager.FindFontIcon(IconKey("Star"), moon));
}

TEST(FontIcons, BrokenAndHostileListsLoseNothing)
{
    KilnUITest::TempFolder folder;
    KilnUI::KilnUI_UIManager manager;
    ASSERT_TRUE(
        manager.LoadFontIcons(folder.Write("good.xml", R"(<Root><Icon Name="Keep" Advance="3"/></Root>)").c_str()));
    // A list cut short does not parse and is refused whole.
    EXPECT_FALSE(
        manager.LoadFontIcons(folder.Write("cut.xml", R"(<Root><Icon Name="Lost" Advance="3"/><Icon Na)").c_str()));
    EXPECT_FALSE(manager.LoadFontIcons((folder.Path() + "/missing.xml").c_str()));
    EXPECT_FALSE(manager.LoadFontIcons(nullptr));
    // The refused loads must neither add the icon that stood complete before the cut nor disturb
    // the one loaded earlier.
    KilnUI::FontIcon icon;
    EXPECT_FALSE(manager.FindFontIcon(IconKey("Lost"), icon));
    ASSERT_TRUE(manager.FindFontIcon(IconKey("Keep"), icon));
    EXPECT_EQ(icon.advance, 3u);

    std::string many = "<Root>";
    for (int i = 0; i < 10000; ++i)
        many += "<Icon Name=\"N" + std::to_string(i) + "\" Start=\"1e999,-1\" Size=\"-1,1e999\" Advance=\"1e999\"/>";
    ASSERT_TRUE(manager.LoadFontIcons(folder.Write("many.xml", many + "</Root>").c_str()));
    ASSERT_TRUE(manager.FindFontIcon(IconKey("n9999"), icon));
    EXPECT_EQ(icon.start.y, -1.0f);
    // The integer read of "1e999" stops at the letter, which leaves 1, not an overflowed value.
    EXPECT_EQ(icon.advance, 1u);
}

TEST(FontIcons, ShippedListLoads)
{
    std::string source = __FILE__;
    // Derives the repository root from this source file's path by cutting it before
    // "/Libs/KilnUI/", so the test depends on the source tree being present at the path it was
    // compiled from.
    source = source.substr(0, source.find("/Libs/KilnUI/")) + "/Data/Assets/UI/FontIcons.xml";
    KilnUI::KilnUI_UIManager manager;
    ASSERT_TRUE(manager.LoadFontIcons(source.c_str()));
    KilnUI::FontIcon icon;
    EXPECT_TRUE(manager.FindFontIcon(IconKey("ICON_STAR"), icon));
    EXPECT_EQ(icon.advance, 24u);
}
} // namespace
