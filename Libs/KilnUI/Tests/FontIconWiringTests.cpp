// Font icons as text shows them: a list's atlas becomes one of the text controls' icon quads,
// labels find "[ICON_name]" in the UI manager's table, and shut-down releases the quads.
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Manager/UIManager.h"
#include "KilnUI/Managers/FontIcons.h"
#include "RenderTestSupport.h"
#include "UITestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Follows font icons from list files through the manager's table into laid-out labels and draw
// calls. The atlas quads belong to TextControl's static data while the entries belong to the
// manager, so the test checks both sides, before and after shut-down. The fixture swaps in a fixed
// font for the measurements and puts the previous one back afterwards.
constexpr const char* kWiringFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontIconWiring : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        m_SavedFont = KilnUI::TextControl::GetDefaultFont();
        KilnUI::TextControl::SetDefaultFont(kWiringFont);
    }
    void TearDown() override
    {
        // Restored before the base fixture is torn down, the reverse of the order in SetUp. The
        // default font is static, so leaving it changed would carry over into later tests.
        KilnUI::TextControl::SetDefaultFont(m_SavedFont.c_str());
        RenderFixture::TearDown();
    }
    bool LoadList(const char* name, const std::string& xml)
    {
        return m_Manager->LoadFontIcons(m_Folder.Write(name, xml).c_str());
    }
    uint32_t AtlasOf(const char* name)
    {
        KilnUI::FontIcon icon;
        // 99 marks failure: it comes back when the icon is missing, and also if a successful
        // lookup left the quad index unwritten.
        icon.atlasQuad = 99;
        return m_Manager->FindFontIcon(KilnUI::FontIconTable::HashIconName(name), icon) ? icon.atlasQuad : 99;
    }
    KilnUITest::TempFolder m_Folder;
    std::string m_SavedFont;
};

TEST_F(FontIconWiring, AtlasesBecomeIconQuadsAndLabelsPlaceIcons)
{
    // Quads are static and could remain from earlier tests; clearing them makes the indices and
    // the count below start from zero.
    KilnUI::TextControl::UninitStaticData();
    ASSERT_TRUE(LoadList("a.xml", R"(<Root><Atlas File="Icons/Atlas.dds"/><Atlas File="Icons/Other.dds"/>
<Icon Name="ICON_Star" Start="4,8" Size="16,12" Baseline="1,2" Advance="20"/></Root>)"));
    ASSERT_TRUE(
        LoadList("b.xml", R"(<Root><Atlas File="Icons/Atlas.dds"/><Icon Name="ICON_Moon" Advance="5"/></Root>)"));
    ASSERT_TRUE(LoadList("c.xml", R"(<Root><Atlas File="Icons/Sun.dds"/><Icon Name="ICON_Sun" Advance="5"/></Root>)"));
    ASSERT_TRUE(LoadList("d.xml", R"(<Root><Icon Name="ICON_Bare" Advance="5"/></Root>)"));
    // Four lists name three different files, yet two quads result: Atlas.dds takes 0 and is reused
    // by the second list, Sun.dds takes 1, and Other.dds, the second atlas within its list, gets
    // none.
    EXPECT_EQ(KilnUI::TextControl::GetFontIconAtlasCount(), 2u) << "one quad per atlas texture";
    EXPECT_EQ(AtlasOf("icon_star"), 0u);
    EXPECT_EQ(AtlasOf("ICON_MOON"), 0u) << "the same atlas file, the same quad";
    EXPECT_EQ(AtlasOf("ICON_SUN"), 1u);
    EXPECT_EQ(AtlasOf("ICON_BARE"), 0u) << "a list without an atlas";

    auto* label = dynamic_cast<KilnUI::TextControl*>(Build(R"(<Label String="ab[ICON_star]c[ICON_Nothing]"/>)"));
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->GetLayout().icons.size(), 1u) << "an unknown icon stays text";
    const KilnUI::TextIcon* icon = label->GetLayout().icons[0].icon;
    ASSERT_NE(icon, nullptr);
    // Compares addresses, not contents: the layout points into the manager's table and holds no
    // copy of the icon.
    EXPECT_EQ(icon, m_Manager->GetFontIcons()->FindTextIcon(KilnUI::FontIconTable::HashIconName("ICON_STAR")));
    EXPECT_EQ(icon->atlas, 0u);
    EXPECT_EQ(icon->startX, 4.0f);
    EXPECT_EQ(icon->startY, 8.0f);
    EXPECT_EQ(icon->width, 16.0f);
    EXPECT_EQ(icon->height, 12.0f);
    EXPECT_EQ(icon->baselineX, 1.0f);
    EXPECT_EQ(icon->baselineY, 2.0f);
    EXPECT_EQ(icon->advance, 20u);
    const float pen = static_cast<float>(label->GetStringSize("ab"));
    // The icon follows "ab", so its x is the width of that text plus the icon's horizontal
    // baseline of 1.
    EXPECT_FLOAT_EQ(label->GetLayout().icons[0].x, pen + 1.0f);

    // More lists keep the addresses laid-out text holds.
    std::string many = "<Root>";
    // Enough entries to force growth, so storage that moved its elements would leave the label's
    // pointer dangling.
    for (int i = 0; i < 500; ++i)
        many += "<Icon Name=\"ICON_N" + std::to_string(i) + "\"/>";
    ASSERT_TRUE(LoadList("many.xml", many + "</Root>"));
    EXPECT_EQ(label->GetLayout().icons[0].icon, icon);
    // Counted just before rendering, so that draws already recorded on the layer are not taken for
    // the label's.
    const size_t before = Draws(Layer(0)).size();
    const float one = 1.0f;
    label->Render(Layer(0), ZhqVector2(0, 0), one, one, one);
    EXPECT_GT(Draws(Layer(0)).size(), before) << "the icon's quad";

    m_Manager->Shutdown();
    EXPECT_EQ(KilnUI::TextControl::GetFontIconAtlasCount(), 0u) << "shut-down releases the quads";
    // The entry still holds index 1 although no quad is left, so an index from the table is usable
    // only while the quads exist.
    EXPECT_EQ(AtlasOf("ICON_SUN"), 1u) << "the table keeps its entries";
}
} // namespace
