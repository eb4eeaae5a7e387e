// The modal stack, the popup queue, the routing order of the manager, the mouse-over list,
// controls destroyed while input runs, and whole-UI update events.
#include "KilnUI/Context.h"
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Core/ChildList.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Tests/LayoutTestSupport.h"
#include "LuaSystem/Exposure/LiveObjects.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using KilnUI::ContextBase;
using KilnUI::ControlBase;
using KilnUI::InputStruct;
using Trace = std::vector<std::string>;

// A heap control that records what reaches it under a name and takes what it is told to.
// Not owned by its parent: a destroyed parent only unlinks it.
class RouteProbe : public ControlBase
{
public:
    // The trace is borrowed and must outlive the probe. The name is also the text written to it.
    RouteProbe(const char* name, Trace* trace) : m_Name(name), m_pTrace(trace) {}
    // Unregisters while the object still exists, then frees it. Because of the delete, a probe
    // must come from new and must not be touched after this call.
    void DestroyControl() override
    {
        LuaSystem::LiveObjects::UnregisterAll(this);
        delete this;
    }
    // The name is recorded before anything else, so the trace shows the order of arrival even when
    // this input destroys a control.
    bool ProcessInput(const InputStruct& input, const ZhqVector2& position) override
    {
        m_pTrace->push_back(m_Name);
        if (m_pDestroyOnInput)
        {
            ControlBase* victim = m_pDestroyOnInput;
            // Cleared before the call, so each order to destroy is carried out once, however many
            // inputs follow.
            m_pDestroyOnInput = nullptr;
            victim->DestroyControl();
            // Not taken: the walk above goes on over the destroyed control.
            return false;
        }
        // The base call stands on the left so that it runs even when m_bTake is set; the other way
        // round, a taking probe would skip the base handling.
        return ControlBase::ProcessInput(input, position) || m_bTake;
    }
    // Writes "+name" before the base call and before the victim goes, so a grant that destroys the
    // probe's own parent is still in the trace.
    void GrantedMouseOver() override
    {
        m_pTrace->push_back("+" + m_Name);
        ControlBase::GrantedMouseOver();
        if (m_pDestroyOnEnter)
        {
            ControlBase* victim = m_pDestroyOnEnter;
            m_pDestroyOnEnter = nullptr;
            victim->DestroyControl();
        }
    }
    void LostMouseOver() override
    {
        m_pTrace->push_back("-" + m_Name);
        ControlBase::LostMouseOver();
    }
    // Adds bits and clears none, so a bit set early in a test holds for the rest of the probe's
    // life.
    void SetMouseBits(uint32_t bits) { m_uMouseFlags |= bits; }
    std::string m_Name;
    Trace* m_pTrace;
    // Forces the result of ProcessInput to true. When false, the base class alone decides, for
    // example through the mouse bits.
    bool m_bTake = false;
    ControlBase* m_pDestroyOnInput = nullptr;
    ControlBase* m_pDestroyOnEnter = nullptr;
};

// A keyboard focus that records the drop test.
class RouteEditBox : public KilnUI::EditBoxControl
{
public:
    explicit RouteEditBox(Trace* trace) : m_pTrace(trace) {}
    // Replaces the base test without calling it, so the trace shows when the manager asks and the
    // box itself does nothing about its focus.
    void TestDropFocus() override { m_pTrace->push_back("drop?"); }
    Trace* m_pTrace;
};

// The state behind a registered processor. The delegate holds its address, so a test can change
// take after registration and the next input sees it.
struct ProcessorProbe
{
    std::string name;
    Trace* trace;
    bool take;
};

// The object must be the ProcessorProbe given to the delegate, as the cast from void* is
// unchecked.
bool RecordProcessor(void* object, const InputStruct&)
{
    auto* probe = static_cast<ProcessorProbe*>(object);
    probe->trace->push_back(probe->name);
    return probe->take;
}

// Appends each state to the vector given at subscription, so a test sees the whole history and not
// just the latest value. The vector must hold uint32_t, since the cast is unchecked.
void RecordWorldState(void* object, const void* payload)
{
    static_cast<std::vector<uint32_t>*>(object)->push_back(
        static_cast<const UIEvent::UIE_MouseOverWorldData*>(payload)->m_uState);
}

void RecordSystemUpdate(void* object, const void* payload)
{
    static_cast<std::vector<int32_t>*>(object)->push_back(
        static_cast<const UIEvent::UIE_SystemUpdateUIData*>(payload)->m_iKind);
}

// Owns what the tests create through two lists that TearDown walks. A test that destroys a context
// or probe itself must take it off its list with Forget or Drop, or it would be destroyed twice.
class ModalRoutingTest : public KilnUITest::LayoutTest
{
protected:
    void SetUp() override
    {
        KilnUI::UIEventSystem::ResetForTests();
        LayoutTest::SetUp();
    }
    // Works from the outside in: first the modal stack and popup queue are emptied, then the
    // contexts leave the roots and are destroyed, and the probes go last. The probes need their
    // own pass because a destroyed parent only unlinks them.
    void TearDown() override
    {
        m_Manager->PopAllInterrupts();
        for (ContextBase* context : m_Contexts)
        {
            // Called for contexts that were not added as roots too, as the list does not tell them
            // apart.
            m_Manager->RemoveRootContext(context);
            context->DestroyControl();
        }
        for (ControlBase* probe : m_Probes)
            probe->DestroyControl();
        LayoutTest::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }
    // A pooled context covering the screen, destroyed at the end unless a test does it.
    ContextBase* NewContext(bool root = true)
    {
        // Pass root as false for a context meant as a popup or as the holder of a modal; otherwise
        // the root walk would reach it as well and its probes would show up twice in the trace.
        ContextBase* context = ContextBase::Create();
        context->SetSizeVal(1280, 720);
        m_Contexts.push_back(context);
        if (root)
            m_Manager->AddRootContext(context);
        return context;
    }
    // The context must still be in the list, because erasing the end iterator is undefined. The
    // search compares addresses and reads nothing from the context, so it can also follow the
    // destruction.
    void Forget(ContextBase* context) { m_Contexts.erase(std::find(m_Contexts.begin(), m_Contexts.end(), context)); }
    // With a null parent the probe hangs in no tree, so input reaches it only if a test hands it
    // to the manager directly, for example as drag focus.
    RouteProbe* Probe(const char* name, ControlBase* parent, float w = 100, float h = 100, float x = 0, float y = 0)
    {
        auto* probe = new RouteProbe(name, &m_Trace);
        probe->SetSizeVal(w, h);
        probe->SetOffsetVal(x, y);
        if (parent)
            parent->AddChild(probe);
        m_Probes.push_back(probe);
        return probe;
    }
    void Drop(ControlBase* probe) { m_Probes.erase(std::find(m_Probes.begin(), m_Probes.end(), probe)); }
    // Sets the manager's own pointer position before sending the message, so both agree. The
    // result tells whether the input was taken.
    bool MoveTo(float x, float y)
    {
        m_Manager->SetMousePos(x, y);
        return m_Manager->ProcessInput(InputStruct::Pointer(12, static_cast<int16_t>(x), static_cast<int16_t>(y)));
    }
    // Clicks where the manager believes the pointer to be, so a test chooses the spot with an
    // earlier MoveTo.
    bool Click()
    {
        const ZhqVector2 at = m_Manager->GetMouseState().position;
        return m_Manager->ProcessInput(
            InputStruct::Pointer(13, static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), InputStruct::kLeftButton));
    }

    Trace m_Trace;
    std::vector<ContextBase*> m_Contexts;
    std::vector<ControlBase*> m_Probes;
};

TEST_F(ModalRoutingTest, PopupQueueOrderAndPriorities)
{
    ContextBase* a = NewContext(false);
    ContextBase* b = NewContext(false);
    ContextBase* c = NewContext(false);
    // All three start hidden, so a context that shows up as shown was shown by the queue.
    a->SetHide(true);
    b->SetHide(true);
    c->SetHide(true);
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    // Prints the queued contexts in the fixed order A, B, C, not in queue order; who is in front
    // shows only in the star. "A5h B5s* " means A waits hidden at 5 while B is shown and current.
    auto state = [&] {
        std::string text;
        for (ContextBase* context : {a, b, c})
        {
            const char name = context == a ? 'A' : context == b ? 'B' : 'C';
            if (!m.IsInPopupQueue(context))
                continue;
            text += name;
            text += std::to_string(m.GetPopupPriority(context));
            text += context->IsHidden() ? "h" : "s";
            text += m.GetCurrentPopup() == context ? "* " : " ";
        }
        return text;
    };
    // The steps build on each other: every expectation includes what earlier steps left in the
    // queue, so they cannot be reordered or run alone.
    struct Step
    {
        const char* what;
        std::function<void()> call;
        const char* expected; // queued contexts A, B, C: priority, hidden/shown, * current
    };
    // Equal priority goes in front, as B 5 does before A 5. Queueing again can raise a priority (5
    // to 8) but not lower it (5 stays at 3). 9999 copies the head's 8 and so lands in front of A,
    // while 10000 is stored as 0 and waits.
    const Step steps[] = {
        {"A 5", [&] { m.QueuePopup(a, 5); }, "A5s* "},
        {"B 5 goes before A", [&] { m.QueuePopup(b, 5); }, "A5h B5s* "},
        {"dequeue B shows A", [&] { m.DequeuePopup(b); }, "A5s* "},
        {"A 3 lowers nothing", [&] { m.QueuePopup(a, 3); }, "A5s* "},
        {"A 8 raises", [&] { m.QueuePopup(a, 8); }, "A8s* "},
        {"B 10000 counts as 0", [&] { m.QueuePopup(b, 10000); }, "A8s* B0h "},
        {"C 9999 takes the head's priority", [&] { m.QueuePopup(c, 9999); }, "A8h B0h C8s* "},
        {"null does nothing",
         [&] {
             m.QueuePopup(nullptr, 1);
             m.DequeuePopup(nullptr);
         },
         "A8h B0h C8s* "},
        {"dequeue a waiting one", [&] { m.DequeuePopup(b); }, "A8h C8s* "},
        {"dequeue the current one", [&] { m.DequeuePopup(c); }, "A8s* "},
    };
    for (const Step& step : steps)
    {
        step.call();
        EXPECT_EQ(state(), step.expected) << step.what;
    }
    EXPECT_TRUE(a->GetFlags() & ContextBase::IN_POPUP_QUEUE);
    EXPECT_FALSE(c->GetFlags() & ContextBase::IN_POPUP_QUEUE) << "dequeued";
    EXPECT_TRUE(a->GetFlags() & ControlBase::SKIPPED) << "the current popup is driven by the manager";

    // The current popup takes input before the roots; a disabled queue keeps it but skips it.
    RouteProbe* inPopup = Probe("popup", a);
    RouteProbe* inRoot = Probe("root", NewContext());
    inPopup->m_bTake = true;
    // The popup takes the first move, so the root does not see it. With the queue disabled the
    // second move skips the popup, which gives one entry each.
    EXPECT_TRUE(MoveTo(10, 10));
    m.DisablePopupQueue(true);
    MoveTo(11, 11);
    EXPECT_EQ(m_Trace, (Trace{"popup", "root"}));
    EXPECT_EQ(m.GetCurrentPopup(), a);
    (void)inRoot;

    // Unlike DequeuePopup, this empties the queue but leaves the context's flag set, so the flag
    // alone does not prove membership.
    m.PopAllInterrupts();
    EXPECT_TRUE(m.IsPopupQueueEmpty());
    EXPECT_TRUE(a->IsHidden());
    EXPECT_TRUE(a->GetFlags() & ContextBase::IN_POPUP_QUEUE) << "kept, as callers may read it";
}

TEST_F(ModalRoutingTest, ModalStackPushPopAndInputBlocking)
{
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    ContextBase* root = NewContext();
    RouteProbe* under = Probe("root", root);
    // The holder is neither a root nor visible, so input can reach its probes only through the
    // modal stack.
    ContextBase* holder = NewContext(false);
    RouteProbe* a = Probe("A", holder);
    RouteProbe* b = Probe("B", holder);
    holder->SetHide(true);
    a->SetHide(true);

    m.PushModal(a, false);
    EXPECT_TRUE(m.IsTopModal(a));
    EXPECT_FALSE(a->IsHidden()) << "a pushed control is shown";
    EXPECT_TRUE(holder->IsHidden()) << "its context is left alone";
    EXPECT_EQ(a->GetFlags() & (ControlBase::SKIPPED | ControlBase::MODAL), ControlBase::SKIPPED | ControlBase::MODAL);

    // A visible modal that takes nothing still blocks the roots; with 0x200 it lets them have it.
    Click();
    EXPECT_EQ(m_Trace, (Trace{"A"}));
    // The bit stays on A for the rest of the test, which is why later clicks can also reach the
    // root.
    a->SetMouseBits(ContextBase::MODAL_PASSES_INPUT);
    m_Trace.clear();
    Click();
    EXPECT_EQ(m_Trace, (Trace{"A", "root"}));

    // One run of pops against a stack of one. PopModal hides the control at once but only counts
    // the removal as pending; Update carries it out. Popping A twice therefore leaves 1 pending,
    // and popping B, which is not on the stack, leaves 0 pending and A in place.
    struct Case
    {
        const char* what;
        std::vector<ControlBase*> pops;
        size_t pending; // after the pops
        size_t stackAfterUpdate;
    };
    // The stack holds [A] before each case.
    const Case cases[] = {
        {"a pop", {a}, 1, 0},
        {"twice counts once", {a, a}, 1, 0},
        {"not on the stack: hidden, not pending", {b}, 0, 1},
        {"a stranger does not use up the quota", {b, a}, 1, 0},
    };
    // A is still on the stack from the checks above; the cases need it empty, and the removal
    // takes effect in Update.
    m.PopModal(a);
    m.Update(0.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Shown again for each case, so finding B hidden afterwards proves that this case's pop
        // did it.
        b->SetHide(false);
        m.PushModal(a, true);
        ASSERT_EQ(m.GetModalStackSize(), 1u);
        for (ControlBase* control : c.pops)
            m.PopModal(control);
        EXPECT_EQ(m.GetPendingModalPopCount(), c.pending);
        EXPECT_TRUE(c.pops.back()->IsHidden());
        EXPECT_FALSE(c.pops.back()->IsModal());
        m.Update(0.0f);
        EXPECT_EQ(m.GetModalStackSize(), c.stackAfterUpdate);
        // Empties the stack for the next case. It matters for the case that pops only B, where A
        // is still there.
        m.PopModal(a);
        m.Update(0.0f);
        EXPECT_TRUE(m.IsModalStackEmpty());
    }

    // A pending pop leaves the control hidden on the stack: input goes past it.
    m.PushModal(a, false);
    m.PopModal(a);
    m_Trace.clear();
    Click();
    EXPECT_EQ(m_Trace, (Trace{"root"}));
    // A push cancels the pending pop.
    m.PushModal(a, false);
    EXPECT_EQ(m.GetPendingModalPopCount(), 0u);
    // A pop still pending would be carried out here, so A being on the stack afterwards proves
    // that the push cancelled it.
    m.Update(0.0f);
    EXPECT_TRUE(m.IsModal(a));
    m.PushModal(b, false);
    EXPECT_TRUE(m.IsTopModal(b) && m.IsModal(a) && !m.IsTopModal(a));
    m.PopAllInterrupts();
    EXPECT_TRUE(m.IsModalStackEmpty());
    EXPECT_TRUE(a->IsModal()) << "flags stay after PopAllInterrupts";
    (void)under;
}

TEST_F(ModalRoutingTest, RoutingOrderProcessorsAndRoots)
{
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    Trace& trace = m_Trace;
    // All four start without taking, so the first inputs run the whole route and the trace shows
    // every stop.
    ProcessorProbe pre1{"pre1", &trace, false}, pre2{"pre2", &trace, false};
    ProcessorProbe post1{"post1", &trace, false}, post2{"post2", &trace, false};
    using Delegate = KilnUI::KilnUI_UIManager::InputDelegate;
    m.AddInputPreProcessor(Delegate(&pre1, &RecordProcessor));
    m.AddInputPreProcessor(Delegate(&pre2, &RecordProcessor));
    m.AddInputPreProcessor(Delegate(&pre2, &RecordProcessor)); // duplicates allowed
    m.AddInputPostProcessor(Delegate(&post1, &RecordProcessor));
    m.AddInputPostProcessor(Delegate(&post2, &RecordProcessor));

    ContextBase* older = NewContext();
    ContextBase* newer = NewContext();
    RouteProbe* first = Probe("older", older);
    Probe("newer", newer);
    RouteProbe* drag = Probe("drag", nullptr);
    ContextBase* holder = NewContext(false);
    RouteProbe* modal = Probe("modal", holder);
    modal->SetMouseBits(ContextBase::MODAL_PASSES_INPUT);
    ContextBase* popupHolder = NewContext(false);
    Probe("popup", popupHolder);
    RouteEditBox focus(&trace);
    // The focus is a local object and the drag probe has no parent, so both appear in the trace
    // only because the manager holds them directly.
    m.SetKeyboardFocus(&focus);
    m.SetDragFocus(drag);
    m.PushModal(modal, false);

    // A pointer down: drop test, drag focus, modal (passes), popup instead of the roots.
    m.QueuePopup(popupHolder, 1);
    EXPECT_FALSE(m.ProcessInput(InputStruct::Pointer(29, 5, 5)));
    EXPECT_EQ(trace, (Trace{"pre1", "pre2", "pre2", "drop?", "drag", "modal", "popup", "post1", "post2"}));
    // With the popup gone, the next input reaches the roots, which the popup had replaced.
    m.DequeuePopup(popupHolder);

    // Roots oldest first; a key never reaches the drag focus.
    trace.clear();
    EXPECT_FALSE(m.ProcessInput(InputStruct::Key(0, 65)));
    // Neither "drop?" nor "drag" is here: a key causes no drop test either.
    EXPECT_EQ(trace, (Trace{"pre1", "pre2", "pre2", "modal", "older", "newer", "post1", "post2"}));

    trace.clear();
    first->m_bTake = true;
    EXPECT_TRUE(m.ProcessInput(InputStruct::Key(0, 65)));
    // The post-processors are missing as well: they run only when nothing before them took the
    // input.
    EXPECT_EQ(trace, (Trace{"pre1", "pre2", "pre2", "modal", "older"})) << "the first root that takes stops";

    // A taking pre-processor keeps the input from everything else; removal unlinks every copy.
    trace.clear();
    pre2.take = true;
    EXPECT_TRUE(MoveTo(3, 3));
    // The probe is registered twice but appears once, since its first copy already stops the
    // input.
    EXPECT_EQ(trace, (Trace{"pre1", "pre2"}));
    EXPECT_FALSE(m.GetMouseOverWorld()) << "no mouse-over pass";
    // A newly built delegate with the same object and function is enough to find the registered
    // ones. Both copies go, so the next trace has no "pre2".
    m.RemoveInputPreProcessor(Delegate(&pre2, &RecordProcessor));
    first->m_bTake = false;
    trace.clear();
    post1.take = true;
    EXPECT_TRUE(m.ProcessInput(InputStruct::Key(1, 65)));
    // The first post-processor takes the key, so the second is not called and the result is true.
    EXPECT_EQ(trace, (Trace{"pre1", "modal", "older", "newer", "post1"}));

    // A pointer up leaves the pointer at (0, 0) without touch.
    m.SetMousePos(40, 40);
    m.ProcessInput(InputStruct::Pointer(30, 40, 40));
    EXPECT_EQ(m.GetMouseState().position.x, 0.0f);
    m.SetKeyboardFocus(nullptr);
    m.SetDragFocus(nullptr);

    EXPECT_TRUE(InputStruct::Pointer(12, 0, 0, InputStruct::kLeftButton).IsAnyButtonDown());
    EXPECT_FALSE(InputStruct::Pointer(12, 0, 0, InputStruct::kShift | InputStruct::kControl | InputStruct::kAlt)
                     .IsAnyButtonDown());
}

TEST_F(ModalRoutingTest, MouseOverListAndMouseOverWorld)
{
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    std::vector<uint32_t> world;
    Events::Subscribe<UIEvent::MouseOverWorld>(Events::ListenerDelegate(&world, &RecordWorldState));
    ContextBase* root = NewContext();
    RouteProbe* a = Probe("A", root, 100, 100, 0, 0);
    RouteProbe* b = Probe("B", root, 100, 100, 200, 0);
    // The first bit gets the probe listed for mouse-over. The second makes it consume moves, which
    // is why steps over a probe count as taken although m_bTake is false.
    a->SetMouseBits(ControlBase::MOUSE_NEEDS_MOUSE_OVER | ControlBase::MOUSE_CONSUME_MOVE);
    b->SetMouseBits(ControlBase::MOUSE_NEEDS_MOUSE_OVER | ControlBase::MOUSE_CONSUME_MOVE);
    // Returns the grants and losses since the last call and empties the whole trace, plain input
    // entries included. Anything that counts those entries must run before it.
    auto events = [&] {
        Trace only;
        for (const std::string& line : m_Trace)
            if (line[0] == '+' || line[0] == '-')
                only.push_back(line);
        m_Trace.clear();
        return only;
    };

    // The changes are those of this one step, while world is the full history of states up to it.
    struct Step
    {
        float x, y;
        bool taken;
        Trace changes;
        std::vector<uint32_t> world;
    };
    // The event is raised on a change of state, not for each move: going from A to B leaves the
    // pointer over a control, so the history stays {1, 0} until the last step adds a 1.
    const Step steps[] = {
        {500, 500, false, {}, {1}},            // nobody: world once
        {600, 600, false, {}, {1}},            // nothing more
        {10, 10, true, {"+A"}, {1, 0}},        // over A: granted, world false
        {20, 20, true, {}, {1, 0}},            // still A: no second grant, no loss
        {210, 10, true, {"-A", "+B"}, {1, 0}}, // to B
        {900, 10, false, {"-B"}, {1, 0, 1}},   // leaving everything
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << step.x << "," << step.y);
        EXPECT_EQ(MoveTo(step.x, step.y), step.taken);
        EXPECT_EQ(events(), step.changes);
        EXPECT_EQ(world, step.world);
    }

    // A disabled control gives up the mouse-over; a control without 0x40 is never listed.
    MoveTo(10, 10);
    // Discards the grant from the move just made.
    events();
    ASSERT_EQ(m.GetMouseOverCount(), 1u);
    a->SetDisabled(true);
    EXPECT_FALSE(a->HasMouseOver());
    EXPECT_EQ(m.GetMouseOverCount(), 0u);
    a->SetDisabled(false);
    m.RequestMouseOver(Probe("plain", nullptr));
    m.RequestMouseOver(nullptr);
    MoveTo(10, 10);
    // The trace was not emptied after disabling, so a lone "+A" also shows that A lost its
    // mouse-over without a LostMouseOver call.
    EXPECT_EQ(events(), (Trace{"+A"}));
    EXPECT_EQ(m.GetMouseOverCount(), 1u);

    // The resting pointer's re-send keeps the mouse-over with no exit or enter.
    m.SetMouseInputOn(true);
    // Emptied so that the entries counted below can come only from the manager's own re-sent moves
    // in Update, as no test input follows.
    m_Trace.clear();
    for (int frame = 0; frame < 12; ++frame)
        m.Update(0.1f);
    EXPECT_GE(std::count(m_Trace.begin(), m_Trace.end(), "A"), 1) << "re-sent moves reach A";
    EXPECT_EQ(events(), Trace{});
    EXPECT_TRUE(a->HasMouseOver());
}

TEST_F(ModalRoutingTest, TutorialModeLetsOnlyHighlightedSubtreesReact)
{
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    ContextBase* root = NewContext();
    // Both cover the same area, so the move at (10, 10) lies over each of them and only the
    // highlight can decide who reacts.
    RouteProbe* plain = Probe("plain", root, 100, 100, 0, 0);
    RouteProbe* lit = Probe("lit", root, 100, 100, 0, 0);
    RouteProbe* inside = Probe("inside", lit, 50, 50, 0, 0);
    for (RouteProbe* probe : {plain, lit, inside})
        probe->SetMouseBits(ControlBase::MOUSE_NEEDS_MOUSE_OVER);
    // Only the parent gets the flag; its child reacts because it lies in the highlighted subtree.
    lit->SetFlags(ControlBase::TUTORIAL_HIGHLIGHT);
    m.flags |= KilnUI::KilnUI_UIManager::kFlagTutorialMode;
    MoveTo(10, 10);
    EXPECT_TRUE(inside->HasMouseOver() && lit->HasMouseOver());
    EXPECT_FALSE(plain->HasMouseOver()) << "outside every highlight";
    EXPECT_FALSE(m.GetTutorialManager().insideHighlight) << "reset after the walk";
    // A consumed input resets the marker too.
    inside->m_bTake = true;
    EXPECT_TRUE(MoveTo(10, 10));
    EXPECT_FALSE(m.GetTutorialManager().insideHighlight);
    m.flags &= ~KilnUI::KilnUI_UIManager::kFlagTutorialMode;
    inside->m_bTake = false;
    MoveTo(10, 10);
    // The same move now reaches the plain probe, which proves that the mode had held it back and
    // not the overlap.
    EXPECT_TRUE(plain->HasMouseOver());
}

TEST_F(ModalRoutingTest, ControlsDestroyedWhileInputRuns)
{
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    // An enter callback destroys its control's parent context.
    ContextBase* doomed = NewContext();
    RouteProbe* enter = Probe("enter", doomed);
    enter->SetMouseBits(ControlBase::MOUSE_NEEDS_MOUSE_OVER);
    enter->m_pDestroyOnEnter = doomed;
    // Taken off the list before the move, because the context dies inside it and TearDown must not
    // destroy it again. The probe stays listed, since its parent's end only unlinks it.
    Forget(doomed);
    MoveTo(10, 10);
    EXPECT_EQ(m.GetRootContextCount(), 0u);
    EXPECT_EQ(m.GetMouseOverCount(), 1u) << "only the surviving probe";
    EXPECT_EQ(KilnUI::GetHeldBackCount(), 0u) << "returned when the pass ended";

    // A click handler destroys the top modal (a pooled context) from inside it.
    ContextBase* dialog = NewContext(false);
    RouteProbe* close = Probe("close", dialog);
    m.PushModal(dialog, false);
    // Pop and push again leave a cancelled pop behind, so the pending count is checked on a modal
    // that has been through both before it dies.
    m.PopModal(dialog);
    m.PushModal(dialog, false);
    close->m_pDestroyOnInput = dialog;
    Forget(dialog);
    // True although the probe returns false after destroying the dialog.
    EXPECT_TRUE(Click());
    EXPECT_TRUE(m.IsModalStackEmpty());
    EXPECT_EQ(m.GetPendingModalPopCount(), 0u);
    m.Update(0.0f);

    // A queued popup, the focused edit box, the drag focus and the mouse-over holder destroyed.
    ContextBase* popup = NewContext(false);
    ContextBase* next = NewContext(false);
    // The second popup has the higher priority and hides this one, so destroying it must bring
    // this one back.
    m.QueuePopup(next, 1);
    m.QueuePopup(popup, 2);
    popup->DestroyControl();
    Forget(popup);
    EXPECT_FALSE(m.IsInPopupQueue(popup));
    EXPECT_EQ(m.GetCurrentPopup(), next) << "the next one is shown";
    m.DequeuePopup(next);
    auto* box = new RouteEditBox(&m_Trace);
    m.SetKeyboardFocus(box);
    // Deleted while it holds the keyboard focus; its destruction has to clear the manager's
    // pointer.
    delete box;
    EXPECT_EQ(m.GetKeyboardFocus(), nullptr);
    ContextBase* root = NewContext();
    RouteProbe* holder = Probe("holder", root);
    holder->SetMouseBits(ControlBase::MOUSE_NEEDS_MOUSE_OVER);
    m.SetDragFocus(holder);
    MoveTo(10, 10);
    ASSERT_TRUE(holder->HasMouseOver());
    // Off the list first, as the next line frees the probe.
    Drop(holder);
    holder->DestroyControl();
    EXPECT_EQ(m.GetDragFocus(), nullptr);
    EXPECT_EQ(m.GetMouseOverCount(), 0u);
    // One more walk over the root, to show that no stop on the route still refers to the destroyed
    // probe.
    MoveTo(20, 20);
    m_Trace.clear();
}

TEST_F(ModalRoutingTest, WholeUIUpdateEvents)
{
    KilnUI::KilnUI_UIManager& m = *m_Manager;
    std::vector<int32_t> seen;
    Events::Subscribe<UIEvent::SystemUpdateUI>(Events::ListenerDelegate(&seen, &RecordSystemUpdate));
    m.RequestReloadUI();
    EXPECT_TRUE(seen.empty()) << "queued";
    m.Update(0.0f);
    // One request gives four events, in this order, and none before Update.
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 4, 1, 2}));
    seen.clear();
    m.ImmediateReloadUI();
    EXPECT_EQ(seen, std::vector<int32_t>{1}) << "raised at once";
    seen.clear();
    m.HideAll(true);
    EXPECT_TRUE(m.IsHideAll());
    // Repeated on purpose: hiding what is already hidden still raises its event, hence the two 7s
    // in the result.
    m.HideAll(true);
    m.RequestReprocessAnchoring();
    m.Update(0.0f);
    m.HideAll(false);
    EXPECT_FALSE(m.IsHideAll());
    m.Update(0.0f);
    EXPECT_EQ(seen, (std::vector<int32_t>{7, 7, 6, 8}));
}
} // namespace
