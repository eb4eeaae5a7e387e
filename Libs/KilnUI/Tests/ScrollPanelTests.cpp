// The "ScrollPanel" control and its arithmetic: measuring, values and offsets, the parts, the
// wheel and two-finger dragging, and hostile panels.
#include "KilnUI/Tests/LayoutTestSupport.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Containers/ScrollMath.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TouchManager.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
using KilnUI::ControlBase;
using KilnUI::ScrollPanelControl;

// The two lengths passed in, then the share of the content that is visible, the value one notch
// moves, and how many notches cover the range.
struct ScrollMeasureCase
{
    float visible, content;
    float ratio, step, wheelSteps;
};

TEST(ScrollMath, MeasuresValuesAndPixels)
{
    // The ratio is visible over content. Below 0.7 the step is a tenth of it: 100 / 400 = 0.25
    // gives 0.025. The notch count is 1 / step cut to a whole number, so 999.99994 becomes 999.
    const ScrollMeasureCase cases[] = {
        {100, 400, 0.25f, 0.025f, 40},        // computed in float: 1 / 0.025f is exactly 40
        {100, 130, 100.0f / 130.0f, 0.5f, 2}, // ratio >= 0.7: two notches cover the range
        {70, 100, 0.7f, 0.5f, 2},
        {100, 100, 1, 0.5f, 2},
        {30, 3000, 0.01f, 0.001f, 999}, // 1 / 0.001f is 999.99994 in float
    };
    for (const ScrollMeasureCase& c : cases)
    {
        const KilnUI::ScrollMeasure m = KilnUI::MeasureScroll(c.visible, c.content);
        EXPECT_FLOAT_EQ(m.ratio, c.ratio) << c.visible << "/" << c.content;
        EXPECT_FLOAT_EQ(m.step, c.step) << c.visible << "/" << c.content;
        // Compared exactly, unlike the two above, because the count is already a whole number.
        EXPECT_EQ(KilnUI::ScrollWheelSteps(m.step), c.wheelSteps) << c.visible << "/" << c.content;
    }
    // An empty panel: ratio 0 counts as fitting; its step is no number and gives no steps.
    const KilnUI::ScrollMeasure empty = KilnUI::MeasureScroll(0, 0);
    EXPECT_EQ(empty.ratio, 0.0f);
    EXPECT_TRUE(KilnUI::ScrollFits(empty.ratio));
    EXPECT_FALSE(KilnUI::ScrollFits(0.25f));
    EXPECT_EQ(KilnUI::ScrollWheelSteps(empty.step), 0.0f);
    // 1 / 1e-12 is far beyond 32 bits, so the count stops at the largest unsigned value instead of
    // overflowing. A negative step gives no notches.
    EXPECT_EQ(KilnUI::ScrollWheelSteps(1e-12f), 4294967295.0f);
    EXPECT_EQ(KilnUI::ScrollWheelSteps(-0.5f), 0.0f);

    // The offset runs from the start to the end in proportion to the value: half of -300 is -150.
    // Rounding down moves -33.3 to -34, away from zero, because offsets are negative.
    EXPECT_EQ(KilnUI::ScrollOffsetFor(0.5f, 0, -300), -150.0f);
    EXPECT_EQ(KilnUI::ScrollOffsetFor(1.0f / 3.0f, 0, -100), -34.0f) << "whole pixels, rounded down";
    EXPECT_EQ(KilnUI::ClampScrollValue(1.5f), 1.0f);
    EXPECT_EQ(KilnUI::ClampScrollValue(-0.2f), 0.0f);
    // A NaN fails every comparison, so a plain pair of range checks would let it through; it has
    // to come out as 0, the start.
    EXPECT_EQ(KilnUI::ClampScrollValue(std::numeric_limits<float>::quiet_NaN()), 0.0f);

    using KilnUI::PixelRule;
    // -2.5 separates truncation from the other two rules, and 2.5 below separates rounding half
    // away, which gives 3, from rounding down, which would give 2.
    EXPECT_EQ(KilnUI::ToPixels(-2.5f, PixelRule::Truncate), -2.0f);
    EXPECT_EQ(KilnUI::ToPixels(-2.5f, PixelRule::Floor), -3.0f);
    EXPECT_EQ(KilnUI::ToPixels(-2.5f, PixelRule::HalfAway), -3.0f);
    EXPECT_EQ(KilnUI::ToPixels(2.5f, PixelRule::HalfAway), 3.0f);
    // NaN passes through unchanged: converting it to an integer on the way would be undefined.
    EXPECT_TRUE(std::isnan(KilnUI::ToPixels(std::numeric_limits<float>::quiet_NaN(), PixelRule::Floor)));
}

// Records the input that reaches it.
class PanelProbe : public ControlBase
{
public:
    // Measures 50 x 400 like the container in kTallPanel. The log is held by reference and has to
    // outlive the probe.
    explicit PanelProbe(std::vector<std::string>& log) : m_Log(log) { SetSizeVal(50, 400); }
    bool ProcessInput(const KilnUI::InputStruct& input, const ZhqVector2& position) override
    {
        // Writes the message type and the local y, as in "22@-150", so an entry shows both that
        // input arrived and how far the panel had scrolled.
        m_Log.push_back(std::to_string(input.GetMessageType()) + "@" + std::to_string(int(position.y)));
        // Never takes the input, so what the panel returns is its own decision.
        return false;
    }

private:
    std::vector<std::string>& m_Log;
};

class ScrollPanelTest : public KilnUITest::LayoutTest
{
protected:
    // Null for a failed build or another control type, which keeps the cast below valid.
    // Initialize must run before the tests read any measurement.
    ScrollPanelControl* BuildPanel(const std::string& xml)
    {
        ControlBase* built = Build(xml);
        if (!built || built->GetType() != ScrollPanelControl::kTypeCode)
            return nullptr;
        built->Initialize();
        return static_cast<ScrollPanelControl*>(built);
    }
    bool Wheel(ScrollPanelControl* panel, int16_t delta)
    {
        // The coordinates in the message do not decide whether the panel is hit; the manager's
        // mouse position does, so tests set that separately with SetMousePos.
        KilnUI::InputStruct input = KilnUI::InputStruct::Pointer(22, 10, 10);
        input.SetWheel(delta, 0);
        return panel->ProcessInput(input, ZhqVector2());
    }
};

// Shows 100 of 400 pixels: ratio 0.25, step 0.025, 40 notches and 300 pixels hidden.
constexpr const char* kTallPanel =
    R"(<ScrollPanel Vertical="1" Size="50,100"><Container ID="C" Size="50,400"/></ScrollPanel>)";

TEST_F(ScrollPanelTest, MeasuresContentAndScrollsChildren)
{
    ScrollPanelControl* panel = BuildPanel(kTallPanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ(panel->GetRatio(), 0.25f);
    EXPECT_FLOAT_EQ(panel->GetStep(), 0.025f);
    // The end is visible minus content, 100 - 400, and is negative because the content moves up.
    EXPECT_EQ(panel->GetScrollEnd(), -300.0f);
    EXPECT_EQ(panel->GetWheelSteps(), 40.0f);
    EXPECT_EQ(panel->GetInternalSize(), ZhqVector2(50, 400));
    ControlBase* content = panel->GetChildAt(0);
    panel->SetScrollValue(0.5f);
    EXPECT_EQ(panel->GetScrollOffset(), ZhqVector2(0, -150));
    EXPECT_EQ(content->GetParentRelativeOffset(), ZhqVector2(0, -150));
    float x = 7, y = 7;
    // The panel is not its own child, so the call declines and leaves both coordinates as they
    // were.
    EXPECT_FALSE(panel->GetOffsetForChild(panel, x, y));
    EXPECT_EQ(x, 7.0f);

    // A horizontal panel scrolls x; a third of 100 is the floor of -33.3.
    ScrollPanelControl* wide =
        BuildPanel(R"(<ScrollPanel Size="100,20" Offset="5,6"><Container Size="200,20"/></ScrollPanel>)");
    ASSERT_NE(wide, nullptr);
    wide->SetScrollValue(1.0f / 3.0f);
    EXPECT_EQ(wide->GetScrollOffset(), ZhqVector2(-34, 0));
    // The child's offset adds the panel's own position to the scroll: 5 - 34 = -29 across, while y
    // keeps the panel's 6.
    EXPECT_EQ(wide->GetChildAt(0)->GetParentRelativeOffset(), ZhqVector2(-29, 6));

    // Content anchors inside the content area: a bottom child sits at the content's end.
    ScrollPanelControl* anchored =
        BuildPanel(R"(<ScrollPanel Vertical="1" Size="50,100">)"
                   R"(<Container Size="50,400"/><Container Size="10,10" Anchor="L,B"/>)"
                   R"(<Container Size="10,10" Anchor="L,B" AnchorSide="I,O"/></ScrollPanel>)");
    ASSERT_NE(anchored, nullptr);
    // 400 - 10: the anchor is taken from the full content height, not from the 100 visible pixels.
    EXPECT_EQ(anchored->GetChildAt(1)->GetAnchoredOffset().y, 390.0f);
    EXPECT_EQ(anchored->GetChildAt(2)->GetParentRelativeOffset(), ZhqVector2(0, 0)) << "outside: not scrolled";
}

TEST_F(ScrollPanelTest, WheelMovesOneStepOrGoesToTheChildren)
{
    // Declared before the probe, which writes to it, and so destroyed after it.
    std::vector<std::string> log;
    ScrollPanelControl* panel = BuildPanel(R"(<ScrollPanel Vertical="1" Size="50,100"/>)");
    ASSERT_NE(panel, nullptr);
    PanelProbe probe(log);
    panel->AddChild(&probe);
    // The panel was measured while empty, so it has to measure again to see the probe's 400
    // pixels.
    panel->CalculateInternalSize();
    m_Manager->SetMousePos(10, 10);
    panel->SetScrollValue(0.5f);
    // A negative delta scrolls towards the end by one step, 0.5 + 0.025, and any positive one
    // comes back by the same amount.
    EXPECT_TRUE(Wheel(panel, -120));
    EXPECT_FLOAT_EQ(panel->GetScrollValue(), 0.525f);
    EXPECT_TRUE(Wheel(panel, 1)) << "one notch whatever the delta";
    EXPECT_FLOAT_EQ(panel->GetScrollValue(), 0.5f);
    // While the panel can scroll it uses the notch up, and its children see nothing of it.
    EXPECT_TRUE(log.empty());

    // Disabled, or content that fits exactly: the notch goes on to the children.
    panel->SetDisabled(true);
    // The notch now reaches the probe at y -150: the position passed in is 0 and the content has
    // moved by half of 300.
    EXPECT_FALSE(Wheel(panel, 1));
    EXPECT_FLOAT_EQ(panel->GetScrollValue(), 0.5f);
    panel->SetDisabled(false);
    // Same height as the panel, so the offset drops to 0 and the next entry reads "22@0".
    probe.SetSizeVal(50, 100);
    panel->CalculateInternalSize();
    EXPECT_EQ(panel->GetRatio(), 1.0f);
    EXPECT_FALSE(Wheel(panel, 1));
    // Away from the panel nothing reaches the children.
    m_Manager->SetMousePos(500, 500);
    EXPECT_FALSE(Wheel(panel, 1));
    // At value 0.5 of 300 hidden pixels, then with nothing hidden.
    const std::vector<std::string> expected = {"22@-150", "22@0"};
    EXPECT_EQ(log, expected);
}

// Drives the drag with raw messages and the touch manager's finger count. The panel takes the drag
// focus only when two fingers are down.
TEST_F(ScrollPanelTest, TwoFingerDragFollowsTheFingers)
{
    ScrollPanelControl* panel = BuildPanel(kTallPanel);
    ASSERT_NE(panel, nullptr);
    KilnUI::TouchManager* touch = m_Manager->GetTouchManager();
    ASSERT_NE(touch, nullptr);
    m_Manager->MoveMouseTo(ZhqVector2(10, 50));
    // One finger: not a scroll drag.
    touch->OnTouchDown(1, 10, 50);
    // Return value ignored: what counts is that one finger leaves the focus free.
    panel->ProcessInput(KilnUI::InputStruct::Pointer(29, 10, 50), ZhqVector2());
    EXPECT_EQ(m_Manager->GetDragFocus(), nullptr);
    touch->OnTouchDown(2, 20, 50);
    EXPECT_TRUE(panel->ProcessInput(KilnUI::InputStruct::Pointer(29, 10, 50), ZhqVector2()));
    EXPECT_EQ(m_Manager->GetDragFocus(), panel);
    // Fingers up by 30 over 300 of hidden content: a tenth further.
    m_Manager->MoveMouseTo(ZhqVector2(10, 20));
    EXPECT_TRUE(panel->ProcessInput(KilnUI::InputStruct::Pointer(28, 10, 20), ZhqVector2()));
    // The fingers moved from y 50 to 20, and 30 / 300 = 0.1. The content goes with them, so the
    // offset becomes -30.
    EXPECT_FLOAT_EQ(panel->GetScrollValue(), 0.1f);
    EXPECT_EQ(panel->GetScrollOffset().y, -30.0f);
    touch->OnTouchUp(2);
    // One finger is still down, yet the release message ends the drag and gives up the focus.
    EXPECT_TRUE(panel->ProcessInput(KilnUI::InputStruct::Pointer(30, 10, 20), ZhqVector2()));
    EXPECT_EQ(m_Manager->GetDragFocus(), nullptr);
    // Finger 1 was never lifted, so the touch manager is cleared by hand.
    touch->Reset();
}

TEST_F(ScrollPanelTest, BottomStackKeepsThePanelAtTheEnd)
{
    ScrollPanelControl* panel = BuildPanel(R"(<ScrollPanel Vertical="1" Size="50,100">)"
                                           R"(<Stack Anchor="L,B"><Container Size="50,150"/>)"
                                           R"(<Container Size="50,250"/></Stack></ScrollPanel>)");
    ASSERT_NE(panel, nullptr);
    // The anchor of the stack decides the starting value. The two containers make 400 pixels, so
    // the end lies at -300.
    EXPECT_EQ(panel->GetScrollValue(), 1.0f);
    EXPECT_EQ(panel->GetScrollOffset().y, -300.0f);
    panel->SetScrollValue(0.0f);
    // Another value holds only until the next measure, which sends a bottom-anchored stack back to
    // the end.
    panel->CalculateInternalSize();
    EXPECT_EQ(panel->GetScrollValue(), 1.0f);

    ScrollPanelControl* centred = BuildPanel(R"(<ScrollPanel Size="100,50">)"
                                             R"(<Stack Anchor="C,T" StackGrowth="Right"><Container Size="300,50"/>)"
                                             R"(</Stack></ScrollPanel>)");
    ASSERT_NE(centred, nullptr);
    // A centred stack starts in the middle. Without Vertical the panel scrolls x, so the
    // horizontal anchor counts here.
    EXPECT_EQ(centred->GetScrollValue(), 0.5f);
}

TEST_F(ScrollPanelTest, PartsHideOrDisableWhileTheContentFits)
{
    // Two buttons 10 high and a bar 50 high; both panels below use them with content that fits,
    // and differ in AutoScrollBar.
    const std::string parts = R"(<UpButton Size="50,10"/><DownButton Size="50,10" Anchor="L,B"/>)"
                              R"(<ScrollBar Size="10,50" Vertical="1"/>)";
    ScrollPanelControl* automatic = BuildPanel(R"(<ScrollPanel Vertical="1" Size="50,100">)" + parts +
                                               R"(<Container Size="50,50"/></ScrollPanel>)");
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(automatic->GetUpButton(), nullptr);
    ASSERT_NE(automatic->GetDownButton(), nullptr);
    ASSERT_NE(automatic->GetScrollBar(), nullptr);
    EXPECT_EQ(automatic->GetNumChildren(), 1) << "the parts are not children";
    EXPECT_TRUE(automatic->ArePartsHidden());
    EXPECT_TRUE(automatic->GetScrollBar()->IsHidden());
    // The bar takes the length between the buttons; the down button anchors to the frame.
    EXPECT_EQ(automatic->GetScrollBar()->GetSizeY(), 80.0f);
    EXPECT_EQ(automatic->GetDownButton()->GetAnchoredOffset().y, 90.0f);
    // Content that no longer fits shows them.
    automatic->GetChildAt(0)->SetSizeVal(50, 300);
    automatic->CalculateInternalSize();
    EXPECT_FALSE(automatic->ArePartsHidden());
    EXPECT_FALSE(automatic->GetScrollBar()->IsHidden());
    // Still 90 with content 300 high; anchored to the content it would be at 290.
    EXPECT_EQ(automatic->GetDownButton()->GetAnchoredOffset().y, 90.0f);

    ScrollPanelControl* fixed = BuildPanel(R"(<ScrollPanel Vertical="1" AutoScrollBar="false" Size="50,100">)" + parts +
                                           R"(<Container Size="50,50"/></ScrollPanel>)");
    ASSERT_NE(fixed, nullptr);
    // With AutoScrollBar off, content that fits disables the parts instead of hiding them.
    // HideScrollBar hides them all the same.
    EXPECT_FALSE(fixed->ArePartsHidden());
    EXPECT_TRUE(fixed->GetUpButton()->IsDisabled());
    EXPECT_TRUE(fixed->GetDownButton()->IsDisabled());
    EXPECT_TRUE(fixed->GetScrollBar()->IsDisabled());
    fixed->HideScrollBar(true);
    EXPECT_TRUE(fixed->ArePartsHidden());

    // The bar follows the value, and the panel follows the bar.
    automatic->SetScrollValue(0.75f);
    EXPECT_FLOAT_EQ(automatic->GetScrollBar()->GetValue(), 0.75f);
    // Sets the bar and notifies the panel, so this runs the link the other way. Of 300 pixels 200
    // are hidden, and a quarter of that is the -50 below.
    automatic->GetScrollBar()->SetAndCall(0.25f);
    EXPECT_FLOAT_EQ(automatic->GetScrollValue(), 0.25f);
    EXPECT_EQ(automatic->GetScrollOffset().y, -50.0f);

    // The buttons step the value.
    automatic->SetScrollValue(0.5f);
    automatic->OnDownButton();
    EXPECT_FLOAT_EQ(automatic->GetScrollValue(), 0.5f + automatic->GetStep());
    // Twice up after once down, which ends one step below the start and shows that both directions
    // use the same step.
    automatic->OnUpButton();
    automatic->OnUpButton();
    EXPECT_FLOAT_EQ(automatic->GetScrollValue(), 0.5f - automatic->GetStep());
}

// Zero, NaN, infinite, huge and negative sizes. Where no value is checked, the calls just have to
// return.
TEST_F(ScrollPanelTest, HostilePanels)
{
    // The only child is hidden and not measured, so both lengths are zero, as in the 0 over 0 case
    // of MeasureScroll.
    ScrollPanelControl* empty =
        BuildPanel(R"(<ScrollPanel Size="0,0"><Container Size="5,5" Hidden="1"/></ScrollPanel>)");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetRatio(), 0.0f) << "nothing to show: fits";
    m_Manager->SetMousePos(0, 0);
    Wheel(empty, 1);
    empty->SetScrollValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(empty->GetScrollValue(), 0.0f);
    ScrollPanelControl* odd = BuildPanel(R"(<ScrollPanel Vertical="1" Size="nan,inf"><Container Size="nan,1e30"/>)"
                                         R"(<ScrollBar Size="nan,nan"/></ScrollPanel>)");
    ASSERT_NE(odd, nullptr);
    odd->SetScrollValue(0.5f);
    odd->SetSizeVal(-5, -5);
    odd->CalculateInternalSize();
    Wheel(odd, -1);
}

// The bar takes the panel's wheel steps; a notch over the bar (beside the panel) moves the bar
// by one of them and the panel follows.
TEST_F(ScrollPanelTest, WheelOverTheScrollBarStepsThePanel)
{
    // The other tests call the panel directly. This one sends input through the manager, which
    // needs a root context to find controls under the pointer.
    KilnUI::ContextBase* root = KilnUI::ContextBase::Create();
    root->SetSizeVal(1280, 720);
    m_Manager->AddRootContext(root);
    root->Initialize();
    // Anchored outside the right edge, the bar covers x 50 to 60, so a pointer at x 55 is over the
    // bar and not over the panel.
    const XML::Element element =
        Parse(R"(<ScrollPanel Vertical="1" Size="50,100"><Container Size="50,400"/>)"
              R"(<ScrollBar Size="10,50" Vertical="1" Anchor="R,T" AnchorSide="O,I"/></ScrollPanel>)");
    ControlBase* built = m_Manager->BuildControl(element, nullptr);
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->GetType(), ScrollPanelControl::kTypeCode);
    auto* panel = static_cast<ScrollPanelControl*>(built);
    root->AddChild(panel);
    panel->Initialize();
    KilnUI::SliderControl* bar = panel->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWheelSteps(), 40.0f) << "trunc(1 / step) of 100 over 400";

    // Moves the mouse and builds the message at the same point, so that the two agree. A wheel of
    // 0 leaves the wheel data unset.
    auto route = [&](uint8_t type, int16_t wheel) {
        m_Manager->SetMousePos(55, 50);
        KilnUI::InputStruct input = KilnUI::InputStruct::Pointer(type, 55, 50);
        if (wheel)
            input.SetWheel(wheel, 0);
        return m_Manager->ProcessInput(input);
    };
    // The bar has to know that the pointer is over it before a notch is sent.
    route(12, 0); // the pointer comes over the bar
    ASSERT_TRUE(bar->HasMouseOver());
    EXPECT_TRUE(route(22, -120));
    // One of 40 steps, 1 / 40 = 0.025, which is the same distance as a notch over the panel
    // itself.
    EXPECT_FLOAT_EQ(bar->GetValue(), 0.025f);
    EXPECT_FLOAT_EQ(panel->GetScrollValue(), 0.025f);
    EXPECT_EQ(panel->GetScrollOffset().y, -8.0f) << "floor of -7.5";
    EXPECT_TRUE(route(22, -120));
    EXPECT_TRUE(route(22, 120));
    EXPECT_FLOAT_EQ(panel->GetScrollValue(), 0.025f);

    // More content, smaller steps: the bar follows at the next measure.
    panel->GetChildAt(0)->SetSizeVal(50, 1000);
    panel->CalculateInternalSize();
    // 100 / 1000 = 0.1 gives a step of 0.01, hence 100 notches. The resize alone does not tell the
    // bar; the measure does.
    EXPECT_EQ(bar->GetWheelSteps(), 100.0f);

    // Taken out of the manager before it is destroyed, so the manager keeps no pointer to it.
    m_Manager->RemoveRootContext(root);
    root->DestroyControl();
}
} // namespace
