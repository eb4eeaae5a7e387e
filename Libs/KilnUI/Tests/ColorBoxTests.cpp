// The colour box and the colour-box button: colours, the drawn quad record, hiding, clipping
// and the button's face, click and colour.
#include "KilnUI/Controls/ColorBox/ColorBoxButtonControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "RenderTestSupport.h"

#include <cmath>

namespace ColorBoxTests
{
using KilnUI::ColorBoxButtonControl;
using KilnUI::ColorBoxControl;
namespace W = KilnUI::QuadWord;

class ColorBoxTest : public KilnUITest::RenderFixture
{
protected:
    ColorBoxControl* Box(const std::string& xml)
    {
        // The type code is compared before the cast, so XML that builds some other control gives
        // null and not a wrongly typed pointer. Both the Box and the ColorBox element pass this
        // test.
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == ColorBoxControl::kTypeCode ? static_cast<ColorBoxControl*>(control)
                                                                           : nullptr;
    }
};

TEST_F(ColorBoxTest, ColoursAndWhatDraws)
{
    struct Case
    {
        std::string xml;
        // Packed with alpha in the top byte, then blue, green and red in the lowest: the colour
        // 0,0,0,1 becomes 0x01000000.
        uint32_t color;
        size_t draws; // the box and its one child box
    };
    // A hidden box, or one whose colour has alpha 0, still draws its child, hence 1 and not 0.
    // Alpha 1 of 255 is enough to draw. The 300-digit colour text leaves the same white as a box
    // without a Color.
    const Case cases[] = {
        {"<Box Size='10,10'><Box Size='2,2'/></Box>", 0xFFFFFFFFu, 2},
        {"<ColorBox Size='10,10' Color='255,255,255,0'><Box Size='2,2'/></ColorBox>", 0x00FFFFFFu, 1},
        {"<Box Size='10,10' Color='0,0,0,1'><Box Size='2,2'/></Box>", 0x01000000u, 2},
        {"<Box Size='10,10' HideBox='True'><Box Size='2,2'/></Box>", 0xFFFFFFFFu, 1},
        {"<Box Size='10,10' HideBox='false'><Box Size='2,2'/></Box>", 0xFFFFFFFFu, 2},
        {"<Box Size='10,10' Alpha='0'><Box Size='2,2'/></Box>", 0xFFFFFFFFu, 2}, // own alpha does not hide
        {"<Box Size='10,10' Color='" + std::string(300, '1') + "'><Box Size='2,2'/></Box>", 0xFFFFFFFFu, 2},
    };
    const float one = 1.0f, zero = 0.0f;
    uint32_t layer = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        ColorBoxControl* box = Box(c.xml);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetBoxColor(), c.color);
        // The layers are reused in turn, so a stream may already hold draws of an earlier case;
        // that is why the count is taken before and after the render.
        Graphics::CommandStream* stream = Layer(layer++ % kLayerCount);
        const size_t before = Draws(stream).size();
        box->Render(stream, ZhqVector2(0, 0), one, one, zero);
        EXPECT_EQ(Draws(stream).size() - before, c.draws);
    }

    ColorBoxControl* box = Box("<Box Size='10,10'/>");
    ASSERT_NE(box, nullptr);
    // Each component is multiplied by 255, cut to an integer and reduced to its low 8 bits, not
    // clamped. So 0.5 gives 127 or 0x7F, 1.5 gives 382 or 0x17E and keeps 0x7E, and -1 gives -255,
    // which keeps 0x01.
    const struct
    {
        float r, g, b, a;
        uint32_t color;
    } packs[] = {
        {1, 0, 0, 1, 0xFF0000FFu},
        {1.5f, 0, 0, 1, 0xFF00007Eu},
        {0, 1, 0, 0.5f, 0x7F00FF00u},
        {-1, 0, 0, 1, 0xFF000001u},
    };
    for (const auto& p : packs)
    {
        box->SetColorVal(p.r, p.g, p.b, p.a);
        EXPECT_EQ(box->GetBoxColor(), p.color) << p.r << "," << p.g << "," << p.b << "," << p.a;
    }
    box->SetColorVal(std::nanf(""), 1e30f, -1e30f, 1); // no undefined float-to-int cast
    // Only the alpha byte is pinned; the test leaves open what the NaN and the huge values turn
    // into.
    EXPECT_EQ(box->GetBoxColor() >> 24, 0xFFu);
}

TEST_F(ColorBoxTest, QuadRecordPlainAndClipped)
{
    ColorBoxControl* box = Box("<Box Offset='3,4' Size='40,20' Color='255,0,0,128' Alpha='0.5'/>");
    ASSERT_NE(box, nullptr);
    m_Manager->SetPixelScale(2.0f);
    const float alpha = 0.5f, one = 1.0f, two = 2.0f;
    Graphics::CommandStream* stream = Layer(1);
    box->Render(stream, ZhqVector2(100, 200), alpha, one, two);
    const KilnUI::AABB clip{1, 2, 3, 4};
    box->ClipRender(stream, ZhqVector2(100, 200), alpha, one, two, clip);
    box->PerspectiveRender(stream, ZhqVector2(100, 200), alpha, ZhqVector3(0, 0, 0), one);
    const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    // This has to stop the test on a mismatch, because the code below indexes draws 0 and 1. Draw
    // 0 is the plain one and draw 1 the clipped one.
    ASSERT_EQ(draws.size(), 2u) << "perspective rendering draws no box";
    const uint16_t menu = Graphics::ShaderSet::Find("MenuShader")->instance;
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const KilnUITest::SeenDraw& draw = draws[i];
        ASSERT_EQ(draw.constants.size(), W::kBytes);
        EXPECT_EQ(draw.record.shaderSet, menu);
        EXPECT_EQ(draw.record.method, i == 0 ? 6 : 17);
        EXPECT_EQ(draw.state.shaderPackage, 73);
        // The unit quad: an indexed list of two triangles.
        EXPECT_EQ(draw.state.primitiveType, 0);
        EXPECT_EQ(draw.state.primitiveCount, 2u);
        EXPECT_EQ(draw.state.indexBuffer, m_Manager->GetQuadIndexBuffer());
        EXPECT_EQ(draw.state.vertexBuffer, m_Manager->GetQuadVertexBuffer());
        EXPECT_EQ(draw.F(W::kSize), 40.0f);
        EXPECT_EQ(draw.F(W::kSize + 1), 20.0f);
        // The position is the passed origin plus the box's own offset, 100 + 3 and 200 + 4, and
        // neither it nor the size is multiplied by the pixel scale of 2.
        EXPECT_EQ(draw.F(W::kPosition), 103.0f);
        EXPECT_EQ(draw.F(W::kPosition + 1), 204.0f);
        EXPECT_EQ(draw.F(W::kColor), 1.0f);
        EXPECT_EQ(draw.F(W::kColor + 1), 0.0f);
        // The colour's own alpha stays in the colour word and is not mixed into the opacity.
        // 128/255 has no exact binary form, hence the tolerant comparison.
        EXPECT_FLOAT_EQ(draw.F(W::kColor + 3), 128.0f / 255.0f);
        // The box's Alpha of 0.5 times the 0.5 passed to the render call.
        EXPECT_EQ(draw.F(W::kOpacity), 0.25f);
        EXPECT_EQ(draw.F(W::kValueA), 1.0f);
        // Both calls were given the same 2.0f, but only the plain draw carries it in this word.
        EXPECT_EQ(draw.F(W::kValueB), i == 0 ? 2.0f : 0.0f);
    }
    // The clip box 1, 2, 3, 4 arrives as 2, 6, 4, 8: each value is doubled, and the second and
    // third change places.
    EXPECT_EQ(draws[1].F(W::kClip), 2.0f);
    EXPECT_EQ(draws[1].F(W::kClip + 1), 6.0f);
    EXPECT_EQ(draws[1].F(W::kClip + 2), 4.0f);
    EXPECT_EQ(draws[1].F(W::kClip + 3), 8.0f);
}

TEST_F(ColorBoxTest, BoxButtonFaceClickAndColour)
{
    KilnUI::ControlBase* root = Build("<Container Size='1280,720'><BoxButton ID='Swatch' Offset='100,100' Size='64,32' "
                                      "Color='0,255,0,255'><Box Size='4,4'/></BoxButton></Container>");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetNumChildren(), 1u);
    auto* button = static_cast<ColorBoxButtonControl*>(root->GetChildAt(0));
    // The cast above is unchecked, so the type is asserted before the pointer is first used.
    ASSERT_EQ(button->GetType(), ColorBoxButtonControl::kTypeCode);
    EXPECT_EQ(button->GetNumChildren(), 1u) << "child elements belong to the button";
    // The face is a colour box held inside the button and not one of its children, so it must be
    // reached through GetBox and does not show up in GetNumChildren.
    EXPECT_EQ(button->GetBox().GetNumChildren(), 0u);
    EXPECT_EQ(button->GetBox().GetBoxColor(), 0xFF00FF00u);
    EXPECT_EQ(button->GetBox().GetSize(), ZhqVector2(64, 32));
    EXPECT_EQ(KilnUI::ButtonControlBase::Cast(button), button);
    EXPECT_EQ(button->GetAnchoredOffset(), ZhqVector2(100, 100));
    EXPECT_EQ(button->GetSize(), ZhqVector2(64, 32));

    const float one = 1.0f, zero = 0.0f;
    Graphics::CommandStream* stream = Layer(1);
    root->Render(stream, ZhqVector2(0, 0), one, one, zero);
    std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    // The face comes first and the child second; the checks below depend on that order, and so
    // does the child appearing on top.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].F(W::kPosition), 100.0f) << "the face at the button's position, whatever the Offset";
    EXPECT_EQ(draws[0].F(W::kSize), 64.0f);
    EXPECT_EQ(draws[0].F(W::kColor + 1), 1.0f);
    EXPECT_EQ(draws[1].F(W::kSize), 4.0f) << "the child over the face";

    // A left click calls eLClick.
    int clicks = 0;
    // The lambda captures nothing, so it converts to a plain function pointer, and the counter has
    // to travel through the target pointer.
    button->SetNativeCallback(KilnUI::BUTTON_eLClick,
                              KilnUI::ButtonCallback{&clicks, [](void* count, const KilnUI::ButtonCallbackData*) {
                                                         ++*static_cast<int*>(count);
                                                     }});
    m_Manager->SetMousePos(110.0f, 110.0f);
    // Input goes straight to the button here and not through the manager, so the mouse-over is
    // granted by hand before the press and the release. The point (110, 110) lies inside the
    // button, which spans 100 to 164 by 100 to 132.
    button->GrantedMouseOver();
    for (uint8_t type : {uint8_t(13), uint8_t(14)})
        button->ProcessMouseInput(KilnUI::InputStruct::Pointer(type, 110, 110), true, ZhqVector2(0, 0));
    EXPECT_EQ(clicks, 1);

    // Disabling keeps the colour; SetColor changes it.
    button->SetDisabled(true);
    EXPECT_EQ(button->GetBox().GetBoxColor(), 0xFF00FF00u);
    // SetColor takes the packed value and stores it unchanged, whereas SetColorVal takes four
    // floats.
    button->SetColor(0x80112233u);
    EXPECT_EQ(button->GetBox().GetBoxColor(), 0x80112233u);
}
} // namespace ColorBoxTests
