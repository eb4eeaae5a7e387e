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

// Expected offset and size in the bar's own space; a width may be negative, as percents outside 0
// to 1 are not clamped.
struct BoxRect
{
    float x, y, w, h;
};

// Compares exactly, which works because the expected edges are whole pixels. The offset and the
// anchored offset must both match the rectangle.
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
    // Returns null when the XML builds nothing or a control of another type; the type code guards
    // the static_cast, and callers assert on the result.
    BarControl* Bar(const std::string& xml)
    {
        KilnUI::ControlBase* control = Build(xml);
        return control && control->GetType() == BarControl::kTypeCode ? static_cast<BarControl*>(control) : nullptr;
    }
};

TEST(BarHelpers, DirectionAndRounding)
{
    // Whole words and single letters are both accepted. Text that names no direction, such as x or
    // the empty string, gives the fallback passed as the second argument.
    const struct
    {
        const char* text;
        int32_t direction;
    } directions[] = {{"up", KilnUI::BAR_UP},   {"Upwards", KilnUI::BAR_UP},  {"down", KilnUI::BAR_DOWN},
                      {"L", KilnUI::BAR_LEFT},  {"Right", KilnUI::BAR_RIGHT}, {"R", KilnUI::BAR_RIGHT},
                      {"x", KilnUI::BAR_RIGHT}, {"", KilnUI::BAR_RIGHT}};
    for (const auto& d : directions)
        EXPECT_EQ(KilnUI::ReadBarDirection(d.text, KilnUI::BAR_RIGHT), d.direction) << d.text;
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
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
    // The fill is the length times percent, rounded, and the background takes the rest. Up and
    // Left anchor the fill at the far end: 200 x 0.25 is 50, so Left starts it at 200 - 50 = 150.
    // At -0.5 the same sum gives a width of -100 and a start of 300.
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
        // With no Speed in the XML the new percent shows at once, so the boxes can be checked
        // without an Update.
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
    // 0.1 + (0.9 - 0.1) x 0.5 x 1 s = 0.5. The speed is the share of the move covered per second,
    // not percent per second, so a move at 0.5 takes 2 s whatever its distance.
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.5f);
    EXPECT_EQ(bar->GetTargetPercent(), 0.9f);
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.9f);
    EXPECT_EQ(bar->GetForeground().GetSizeX(), 90.0f);

    // A new move starts from the percent shown; speed 0 jumps and stops the move.
    bar->SetPercent(0.1f);
    // From 0.9 towards 0.1, half the way is 0.5; the next SetPercent interrupts there, and 0.5
    // stays shown.
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.5f);
    bar->SetPercent(0.7f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.5f);
    bar->SetAnimationSpeed(0.0f);
    // With the speed at 0 this applies at once. The Update after it must not carry on the
    // broken-off move to 0.7.
    bar->SetPercent(0.2f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.2f);
    bar->Update(1.0f);
    EXPECT_FLOAT_EQ(bar->GetShownPercent(), 0.2f);

    // The worked leftward move: 0.25 to 0.75 at speed 2 on 200 x 10.
    bar = Bar("<Bar Size='200,10' Direction='Left' Speed='2' Percent='0.25'/>");
    ASSERT_NE(bar, nullptr);
    bar->SetPercent(0.75f);
    // 0.25 s at speed 2 is half the move, so the percent is 0.5: 100 of 200 pixels, starting at
    // 200 - 100 because the bar fills leftward.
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
    // The attribute lists red first, but red lands in the lowest byte and alpha in the highest:
    // 255,0,0,255 becomes 0xFF0000FF, and the blue below becomes 0xFFFF0000.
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
    // Render origin 10, bar offset 5 and the background's own start at 25, where the quarter fill
    // of 100 ends. The foreground starts at 0 in the bar and so lands at 15.
    EXPECT_EQ(draws[0].F(QW::kPosition), 10.0f + 5 + 25) << "background first";
    EXPECT_EQ(draws[0].F(QW::kSize), 75.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition), 15.0f);
    EXPECT_EQ(draws[1].F(QW::kPosition + 1), 26.0f);
    EXPECT_EQ(draws[1].F(QW::kSize), 25.0f);
    EXPECT_EQ(draws[1].F(QW::kOpacity), 0.5f);

    // An unknown set name is not ignored: it replaces both colours, and the bar gains a background
    // it did not have.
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
    // This bar has no children in its XML, so the two parts are ones the bar supplies itself.
    backed->GetCompoundChildren(parts);
    EXPECT_EQ(parts.GetCount(), 2u);
    EXPECT_GE(backed->GetMemSize(), sizeof(BarControl));
}
} // namespace BarControlTests
