// The texture bar: the cut of the bar and shadow quads in four directions, the shadow rules,
// the animated percent, texture binding and the drawn quads; its Lua type.
#include "ContextTestSupport.h"
#include "KilnUI/Controls/Bar/TextureBarControl.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Textures/UITextureInfo.h"
#include "RenderTestSupport.h"

#include <cmath>

namespace TextureBarTests
{
using KilnUI::TextureBarControl;
namespace QW = KilnUI::QuadWord;

// Turns attribute text into a live bar through Build, so the tests cover the markup parsing as
// well as the control.
class TextureBarTest : public KilnUITest::RenderFixture
{
protected:
    // Null when nothing was built or when the control has another type code. The code is compared
    // before the static_cast, so callers need just one ASSERT_NE on the result.
    TextureBarControl* TextureBar(const std::string& attributes)
    {
        KilnUI::ControlBase* control = Build("<TextureBar " + attributes + "/>");
        return control && control->GetType() == TextureBarControl::kTypeCode ? static_cast<TextureBarControl*>(control)
                                                                             : nullptr;
    }
};

TEST_F(TextureBarTest, CutsByDirection)
{
    struct Case
    {
        const char* direction;
        float percent;
        // A direction decides which end of the texture is given up. Up at 0.3 of 100 keeps 30
        // units and drops the top 70, so the texture offset becomes 3 + 70 = 73 and the quad is
        // drawn 70 lower. Left at 0.25 of 100 keeps 25 and skips 75, giving 2 + 75 = 77. Down and
        // Right cut the far end, so neither offset changes.
        ZhqVector2 size, textureOffset, drawOffset;
    };
    // On 10 x 100 (Up/Down) or 100 x 10 (Left/Right), texture offset 2, 3.
    const Case cases[] = {
        {"Up", 0.3f, {10, 30}, {2, 73}, {0, 70}},    {"Down", 0.3f, {10, 30}, {2, 3}, {0, 0}},
        {"Left", 0.25f, {25, 10}, {77, 3}, {75, 0}}, {"Right", 0.25f, {25, 10}, {2, 3}, {0, 0}},
        {"Right", 1.5f, {150, 10}, {2, 3}, {0, 0}}, // not clamped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.direction);
        // The table holds four direction words, so the first letter is enough to tell the vertical
        // ones.
        const bool vertical = c.direction[0] == 'U' || c.direction[0] == 'D';
        TextureBarControl* bar = TextureBar(std::string("Texture='T.dds' TextureOffset='2,3' Size='") +
                                            (vertical ? "10,100" : "100,10") + "' Direction='" + c.direction + "'");
        ASSERT_NE(bar, nullptr);
        // Until a percent is set the quad has the full size of the control, whatever the
        // direction.
        EXPECT_EQ(bar->GetBarQuad().GetSize(), vertical ? ZhqVector2(10, 100) : ZhqVector2(100, 10));
        bar->SetPercent(c.percent);
        EXPECT_EQ(bar->GetBarQuad().GetSize(), c.size);
        EXPECT_EQ(bar->GetBarQuad().GetTextureOffset(), c.textureOffset);
        EXPECT_EQ(bar->GetBarDrawOffset(), c.drawOffset);
        // The texture is cut, not stretched: the normalised size follows the quad.
        EXPECT_FLOAT_EQ(bar->GetBarQuad().GetUVSize().x, c.size.x / 256.0f);
        // The test texture counts as 256 x 128 here. A bar cut to 25 x 10 must therefore cover
        // 25/256 of its width and 10/128 of its height.
        EXPECT_FLOAT_EQ(bar->GetBarQuad().GetUVSize().y, c.size.y / 128.0f);
    }
}

TEST_F(TextureBarTest, ShadowRules)
{
    TextureBarControl* bar = TextureBar("Texture='T.dds' TextureOffset='2,3' Size='100,10' Direction='Left'");
    ASSERT_NE(bar, nullptr);
    const struct
    {
        float percent;
        bool shown;
        // The rows run in order on one bar, and this matters. A shadow percent of -1 or NaN is
        // stored as 0 and hides the shadow but leaves its quad as the row before cut it, so those
        // rows repeat the earlier numbers. A percent of 2 is stored as 1, unlike the bar's own
        // percent, which is not clamped. The texture x is 2 minus the width, so 2 - 50 = -48, and
        // the draw x is 100 minus the width.
        float stored, width, textureX, drawX;
    } cases[] = {
        {0.5f, true, 0.5f, 50, -48, 50},   {-1.0f, false, 0.0f, 50, -48, 50},         {2.0f, true, 1.0f, 100, -98, 0},
        {0.25f, true, 0.25f, 25, -23, 75}, {std::nanf(""), false, 0.0f, 25, -23, 75},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.percent);
        bar->SetShadowPercent(c.percent);
        EXPECT_EQ(bar->HasShadow(), c.shown);
        EXPECT_EQ(bar->GetShadowPercent(), c.stored);
        EXPECT_EQ(bar->GetShadowQuad().GetSize().x, c.width);
        // A leftward shadow moves only horizontally in the texture.
        EXPECT_EQ(bar->GetShadowQuad().GetTextureOffset(), ZhqVector2(c.textureX, 3));
        EXPECT_EQ(bar->GetShadowDrawOffset(), ZhqVector2(c.drawX, 0));
    }

    // The direction word is accepted in lower case too.
    bar = TextureBar("Texture='T.dds' Size='10,100' Direction='up'");
    ASSERT_NE(bar, nullptr);
    // The first value goes to the bar and the second to the shadow. The shadow is 0.75 of 100 = 75
    // tall, starts at 0 - 75 in the texture as no offset was given, and is drawn 100 - 75 = 25
    // down.
    bar->SetPercents(0.5f, 0.75f);
    EXPECT_EQ(bar->GetShadowQuad().GetSize(), ZhqVector2(10, 75));
    EXPECT_EQ(bar->GetShadowQuad().GetTextureOffset(), ZhqVector2(0, -75));
    EXPECT_EQ(bar->GetShadowDrawOffset(), ZhqVector2(0, 25));
}

TEST_F(TextureBarTest, AnimatedPercentAndTexture)
{
    TextureBarControl* bar = TextureBar("Texture='T.dds' Size='100,10' Percent='0.4' Speed='0.5'");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPercent(), 0.4f);
    EXPECT_EQ(bar->GetBarQuad().GetSize().x, 100.0f) << "full length before the first update";
    // The first update jumps straight to the percent from the markup. With the speed applied, 0.1
    // would not have been enough to reach 40 of 100.
    bar->Update(0.1f);
    EXPECT_EQ(bar->GetBarQuad().GetSize().x, 40.0f);
    bar->Update(1.0f);

    bar->SetPercent(0.8f);
    EXPECT_EQ(bar->GetPercent(), 0.8f);
    bar->Update(1.0f);
    // The speed is a share of the move, not an amount of percent. From 0.4 to 0.8 at speed 0.5,
    // one unit of time covers half the distance: 0.4 + 0.5 * 0.4 = 0.6. Adding a plain 0.5 would
    // already have gone past 0.8.
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.6f);
    EXPECT_EQ(bar->GetPercent(), 0.8f) << "the last percent set, not the one shown";
    // A new texture ends the move at the percent shown.
    EXPECT_FALSE(bar->SetTexture(nullptr));
    EXPECT_TRUE(bar->SetTexture("T.dds"));
    EXPECT_FLOAT_EQ(bar->GetPercent(), 0.6f);
    // Were the move still running, this long step would carry the bar on to 0.8.
    bar->Update(5.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.6f);
    EXPECT_EQ(bar->GetBarQuad().GetSize().x, 60.0f);
    ASSERT_NE(bar->GetBarQuad().GetTexture(), nullptr);
    EXPECT_EQ(bar->GetBarQuad().GetTexture(), bar->GetShadowQuad().GetTexture());

    // With no Direction given the cut leaves the start of the texture alone, so both quads begin
    // exactly at the new offset although the bar shows 60 of 100.
    bar->SetTextureOffsetVal(5, 6);
    EXPECT_EQ(bar->GetBarQuad().GetTextureOffset(), ZhqVector2(5, 6));
    EXPECT_EQ(bar->GetShadowQuad().GetTextureOffset(), ZhqVector2(5, 6));
}

TEST_F(TextureBarTest, DrawsShadowThenBar)
{
    TextureBarControl* bar = TextureBar("Texture='T.dds' Size='100,10' Direction='Left' Offset='5,6' "
                                        "Color='255,0,0,255' ShadowColor='0,0,255,255'");
    ASSERT_NE(bar, nullptr);
    bar->SetPercent(0.25f);
    const float one = 1.0f, zero = 0.0f;
    Graphics::CommandStream* stream = Layer(1);
    bar->Render(stream, ZhqVector2(10, 20), one, one, zero);
    EXPECT_EQ(Draws(stream).size(), 1u) << "no shadow yet";

    // Setting a shadow percent above 0 is what makes the shadow appear, and it adds the second
    // draw.
    bar->SetShadowPercent(0.5f);
    stream = Layer(2);
    bar->Render(stream, ZhqVector2(10, 20), one, one, zero);
    const std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    ASSERT_EQ(draws.size(), 2u);
    // The x adds up the position passed to Render, the Offset attribute and the draw offset of the
    // cut: a leftward shadow of 50 in 100 starts 50 in. The bar below it is 25 wide and starts 75
    // in. Drawing the shadow first lets the bar cover it where they overlap.
    EXPECT_EQ(draws[0].F(QW::kPosition), 10.0f + 5 + 50) << "the shadow first";
    EXPECT_EQ(draws[0].F(QW::kSize), 50.0f);
    // Blue is the third colour component, so this shows that ShadowColor reached the shadow and
    // not the bar.
    EXPECT_EQ(draws[0].F(QW::kColor + 2), 1.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition), 10.0f + 5 + 75);
    EXPECT_EQ(draws[1].F(QW::kPosition + 1), 26.0f);
    EXPECT_EQ(draws[1].F(QW::kSize), 25.0f);
    EXPECT_EQ(draws[1].F(QW::kColor), 1.0f) << "Color tints the bar quad";
}

class TextureBarLuaTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

TEST_F(TextureBarLuaTest, MethodTableAndCalls)
{
    const struct
    {
        const char* method;
        // What tostring gives in Lua for the method. Typed methods print their signature, while
        // SetTexture is registered as a plain C function and prints just its name.
        const char* text;
    } rows[] = {
        {"GetPercent", "float GetPercent( void )"},        {"SetAnimationSpeed", "void SetAnimationSpeed( float )"},
        {"SetPercent", "void SetPercent( float )"},        {"SetPercents", "void SetPercents( float, float )"},
        {"SetShadowColor", "void SetShadowColor( uint )"}, {"SetShadowPercent", "void SetShadowPercent( float )"},
        {"SetTexture", "CFunction: SetTexture"},
    };
    KilnUI::LuaContext* context = Load(
        "TexBars", R"(<Context Name="TexBars"><TextureBar ID="Fill" Size="100,10"/></Context>)", "bar = Controls.Fill");
    ASSERT_NE(context, nullptr);
    // Comparing the counts makes a newly exposed method fail here until it gets a row of its own.
    ASSERT_EQ(TypeExposures::ExposedClass<TextureBarControl>::GetTypeDescriptor().m_uNumEntries, std::size(rows));
    for (const auto& row : rows)
    {
        ASSERT_TRUE(Run(context, std::string("r = tostring(bar.") + row.method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.method;
    }
    auto* bar = dynamic_cast<TextureBarControl*>(context->InternalLookUpControl("Fill"));
    ASSERT_NE(bar, nullptr);
    // The three SetTexture calls go from an offset with an unknown file, to no arguments, to an
    // offset without a file. The offset checked below is still 3, 4, so the last two calls changed
    // nothing, and the empty report list shows that none of them raised an error.
    ASSERT_TRUE(Run(context, "bar:SetPercents(0.5, 0.25); r = tostring(bar:GetPercent()); "
                             "bar:SetTexture(3, 4, 'NoSuch.dds'); bar:SetTexture(); bar:SetTexture(1, 2)"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "0.5");
    EXPECT_EQ(bar->GetShadowPercent(), 0.25f);
    EXPECT_EQ(bar->GetTextureOffsetValue(), ZhqVector2(3, 4)) << "the offset is set even without the texture";
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}
} // namespace TextureBarTests
