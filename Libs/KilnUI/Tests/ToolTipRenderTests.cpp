// The tooltip drawn by the UI manager's pass: plain, and with the shown world cursor, whose
// screen position the tooltip's quads carry as their two pass-through values.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "RenderTestSupport.h"
#include "UITestFiles.h"

namespace ToolTipRenderTests
{
class ToolTipRenderTest : public KilnUITest::RenderFixture
{
protected:
    void SetUp() override
    {
        m_Files.Write("Tips.xml", "<Context Name='Tips'><Image ID='Mark' Size='8,8' Texture='Mark.dds'/></Context>");
        KilnUI::ToolTipManager::SetLayoutPath(KilnUITest::ToU16(m_Files.Path() + "/Tips").c_str());
        RenderFixture::SetUp();
        // The layout loads from a content root: reload it once the folder is one.
        m_Manager->AddContentRoot(KilnUITest::ToU16(m_Files.Path()).c_str());
        m_Manager->RequestReloadUI();
        m_Manager->Update(0.0f);
    }
    void TearDown() override
    {
        RenderFixture::TearDown();
        KilnUI::ToolTipManager::SetLayoutPath(nullptr);
    }
    // The pass-through values (A, B) of the 8x8 mark drawn in the tooltip's layer.
    std::vector<std::pair<float, float>> MarkValues()
    {
        namespace W = KilnUI::QuadWord;
        Graphics::EndCommandFrame();
        m_Manager->Render(uint16_t(1));
        std::vector<std::pair<float, float>> values;
        for (const KilnUITest::SeenDraw& draw : Draws(Layer(2)))
            if (draw.F(W::kSize) == 8.0f)
                values.emplace_back(draw.F(W::kValueA), draw.F(W::kValueB));
        m_Manager->SubmitCommandSets();
        return values;
    }

    KilnUITest::TempFolder m_Files;
};

TEST_F(ToolTipRenderTest, TheShownWorldCursorGivesItsScreenPositionToTheTooltip)
{
    ASSERT_NE(m_Manager->GetToolTipManager(), nullptr);
    ASSERT_NE(m_Manager->GetToolTipManager()->GetContext(), nullptr);
    EXPECT_EQ(m_Manager->GetToolTipManager()->GetContext()->GetNumChildren(), 1);
    EXPECT_EQ(m_Manager->GetToolTipManager()->GetContext()->GetLayer(), 2u);
    using Values = std::vector<std::pair<float, float>>;
    EXPECT_EQ(MarkValues(), (Values{{1.0f, 0.0f}}));

    m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagWorldCursor;
    m_Manager->StartupGame();
    ASSERT_NE(m_Manager->GetWorldCursor(), nullptr);
    m_Manager->GetWorldCursor()->SetOffsetVal(300.0f, 200.0f);
    EXPECT_EQ(MarkValues(), (Values{{1.0f, 0.0f}})) << "a hidden cursor gives nothing";
    m_Manager->SetWorldCursorShown(true);
    const ZhqVector2 at = m_Manager->GetPositionRelativeToScreen(m_Manager->GetWorldCursor());
    EXPECT_EQ(at.x, 300.0f);
    EXPECT_EQ(MarkValues(), (Values{{at.x, at.y}}));
    m_Manager->ShutdownGame();
    m_Manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagWorldCursor;
    EXPECT_EQ(MarkValues(), (Values{{1.0f, 0.0f}}));
}
} // namespace ToolTipRenderTests
