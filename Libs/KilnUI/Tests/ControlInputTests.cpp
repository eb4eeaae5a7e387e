// Control input: hit tests, the walk over the children, mouse consumption and focus search.
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Tests/LayoutTestSupport.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <vector>

namespace
{
using KilnUI::ControlBase;

// A heap control with a chosen focus stop that records the input it sees.
class StopControl : public ControlBase
{
public:
    explicit StopControl(int32_t stop, std::vector<int32_t>* trace = nullptr) : m_iStop(stop), m_pTrace(trace)
    {
        // With this flag the control counts as owned by its parent, like controls built from XML.
        SetFlags(OWNED_BY_PARENT);
    }
    void DestroyControl() override
    {
        // The object leaves the script system's live list before its memory goes; the other way
        // round the list would hold a dangling pointer. The delete means instances must come from
        // new.
        LuaSystem::LiveObjects::UnregisterAll(this);
        delete this;
    }
    int32_t GetFocusStop() const override { return m_iStop; }
    // Sets group bits directly, without going through XML. Bits can be added this way but not
    // cleared.
    void AddMouseBits(uint32_t bits) { m_uMouseFlags |= bits; }
    bool HasFocus() const override { return m_bFocus; }
    // Notes the visit, carries out a pending removal, and then runs the normal handling. The base
    // call comes first in the return, so this control's own children see the input even when
    // m_bConsume is set.
    bool ProcessInput(const KilnUI::InputStruct& input, const ZhqVector2& position) override
    {
        if (m_pTrace)
            m_pTrace->push_back(m_iStop);
        if (m_pVictim)
        {
            ControlBase* victim = m_pVictim;
            // Cleared before the removal, so one setting removes one sibling and a later event
            // does not try again.
            m_pVictim = nullptr;
            m_pParentOfVictim->RemoveChild(victim);
        }
        return ControlBase::ProcessInput(input, position) || m_bConsume;
    }
    int32_t m_iStop;
    std::vector<int32_t>* m_pTrace;
    bool m_bFocus = false;
    bool m_bConsume = false;
    ControlBase* m_pVictim = nullptr;
    // Must be set whenever m_pVictim is. The removed control is not destroyed here; that is left
    // to the test.
    ControlBase* m_pParentOfVictim = nullptr;
};

class ControlInputTest : public KilnUITest::LayoutTest
{
protected:
    static KilnUI::InputStruct Input(uint8_t type)
    {
        KilnUI::InputStruct input;
        input.m_uMessageType = type;
        return input;
    }
};

// The control covers x 10 to 110 and y 10 to 60. Its left and top edges belong to it, its right
// and bottom edges do not: 109 hits and 110 misses.
TEST_F(ControlInputTest, HitTestsUseTheAnchoredRectangleAndTheClipBox)
{
    ControlBase* control = Keep(Make(100, 50, 10, 10));
    control->Initialize();
    struct Case
    {
        float x, y;
        bool hit;
        bool clipped; // inside the clip box (0..60, 0..40) as well
    };
    // The clip box includes its far edges, unlike the control: 60,40 passes and 61,40 is cut off.
    const Case cases[] = {
        {10, 10, true, true},   {109, 59, true, false}, {110, 10, false, false}, {9, 10, false, false},
        {50, 60, false, false}, {60, 40, true, true},   {61, 40, true, false},
    };
    // The order is left, right, top, bottom.
    const ZhqVector4 clip{0, 60, 0, 40};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(control->TestHit(ZhqVector2(c.x, c.y), ControlBase::NO_OFFSET), c.hit);
        EXPECT_EQ(control->ClipTestHit(ZhqVector2(c.x, c.y), ControlBase::NO_OFFSET, clip), c.clipped);
    }
    // The parent's origin moves the rectangle.
    EXPECT_TRUE(control->TestHit(ZhqVector2(115, 65), ZhqVector2(6, 6)));
    EXPECT_FALSE(control->TestHit(ZhqVector2(10, 10), ZhqVector2(6, 6)));
}

// DoConsumeMouse has two forms. One takes the parent's origin and checks the pointer and the
// disabled state itself; the other takes the caller's word for the hit and ignores whether the
// control is disabled.
TEST_F(ControlInputTest, ConsumeBitsByTypeAndDisabledState)
{
    ControlBase* control = Keep(Make(100, 50));
    control->Initialize();
    m_Manager->SetMousePos(5, 5);
    struct Case
    {
        bool button, move, wheel;
        uint8_t type;
        bool consumed; // by the hit form at the pointer
        bool byHit;    // by the form given hit = true
    };
    // Each consume bit answers to its own message types: 13, 18 and 29 for the button, 12 and 28
    // for movement, 22 for the wheel. Types 30 and 37 are consumed only in the form given a hit,
    // and 19, 20 and 21 in neither form even with the three bits set.
    const Case cases[] = {
        {true, false, false, 13, true, true},    {true, false, false, 18, true, true},
        {true, false, false, 29, true, true},    {true, false, false, 30, false, true},
        {true, true, true, 19, false, false},    {true, true, true, 20, false, false},
        {true, true, true, 21, false, false},    {false, true, false, 12, true, true},
        {false, true, false, 28, true, true},    {false, true, false, 13, false, false},
        {false, false, true, 22, true, true},    {false, false, true, 37, false, true},
        {false, false, false, 12, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.type) << " " << c.button << c.move << c.wheel);
        control->SetConsumeMouseButton(c.button);
        control->SetConsumeMouseOver(c.move);
        control->SetConsumeMouseWheel(c.wheel);
        // The previous row left the control disabled.
        control->SetDisabled(false);
        EXPECT_EQ(control->DoConsumeMouse(c.type, ControlBase::NO_OFFSET), c.consumed);
        EXPECT_EQ(control->DoConsumeMouse(c.type, true), c.byHit);
        EXPECT_FALSE(control->DoConsumeMouse(c.type, false));
        control->SetDisabled(true);
        EXPECT_FALSE(control->DoConsumeMouse(c.type, ControlBase::NO_OFFSET));
        EXPECT_EQ(control->DoConsumeMouse(c.type, true), c.byHit);
    }
    // Outside the rectangle nothing is consumed.
    control->SetDisabled(false);
    control->SetConsumeMouseButton(true);
    // The control is 100 wide, so x = 100 is the first position outside it.
    m_Manager->SetMousePos(100, 5);
    EXPECT_FALSE(control->DoConsumeMouse(13, ControlBase::NO_OFFSET));
}

TEST_F(ControlInputTest, ChildrenTopmostFirstSkipHiddenAndStopOnChangedChildren)
{
    std::vector<int32_t> trace;
    ControlBase* parent = Keep(Make(200, 100));
    // The focus stop numbers double as names in the trace.
    auto* first = new StopControl(1, &trace);
    auto* hidden = new StopControl(2, &trace);
    auto* last = new StopControl(3, &trace);
    parent->AddChild(first);
    parent->AddChild(hidden);
    parent->AddChild(last);
    hidden->SetHide(true);
    parent->Initialize();
    // With the pointer far outside, no control consumes by position, and the results below come
    // from the children's handlers alone.
    m_Manager->SetMousePos(500, 500);

    EXPECT_FALSE(parent->ProcessInput(Input(12), ControlBase::NO_OFFSET));
    // Children are asked from the last added to the first, and the hidden one is left out.
    EXPECT_EQ(trace, (std::vector<int32_t>{3, 1}));

    // The topmost child consumes: the walk stops there.
    trace.clear();
    last->m_bConsume = true;
    EXPECT_TRUE(parent->ProcessInput(Input(13), ControlBase::NO_OFFSET));
    EXPECT_EQ(trace, (std::vector<int32_t>{3}));

    // A handler that removes a sibling ends the walk as consumed.
    trace.clear();
    last->m_bConsume = false;
    // The handler of "last" removes "first" and returns false. The changed child list alone makes
    // the parent report the event as consumed, and "first" never sees it.
    last->m_pVictim = first;
    last->m_pParentOfVictim = parent;
    EXPECT_TRUE(parent->ProcessInput(Input(13), ControlBase::NO_OFFSET));
    EXPECT_EQ(trace, (std::vector<int32_t>{3}));
    EXPECT_EQ(parent->GetNumChildren(), 2);
    // The removed control no longer has a parent to destroy it.
    first->DestroyControl();

    // The parent itself consumes by its bits when no child took the event.
    m_Manager->SetMousePos(50, 50);
    parent->SetConsumeMouseButton(true);
    EXPECT_TRUE(parent->ProcessInput(Input(13), ControlBase::NO_OFFSET));
    // Type 19 is not consumed by the button bit, even with the pointer over the parent.
    EXPECT_FALSE(parent->ProcessInput(Input(19), ControlBase::NO_OFFSET));
}

TEST_F(ControlInputTest, FocusSearchWrapsAndSkipsDisabledAndHiddenStops)
{
    struct Case
    {
        std::vector<int32_t> stops;
        int32_t current;
        bool backwards;
        int32_t expected; // -1: none
    };
    // Forwards, the search takes the lowest stop above the current one, 7 after 5, and wraps to
    // the lowest when none is left, 2 in {2, 3}. Backwards it takes the highest below and wraps to
    // the highest, 9 in {7, 9}.
    const Case cases[] = {
        {{2, 7, 9}, 5, false, 7}, {{2, 3}, 5, false, 2}, {{}, 5, false, -1},
        {{2, 7, 9}, 5, true, 2},  {{7, 9}, 5, true, 9},  {{9, 7, 7}, 5, false, 7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.current << (c.backwards ? " back" : " fwd"));
        ControlBase* root = Keep(Make(10, 10));
        ControlBase* nest = Make(10, 10);
        root->AddChild(nest);
        // Stops at odd indexes go one level deeper, so the order has to come from the numbers and
        // not from the place in the tree. With two equal stops either control is accepted, as only
        // the number is compared.
        for (size_t i = 0; i < c.stops.size(); ++i)
            (i % 2 ? nest : root)->AddChild(new StopControl(c.stops[i]));
        ControlBase* found = root->FindNextFocus(c.current, c.backwards);
        EXPECT_EQ(found ? found->GetFocusStop() : -1, c.expected);
    }

    // Disabled and hidden stops are skipped, but their children are searched.
    ControlBase* root = Keep(Make(10, 10));
    auto* disabled = new StopControl(6);
    auto* hidden = new StopControl(7);
    auto* inner = new StopControl(8);
    root->AddChild(disabled);
    root->AddChild(hidden);
    hidden->AddChild(inner);
    disabled->SetDisabled(true);
    hidden->SetHide(true);
    EXPECT_EQ(root->FindNextFocus(5, false), inner);

    // The current focus: a focused direct child before any deeper one.
    EXPECT_EQ(root->FindCurrentFocus(), nullptr);
    inner->m_bFocus = true;
    // Unlike the search for the next stop, this one also finds controls that are disabled or lie
    // under a hidden parent.
    EXPECT_EQ(root->FindCurrentFocus(), inner);
    disabled->m_bFocus = true;
    EXPECT_EQ(root->FindCurrentFocus(), disabled);
}

TEST_F(ControlInputTest, MouseOverGroupBitsOnGrantAndLoss)
{
    ControlBase* parent = Keep(Make(100, 100));
    struct Member
    {
        const char* name;
        uint32_t group;
        bool hiddenOver;
        bool hiddenOut;
    };
    // The table gives the expected SKIPPED state of each group with the mouse over the parent and
    // after it has left. A control in no group is never touched.
    const Member members[] = {
        {"show on out", 0x1, true, false},
        {"show on over", 0x2, false, true},
        {"hide on over", 0x4, true, false},
        {"no group", 0x0, false, false},
    };
    std::vector<ControlBase*> children;
    for (const Member& m : members)
    {
        // The stop number plays no part in this test.
        auto* child = new StopControl(-1);
        parent->AddChild(child);
        child->AddMouseBits(m.group);
        children.push_back(child);
    }
    parent->GrantedMouseOver();
    EXPECT_TRUE(parent->HasMouseOver());
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ((children[i]->GetFlags() & ControlBase::SKIPPED) != 0, members[i].hiddenOver) << members[i].name;
    parent->LostMouseOver();
    EXPECT_FALSE(parent->HasMouseOver());
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ((children[i]->GetFlags() & ControlBase::SKIPPED) != 0, members[i].hiddenOut) << members[i].name;

    // A disabled control keeps its children as they are, but still takes and gives up the bit.
    parent->SetDisabled(true);
    parent->GrantedMouseOver();
    EXPECT_TRUE(parent->HasMouseOver());
    // The children still have the state from the last loss, so the "out" column applies although
    // the mouse is over the parent.
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ((children[i]->GetFlags() & ControlBase::SKIPPED) != 0, members[i].hiddenOut) << members[i].name;
    parent->LostMouseOver();
    EXPECT_FALSE(parent->HasMouseOver());
}
} // namespace
