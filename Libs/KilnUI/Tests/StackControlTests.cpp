// The "Stack" control: attributes, layouts built from XML (compared as text), offsets of its
// children, drawing and input at the stacked positions, and hostile layouts.
#include "KilnUI/Tests/LayoutTestSupport.h"

#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Render/RenderTypes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using KilnUI::ControlBase;
using KilnUI::StackControl;

class StackControlTest : public KilnUITest::LayoutTest
{
protected:
    // Returns null when the XML builds nothing or builds another type, so callers must check the
    // result. Initialize gives the stack its first layout, which is why callers can read positions
    // straight away.
    StackControl* BuildStack(const std::string& xml)
    {
        ControlBase* built = Build(xml);
        // The type code is compared before the static_cast below, which checks nothing itself.
        if (!built || built->GetType() != StackControl::kTypeCode)
            return nullptr;
        built->Initialize();
        return static_cast<StackControl*>(built);
    }
};

// "size=(w,h) origin=(x,y) A=(x,y) ..." from the stack's own positions.
std::string StackDump(const StackControl& stack)
{
    // The buffer is reused for each part, so its text is copied into out before the next snprintf
    // overwrites it.
    char line[128];
    std::snprintf(line, sizeof(line), "size=(%g,%g) origin=(%g,%g)", stack.GetSizeX(), stack.GetSizeY(),
                  stack.GetOrigin().x, stack.GetOrigin().y);
    std::string out = line;
    const std::vector<ZhqVector2>& at = stack.GetChildPositions();
    for (int32_t i = 0; i < stack.GetNumChildren(); ++i)
    {
        const char* id = stack.GetChildAt(i)->GetID();
        // The position list can be shorter than the child list, for instance after a child is
        // added without a new layout. Such a child prints as "=none" and is not read past the end.
        if (static_cast<size_t>(i) < at.size())
            std::snprintf(line, sizeof(line), " %s=(%g,%g)", id ? id : "?", at[i].x, at[i].y);
        else
            std::snprintf(line, sizeof(line), " %s=none", id ? id : "?");
        out += line;
    }
    return out;
}

// The pointers are borrowed, so any string built for a case must live as long as the table does.
struct StackLayoutCase
{
    const char* name;
    const char* xml;
    const char* expected;
};

// All three are 20 wide with heights 10, 20 and 30, so a column with spacing 5 is 10 + 5 + 20 + 5
// + 30 = 70 high. No spacing follows the last child.
constexpr const char* kTenTwentyThirty =
    R"(<Container ID="A" Size="20,10"/><Container ID="B" Size="20,20"/><Container ID="C" Size="20,30"/>)";
// With spacing 10 each child takes 50 along a row, so two of them fill a limit of 100 exactly.
constexpr const char* kFiveWide =
    R"(<Container ID="A" Size="40,10"/><Container ID="B" Size="40,10"/><Container ID="C" Size="40,10"/>)"
    R"(<Container ID="D" Size="40,10"/><Container ID="E" Size="40,10"/>)";

TEST_F(StackControlTest, LayoutsFromXML)
{
    // These strings are named locals because the table below stores their c_str() pointers;
    // temporaries would be gone before the loop reads them.
    const std::string down = std::string("<Stack Padding=\"5\">") + kTenTwentyThirty + "</Stack>";
    // Growing up, a position is the child's top edge measured from the bottom: -10, then -10 - 5 -
    // 20 = -35, then -35 - 5 - 30 = -70.
    const std::string up = std::string("<Stack StackGrowth=\"Up\" Padding=\"5\">") + kTenTwentyThirty + "</Stack>";
    // The spacing stays 5 and the size padding of 3 and 4 is added to the finished extent: 20 + 3
    // = 23 and 70 + 4 = 74. The positions are the same as in the plain column.
    const std::string sized = std::string("<Stack StackPadding=\"5\" Padding=\"3,4\">") + kTenTwentyThirty + "</Stack>";
    // A and B end at 100 with their spacing, so C opens a row at y = 10 + 10 = 20 and E one at 40.
    // The width is 90, without the trailing spacing, and the height 40 + 10 = 50.
    const std::string wrap =
        std::string("<Stack StackGrowth=\"Right\" WrapWidth=\"100\" Padding=\"10\">") + kFiveWide + "</Stack>";
    // The same rows mirrored: the origin moves to the right edge at 90 and the positions run into
    // negative x, A at -40 and B at -40 - 10 - 40 = -90.
    const std::string wrapLeft =
        std::string("<Stack StackGrowth=\"Left\" WrapWidth=\"100\" Padding=\"10\">") + kFiveWide + "</Stack>";
    // In "too long for the limit", B is 50 long against a limit of 30, so it starts a row at 5 + 2
    // = 7 and C cannot join it; C lands at 14 and the height is 14 + 5 = 19. "wrap padding" puts B
    // at 10 + 8 = 18, but with equal growths the 8 is ignored and B follows at 10 + 2 = 12. Hidden
    // and zero-sized children show (0,0) because they get no place of their own.
    const StackLayoutCase cases[] = {
        {"down", down.c_str(), "size=(20,70) origin=(0,0) A=(0,0) B=(0,15) C=(0,40)"},
        // The origin sits at the bottom edge; the children above it.
        {"up", up.c_str(), "size=(20,70) origin=(0,70) A=(0,-10) B=(0,-35) C=(0,-70)"},
        // With "StackPadding" the base "Padding" is the size padding, added once.
        {"size padding", sized.c_str(), "size=(23,74) origin=(0,0) A=(0,0) B=(0,15) C=(0,40)"},
        // A child reaching exactly 100 with its spacing stays; the next starts a row below
        // the tallest child plus padding y.
        {"right wrap", wrap.c_str(), "size=(90,50) origin=(0,0) A=(0,0) B=(50,0) C=(0,20) D=(50,20) E=(0,40)"},
        {"left wrap", wrapLeft.c_str(),
         "size=(90,50) origin=(90,0) A=(-40,0) B=(-90,0) C=(-40,20) D=(-90,20) E=(-40,40)"},
        {"too long for the limit",
         R"(<Stack StackGrowth="Right" WrapWidth="30" Padding="2"><Container ID="A" Size="10,5"/>)"
         R"(<Container ID="B" Size="50,5"/><Container ID="C" Size="10,5"/></Stack>)",
         "size=(50,19) origin=(0,0) A=(0,0) B=(0,7) C=(0,14)"},
        // Hidden and zero-sized children take no room; a mouse-over child keeps its room.
        {"hidden, zero, mouse-over",
         R"(<Stack Padding="5"><Container ID="A" Size="20,10"/><Container ID="B" Size="20,10" Hidden="1"/>)"
         R"(<Container ID="C" Size="20,0"/><Container ID="D" Size="20,10" ShowOnMouseOver="1"/>)"
         R"(<Container ID="E" Size="20,10"/></Stack>)",
         "size=(20,40) origin=(0,0) A=(0,0) B=(0,0) C=(0,0) D=(0,15) E=(0,30)"},
        {"outside anchored",
         R"(<Stack Padding="5"><Container ID="A" Size="20,10"/>)"
         R"(<Container ID="O" Size="90,90" AnchorSide="O,I"/><Container ID="B" Size="20,10"/></Stack>)",
         "size=(20,25) origin=(0,0) A=(0,0) O=(0,0) B=(0,15)"},
        // Wrap padding only applies across the growth.
        {"wrap padding",
         R"(<Stack StackGrowth="Right" WrapWidth="50" Padding="2" WrapPadding="8">)"
         R"(<Container ID="A" Size="30,10"/><Container ID="B" Size="30,10"/></Stack>)",
         "size=(30,28) origin=(0,0) A=(0,0) B=(0,18)"},
        {"wrap padding, equal growths",
         R"(<Stack StackGrowth="Down" WrapGrowth="Down" WrapWidth="50" Padding="2" WrapPadding="8">)"
         R"(<Container ID="A" Size="30,10"/><Container ID="B" Size="30,10"/></Stack>)",
         "size=(30,22) origin=(0,0) A=(0,0) B=(0,12)"},
        // A stack with only one axis sizing itself keeps the other; with neither it still
        // takes the extent.
        {"one axis", R"(<Stack Size="50,5" AutoSize="V" Padding="1"><Container ID="A" Size="20,10"/></Stack>)",
         "size=(50,10) origin=(0,0) A=(0,0)"},
        {"no axis", R"(<Stack Size="50,5" AutoSize="0" Padding="1"><Container ID="A" Size="20,10"/></Stack>)",
         "size=(20,10) origin=(0,0) A=(0,0)"},
        // Children anchor to the start of the growth axis, whatever their anchor said.
        {"anchors cleared",
         R"(<Stack Padding="0"><Container ID="A" Size="20,10" Anchor="R,B"/><Container ID="B" Size="20,10"/></Stack>)",
         "size=(20,20) origin=(0,0) A=(0,0) B=(0,10)"},
        {"empty", "<Stack/>", "size=(0,0) origin=(0,0)"},
    };
    for (const StackLayoutCase& c : cases)
    {
        // A layout that fails to build ends the test, while a wrong dump only marks its case and
        // the remaining cases still run.
        StackControl* stack = BuildStack(c.xml);
        ASSERT_NE(stack, nullptr) << c.name;
        EXPECT_EQ(StackDump(*stack), c.expected) << c.name;
    }
}

// One XML element and what its attributes must parse to. The growth numbers follow from the rows:
// 1 is down, 2 up, 3 left, 4 right, and 0 means no wrap direction.
struct StackAttributeCase
{
    const char* xml;
    // The adjustment is kept apart from wrapWidth: "parent-20" gives 1280 and -20, not 1260. The
    // padX and padY pair is the spacing between children.
    int32_t growth, wrapGrowth, wrapWidth, adjustment, padX, padY;
    // This is the padding of the base control, which the stack adds once to its size. It is
    // separate from the spacing between children.
    float sizePadX, sizePadY;
    // Holds just the two auto-size bits; other flags are masked out before the comparison.
    uint32_t autoSize;
};

TEST_F(StackControlTest, AttributesTable)
{
    constexpr uint32_t kBoth = ControlBase::AUTO_SIZE_X | ControlBase::AUTO_SIZE_Y;
    // This word is 128 characters long and begins like "Left". It must fall back to the default 1
    // and not be read as 3.
    const std::string longWord = "<Stack StackGrowth=\"L" + std::string(127, 'x') + "\"/>";
    // Several defaults depend on each other. A WrapWidth without a WrapGrowth makes the stack wrap
    // down, whatever its growth. Padding is the spacing, unless StackPadding is given; then
    // StackPadding is the spacing and Padding the size padding. WrapPadding replaces the spacing
    // on the wrap axis, so right with down changes y and right with left changes x, but it does
    // nothing when both growths are equal or no wrap direction is set. A parent or full size on
    // one axis switches off auto-sizing for that axis alone.
    const StackAttributeCase cases[] = {
        {"<Stack/>", 1, 0, 0, 0, 0, 0, 0, 0, kBoth},
        {R"(<Stack StackGrowth="top" WrapWidth="200" Padding="4"/>)", 2, 1, 200, 0, 4, 4, 0, 0, kBoth},
        {R"(<Stack StackGrowth="bottom"/>)", 1, 0, 0, 0, 0, 0, 0, 0, kBoth},
        {R"(<Stack StackGrowth="left" WrapGrowth="up"/>)", 3, 2, 0, 0, 0, 0, 0, 0, kBoth},
        {R"(<Stack StackGrowth="sideways"/>)", 1, 0, 0, 0, 0, 0, 0, 0, kBoth},
        {longWord.c_str(), 1, 0, 0, 0, 0, 0, 0, 0, kBoth},
        {R"(<Stack StackPadding="3" Padding="7,8"/>)", 1, 0, 0, 0, 3, 3, 7, 8, kBoth},
        {R"(<Stack Padding="6" SizePadding="9"/>)", 1, 0, 0, 0, 6, 6, 0, 0, kBoth},
        {R"(<Stack StackGrowth="R" WrapGrowth="D" WrapPadding="12" Padding="2"/>)", 4, 1, 0, 0, 2, 12, 0, 0, kBoth},
        {R"(<Stack StackGrowth="R" WrapGrowth="L" WrapPadding="12" Padding="2"/>)", 4, 3, 0, 0, 12, 2, 0, 0, kBoth},
        {R"(<Stack StackGrowth="R" WrapGrowth="R" WrapPadding="12" Padding="2"/>)", 4, 4, 0, 0, 2, 2, 0, 0, kBoth},
        {R"(<Stack WrapPadding="12" Padding="2"/>)", 1, 0, 0, 0, 2, 2, 0, 0, kBoth},
        {R"(<Stack WrapWidth="parent-20"/>)", 1, 1, 1280, -20, 0, 0, 0, 0, kBoth},
        {R"(<Stack WrapWidth="Full"/>)", 1, 1, 1280, 0, 0, 0, 0, 0, kBoth},
        {R"(<Stack WrapGrowth="Up" WrapWidth="90"/>)", 1, 2, 90, 0, 0, 0, 0, 0, kBoth},
        {R"(<Stack Size="parent,40"/>)", 1, 0, 0, 0, 0, 0, 0, 0, ControlBase::AUTO_SIZE_Y},
        {R"(<Stack Size="40,full"/>)", 1, 0, 0, 0, 0, 0, 0, 0, ControlBase::AUTO_SIZE_X},
    };
    for (const StackAttributeCase& c : cases)
    {
        ControlBase* built = Build(c.xml);
        ASSERT_NE(built, nullptr) << c.xml;
        // Checked first, because the cast on the next line relies on it.
        ASSERT_EQ(built->GetType(), StackControl::kTypeCode);
        const auto* stack = static_cast<const StackControl*>(built);
        EXPECT_EQ(stack->GetStackGrowth(), c.growth) << c.xml;
        EXPECT_EQ(stack->GetWrapGrowth(), c.wrapGrowth) << c.xml;
        EXPECT_EQ(stack->GetWrapWidth(), c.wrapWidth) << c.xml;
        EXPECT_EQ(stack->GetWrapWidthAdjustment(), c.adjustment) << c.xml;
        EXPECT_EQ(stack->GetStackPaddingX(), c.padX) << c.xml;
        EXPECT_EQ(stack->GetStackPaddingY(), c.padY) << c.xml;
        EXPECT_EQ(stack->GetPadding().x, c.sizePadX) << c.xml;
        EXPECT_EQ(stack->GetPadding().y, c.sizePadY) << c.xml;
        EXPECT_EQ(stack->GetFlags() & (ControlBase::AUTO_SIZE_X | ControlBase::AUTO_SIZE_Y), c.autoSize) << c.xml;
    }
}

// The limit is the ancestor's width plus the adjustment, worked out during layout: 300 - 20 = 280.
// A and B reach 200 and C would reach 300, so C wraps to y = 10.
TEST_F(StackControlTest, ParentWrapWidthFollowsTheNearestFixedAncestor)
{
    ControlBase* root = Build(R"(<Container Size="300,200"><Stack ID="S" StackGrowth="Right" WrapWidth="parent-20">)"
                              R"(<Container ID="A" Size="100,10"/><Container ID="B" Size="100,10"/>)"
                              R"(<Container ID="C" Size="100,10"/></Stack></Container>)");
    ASSERT_NE(root, nullptr);
    root->Initialize();
    auto* stack = static_cast<StackControl*>(root->GetChildAt(0));
    ASSERT_EQ(stack->GetType(), StackControl::kTypeCode);
    EXPECT_EQ(StackDump(*stack), "size=(200,20) origin=(0,0) A=(0,0) B=(100,0) C=(0,10)");
    root->SetSizeVal(320, 200);
    // Laid out by hand, so that the stack picks up its parent's new width. The limit is now 320 -
    // 20 = 300, which C reaches exactly, and a child that ends on the limit stays in its row.
    stack->CalculateSize();
    // The getter gives the parent's width without the adjustment of -20.
    EXPECT_EQ(stack->GetWrapWidth(), 320);
    EXPECT_EQ(StackDump(*stack), "size=(300,10) origin=(0,0) A=(0,0) B=(100,0) C=(200,0)");
}

TEST_F(StackControlTest, OffsetsForChildrenAndStalePositions)
{
    ControlBase* root = Build(R"(<Container Size="300,200"><Stack ID="S" Offset="10,20" Padding="5">)"
                              R"(<Container ID="A" Size="20,10"/><Container ID="B" Size="20,10" Offset="3,0"/>)"
                              R"(<Container ID="O" Size="20,10" AnchorSide="O,I"/></Stack></Container>)");
    ASSERT_NE(root, nullptr);
    root->Initialize();
    auto* stack = static_cast<StackControl*>(root->GetChildAt(0));
    ControlBase* b = stack->GetChildAt(1);
    ControlBase* outside = stack->GetChildAt(2);
    // Neither value is a possible answer here, so an output that was not written can be told from
    // a real offset.
    float x = -1, y = -1;
    ASSERT_TRUE(stack->GetOffsetForChild(b, x, y));
    // The stack's own x of 10 plus B's stacked x of 0. B's Offset of 3 is not part of the result.
    EXPECT_EQ(x, 10.0f);
    // The stack's y of 20, then A's height of 10 and the spacing of 5.
    EXPECT_EQ(y, 35.0f);
    EXPECT_EQ(b->GetParentRelativeOffset(), ZhqVector2(10, 35));
    EXPECT_EQ(outside->GetParentRelativeOffset(), ZhqVector2(10, 20)) << "the stack's own position";
    ASSERT_TRUE(stack->GetOffsetForChild(outside, x, y));
    EXPECT_EQ(x, 10.0f);

    // A stranger, and a child added since the last layout, leave the outputs untouched.
    x = y = -1;
    EXPECT_FALSE(stack->GetOffsetForChild(root, x, y));
    ControlBase* late = Make(20, 10);
    // Adding a child makes the whole position list stale. The lookup then refuses even B, which
    // had a valid place a moment ago, until the next layout.
    stack->AddChild(late);
    EXPECT_FALSE(stack->GetOffsetForChild(b, x, y));
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(late->GetParentRelativeOffset(), ZhqVector2(10, 20)) << "plain-parent placement until laid out";
    // The next update lays it out.
    stack->Update(0.0f);
    // Two stacked children of 10 with spacing 5 come before it: 20 + 15 + 15 = 50. The outside
    // child between them takes no room.
    EXPECT_EQ(late->GetParentRelativeOffset(), ZhqVector2(10, 50));
    // Update has to clear the flag, or the stack would go on counting as not laid out.
    EXPECT_TRUE((stack->GetFlags() & StackControl::kNeedsSize) == 0);

    // SetPadding lays out at once; SetWrapWidth waits for the next layout.
    stack->SetPadding(1);
    // With spacing 1, B moves to 20 + 10 + 1 = 31 without any call to Update.
    EXPECT_EQ(b->GetParentRelativeOffset(), ZhqVector2(10, 31));
    stack->SetWrapWidth(25);
    // Setting a wrap width also sets the wrap direction to down, and this can be seen before the
    // next layout.
    EXPECT_EQ(stack->GetWrapGrowth(), 1);
    // Still one column with the new spacing, 20 + 2 * 11 = 42; the limit of 25 has not been
    // applied.
    EXPECT_EQ(late->GetParentRelativeOffset(), ZhqVector2(10, 42));
}

// Laying out the outer stack lays out the inner one on the way, so the two passes must not disturb
// each other. The inner stack built on its own gives the expected text.
TEST_F(StackControlTest, NestedStackLaysOutAsAlone)
{
    const char* inner = R"(<Stack ID="In" StackGrowth="Right" WrapWidth="50" Padding="4">)"
                        R"(<Container ID="a" Size="20,10"/><Container ID="b" Size="20,10"/>)"
                        R"(<Container ID="c" Size="20,10"/></Stack>)";
    StackControl* alone = BuildStack(inner);
    ASSERT_NE(alone, nullptr);
    StackControl* outer =
        BuildStack(std::string(R"(<Stack StackGrowth="Right" WrapWidth="60" Padding="3">)") +
                   R"(<Container ID="A" Size="25,10"/>)" + inner + R"(<Container ID="B" Size="25,10"/></Stack>)");
    ASSERT_NE(outer, nullptr);
    auto* nested = static_cast<StackControl*>(outer->GetChildAt(1));
    ASSERT_EQ(nested->GetType(), StackControl::kTypeCode);
    // Alone, the inner stack fits two children, 24 + 24 = 48 within 50, and wraps the third to y =
    // 14, which makes it 44 by 24.
    EXPECT_EQ(StackDump(*nested), StackDump(*alone));
    // The nested stack would reach 28 + 44 + 3 = 75, past 60, so it wraps to 10 + 3 = 13. B would
    // reach 47 + 25 + 3 = 75 as well and goes to 13 + 24 + 3 = 40.
    EXPECT_EQ(StackDump(*outer), "size=(44,50) origin=(0,0) A=(0,0) In=(0,13) B=(0,40)");
}

// Records where drawing and input reach it.
class StackProbe : public ControlBase
{
public:
    // Keeps a reference to the log and the bare name pointer, so both must outlive the probe. The
    // fixed size of 20 by 10 gives the stack something to lay out.
    explicit StackProbe(std::vector<std::string>& log, const char* name) : m_Log(log), m_Name(name)
    {
        SetSizeVal(20, 10);
    }
    void Render(Graphics::CommandStream*, const ZhqVector2& position, const float& alpha, const float&,
                const float&) override
    {
        Note("draw", position, alpha);
    }
    // Logged under another word than Render, so the expected list shows which of the two drawing
    // paths reached the probe.
    void ClipRender(Graphics::CommandStream*, const ZhqVector2& position, const float& alpha, const float&,
                    const float&, const KilnUI::AABB&) override
    {
        Note("clip", position, alpha);
    }
    // The result tells the caller whether the input was taken. Input carries no alpha, so a
    // constant 1 fills that column of the log.
    bool ProcessInput(const KilnUI::InputStruct&, const ZhqVector2& position) override
    {
        Note("input", position, 1.0f);
        return takeInput;
    }
    // Off by default, so input passes on to the next child until a test sets it.
    bool takeInput = false;

private:
    void Note(const char* what, const ZhqVector2& at, float alpha)
    {
        char line[96];
        std::snprintf(line, sizeof(line), "%s %s (%g,%g) %g", what, m_Name, at.x, at.y, alpha);
        m_Log.emplace_back(line);
    }
    // Shared by all probes of a test, which is what makes the order of calls between different
    // probes visible.
    std::vector<std::string>& m_Log;
    const char* m_Name;
};

TEST_F(StackControlTest, DrawingAndInputAtStackedPositions)
{
    // The stack's only XML child is anchored outside on x. Alpha 0.5 must show up in each draw and
    // clip entry.
    StackControl* stack = BuildStack(R"(<Stack Offset="100,200" Padding="5" StackGrowth="Up" Alpha="0.5">)"
                                     R"(<Container ID="O" Size="20,10" AnchorSide="O,I"/></Stack>)");
    ASSERT_NE(stack, nullptr);
    // Declared before the probes, because each of them holds a reference to it.
    std::vector<std::string> log;
    StackProbe a(log, "a"), b(log, "b"), hidden(log, "h"), o(log, "o");
    // No entry with "h" appears in the expected list: a hidden child is neither drawn nor offered
    // input.
    hidden.SetHide(true);
    // Placed inside the outside container, so its entries show the position that container passes
    // on.
    stack->GetChildAt(0)->AddChild(&o);
    stack->AddChild(&a);
    stack->AddChild(&b);
    stack->AddChild(&hidden);
    // Before the next layout the new children have no place: only the outside child draws,
    // at the stack's own position.
    stack->Render(nullptr, ZhqVector2(1, 2), 1.0f, 1.0f, 1.0f);
    stack->Update(0.0f);
    // Two probes of 10 and one spacing of 5; the hidden probe and the outside child add nothing.
    ASSERT_EQ(stack->GetSizeY(), 25.0f);
    // The origin moves to the bottom edge (200 + 25) at the next anchoring.
    stack->ReprocessAnchoring();
    EXPECT_EQ(stack->GetOrigin(), ZhqVector2(100, 225));
    stack->Render(nullptr, ZhqVector2(1, 2), 1.0f, 1.0f, 1.0f);
    // The box ends at y = 216. Probe a starts at 217 and is skipped, while b covers 202 to 212 and
    // is drawn.
    const KilnUI::AABB clip{0, 0, 2000, 216};
    stack->ClipRender(nullptr, ZhqVector2(1, 2), 1.0f, 1.0f, 1.0f, clip);
    KilnUI::InputStruct input;
    // Nobody takes the input, so it runs through the children from last to first and the stack
    // returns false.
    EXPECT_FALSE(stack->ProcessInput(input, ZhqVector2(1, 2)));
    b.takeInput = true;
    // Probe b is asked first and takes the input, so a and o are not asked and the log gains a
    // single entry.
    EXPECT_TRUE(stack->ProcessInput(input, ZhqVector2(1, 2)));
    // The positions add the passed (1,2) to the origin (100,225): a is at 227 - 10 = 217 and b at
    // 227 - 25 = 202. The outside child uses the stack's own corner and lies its width to the
    // left, 101 - 20 = 81. The first entry comes from the Render call made before the layout.
    const std::vector<std::string> expected = {
        "draw o (81,202) 0.5",  "draw o (81,202) 0.5", "draw a (101,217) 0.5", "draw b (101,202) 0.5",
        "clip o (81,202) 0.5",
        "clip b (101,202) 0.5", // a lies below the clip box
        "input b (101,202) 1",  "input a (101,217) 1", "input o (81,202) 1",   "input b (101,202) 1",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(StackControlTest, ChildrenAnchorToTheStartOfTheGrowthAxis)
{
    // An outside child keeps its anchoring on that axis.
    StackControl* stack = BuildStack(R"(<Stack Padding="2"><Container ID="A" Size="10,10" AnchorSide="I,O"/>)"
                                     R"(<Container ID="B" Size="10,10" Anchor="L,B"/></Stack>)");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetChildAt(0)->GetLayoutFlags() & 0x20u, 0x20u);
    EXPECT_EQ(stack->GetChildAt(1)->GetLayoutFlags() & 0x18u, 0u) << "bottom anchor cleared";
    // A is anchored outside on y and takes no room, so B starts at 0 and the size is B's alone.
    EXPECT_EQ(StackDump(*stack), "size=(10,10) origin=(0,0) A=(0,0) B=(0,0)");
}

TEST_F(StackControlTest, HostileStacks)
{
    // 10,000 children in one wrapping stack, NaN sizes, a huge padding and wrap width.
    std::string wide = R"(<Stack StackGrowth="Right" WrapWidth="100" Padding="3">)";
    for (int i = 0; i < 10000; ++i)
        wide += R"(<Container Size="7,5"/>)";
    wide += "</Stack>";
    StackControl* stack = BuildStack(wide);
    ASSERT_NE(stack, nullptr);
    // One position per child; the size checks below mean little if this fails.
    ASSERT_EQ(stack->GetChildPositions().size(), 10000u);
    // Ten children of 10 per row of 100: 1,000 rows of 8.
    EXPECT_EQ(stack->GetSizeX(), 97.0f);
    // Each row is 5 high plus 3 of spacing, and the last spacing is not counted, as with the width
    // of 10 * 10 - 3 = 97.
    EXPECT_EQ(stack->GetSizeY(), 1000.0f * 8.0f - 3.0f);

    StackControl* odd = BuildStack(R"(<Stack Padding="2147483647" WrapWidth="parent+40000">)"
                                   R"(<Container Size="nan,nan"/><Container Size="inf,5"/>)"
                                   R"(<Container Size="-5,-5"/><Container Size="5,5"/></Stack>)");
    ASSERT_NE(odd, nullptr);
    // Only the number of positions is fixed for sizes like these. For the rest it is enough that
    // the layout and the calls below return.
    EXPECT_EQ(odd->GetChildPositions().size(), 4u);
    // The smallest 32-bit int, written as a subtraction because 2147483648 does not fit an int
    // before the minus sign is applied.
    odd->SetPadding(-2147483647 - 1);
    odd->SetWrapWidth(-5);
    // Called by hand, since SetWrapWidth alone leaves the negative limit waiting for the next
    // layout.
    odd->CalculateSize();
}
} // namespace
