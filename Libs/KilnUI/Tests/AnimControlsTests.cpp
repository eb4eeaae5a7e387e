// The four animation controls: what each shows at a value (fade, flip-book frame, scrolled
// texture, slide offset), their attributes, textures and drawing.
#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Anim/ScrollAnim.h"
#include "KilnUI/Controls/Anim/SlideAnim.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/UIQuad.h"
#include "RenderTestSupport.h"

#include <cmath>

namespace AnimControlsTests
{
namespace W = KilnUI::QuadWord;

// Every texture name holding "missing" is not found.
class GappyTextureLoader : public KilnUITest::SizedTextureLoader
{
public:
    KilnUI::UITextureInfo* Load(const char16_t* path) override
    {
        if (std::u16string(path).find(u"missing") != std::u16string::npos)
            return nullptr;
        return SizedTextureLoader::Load(path);
    }
};

class AnimTest : public KilnUITest::RenderFixture
{
protected:
    KilnUI::IUITextureLoader* Loader() override { return &m_Gappy; }
    template <typename C> C* BuildAnim(const std::string& xml)
    {
        auto* anim = dynamic_cast<C*>(Build(xml));
        EXPECT_NE(anim, nullptr) << xml;
        return anim;
    }
    GappyTextureLoader m_Gappy;
};

TEST_F(AnimTest, AlphaFadesItselfAndItsChildrenBetweenBeginAndEnd)
{
    auto* fade = BuildAnim<KilnUI::AlphaAnim>("<AlphaAnim AlphaBegin='0.2' AlphaEnd='0.8' Function='OutSine'/>");
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->GetAlpha(), 0.2f) << "Initialize shows the start state";
    fade->SetProgress(0.5f);
    EXPECT_NEAR(fade->GetAlpha(), 0.624f, 0.0005f);

    struct Case
    {
        const char* attributes;
        float progress;
        float alpha;
    };
    const Case cases[] = {
        {"AlphaStart='0.1' AlphaBegin='0.3'", 0.0f, 0.3f}, // AlphaBegin is read last
        {"AlphaStart='0.1'", 0.0f, 0.1f},
        {"AlphaBegin='2' AlphaEnd='3'", 0.5f, 2.5f}, // only the progress is clamped
        {"AlphaBegin='1' AlphaEnd='0' Function='OutQuad'", 2.0f, 1.0f},
        {"Style='NoSuchStyle' AlphaEnd='0.5'", 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        auto* anim = BuildAnim<KilnUI::AlphaAnim>("<AlphaAnim " + std::string(c.attributes) + "/>");
        ASSERT_NE(anim, nullptr);
        anim->SetProgress(c.progress);
        EXPECT_FLOAT_EQ(anim->GetAlpha(), c.alpha) << c.attributes;
    }

    // Fade, worked: opaque to invisible in 0.5 s and it stays so.
    auto* out =
        BuildAnim<KilnUI::AlphaAnim>("<AlphaAnim AlphaBegin='1' AlphaEnd='0' Speed='2' Cycle='Once' Size='32,32'>"
                                     "<Image Size='16,16' Texture='child.dds'/></AlphaAnim>");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetAlpha(), 1.0f);
    out->Update(0.25f);
    EXPECT_FLOAT_EQ(out->GetAlpha(), 0.5f);
    // Without a texture it draws only its child, at its own alpha.
    out->Render(Layer(1), KilnUI::ControlBase::NO_OFFSET, 1.0f, 1.0f, 0.0f);
    std::vector<KilnUITest::SeenDraw> draws = Draws(Layer(1));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(draws[0].F(W::kOpacity), 0.5f);
    out->Update(0.25f);
    out->Update(1.0f);
    EXPECT_EQ(out->GetAlpha(), 0.0f);
    EXPECT_TRUE(out->IsStopped());

    // With a texture its quad is drawn under the children.
    auto* textured =
        BuildAnim<KilnUI::AlphaAnim>("<AlphaAnim AlphaBegin='0.5' Size='32,32' Texture='glow.dds' TextureOffset='8,0'>"
                                     "<Image Size='16,16' Texture='child.dds'/></AlphaAnim>");
    ASSERT_NE(textured, nullptr);
    ASSERT_TRUE(textured->GetQuad()->HasTexture());
    EXPECT_EQ(textured->GetQuad()->GetTextureOffset().x, 8.0f);
    textured->Render(Layer(2), KilnUI::ControlBase::NO_OFFSET, 1.0f, 1.0f, 0.0f);
    draws = Draws(Layer(2));
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FLOAT_EQ(draws[0].F(W::kSize), 32.0f);
    EXPECT_FLOAT_EQ(draws[0].F(W::kOpacity), 0.5f);
    EXPECT_FALSE(textured->SetTexture("missing.dds"));
    EXPECT_TRUE(textured->SetTexture("other.dds"));
}

TEST_F(AnimTest, FlipShowsTheFrameOfTheProgress)
{
    // Worked: 10 frames at 30 per second in 4 columns of 64 x 32.
    const char* const xml = "<FlipAnim FrameCount='10' Speed='30' Columns='4' Size='64,32' Texture='f.dds' "
                            "Cycle='Once'/>";
    auto* flip = BuildAnim<KilnUI::FlipAnim>(xml);
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->GetLastFrame(), 9);
    EXPECT_NEAR(flip->GetSpeed(), 30.0f / 9.0f, 1e-5f);
    EXPECT_FLOAT_EQ(flip->GetFrameRatio(), 0.9f);
    EXPECT_EQ(flip->GetQuad()->GetTextureOffset().x, 0.0f) << "no frame shown before the first update";
    flip->SetProgress(0.55f);
    EXPECT_EQ(flip->GetCurrentFrame(), 5);
    EXPECT_EQ(flip->GetQuad()->GetTextureOffset().x, 64.0f);
    EXPECT_EQ(flip->GetQuad()->GetTextureOffset().y, 32.0f);
    flip->Update(0.3f);
    EXPECT_EQ(flip->GetCurrentFrame(), 9) << "the run's end shows the last frame";
    EXPECT_EQ(flip->GetQuad()->GetTextureOffset().x, 64.0f);
    EXPECT_EQ(flip->GetQuad()->GetTextureOffset().y, 64.0f);

    // With Repeat the crossing update ends on frame 0.
    auto* loop = BuildAnim<KilnUI::FlipAnim>("<FlipAnim FrameCount='10' Speed='30' Size='64,32'/>");
    ASSERT_NE(loop, nullptr);
    loop->Update(0.29f);
    EXPECT_EQ(loop->GetCurrentFrame(), 9);
    loop->Update(0.02f);
    EXPECT_EQ(loop->GetCurrentFrame(), 0);

    // SetFrame keeps to the frames there are and leaves the run alone.
    struct FrameCase
    {
        int32_t asked;
        int32_t shown;
    };
    for (const FrameCase& c : {FrameCase{-3, 0}, FrameCase{1000, 9}, FrameCase{6, 6}})
    {
        loop->SetFrame(c.asked);
        EXPECT_EQ(loop->GetCurrentFrame(), c.shown) << c.asked;
    }
    EXPECT_FALSE(loop->IsStopped());

    // Columns 0 is one column after Initialize; no FrameCount leaves frame -1 at (0, -height).
    auto* column = BuildAnim<KilnUI::FlipAnim>("<FlipAnim FrameCount='3' Columns='0' Size='10,20'/>");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->GetColumns(), 1);
    column->SetFrame(2);
    EXPECT_EQ(column->GetQuad()->GetTextureOffset().y, 40.0f);
    auto* empty = BuildAnim<KilnUI::FlipAnim>("<FlipAnim Size='10,20'/>");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetLastFrame(), -1);
    empty->SetProgress(0.5f);
    EXPECT_EQ(empty->GetCurrentFrame(), -1);
    EXPECT_EQ(empty->GetQuad()->GetTextureOffset().x, 0.0f);
    EXPECT_EQ(empty->GetQuad()->GetTextureOffset().y, -20.0f);

    // Its colour reaches the quad; the quad is drawn even without a texture.
    flip->SetColor(0x11223344u);
    flip->Render(Layer(1), KilnUI::ControlBase::NO_OFFSET, 1.0f, 1.0f, 0.0f);
    EXPECT_EQ(Draws(Layer(1)).size(), 1u);
    EXPECT_FALSE(flip->SetTexture("missing.dds"));
}

TEST_F(AnimTest, ScrollMovesTheTextureOneHeightPerRunUnderItsMask)
{
    auto* scroll = BuildAnim<KilnUI::ScrollAnim>(
        "<ScrollAnim Size='64,64' Texture='band.dds' MaskTexture='mask.dds' Function='OutQuad'/>");
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(scroll->GetQuad()->HasTexture());
    EXPECT_TRUE(scroll->GetQuad()->HasMaskInfo());
    // OutQuad: fast at first, slow towards the end of the run.
    scroll->Update(0.25f);
    const float first = scroll->GetQuad()->GetUVOffset().y;
    scroll->Update(0.5f);
    const float third = scroll->GetQuad()->GetUVOffset().y;
    scroll->Update(0.24f);
    const float last = scroll->GetQuad()->GetUVOffset().y;
    EXPECT_FLOAT_EQ(first, 0.4375f);
    EXPECT_FLOAT_EQ(third, 0.9375f);
    EXPECT_GT(first, last - third + 0.3f);

    // A missing texture binds nothing, mask included.
    KilnUI::UITextureInfo* before = scroll->GetQuad()->GetTexture();
    EXPECT_FALSE(scroll->SetTextureAndMask("missing.dds", "mask2.dds"));
    EXPECT_EQ(scroll->GetQuad()->GetTexture(), before);
    EXPECT_FALSE(scroll->SetTexture("missing.dds"));
    EXPECT_FALSE(scroll->SetMask("missing.dds"));
    EXPECT_TRUE(scroll->SetTextureAndMask("band2.dds", "missing.dds"));
    EXPECT_NE(scroll->GetQuad()->GetTexture(), before);
    // The pixel offset sets the normalised one too; the next update keeps only its U.
    scroll->SetTextureOffsetVal(128.0f, 64.0f);
    EXPECT_FLOAT_EQ(scroll->GetQuad()->GetUVOffset().x, 0.5f);
    scroll->Update(0.1f);
    EXPECT_FLOAT_EQ(scroll->GetQuad()->GetUVOffset().x, 0.5f);
    EXPECT_NE(scroll->GetQuad()->GetUVOffset().y, 0.5f);
}

TEST_F(AnimTest, SlideMovesBetweenItsOffsetsInWholePixels)
{
    auto* slide = BuildAnim<KilnUI::SlideAnim>("<SlideAnim End='0,-3' Stopped='1'/>");
    ASSERT_NE(slide, nullptr);
    struct Case
    {
        float progress;
        float y;
    };
    for (const Case& c : {Case{0.3f, 0.0f}, Case{0.34f, -1.0f}, Case{0.66f, -1.0f}, Case{0.67f, -2.0f},
                          Case{0.99f, -2.0f}, Case{1.0f, -3.0f}, Case{0.0f, 0.0f}})
    {
        slide->SetProgress(c.progress);
        EXPECT_EQ(slide->GetOffset().y, c.y) << c.progress;
    }

    // Worked: from (0, -40) by (0, 40) at speed 4 with OutQuad, once.
    auto* drop = BuildAnim<KilnUI::SlideAnim>(
        "<SlideAnim Start='0,-40' EndOffset='0,40' Speed='4' Function='OutQuad' Cycle='Once' Offset='9,9'/>");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->GetEndVal().y, 0.0f);
    EXPECT_EQ(drop->GetOffset().y, -40.0f) << "the begin offset replaces \"Offset\"";
    EXPECT_EQ(drop->GetOffset().x, 0.0f);
    drop->Update(0.125f);
    EXPECT_EQ(drop->GetOffset().y, -10.0f);
    drop->Update(0.125f);
    EXPECT_EQ(drop->GetOffset().y, 0.0f);
    EXPECT_TRUE(drop->IsStopped());

    // "Start" beats "Begin", "End" beats "EndOffset".
    auto* both = BuildAnim<KilnUI::SlideAnim>("<SlideAnim Start='1,2' Begin='5,6' End='3,4' EndOffset='10,10'/>");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->GetBeginVal().x, 1.0f);
    EXPECT_EQ(both->GetEndVal().y, 4.0f);
    auto* begin = BuildAnim<KilnUI::SlideAnim>("<SlideAnim Begin='5,6' EndOffset='1,1'/>");
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->GetEndVal().x, 6.0f);

    // A relative end measures from the begin offset of that moment.
    begin->SetBeginVal(10.0f, 10.0f);
    begin->SetRelativeEndVal(5.0f, 0.0f);
    begin->SetBeginVal(0.0f, 0.0f);
    EXPECT_EQ(begin->GetEndVal().x, 15.0f);
    EXPECT_EQ(begin->GetEndVal().y, 10.0f);

    // Reverse mid-slide runs back along the same path.
    auto* back = BuildAnim<KilnUI::SlideAnim>("<SlideAnim End='0,-100' Cycle='Once'/>");
    ASSERT_NE(back, nullptr);
    back->Update(0.25f);
    back->Update(0.25f);
    EXPECT_EQ(back->GetOffset().y, -50.0f);
    back->Reverse();
    back->Update(0.25f);
    EXPECT_EQ(back->GetOffset().y, -25.0f);
    back->Update(0.25f);
    EXPECT_EQ(back->GetOffset().y, 0.0f);
    EXPECT_TRUE(back->IsStopped());
    back->BranchResetAnimation();
    EXPECT_FALSE(back->IsStopped());
    EXPECT_FALSE(back->IsReversing());
}
} // namespace AnimControlsTests
