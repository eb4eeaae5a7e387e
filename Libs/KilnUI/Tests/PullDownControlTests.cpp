// The "PullDown" control: building from a layout, sizing the popup to its entries, opening
// below or above the button on the modal stack, the closing rules, and a layout without button.
#include "KilnUI/Tests/LayoutTestSupport.h"

#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/PullDown/PullDownControl.h"
#include "KilnUI/Manager/InputStruct.h"
#include "LuaSystem/Lua/Table.h"
#include "Platform/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace
{
using KilnUI::ControlBase;
using KilnUI::InputStruct;
using KilnUI::PullDownControl;

// Guards both the pointer below and the vector it points to, so a line logged from another thread
// cannot be appended while a test swaps the pointer.
std::mutex g_PullDownLogLock;
// Null while no test is capturing. It points at a vector local to the test, so it must be cleared
// before that test returns.
std::vector<std::string>* g_pPullDownLog = nullptr;

// Keeps the lines of the user interface log and drops those of other logs. The text is copied by
// its length, so it needs no terminator.
void PullDownCaptureLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    if (std::u16string(name) != u"UserInterface.log")
        return;
    std::lock_guard<std::mutex> guard(g_PullDownLogLock);
    if (g_pPullDownLog)
        g_pPullDownLog->emplace_back(static_cast<const char*>(text), length);
}

// Two "Row" templates (the first wins), a tall one, and a button face.
std::string PullDownXml(const std::string& attributes, const std::string& gridAttributes = "")
{
    // The sizes here feed the expected numbers in the tests: a 200 by 30 button, 5 of padding on
    // each side of the frame, and rows of 40 or 50. Changing one means recalculating those.
    return "<PullDown ID=\"Pick\" Size=\"200,30\" " + attributes +
           ">"
           "<ButtonData><Button ID=\"Face\"/></ButtonData>"
           "<GridData ID=\"Frame\" Padding=\"5,5\" " +
           gridAttributes +
           "/>"
           "<ScrollPanelData ID=\"List\" Vertical=\"1\"/>"
           "<StackData ID=\"Rows\"/>"
           "<InstanceData Name=\"Row\"><Container ID=\"Row\" Size=\"120,40\"/></InstanceData>"
           "<InstanceData Name=\"Row\"><Container ID=\"Other\" Size=\"120,90\"/></InstanceData>"
           "<InstanceData Name=\"Tall\"><Container ID=\"Tall\" Size=\"120,50\"/></InstanceData>"
           "</PullDown>";
}

class PullDownTest : public KilnUITest::LayoutTest
{
protected:
    // Returns null when the layout gives no pull-down. Initialize runs here because it connects
    // and sizes the parts, which the callers read straight away.
    PullDownControl* BuildPullDown(const std::string& xml)
    {
        PullDownControl* built = PullDownControl::Cast(Build(xml));
        if (built)
            built->Initialize();
        return built;
    }
    // A pointer record at (x, y), with the manager's pointer moved there first.
    bool Send(uint8_t type, int16_t x, int16_t y)
    {
        m_Manager->SetMousePos(x, y);
        return m_Manager->ProcessInput(InputStruct::Pointer(type, x, y));
    }
    // Returns whether the manager took the key, as Send does for the pointer.
    bool SendKey(uint8_t type, uint32_t key) { return m_Manager->ProcessInput(InputStruct::Key(type, key)); }
    // Places the closed pull-down as its parent would, at `parent`.
    static void Place(PullDownControl* pullDown, float x, float y)
    {
        // The move lies far outside the control, so it hits nothing; what counts is the second
        // argument, the position handed down to the pull-down.
        pullDown->ProcessInput(InputStruct::Pointer(12, -1000, -1000), ZhqVector2(x, y));
    }
    // Sizes the popup once, after the last entry, and also for a count of 0. A failed ASSERT
    // leaves this helper before the sizing but does not end the calling test.
    static void AddEntries(PullDownControl* pullDown, const char* name, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_NE(pullDown->BuildEntry(name, Lua::Table()), nullptr);
        pullDown->CalculateInternals();
    }
};

TEST_F(PullDownTest, BuildsItsPartsFromTheLayout)
{
    PullDownControl* pullDown = BuildPullDown(PullDownXml("ScrollThreshold=\"120\" AutoFlip=\"true\""));
    ASSERT_NE(pullDown, nullptr);
    EXPECT_EQ(pullDown->GetType(), 25);
    ASSERT_NE(pullDown->GetButtonControl(), nullptr);
    EXPECT_STREQ(pullDown->GetButtonControl()->GetID(), "Face");
    EXPECT_EQ(pullDown->GetButtonControl()->GetParent(), pullDown);
    // Button, grid, scroll panel and stack are reached through their own getters, so code that
    // walks the children will not meet them.
    EXPECT_EQ(pullDown->GetNumChildren(), 0) << "the parts are not children";
    EXPECT_EQ(pullDown->GetScrollThreshold(), 120u);
    EXPECT_TRUE(pullDown->GetFlags() & PullDownControl::kAutoFlip);
    EXPECT_FALSE(pullDown->GetFlags() & PullDownControl::kAutoSizePopup);
    // The parts are connected and sized by Initialize.
    EXPECT_EQ(pullDown->GetScrollPanel()->GetParent(), pullDown->GetGrid());
    EXPECT_EQ(pullDown->GetStack()->GetParent(), pullDown->GetScrollPanel());
    EXPECT_EQ(pullDown->GetButtonControl()->GetSize(), ZhqVector2(200, 30));
    // The 200 of the pull-down less the frame's padding of 5 on both sides.
    EXPECT_FLOAT_EQ(pullDown->GetPopupWidth(), 190.0f);
    // Two templates named "Row": the first wins.
    EXPECT_EQ(pullDown->GetNumTemplates(), 2u);
    ControlBase* row = pullDown->BuildEntry("Row", Lua::Table());
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->GetID(), "Row");
    EXPECT_EQ(pullDown->BuildEntry("Missing", Lua::Table()), nullptr);
    EXPECT_EQ(pullDown->BuildEntry(nullptr, Lua::Table()), nullptr);
    // The unknown name and the null name added nothing, so the one child is the row built first.
    EXPECT_EQ(pullDown->GetStack()->GetNumChildren(), 1);
    pullDown->ClearEntries();
    EXPECT_EQ(pullDown->GetStack()->GetNumChildren(), 0);

    // Values the reading ignores: a non-ASCII threshold, a long or false boolean.
    PullDownControl* plain = BuildPullDown(PullDownXml("ScrollThreshold=\"9\xC3\xA9\" AutoFlip=\"false\" "
                                                       "AutoSizePopup=\"" +
                                                       std::string(130, 't') + "\""));
    ASSERT_NE(plain, nullptr);
    // The 9 before the non-ASCII character is not used on its own: the whole value is dropped and
    // the default of 100 stays.
    EXPECT_EQ(plain->GetScrollThreshold(), 100u);
    EXPECT_FALSE(plain->GetFlags() & (PullDownControl::kAutoFlip | PullDownControl::kAutoSizePopup));
}

TEST_F(PullDownTest, SizesThePopupToItsEntries)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        const char* entry;
        int count;
        float viewportHeight;
    };
    // The expected height is the sum of the entries, capped at the threshold, which is 100 unless
    // set. Two of 40 give 80; three of 50 give 150, cut to 100; with a threshold of 400 the 150
    // stays.
    const Case cases[] = {
        {"two entries of 40 under the threshold", "", "Row", 2, 80},
        {"three of 50 pass the threshold and scroll", "", "Tall", 3, 100},
        {"a higher threshold", "ScrollThreshold=\"400\"", "Tall", 3, 150},
        {"no entries", "", "Row", 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PullDownControl* pullDown = BuildPullDown(PullDownXml(c.attributes));
        ASSERT_NE(pullDown, nullptr);
        AddEntries(pullDown, c.entry, c.count);
        EXPECT_FLOAT_EQ(pullDown->GetScrollPanel()->GetSize().y, c.viewportHeight);
        // The width follows the widest content, here the templates' 120, and falls to 0 with no
        // entries.
        EXPECT_FLOAT_EQ(pullDown->GetScrollPanel()->GetSize().x, c.count ? 120.0f : 0.0f);
    }
    // Without "AutoSizePopUp" the frame is its auto width less twice its padding x; with it,
    // the pull-down's width, and the viewport the popup width.
    PullDownControl* fitted = BuildPullDown(PullDownXml(""));
    AddEntries(fitted, "Row", 2);
    PullDownControl* wide = BuildPullDown(PullDownXml("AutoSizePopUp=\"1\""));
    AddEntries(wide, "Row", 2);
    // Rows of 120 would leave the frame narrower, so 200 shows that the pull-down's own width was
    // taken; the viewport is again 200 - 2 * 5 = 190.
    EXPECT_FLOAT_EQ(wide->GetGrid()->GetSize().x, 200.0f);
    EXPECT_FLOAT_EQ(wide->GetScrollPanel()->GetSize().x, 190.0f);
    EXPECT_LT(fitted->GetGrid()->GetSize().x, 200.0f);
}

TEST_F(PullDownTest, OpensOnTheModalStackBelowOrAbove)
{
    PullDownControl* pullDown = BuildPullDown(PullDownXml("AutoFlip=\"1\""));
    ASSERT_NE(pullDown, nullptr);
    AddEntries(pullDown, "Row", 2);
    // Read after the entries are sized, since the flip positions below are worked out from it.
    const float gridHeight = pullDown->GetGrid()->GetSize().y;
    ASSERT_GT(gridHeight, 0.0f);

    // Near the top it opens below, at the frame's home offset.
    Place(pullDown, 10, 100);
    pullDown->ToggleOpen();
    EXPECT_TRUE(pullDown->IsOpen());
    EXPECT_FALSE(pullDown->IsOffBottom());
    EXPECT_EQ(m_Manager->GetTopModal(), pullDown);
    EXPECT_FLOAT_EQ(pullDown->GetGrid()->GetOffset().y, 0.0f);
    // The same call closes an open popup.
    pullDown->ToggleOpen();
    EXPECT_FALSE(pullDown->IsOpen());
    EXPECT_FALSE(pullDown->IsHidden()) << "the button stays visible in its parent";
    // Closing does not empty the modal stack at once; the manager's next update does. Without it
    // the check below would still find the pull-down there.
    m_Manager->Update(0.0f);
    EXPECT_TRUE(m_Manager->IsModalStackEmpty());

    // Past the UI height (720) it flips above: -(button height + frame height).
    Place(pullDown, 10, 700);
    // The button alone spans 700 to 730, already beyond 720, so the frame has no room below. Its
    // offset is counted from under the button, hence the button's 30 is added to move it clear
    // above.
    pullDown->ToggleOpen();
    EXPECT_TRUE(pullDown->IsOffBottom());
    EXPECT_FLOAT_EQ(pullDown->GetGrid()->GetOffset().y, -(30.0f + gridHeight));
    pullDown->ForceClose();
    m_Manager->Update(0.0f);
    // Reopened higher up, it measures from the unflipped offset and opens below again.
    Place(pullDown, 10, 700 - gridHeight - 10);
    pullDown->ToggleOpen();
    EXPECT_FALSE(pullDown->IsOffBottom());
    EXPECT_FLOAT_EQ(pullDown->GetGrid()->GetOffset().y, 0.0f);
    pullDown->ForceClose();
    m_Manager->Update(0.0f);

    // Without "AutoFlip" it never flips.
    PullDownControl* fixed = BuildPullDown(PullDownXml(""));
    AddEntries(fixed, "Row", 2);
    // The same place that made the first pull-down flip.
    Place(fixed, 10, 700);
    fixed->ToggleOpen();
    EXPECT_FALSE(fixed->IsOffBottom());
    fixed->ForceClose();
    m_Manager->Update(0.0f);

    // ForceClose on a closed pull-down touches nothing.
    const uint32_t flags = fixed->GetFlags();
    // A real close leaves the pull-down visible, as checked above, so hiding it first would expose
    // a ForceClose that ran its closing steps anyway.
    fixed->SetHide(true);
    fixed->ForceClose();
    EXPECT_TRUE(fixed->IsHidden());
    // HIDDEN is masked out on both sides because SetHide has just changed it.
    EXPECT_EQ(fixed->GetFlags() & ~ControlBase::HIDDEN, flags & ~ControlBase::HIDDEN);
    EXPECT_TRUE(m_Manager->IsModalStackEmpty());
}

TEST_F(PullDownTest, ClosingRulesThroughTheManager)
{
    PullDownControl* pullDown = BuildPullDown(PullDownXml(""));
    ASSERT_NE(pullDown, nullptr);
    AddEntries(pullDown, "Row", 2);
    // Closed at (100, 100) in its parent; the frame opens below the button.
    auto reopen = [&] {
        m_Manager->Update(0.0f);
        Place(pullDown, 100, 100);
        if (!pullDown->IsOpen())
            pullDown->ToggleOpen();
        ASSERT_EQ(m_Manager->GetTopModal(), pullDown);
    };
    constexpr uint32_t kEscape = 103;

    // The button's left click is wired to the toggle.
    Place(pullDown, 100, 100);
    KilnUI::ButtonControlBase* face = KilnUI::ButtonControlBase::Cast(pullDown->GetButtonControl());
    ASSERT_NE(face, nullptr);
    const KilnUI::ButtonCallback click = face->GetNativeCallback(KilnUI::BUTTON_eLClick);
    ASSERT_NE(click.m_pfnInvoker, nullptr);
    const KilnUI::ButtonCallbackData record{face, 0, 0, KilnUI::BUTTON_eLClick};
    // Calls the handler directly, without pointer routing, to check the wiring alone. Routed
    // clicks have their own test further down.
    click.m_pfnInvoker(click.m_pTarget, &record);
    EXPECT_TRUE(pullDown->IsOpen());

    // A left press outside is taken but does not close; the release outside closes.
    EXPECT_TRUE(Send(13, 900, 600));
    EXPECT_TRUE(pullDown->IsOpen());
    Send(14, 900, 600);
    EXPECT_FALSE(pullDown->IsOpen());

    // Escape: the press does nothing, the release closes.
    reopen();
    SendKey(0, kEscape);
    EXPECT_TRUE(pullDown->IsOpen());
    EXPECT_TRUE(SendKey(1, kEscape));
    EXPECT_FALSE(pullDown->IsOpen());

    // A right release closes.
    reopen();
    EXPECT_TRUE(Send(17, 900, 600));
    EXPECT_FALSE(pullDown->IsOpen());

    // A wheel the list does not use closes, over the frame too.
    reopen();
    // The button ends at y = 130, so 140 lies on the frame. Two rows of 40 fit within the
    // threshold of 100, which leaves the list nothing to scroll and the wheel unused.
    EXPECT_TRUE(Send(22, 110, 140));
    EXPECT_FALSE(pullDown->IsOpen());

    // A touch outside closes.
    reopen();
    EXPECT_TRUE(Send(29, 900, 600));
    EXPECT_FALSE(pullDown->IsOpen());
}

TEST_F(PullDownTest, EntrySelectionClosesAndReports)
{
    PullDownControl* pullDown = BuildPullDown(PullDownXml(""));
    ASSERT_NE(pullDown, nullptr);
    struct Seen
    {
        int calls = 0;
        KilnUI::ButtonCallbackData record{};
    } seen;
    // A lambda that captures nothing converts to the plain function pointer the callback needs, so
    // its state travels through the target pointer instead.
    pullDown->SetNativeSelectionCallback(
        KilnUI::ButtonCallback{&seen, [](void* target, const KilnUI::ButtonCallbackData* data) {
                                   auto* s = static_cast<Seen*>(target);
                                   ++s->calls;
                                   // Copied so that the values can be checked after the call has
                                   // returned.
                                   s->record = *data;
                               }});
    pullDown->ToggleOpen();
    pullDown->OnEntrySelected(KilnUI::ButtonCallbackData{nullptr, 7, 9, 0});
    EXPECT_FALSE(pullDown->IsOpen());
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.record.m_iVoid1, 7);
    EXPECT_EQ(seen.record.m_iVoid2, 9);
    // The incoming record had a null button; the reported one carries the pull-down itself. The
    // field has a button type, so both sides are compared as plain addresses.
    EXPECT_EQ(static_cast<void*>(seen.record.m_pButton), static_cast<void*>(pullDown));
}

TEST_F(PullDownTest, DisabledBeforeInitializeReachesTheButton)
{
    // BuildPullDown is not used because it would call Initialize before SetDisabled, and the order
    // is what this test is about.
    PullDownControl* pullDown = PullDownControl::Cast(Build(PullDownXml("Disabled=\"1\"")));
    ASSERT_NE(pullDown, nullptr);
    pullDown->SetDisabled(true);
    pullDown->Initialize();
    ASSERT_NE(pullDown->GetButtonControl(), nullptr);
    // Initialize has to pass the earlier state on to the button. The later SetDisabled(false)
    // reaches it directly.
    EXPECT_TRUE(pullDown->GetButtonControl()->IsDisabled());
    pullDown->SetDisabled(false);
    EXPECT_FALSE(pullDown->GetButtonControl()->IsDisabled());
    EXPECT_FALSE(pullDown->IsDisabled());
}

TEST_F(PullDownTest, WithoutAButtonNothingIsBuilt)
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(g_PullDownLogLock);
        g_pPullDownLog = &lines;
    }
    const Platform::LogEventCallback previous = EXP_GetLogEventCallback();
    // Installed after the target vector is set, so the first line logged during the build is
    // already captured.
    EXP_SetLogEventCallback(&PullDownCaptureLog);
    const std::string noButton = "<PullDown ID=\"Broken\"><ButtonData/><GridData/>"
                                 "<InstanceData Name=\"Row\"><Container/></InstanceData>"
                                 "<Container ID=\"Inside\"/></PullDown>";
    // The siblings show that the failed element is skipped as a whole: its "Inside" container does
    // not move up into the root, and "After" is still built.
    ControlBase* root = Build("<Container ID=\"Root\">" + noButton + "<Button ID=\"After\"/></Container>");
    // The earlier callback goes back before the pointer is cleared. Both happen ahead of the
    // ASSERTs, since an early return would otherwise leave the global pointing at a destroyed
    // vector.
    EXP_SetLogEventCallback(previous);
    {
        std::lock_guard<std::mutex> guard(g_PullDownLogLock);
        g_pPullDownLog = nullptr;
    }
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->GetNumChildren(), 1);
    EXPECT_STREQ(root->GetChildAt(0)->GetID(), "After");
    size_t count = 0;
    for (const std::string& line : lines)
        count += line.find("Broken") != std::string::npos ? 1 : 0;
    // One failed element is to give one report, not one for each of its parts.
    EXPECT_EQ(count, 1u);
    root->Initialize();
    EXPECT_EQ(Build("<PullDown/>"), nullptr);
}

TEST_F(PullDownTest, RealClicksOnTheButtonOpenAndClose)
{
    // In a root context, so the manager routes the pointer to it like any layout.
    PullDownControl* pullDown = BuildPullDown(PullDownXml(""));
    ASSERT_NE(pullDown, nullptr);
    AddEntries(pullDown, "Row", 2);
    KilnUI::ContextBase* root = KilnUI::ContextBase::Create();
    root->SetSizeVal(1280, 720);
    m_Manager->AddRootContext(root);
    // Puts the button at x 100 to 300 and y 100 to 130. In the steps, (150, 110) is therefore on
    // it, (150, 140) below it on the open list, and (400, 110) beside it.
    pullDown->SetOffsetVal(100, 100);
    root->AddChild(pullDown);
    root->Initialize();
    ControlBase* face = pullDown->GetButtonControl();
    ASSERT_NE(face, nullptr);

    struct Step
    {
        const char* name;
        uint8_t type;
        int16_t x, y;
        bool open;
    };
    // The steps share one pull-down, so their order matters: each starts from the state the last
    // one left. The unnamed step is the release that belongs to the press before it.
    const Step steps[] = {
        {"the pointer moves over the button", 12, 150, 110, false},
        {"the press does not open yet", 13, 150, 110, false},
        {"the release over the button clicks: open", 14, 150, 110, true},
        {"a move over the open list keeps it", 12, 150, 140, true},
        {"back over the button", 12, 150, 110, true},
        {"pressing the button again", 13, 150, 110, true},
        {"its release closes", 14, 150, 110, false},
        {"a press and release beside the button do nothing", 13, 400, 110, false},
        {"", 14, 400, 110, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        Send(step.type, step.x, step.y);
        EXPECT_EQ(pullDown->IsOpen(), step.open);
        // Checked while the list is open as well, when the pull-down is the top modal and the
        // button must still get its mouse-over.
        if (step.type == 12 && step.x == 150 && step.y == 110)
        {
            EXPECT_TRUE(face->HasMouseOver()) << "the button holds the mouse-over";
        }
        m_Manager->Update(0.0f); // a closed popup leaves the modal stack here
        EXPECT_EQ(m_Manager->GetTopModal() == pullDown, step.open) << "open means on top of the modal stack";
    }

    // Does nothing if the steps passed; after a failed one it makes sure that the pull-down is off
    // the modal stack before it is taken out of the tree.
    pullDown->ForceClose();
    m_Manager->Update(0.0f);
    m_Manager->RemoveRootContext(root);
    // The pull-down must leave the root before the root is destroyed, or it would be destroyed
    // twice. The root was created here and not through Build, so this test destroys it.
    root->RemoveChild(pullDown); // the fixture destroys what it built
    root->DestroyControl();
}
} // namespace
