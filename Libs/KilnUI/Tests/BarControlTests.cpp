// The bar: direction reading, the fill geometry in four directions, the animated percent, the
// background switch and the drawn boxes; a run of quads against single draws.
#include "KilnUI/Controls/Bar/BarAnim.h"
#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "KilnUI/Render/RenderTypes.h"
#include "KilnUI/Render/UIQuad.h"
#include "RenderTestSupport.h"
#include "Types/List.h"

#include <iterator>

namespace BarControlTests
{
using KilnUI::BarControl;
namespace QW = KilnUI::QuadWord;

struct BoxRect
{
    float x, y, w, h;
};

void ExpectBox(const KilnUI::ColorBoxControl& box, const BoxRect& rect, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(box.GetOffsetX(), rect.x);
    EXPECT_EQ(box.GetOffsetY(), rect.y);
    EXPECT_EQ(box.GetAnchoredOffset().x, rect.x);
    EXPECT_EQ(box.GetAnchoredOffset().y, rect.y);
    EXPECT_EQ(box.GetSizeX(), rect.w);
    EXPECT_EQ(box.GetSizeY(), rect.h);
}

class BarTest : public KilnUITest::RenderFixture
{
protected:
    BarControl* Bar(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == BarControl::kTypeCode ? static_cast<BarControl*>(control)
                                                                      : nullptr;
    }
};

TEST(BarHelpers, DirectionAndRounding)
{
    const struct
    {
        const char* text;
        int32_t direction;
    } directions[] = {{"up", KilnUI::BAR_UP},   {"Upwards", KilnUI::BAR_UP},  {"down", KilnUI::BAR_DOWN},
                      {"L", KilnUI::BAR_LEFT},  {"Right", KilnUI::BAR_RIGHT}, {"R", KilnUI::BAR_RIGHT},
                      {"x", KilnUI::BAR_RIGHT}, {"", KilnUI::BAR_RIGHT}};
    for (const auto& d : directions)
        EXPECT_EQ(KilnUI::ReadBarDirection(d.text, KilnUI::BAR_RIGHT), d.direction) << d.text;
    EXPECT_EQ(KilnUI::BarNearest(2.5f), 3.0f);
    EXPECT_EQ(KilnUI::BarNearest(2.49f), 2.0f);
    EXPECT_EQ(KilnUI::BarNearest(-2.5f), -3.0f);
    EXPECT_EQ(KilnUI::BarNearest(-2.49f), -2.0f);
}

TEST_F(BarTest, FillGeometryByDirection)
{
    struct Case
    {
        const char* direction;
        float w, h, percent;
        BoxRect front, back;
    };
    const Case cases[] = {
        {"Up", 10, 100, 0.3f, {0, 70, 10, 30}, {0, 0, 10, 70}},
        {"Down", 10, 100, 0.3f, {0, 0, 10, 30}, {0, 30, 10, 70}},
        {"Left", 200, 10, 0.25f, {150, 0, 50, 10}, {0, 0, 150, 10}},
        {"Right", 200, 10, 0.25f, {0, 0, 50, 10}, {50, 0, 150, 10}},
        {"R", 200, 10, 0.0025f, {0, 0, 1, 10}, {1, 0, 199, 10}},       // 0.5 px rounds up
        {"Right", 200, 10, 1.5f, {0, 0, 300, 10}, {300, 0, -100, 10}}, // not clamped
        {"Left", 200, 10, -0.5f, {300, 0, -100, 10}, {0, 0, 300, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.direction) + " " + std::to_string(c.percent));
        BarControl* bar = Bar("<Bar Size='" + std::to_string(int(c.w)) + "," + std::to_string(int(c.h)) +
                              "' Direction='" + c.direction + "'/>");
        ASSERT_NE(bar, nullptr);
        // Before any update the foreground covers the whole bar.
        ExpectBox(bar->GetForeground(), {0, 0, c.w, c.h}, "initial");
        bar->SetPercent(c.percent);
        EXPECT_EQ(bar->GetShownPercent(), c.percent);
        ExpectBox(bar->GetForeground(), c.front, "front");
        ExpectBox(bar->GetBackground(), c.back, "back");
    }
}

TEST_F(BarTest, AnimatedPercent)
{
    // The XML percent shows from the first update on (the internal animation runs once at
    // speed 1 from construction) and not before.
    BarControl* bar = Bar("<Bar Size='100,10' Percent='0.4'/>");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetForeground().GetSizeX(), 100.0f);
    bar->Update(0.1f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.4f);
    EXPECT_EQ(bar->GetForeground().GetSizeX(), 40.0f);
    bar->Update(2.0f);
    EXPECT_TRUE(bar->GetInternalAnim()->IsStopped());
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.4f);

    // Speed 0.5 from 0.1 to 0.9: halfway after 1 s, there after 2 s; the target throughout.
    bar = Bar("<Bar Size='100,10' Percent='0.1' Speed='0.5'/>");
    ASSERT_NE(bar, nullptr);
    bar->SetPercent(0.9f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.1f);
    EXPECT_EQ(bar->GetTargetPercent(), 0.9f);
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.5f);
    EXPECT_EQ(bar->GetTargetPercent(), 0.9f);
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.9f);
    EXPECT_EQ(bar->GetForeground().GetSizeX(), 90.0f);

    // A new move starts from the percent shown; speed 0 jumps and stops the move.
    bar->SetPercent(0.1f);
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.5f);
    bar->SetPercent(0.7f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.5f);
    bar->SetAnimationSpeed(0.0f);
    bar->SetPercent(0.2f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.2f);
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.2f);

    // The worked leftward move: 0.25 to 0.75 at speed 2 on 200 x 10.
    bar = Bar("<Bar Size='200,10' Direction='Left' Speed='2' Percent='0.25'/>");
    ASSERT_NE(bar, nullptr);
    bar->SetPercent(0.75f);
    bar->Update(0.25f);
    ExpectBox(bar->GetForeground(), {100, 0, 100, 10}, "halfway");
    EXPECT_EQ(bar->GetBackground().GetSizeX(), 100.0f);
    bar->Update(0.25f);
    EXPECT_EQ(bar->GetShownPercent(), 0.75f);
    ExpectBox(bar->GetForeground(), {50, 0, 150, 10}, "end");
}

TEST_F(BarTest, ColoursBackgroundAndDraws)
{
    const float one = 1.0f, zero = 0.0f;
    BarControl* plain = Bar("<Bar Size='100,10' FGColor='255,0,0,255'><Box Size='2,2'/></Bar>");
    BarControl* backed = Bar("<Bar Size='100,10' BGColor='0,0,255,255' Offset='5,6'/>");
    BarControl* unresolved = Bar("<Bar Size='100,10' BGColor='" + std::string(300, '1') + "'/>");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(backed, nullptr);
    ASSERT_NE(unresolved, nullptr);
    EXPECT_EQ(plain->GetForeground().GetBoxColor(), 0xFF0000FFu);
    EXPECT_FALSE(plain->HasBackground());
    EXPECT_TRUE(backed->HasBackground());
    EXPECT_EQ(backed->GetBackground().GetBoxColor(), 0xFFFF0000u);
    EXPECT_FALSE(unresolved->HasBackground()) << "an over-long value is ignored";

    Graphics::CommandStream* stream = Layer(1);
    plain->Render(stream, ZhqVector2(0, 0), one, one, zero);
    EXPECT_EQ(Draws(stream).size(), 2u) << "the foreground and the child, no background";

    stream = Layer(2);
    backed->Update(0.1f); // percent 0: the background fills the bar
    backed->SetPercent(0.25f);
    const float half = 0.5f;
    backed->Render(stream, ZhqVector2(10, 20), half, one, zero);
    std::vector<KilnUITest::SeenDraw> draws = Draws(stream);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].F(QW::kPosition), 10.0f + 5 + 25) << "background first";
    EXPECT_EQ(draws[0].F(QW::kSize), 75.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition), 15.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition + 1), 26.0f);
    EXPECT_EQ(draws[1].F(QW::kSize), 25.0f);
    EXPECT_EQ(draws[1].F(QW::kOpacity), 0.5f);

    plain->SetColorByName("no such set");
    EXPECT_TRUE(plain->HasBackground());
    EXPECT_EQ(plain->GetForeground().GetBoxColor(), 0xFFFFFFFFu);
    EXPECT_EQ(plain->GetBackground().GetBoxColor(), 0x000000FFu);
    plain->SetFGColor(0x11223344u);
    plain->SetBGColor(0x55667788u);
    EXPECT_EQ(plain->GetForeground().GetBoxColor(), 0x11223344u);
    EXPECT_EQ(plain->GetBackground().GetBoxColor(), 0x55667788u);

    // Memory and the compound children.
    Types::List<const KilnUI::ControlBase*> parts;
    backed->GetCompoundChildren(parts);
    EXPECT_EQ(parts.GetCount(), 2u);
    EXPECT_GE(backed->GetMemSize(), sizeof(BarControl));
}
} // namespace BarControlTests

// Kept beside the bars' tests, after the context tests in the run order.
namespace QuadRunTests
{
namespace W = KilnUI::QuadWord;

class QuadRunTest : public KilnUITest::RenderFixture
{
protected:
    KilnUI::UITextureInfo Record(uint32_t width, uint32_t height, uint32_t extra = 0)
    {
        KilnUI::UITextureInfo record;
        record.width = width;
        record.height = height;
        record.ownHandle = Texture(width, height);
        record.drawHandle = extra ? Texture(width / 2, height / 2) : record.ownHandle;
        record.extra = extra;
        return record;
    }
};

// A run of quads records what their own draws record one by one: the same constants, the
// same bindings (a repeated one shared as the stream shares it), the same cancelled draws.
TEST_F(QuadRunTest, RunRecordsWhatSingleDrawsRecord)
{
    KilnUI::UITextureInfo single = Record(64, 32);
    KilnUI::UITextureInfo other = Record(16, 8);
    KilnUI::UITextureInfo twoHandles = Record(64, 32, 1);
    KilnUI::UITextureInfo twoHandlesMissing = Record(64, 32, 1);
    twoHandlesMissing.drawHandle = 0;
    KilnUI::UITextureInfo maskWithoutHandle = Record(16, 16);
    maskWithoutHandle.ownHandle = maskWithoutHandle.drawHandle = 0;
    const uint16_t raw = Texture(8, 8);

    // Repeats, changes of colour and texture, cancelled draws between equal bindings.
    KilnUI::UIQuad quads[14];
    quads[0].SetTexture(&single, false);
    quads[1].SetTexture(&single, false);
    quads[1].SetColor(0x80FF2040u);
    quads[2].SetTexture(&other, false);
    quads[3].SetTexture(&single, false);
    quads[4].SetTextureHandle(raw);
    quads[5].SetTexture(&twoHandles, false);
    quads[6].SetTexture(&twoHandlesMissing, false);
    quads[7].SetTexture(&twoHandles, false);
    quads[8].SetTexture(&single, false);
    quads[8].SetMaskTexture(&other, false);
    quads[9].SetTexture(&single, false);
    quads[9].SetMaskTexture(&maskWithoutHandle, false);
    quads[10].SetTexture(&single, false);
    quads[10].SetMaskTexture(&other, false);
    quads[11].SetTexture(&single, false); // a sweep: rotation-only mask, mode 9
    quads[11].CreateEmptyMaskInfo()->SetMaskAtlasScaleVal(0.5f, -0.25f);
    quads[11].SetDrawMode(9);
    quads[11].SetRotation(0.0f, -1.0f, 1.0f, 0.0f);
    quads[12].SetTexture(&single, false);
    quads[12].SetDrawMode(9);
    // nothing bound: no draw
    for (uint32_t i = 0; i < 14; ++i)
    {
        quads[i].SetSizeVal(10.0f + float(i), 20.0f);
        quads[i].SetTextureOffsetU(0.5f);
    }

    // The words a draw writes: record memory is not cleared, so words a draw leaves alone
    // (perspective, the clip of an unclipped draw, the mask fields without a mask, the word
    // after the mask's handle count) are skipped.
    auto written = [](const KilnUI::UIQuad& quad, const KilnUI::AABB* clip, const KilnUITest::SeenDraw& draw)
    {
        std::vector<uint32_t> words;
        for (uint32_t word = 0; word < W::kWordCount; ++word)
        {
            const bool perspective = word >= W::kPerspective && word < W::kOpacity;
            const bool unclipped = !clip && word >= W::kClip && word < W::kValueB;
            const bool maskless = !quad.HasMaskInfo() && ((word >= W::kMaskUVSize && word < W::kAtlasScale) ||
                                                          (word >= W::kMaskAtlasScale && word < W::kColor) ||
                                                          word == W::kMaskTwoHandles);
            const bool gap = word == W::kMaskTwoHandles + 1;
            words.push_back(perspective || unclipped || maskless || gap ? 0u : draw.U(word));
        }
        return words;
    };
    const uint32_t drawn[] = {0, 1, 2, 3, 4, 5, 7, 8, 10, 11, 12};

    KilnUI::UIQuadRunItem items[14];
    for (uint32_t i = 0; i < 14; ++i)
        items[i] = {&quads[i], ZhqVector2{float(i) * 3.0f, 7.0f - float(i)}};
    const KilnUI::AABB clip{1.0f, 2.0f, 300.0f, 400.0f};
    for (const KilnUI::AABB* bounds : {static_cast<const KilnUI::AABB*>(nullptr), &clip})
    {
        SCOPED_TRACE(bounds ? "clipped" : "plain");
        Graphics::CommandStream* one = MakeStream();
        Graphics::CommandStream* run = MakeStream();
        for (const KilnUI::UIQuadRunItem& item : items)
        {
            if (bounds)
                item.quad->ClipRender(one, item.position, 0.75f, 1.0f, 0.0f, *bounds);
            else
                item.quad->Render(one, item.position, 0.75f, 1.0f, 0.0f);
        }
        KilnUI::UIQuad::RenderRun(run, items, 14, 0.75f, 1.0f, 0.0f, bounds);

        const std::vector<KilnUITest::SeenDraw> expected = Draws(one);
        const std::vector<KilnUITest::SeenDraw> seen = Draws(run);
        ASSERT_EQ(expected.size(), std::size(drawn)) << "the missing handles and the empty quad cancel";
        ASSERT_EQ(seen.size(), expected.size());
        EXPECT_EQ(run->GetStateCount(), one->GetStateCount());
        EXPECT_EQ(run->GetUploadUsed(), one->GetUploadUsed());
        for (size_t i = 0; i < seen.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].record.state, expected[i].record.state);
            EXPECT_EQ(seen[i].record.method, expected[i].record.method);
            EXPECT_EQ(seen[i].record.shaderSet, expected[i].record.shaderSet);
            EXPECT_EQ(seen[i].record.constantSize, expected[i].record.constantSize);
            EXPECT_EQ(seen[i].constants.size(), expected[i].constants.size());
            EXPECT_EQ(written(quads[drawn[i]], bounds, seen[i]),
                      written(quads[drawn[i]], bounds, expected[i]));
            EXPECT_EQ(std::memcmp(&seen[i].state, &expected[i].state, sizeof(Graphics::DrawState)), 0);
        }
    }
}

} // namespace QuadRunTests
