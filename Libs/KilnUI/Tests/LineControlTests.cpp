// The line control: geometry from its points, parent-relative points, colours and the drawn
// line-shader record.
#include "Graphics/CommandRecords.h"
#include "KilnUI/Controls/Line/LineControl.h"
#include "KilnUI/Controls/Line/LineDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Tests/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace LineControlTests
{
namespace R = KilnUI::LineRecord;

class LineControlTest : public KilnUITest::RenderFixture
{
protected:
    // Accepts both layout shapes used here: the line as root, or as the first child of a
    // container. The child's type is not checked before the cast, so the line must come first. A
    // failed build gives null, which the callers assert on.
    KilnUI::LineControl* Line(KilnUI::ControlBase* root)
    {
        if (root && root->GetType() == KilnUI::LineControl::kTypeCode)
            return static_cast<KilnUI::LineControl*>(root);
        return root && root->GetNumChildren() > 0 ? static_cast<KilnUI::LineControl*>(root->GetChildAt(0)) : nullptr;
    }
    // The record's offsets are in bytes while F counts 4-byte floats, so `kColor + 8` is the third
    // colour component.
    static float FloatAt(const KilnUITest::SeenDraw& draw, uint32_t offset) { return draw.F(offset / 4); }
};

TEST_F(LineControlTest, GeometryFromPointsAndParents)
{
    struct Case
    {
        std::string xml;
        ZhqVector2 start, end, size;
    };
    // The size is the distance between the points on each axis, raised to at least the line width:
    // 100 by 0 with width 2 gives 100 by 2, and a line of no length with the default width gives 1
    // by 1. `parent-10` in a 300 wide container is 290. The overlong width in the last case ends
    // up as 1.
    const Case cases[] = {
        {"<Line Start='0,0' End='100,0' Width='2'/>", {0, 0}, {100, 0}, {100, 2}},
        {"<Line Start='0,0' End='0,0'/>", {0, 0}, {0, 0}, {1, 1}},
        {"<Line Start='50,10' End='10,40'/>", {50, 10}, {10, 40}, {40, 30}}, // kept in order
        {"<Container Size='300,80'><Line Start='0,5' End='parent-10,5'/></Container>", {0, 5}, {290, 5}, {290, 1}},
        {"<Container Size='300,80'><Line Start='parent,0' End='0,parent'/></Container>", {300, 0}, {0, 80}, {300, 80}},
        {"<Line Start='0,0' End='20,0' Width='" + std::string(130, '1') + "'/>", {0, 0}, {20, 0}, {20, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        KilnUI::LineControl* line = Line(Build(c.xml));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(ZhqVector2(line->GetStartX(), line->GetStartY()), c.start);
        EXPECT_EQ(ZhqVector2(line->GetEndX(), line->GetEndY()), c.end);
        EXPECT_EQ(line->GetSize(), c.size);
    }
    // Parent points are resolved once: a later parent resize does not move them.
    KilnUI::ControlBase* panel = Build("<Container Size='300,80'><Line Start='0,5' End='parent-10,5'/></Container>");
    ASSERT_NE(panel, nullptr);
    // If the end followed the parent, it would now be 490.
    panel->SetSizeVal(500, 80);
    EXPECT_EQ(Line(panel)->GetEndX(), 290.0f);
    EXPECT_EQ(Line(panel)->GetSize(), ZhqVector2(290, 1)) << "the base's parent sizing leaves the line's size";

    KilnUI::LineControl* line = Line(Build("<Line Start='5,5' End='9,9'/>"));
    ASSERT_NE(line, nullptr);
    // Setting a size keeps the start and moves the end: 5 + 20 = 25 and 5 + 0 = 5. The height
    // reads 1 because the width is the lower limit.
    line->SetSizeVal(20, 0);
    EXPECT_EQ(ZhqVector2(line->GetEndX(), line->GetEndY()), ZhqVector2(25, 5));
    EXPECT_EQ(line->GetSize(), ZhqVector2(20, 1));
    line->SetColorVal(0, 1, 0, 0.5f);
    // Alpha is in the top byte and is cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F.
    EXPECT_EQ(line->GetLineColor(), 0x7F00FF00u);
    line->SetColorVal(2, -1, std::nanf(""), 1e30f); // out of range: low bits, no undefined cast
    line->SetWidth(30);
    // Both distances, 20 and 0, are below the new width, so both are raised to 30.
    EXPECT_EQ(line->GetSize(), ZhqVector2(30, 30));
}

TEST_F(LineControlTest, DrawsOneLineShaderRecord)
{
    KilnUI::ControlBase* panel =
        Build("<Container Offset='10,20' Size='200,200'><Line Offset='3,4' Start='1,2' End='50,2' Width='3' "
              "Color='0,0,255,128'><Container Size='5,5'/></Line></Container>");
    KilnUI::LineControl* line = Line(panel);
    ASSERT_NE(line, nullptr);
    m_Manager->SetPixelScale(2.0f);
    // Both draws must show the 0.5 passed to Render, not this 0.
    line->SetAlpha(0.0f); // the line's own alpha does not apply to the segment

    const float alpha = 0.5f, one = 1.0f, zero = 0.0f;
    Graphics::CommandStream* stream = Layer(1);
    line->Render(stream, ZhqVector2(100, 200), alpha, one, zero);
    const KilnUI::AABB clip{1, 2, 3, 4};
    // The same line by the clipped path. Draw 0 is the plain record and draw 1 the clipped one,
    // which differ in size, in shader variant and in the clip values checked after the loop.
    line->ClipRender(stream, ZhqVector2(100, 200), alpha, one, zero, clip);
    std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    ASSERT_EQ(draws.size(), 2u) << "one draw each; the line's child is not drawn";
    const uint16_t lineShader = Graphics::ShaderSet::Find("UILineShader")->instance;
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const KilnUITest::SeenDraw& draw = draws[i];
        ASSERT_EQ(draw.constants.size(), i == 0 ? R::kPlainBytes : R::kClippedBytes);
        EXPECT_EQ(draw.record.shaderSet, lineShader);
        EXPECT_EQ(draw.record.method, i == 0 ? R::kPlainVariant : R::kClippedVariant);
        EXPECT_EQ(draw.state.shaderPackage, R::kShaderKind);
        EXPECT_EQ(draw.state.primitiveType, 0);
        // Two primitives out of the manager's shared quad index buffer, so one segment is one
        // quad.
        EXPECT_EQ(draw.state.primitiveCount, 2u);
        EXPECT_EQ(draw.state.indexBuffer, m_Manager->GetQuadIndexBuffer());
        // The bytes 0, 0, 255, 128 become floats in the order red, green, blue, alpha, each
        // divided by 255.
        EXPECT_FLOAT_EQ(FloatAt(draw, R::kColor), 0.0f);
        EXPECT_FLOAT_EQ(FloatAt(draw, R::kColor + 8), 1.0f);
        EXPECT_FLOAT_EQ(FloatAt(draw, R::kColor + 12), 128.0f / 255.0f);
        EXPECT_EQ(FloatAt(draw, R::kPosition), 100.0f + line->GetAnchoredOffset().x);
        EXPECT_EQ(FloatAt(draw, R::kAlpha), 0.5f);
        EXPECT_EQ(FloatAt(draw, R::kConstants), 1.0f);
        EXPECT_EQ(FloatAt(draw, R::kConstants + 8), 0.0f);
        EXPECT_EQ(FloatAt(draw, R::kMatrix), 1.0f);
        EXPECT_EQ(FloatAt(draw, R::kMatrix + 4), 0.0f);
        EXPECT_EQ(FloatAt(draw, R::kMatrix + 60), 1.0f);
        // The points stay in UI units, 1 and 50; of the segment's values only the width is
        // multiplied by the pixel scale.
        EXPECT_EQ(FloatAt(draw, R::kStart), 1.0f);
        EXPECT_EQ(FloatAt(draw, R::kStart + 8), 6.0f) << "width 3 at pixel scale 2";
        EXPECT_EQ(draw.U(R::kStart / 4 + 3), 0xFFFFFFFFu);
        EXPECT_EQ(FloatAt(draw, R::kEnd), 50.0f);
        EXPECT_EQ(FloatAt(draw, R::kEnd + 8), 6.0f);
    }
    // The clip box is scaled by 2 and its middle values change places: 1, 2, 3, 4 is written as 2,
    // 6, 4, 8.
    EXPECT_EQ(FloatAt(draws[1], R::kClip), 2.0f);
    EXPECT_EQ(FloatAt(draws[1], R::kClip + 4), 6.0f);
    EXPECT_EQ(FloatAt(draws[1], R::kClip + 8), 4.0f);
    EXPECT_EQ(FloatAt(draws[1], R::kClip + 12), 8.0f);

    // Alpha 0 still draws through the parent; hidden, the parent skips it.
    const size_t before = Draws(stream).size();
    panel->Render(stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
    EXPECT_EQ(Draws(stream).size(), before + 1);
    line->SetHide(true);
    panel->Render(stream, KilnUI::ControlBase::NO_OFFSET, one, one, zero);
    EXPECT_EQ(Draws(stream).size(), before + 1);
    Graphics::EndCommandFrame();
}
} // namespace LineControlTests
