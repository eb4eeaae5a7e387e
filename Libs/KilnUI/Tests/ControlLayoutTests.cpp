// Anchoring, sizing, auto-size, screen-size changes and the visibility box.
#include "KilnUI/Manager/ScreenMetrics.h"
#include "KilnUI/Tests/LayoutTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using KilnUI::ControlBase;

class ControlLayoutTest : public KilnUITest::LayoutTest
{
protected:
    // Parent 200x100 with inner padding (10,10) and inner offset (5,5).
    ControlBase* Parent() { return Build(R"(<Container Size="200,100" InnerPadding="10,10"/>)"); }
};

// Each row places one child in the padded parent. The inner area is 190 by 90 and starts at 5,5,
// and offsets from the right or bottom count inwards.
TEST_F(ControlLayoutTest, AnchoringTable)
{
    struct Case
    {
        const char* child;
        float x, y;
    };
    // In the first row x is 5 + 190 - 50 - 4 = 141. Centring a width of 51 gives 69.5, rounded to
    // 70, plus 5, so 75. A 25% offset is taken from the inner width: 47.5, rounded to 48. Outside
    // on the left the full padding is subtracted too: 5 - 10 - 40 - 3 = -48. Outside on the right
    // x is 5 + 190 + 3 = 198.
    const Case cases[] = {
        {R"(<Container Size="50,20" Anchor="R,B" Offset="4,6"/>)", 141, 69},
        {R"(<Container Size="50,20" Anchor="C,C"/>)", 75, 40},
        {R"(<Container Size="51,20" Anchor="C,C"/>)", 75, 40},
        {R"(<Container Size="50,20" Anchor="L,T" Offset="4,6"/>)", 9, 11},
        {R"(<Container Size="40,20" Offset="25%,50%"/>)", 5 + 48, 5 + 45},
        {R"(<Container Size="40,20" Anchor="L,T" AnchorSide="O,O" Offset="3,2"/>)", -48, -27},
        {R"(<Container Size="40,20" Anchor="R,B" AnchorSide="O,O" Offset="3,2"/>)", 198, 97},
        {R"(<Container Size="40,20" Anchor="C,C" AnchorSide="O,O" Offset="1,1"/>)", 81, 41}, // outside ignored
        {R"(<Container Size="40,20" Anchor="R,B" Offset="10%,0"/>)", 5 + 131, 75},
        {R"(<Container Size="40,20" Anchor="C,C" Offset="10%,0"/>)", 5 + 94, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.child);
        ControlBase* parent = Parent();
        ASSERT_NE(parent, nullptr);
        ControlBase* child = m_Manager->BuildControl(Parse(c.child), nullptr);
        ASSERT_NE(child, nullptr);
        parent->AddChild(child);
        // Layout runs after the child has been added, so its anchored position is worked out with
        // the parent's final inner area.
        parent->Initialize();
        EXPECT_EQ(child->GetAnchoredOffset(), ZhqVector2(c.x, c.y));
    }
}

TEST_F(ControlLayoutTest, FractionAndOutsideWithoutPadding)
{
    ControlBase* parent = Keep(Make(200, 100));
    ControlBase* fraction = Make(10, 10);
    ControlBase* left = Make(40, 10, 3, 0);
    ControlBase* right = Make(40, 10, 3, 0);
    parent->AddChild(fraction);
    parent->AddChild(left);
    parent->AddChild(right);
    fraction->SetOffsetVal(0, 0);
    // Building an existing control from XML again changes what the element names and leaves the
    // rest, such as the size given to Make.
    fraction->BuildFromXML(Parse(R"(<Container Offset="25%,0"/>)"), nullptr);
    left->SetAnchor("L,T");
    left->BuildFromXML(Parse(R"(<Container AnchorSide="O,I"/>)"), nullptr);
    right->SetAnchor("R,T");
    right->BuildFromXML(Parse(R"(<Container AnchorSide="O,I"/>)"), nullptr);
    // Anchoring is redone once from the parent, after all three children have their final
    // attributes.
    parent->ReprocessAnchoring();
    EXPECT_EQ(fraction->GetAnchoredOffset().x, 50.0f);
    // Without padding the outside positions are plain sums: -40 - 3 on the left and 200 + 3 on the
    // right.
    EXPECT_EQ(left->GetAnchoredOffset().x, -43.0f);
    EXPECT_EQ(right->GetAnchoredOffset().x, 203.0f);
}

TEST_F(ControlLayoutTest, AutoSizeCountsVisibleInsideChildren)
{
    ControlBase* box = Build(R"(<Container AutoSize="1" Padding="2,2">
  <Container Offset="-10,0" Size="20,20"/>
  <Container Offset="30,5" Size="10,10"/>
  <Container ID="hidden" Offset="500,500" Size="10,10" Hidden="1"/>
  <Container ID="outside" Offset="500,500" Size="10,10" AnchorSide="O,O"/>
  <Container ID="mouseover" Offset="0,0" Size="10,10" ShowOnMouseOver="1"/>
</Container>)");
    ASSERT_NE(box, nullptr);
    box->Initialize();
    // The children reach 40 to the right and 20 down, and the padding is added on both sides: 40 +
    // 4 and 20 + 4. The part of the first child left of zero adds nothing, and the hidden and the
    // outside child are ignored even at 500.
    EXPECT_EQ(box->GetSize(), ZhqVector2(44, 24));

    box->GetChildAt(4)->SetSizeVal(60, 60); // hidden by the mouse-over rules: still counts
    // The setter was called on the child, so the box is told to measure its children again.
    box->DoAutoSize();
    EXPECT_EQ(box->GetSize(), ZhqVector2(64, 64));

    ControlBase* minimum =
        Build(R"(<Container AutoSize="H" MinSize="100,7" Size="3,5"><Container Size="10,10"/></Container>)");
    minimum->Initialize();
    // MinSize also holds for the direction that does not size itself: the width grows from 10 to
    // 100, the height from 5 to 7.
    EXPECT_EQ(minimum->GetSize(), ZhqVector2(100, 7));
}

// A width taken from a parent that gets its own width from its children would be circular, so the
// search goes further up. Width and height are resolved separately.
TEST_F(ControlLayoutTest, ParentSizesSkipAutoSizingAncestors)
{
    ControlBase* root = Build(R"(<Container Size="300,200">
  <Container AutoSize="H" Size="0,80">
    <Container ID="p" Size="parent-10,parent-5"/>
  </Container>
</Container>)");
    ASSERT_NE(root, nullptr);
    root->Initialize();
    const ControlBase* p = root->GetChildAt(0)->GetChildAt(0);
    // Width from the root (the middle one sizes its width itself), height from the middle one.
    EXPECT_EQ(p->GetSize(), ZhqVector2(290, 75));
}

TEST_F(ControlLayoutTest, ScreenSizeChangesReachFullControlsOnly)
{
    ControlBase* full = Build(R"(<Container Size="full,full"/>)");
    ControlBase* fixed = Build(R"(<Container Size="full,40"/>)");
    full->Initialize();
    fixed->Initialize();
    // Setting a size by hand clears the "full" mode, so the later screen changes pass this control
    // by.
    fixed->SetSizeVal(100, 40); // no longer follows the screen
    EXPECT_EQ(full->GetSize(), ZhqVector2(1280, 720));

    KilnUI::ScreenMetrics& screen = m_Manager->GetScreen();
    // The logical size is the pixel size divided by the scale: 1920 / 1.5 = 1280 and 1080 / 1.5 =
    // 720.
    screen.SetScreenSize(TZhqInt2{1920, 1080}, 1.5f);
    EXPECT_EQ(screen.GetScreenSize(), (TZhqInt2{1280, 720}));
    screen.SetScreenSize(TZhqInt2{1600, 900}, 1.0f);
    EXPECT_EQ(full->GetSize(), ZhqVector2(1600, 900));
    EXPECT_EQ(fixed->GetSize(), ZhqVector2(100, 40));

    // A scale that is too small, negative or not a number ends up at the lower limit of 0.5, which
    // doubles the logical size. NaN is listed because it fails every ordered comparison and can
    // slip through a simple range check.
    for (float scale : {0.25f, std::numeric_limits<float>::quiet_NaN(), -3.0f})
    {
        screen.SetScreenSize(TZhqInt2{1920, 1080}, scale);
        EXPECT_EQ(screen.GetScreenPixelMultiplier(), 0.5f);
        EXPECT_EQ(screen.GetScreenSize(), (TZhqInt2{3840, 2160}));
    }
    EXPECT_EQ(full->GetSize(), ZhqVector2(3840, 2160));

    // Other update kinds are ignored by the controls. An auto-sizing "full" control keeps
    // the size its children give until a screen resize arrives.
    screen.SetScreenSize(TZhqInt2{800, 600}, 1.0f);
    ControlBase* later = Build(R"(<Container Size="full,full" AutoSize="1"/>)");
    later->Initialize();
    // Auto-size wins during Initialize, and without children that gives zero.
    EXPECT_EQ(later->GetSize(), ZhqVector2(0, 0));
    UIEvent::UIE_SystemUpdateUIData record{};
    record.m_iKind = UIEvent::UNLOAD;
    Events::Raise<UIEvent::SystemUpdateUI>(record);
    EXPECT_EQ(later->GetSize(), ZhqVector2(0, 0));
    // The same record is sent again with another kind. The resize makes the control take the full
    // 800 by 600, despite its auto-size.
    record.m_iKind = UIEvent::SCREEN_RESIZE;
    Events::Raise<UIEvent::SystemUpdateUI>(record);
    EXPECT_EQ(later->GetSize(), ZhqVector2(800, 600));
}

TEST_F(ControlLayoutTest, ScreenMatrixAndClipSpace)
{
    KilnUI::ScreenMetrics& screen = m_Manager->GetScreen();
    screen.SetScreenSize(TZhqInt2{1280, 720}, 1.0f);
    const float* m = reinterpret_cast<const float*>(&screen.GetScreenMatrix());
    // The offsets stand in the last row, so points are multiplied as row vectors: x = 640 gives
    // 640 * 2 / 1280 - 1 = 0. The negative y scale puts the top of the screen at +1.
    const float expected[16] = {2.0f / 1280, 0, 0, 0, 0, -2.0f / 720, 0, 0, 0, 0, -1, 0, -1, 1, 0.5f, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
    // These results depend on the 1280 by 720 screen set above; the function itself is given no
    // size.
    EXPECT_EQ(KilnUI::ScreenToClipSpace(ZhqVector2(0, 0)), ZhqVector2(-1, 1));
    EXPECT_EQ(KilnUI::ScreenToClipSpace(ZhqVector2(640, 360)), ZhqVector2(0, 0));
}

TEST_F(ControlLayoutTest, VisibilityBoxKeepsTheLeftEdgeAndCountsHiddenChildren)
{
    ControlBase* parent = Build(R"(<Container Offset="10,10" Size="100,50">
  <Container Offset="-20,0" Size="30,10" Hidden="1"/>
</Container>)");
    ASSERT_NE(parent, nullptr);
    parent->Initialize();
    // The four values are left, top, right and bottom.
    const float* box = parent->GetVisibilityBox();
    EXPECT_EQ(box[0], 10.0f);
    EXPECT_EQ(box[1], 10.0f);
    // The child starts 20 to the left of its parent. The left edge stays at 10 and the overhang is
    // added to the width instead, 100 + 20.
    EXPECT_EQ(box[2], 10.0f + 120.0f);
    EXPECT_EQ(box[3], 10.0f + 50.0f);
}

TEST_F(ControlLayoutTest, SettersTruncateAndIgnoreTheCurrentValues)
{
    ControlBase* parent = Keep(Make(100, 100));
    ControlBase* child = Make(10, 10);
    parent->AddChild(child);
    child->SetAnchor("R,B");
    child->SetOffsetVal(4.9f, -2.7f);
    // Truncation is towards zero: -2.7 becomes -2, not -3.
    EXPECT_EQ(child->GetOffset(), ZhqVector2(4, -2));
    // From the right and bottom edges: 100 - 10 - 4 = 86 and 100 - 10 + 2 = 92.
    EXPECT_EQ(child->GetAnchoredOffset(), ZhqVector2(86, 92));
    child->SetInnerPaddingVal(3.5f, 1.2f);
    EXPECT_EQ(child->GetInnerPadding(), ZhqVector2(3, 1));
    child->SetParentRelativeSizeX(-30);
    // Only the width becomes parent-relative; the height keeps its fixed 10.
    EXPECT_EQ(child->GetLayoutFlags() & 0x300u, 0x100u);
    EXPECT_EQ(child->GetSize().x, 70.0f);
    // The offset counts by its magnitude: 70 + 4 and 10 + 2.
    EXPECT_EQ(child->CalcTotalSize(), ZhqVector2(74, 12));
}
TEST_F(ControlLayoutTest, RelayoutAfterAResizeMatchesAFreshLayout)
{
    // A plain panel over an auto-sizing one, children anchored to every side: resizing the root
    // re-lays the tree out, and every box must equal those of a tree built at the new size.
    auto tree = [this](int width, int height) {
        // Only the root's size differs between two trees, so their controls can be compared one by
        // one.
        const std::string xml = "<Container Size=\"" + std::to_string(width) + "," + std::to_string(height) +
                                R"(">
  <Container Anchor="R,B" Size="120,80" Offset="5,5">
    <Container Anchor="C,C" Size="30,20"/>
    <Container Anchor="R,T" Size="10,10" Offset="-15,2"/>
    <Container Anchor="L,B" AutoSize="1">
      <Container Anchor="R,B" Size="40,30" Offset="3,4"/>
      <Container Offset="-7,0" Size="12,12"/>
    </Container>
  </Container>
  <Container Anchor="C,B" Size="50,5"/>
</Container>)";
        ControlBase* root = Build(xml.c_str());
        if (root)
            root->Initialize();
        return root;
    };
    // Flattens a tree into six numbers per control: the four of its visibility box and its
    // anchored position. Trees of the same shape are walked in the same order, so equal lists mean
    // equal layouts.
    auto boxes = [](ControlBase* root) {
        std::vector<float> all;
        std::vector<ControlBase*> open{root};
        while (!open.empty())
        {
            ControlBase* control = open.back();
            open.pop_back();
            all.insert(all.end(), control->GetVisibilityBox(), control->GetVisibilityBox() + 4);
            all.push_back(control->GetAnchoredOffset().x);
            all.push_back(control->GetAnchoredOffset().y);
            for (int32_t i = 0; i < control->GetNumChildren(); ++i)
                open.push_back(control->GetChildAt(i));
        }
        return all;
    };
    ControlBase* resized = tree(300, 200);
    ControlBase* fresh = tree(170, 90);
    ASSERT_NE(resized, nullptr);
    ASSERT_NE(fresh, nullptr);
    const std::vector<float> before = boxes(resized);
    resized->SetSizeVal(170, 90);
    // SetSizeVal has to lay the tree out again by itself; nothing here calls Initialize or
    // ReprocessAnchoring after it.
    EXPECT_NE(boxes(resized), before);
    EXPECT_EQ(boxes(resized), boxes(fresh));
}
} // namespace

namespace
{
// Same value, or both NaN; +0 and -0 differ.
bool SameBits(float a, float b)
{
    // A value that differs from itself is NaN. Comparing the bytes tells +0 from -0, which ==
    // would treat as equal.
    return (a != a && b != b) || std::memcmp(&a, &b, sizeof(float)) == 0;
}

TEST_F(ControlLayoutTest, CentredAndFractionRoundingIsExactlyHalfAwayFromZero)
{
    // Parent width, child width, anchor, offset text: the expected x is the anchoring formula
    // with std::round, so any difference of the layout's own rounding shows to the bit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float parent, child;
        const char* anchor;
        const char* offset; // null: no offset
        float expected;
    };
    // The halves separate the ways of rounding: to even would turn 2.5 into 2, and adding 0.5 and
    // taking the floor would turn -2.5 into -2. 16777216 gives 8388607.5, among the largest floats
    // that still have a fraction. 1e30 is far outside the integer range, so rounding through an
    // int would break it.
    const Case cases[] = {
        {11, 10, "C,T", nullptr, std::round((11.0f - 10.0f) * 0.5f)},           // 0.5 -> 1
        {15, 10, "C,T", nullptr, std::round((15.0f - 10.0f) * 0.5f)},           // 2.5 -> 3 (not 2)
        {13, 10, "C,T", nullptr, std::round((13.0f - 10.0f) * 0.5f)},           // 1.5 -> 2
        {10, 15, "C,T", nullptr, std::round((10.0f - 15.0f) * 0.5f)},           // -2.5 -> -3
        {10, 11, "C,T", nullptr, std::round((10.0f - 11.0f) * 0.5f)},           // -0.5 -> -1
        {16777216, 1, "C,T", nullptr, std::round((16777216.0f - 1.0f) * 0.5f)}, // 2^23 - 0.5
        {1e30f, 3, "C,T", nullptr, std::round((1e30f - 3.0f) * 0.5f)},          // no fraction left
        {10, nan, "C,T", nullptr, nan},
        {10, 4, "L,T", "25%,0", std::round(10.0f * 0.25f)},                         // 2.5 -> 3
        {6, 4, "L,T", "25%,0", std::round(6.0f * 0.25f)},                           // 1.5 -> 2
        {10, 12, "R,T", "25%,0", std::round((10.0f - 12.0f) - 10.0f * 0.25f)},      // -4.5 -> -5
        {10, 4, "C,T", "25%,0", std::round((10.0f - 4.0f) * 0.5f + 10.0f * 0.25f)}, // 5.5 -> 6
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.parent) + " " + std::to_string(c.child) + " " + c.anchor);
        ControlBase* parent = Keep(Make(c.parent, 10));
        ControlBase* child = Make(c.child, 10);
        parent->AddChild(child);
        child->SetAnchor(c.anchor);
        // The percentage is given as XML text, and the element names nothing else, so the anchor
        // set just before stays.
        if (c.offset)
            child->BuildFromXML(Parse(std::string("<Container Offset=\"") + c.offset + "\"/>"), nullptr);
        parent->ReprocessAnchoring();
        // A plain comparison would fail the NaN row even when the result is right.
        EXPECT_TRUE(SameBits(child->GetAnchoredOffset().x, c.expected))
            << child->GetAnchoredOffset().x << " vs " << c.expected;
    }
}

TEST_F(ControlLayoutTest, VisibilityBoxPassesOverNaNChildrenAndReplacesANaNSize)
{
    // A NaN in a child's box never widens the parent; a parent whose own size is NaN takes
    // the children's extent instead.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ControlBase* parent = Keep(Make(100, 50, 10, 10));
    ControlBase* child = Make(nan, 20, -5, 0);
    ControlBase* wide = Make(30, 80, 90, 0);
    parent->AddChild(child);
    parent->AddChild(wide);
    parent->ReprocessAnchoring();
    const float* box = parent->GetVisibilityBox();
    // The child at -5 lies left of the parent, but the left edge does not move.
    EXPECT_EQ(box[0], 10.0f);
    EXPECT_EQ(box[2], 10.0f + 125.0f); // from the NaN child's left edge at -5 to 120
    // The second child is taller than the parent, 80 against 50, and sets the height.
    EXPECT_EQ(box[3], 10.0f + 80.0f);

    ControlBase* odd = Keep(Make(nan, nan, 0, 0));
    odd->AddChild(Make(40, 30, 2, 3));
    odd->ReprocessAnchoring();
    // The extent is measured from the parent's origin to the child's far edges: 2 + 40 and 3 + 30.
    EXPECT_EQ(odd->GetVisibilityBox()[2], 42.0f);
    EXPECT_EQ(odd->GetVisibilityBox()[3], 33.0f);
}
} // namespace
