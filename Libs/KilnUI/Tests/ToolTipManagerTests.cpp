// The tooltip manager over the shipped tooltip layout: candidates of an input pass, the text
// and named tooltip types, display callbacks from scripts, destruction while shown, whole-UI
// reloads, placement on a 1280x720 UI and what scripts see of it.
#include "ContextTestSupport.h"

#include "AppHost/HostEvent.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Input/TranslateAppInput.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/ToolTipManager.h"
#include "KilnUI/Managers/TouchManager.h"
#include "HostPointerEvents.h"

#include <filesystem>

namespace
{
using KilnUI::ControlBase;
using KilnUI::ToolTipManager;
using KilnUITest::ContextTest;

// The path is cut from this source file's own location, so the tests don't depend on the working
// directory. For example, /src/Libs/KilnUI/Tests/A.cpp gives /src/Data/Assets. The search needs
// forward slashes and a directory in front of Libs; when the marker isn't found, substr keeps the
// whole file name and the result is no usable folder.
std::string ShippedAssets()
{
    std::string source = __FILE__;
    return source.substr(0, source.find("/Libs/KilnUI/")) + "/Data/Assets";
}

// "Under" and "Over" cover the same rectangle, x 100..299 and y 100..199, so one pointer position
// hits both and only the order of the walk decides. "Typed" stands apart and names the type
// "Wide", declared in the same layout. The 200x50 size of "WideBody" is what the placement numbers
// further down rest on.
constexpr const char* kTipLayout = R"(<Context Name="Tips">
  <Container ID="Under" Offset="100,100" Size="200,100" ToolTip="under"/>
  <Container ID="Over" Offset="100,100" Size="200,100" ToolTip="over"/>
  <Container ID="Typed" Offset="600,100" Size="100,100" ToolTipType="Wide"/>
  <ToolTipType Name="Wide"><Container ID="WideBody" Size="200,50"><Container ID="WideInner"/></Container></ToolTipType>
</Context>
)";

void DropToolTipLog(const char16_t*, const void*, uint32_t, uint32_t)
{
}

// Gives each test an initialized manager with the tooltip layout registered. A test then loads a
// layout with LoadTips, drives input passes with MoveTo and reads the outcome from Tips() or from
// script globals.
class ToolTipTest : public ContextTest
{
protected:
    void SetUp() override
    {
        // No log is read here: the process's few open log files stay for the tests that do.
        m_PreviousLog = EXP_GetLogEventCallback();
        // Swapped in before the base set-up, so whatever that set-up logs is dropped as well.
        EXP_SetLogEventCallback(&DropToolTipLog);
        ContextTest::SetUp();
        m_Manager->AddContentRoot(KilnUITest::ToU16(ShippedAssets()).c_str());
        StartWith(KilnUITest::ToU16(ShippedAssets() + "/KilnUI_Assets/ToolTips"));
    }
    void TearDown() override
    {
        // The base goes down first, while the dropping callback is still in place. The layout path
        // is static and would otherwise carry over into the next test of the process, so it is
        // reset here.
        ContextTest::TearDown();
        ToolTipManager::SetLayoutPath(nullptr);
        EXP_SetLogEventCallback(m_PreviousLog);
    }
    // The layout path has to be set before Initialize, which registers the tooltip layout. A
    // failed ASSERT returns from this function only; that is enough because it is the last step of
    // SetUp, and GoogleTest skips the test body after a fatal failure there.
    void StartWith(const std::u16string& layout)
    {
        ToolTipManager::SetLayoutPath(layout.c_str());
        KilnUI::StartupDesc desc;
        desc.screenWidth = 1280;
        desc.screenHeight = 720;
        // The tooltip context ends up on this layer; the first test expects to read 2 back from
        // it.
        desc.modalLayer = 2;
        KilnUI::ScopedUILock ui;
        ASSERT_TRUE(m_Manager->Initialize(desc));
        ASSERT_NE(Tips(), nullptr);
    }
    ToolTipManager* Tips() const { return m_Manager->GetToolTipManager(); }
    // One call is one input pass: the stored mouse position and the pointer message get the same
    // point, and the UI lock is held across both. Coordinates are cut to int16_t for the message,
    // so fractions are lost there and values have to stay within that range.
    void MoveTo(float x, float y)
    {
        KilnUI::ScopedUILock ui;
        m_Manager->SetMousePos(x, y);
        m_Manager->ProcessInput(KilnUI::InputStruct::Pointer(12, static_cast<int16_t>(x), static_cast<int16_t>(y)));
    }
    // A missing root counts as not shown, so this can be asked in any state of the manager.
    bool RootShown() const { return Tips()->GetRoot() && !Tips()->GetRoot()->IsHidden(); }
    KilnUI::LuaContext* LoadTips(const std::string& lua = "x = 1") { return Load("Tips", kTipLayout, lua); }

    // Holds the callback found in SetUp until TearDown puts it back.
    Platform::LogEventCallback m_PreviousLog = nullptr;
};

TEST_F(ToolTipTest, TheFirstCandidateOfAPassWinsAndAPassWithoutOneHidesTheTooltip)
{
    ToolTipManager& tips = *Tips();
    ASSERT_NE(tips.GetRoot(), nullptr);
    ASSERT_NE(tips.GetStore(), nullptr);
    ASSERT_NE(tips.GetText(), nullptr);
    ASSERT_NE(tips.GetGrid(), nullptr);
    // Compared for equality, so a further flag set at this point fails the test too.
    EXPECT_EQ(tips.GetFlags(), ToolTipManager::kRegistered);
    EXPECT_EQ(tips.GetContext()->GetLayer(), 2u);
    // Key 0 is the plain text type, and its control is the grid. It also takes one place in
    // GetTypeCount.
    EXPECT_EQ(tips.FindTypeControl(0), tips.GetGrid());
    EXPECT_FALSE(RootShown());

    // The answer goes through tostring into a global because Global hands values back as text.
    KilnUI::LuaContext* context = LoadTips("function Showing() shown = tostring(TTManager:IsTooltipShowing()) end");
    ASSERT_NE(context, nullptr);
    MoveTo(150, 150);
    // The walk visits the topmost child first: "Over" raises itself before "Under".
    ASSERT_NE(tips.GetCurrentControl(), nullptr);
    EXPECT_STREQ(tips.GetCurrentControl()->GetID(), "Over");
    EXPECT_EQ(tips.GetText()->GetText(), "over");
    EXPECT_TRUE(RootShown());
    // The candidate raised during the walk has become the current control by the end of the pass,
    // so none is left pending.
    EXPECT_EQ(tips.GetPendingControl(), nullptr);
    ASSERT_TRUE(Run(context, "Showing()")) << Reports();
    EXPECT_EQ(Global(context, "shown"), "true");

    // No control of the layout covers (900, 600), so this pass raises no candidate. Other tests
    // use the same point to make the pointer leave.
    MoveTo(900, 600);
    EXPECT_EQ(tips.GetCurrentControl(), nullptr);
    EXPECT_FALSE(RootShown());
    ASSERT_TRUE(Run(context, "Showing()")) << Reports();
    EXPECT_EQ(Global(context, "shown"), "false");
}

TEST_F(ToolTipTest, AControlThatStaysUnderThePointerIsActivatedOnceThenOnlyFollowed)
{
    // Two counters keep the two kinds of callback apart: "activated" belongs to the one control,
    // "displayed" to the manager whatever control is shown.
    KilnUI::LuaContext* context = LoadTips(R"(
        activated, displayed = 0, 0
        Controls.Over:SetToolTipCallback(function(c) activated = activated + 1 end)
        TTManager:AddToolTipDisplayCallback(function(c) displayed = displayed + 1; seen = c:GetID() end)
    )");
    ASSERT_NE(context, nullptr);
    // All three points lie on "Over". The first pass activates it; the other two only move the
    // root, which ends at x 170 while both counters stay at 1.
    for (float x : {150.0f, 160.0f, 170.0f})
        MoveTo(x, 150);
    EXPECT_EQ(Global(context, "activated"), "1");
    EXPECT_EQ(Global(context, "displayed"), "1");
    EXPECT_EQ(Global(context, "seen"), "Over");
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetX(), 170.0f) << "the root follows the pointer";

    // A new text for the shown control refreshes the tooltip without the display callbacks.
    ASSERT_TRUE(Run(context, "Controls.Over:SetToolTipString('changed')")) << Reports();
    EXPECT_EQ(Tips()->GetText()->GetText(), "changed");
    // The refresh runs the control's own callback once more, from 1 to 2, without another pointer
    // move.
    EXPECT_EQ(Global(context, "activated"), "2");
    EXPECT_EQ(Global(context, "displayed"), "1");
}

TEST_F(ToolTipTest, NamedTypesAreSelectedKeptOnUnknownNamesAndReplacedByName)
{
    KilnUI::LuaContext* context = LoadTips();
    ASSERT_NE(context, nullptr);
    ToolTipManager& tips = *Tips();
    // Types are looked up by the hash of their name, not by the name itself.
    const uint32_t wide = KilnUI::HashName("Wide");
    ControlBase* first = tips.FindTypeControl(wide);
    ASSERT_NE(first, nullptr);
    // A type's control is built together with the layout that declares it and waits hidden in the
    // store until a hovered control asks for it.
    EXPECT_EQ(first->GetParent(), tips.GetStore());
    EXPECT_TRUE(first->IsHidden());
    EXPECT_EQ(context->InternalLookUpControl("WideBody"), nullptr) << "the element adds nothing to its layout";

    MoveTo(650, 150);
    EXPECT_EQ(tips.GetCurrentType(), wide);
    EXPECT_FALSE(first->IsHidden());
    EXPECT_TRUE(tips.GetGrid()->IsHidden());
    // An unknown name is ignored: the type in use stays selected and visible rather than falling
    // back to the text grid.
    tips.SetToolTipType("Nothing");
    EXPECT_EQ(tips.GetCurrentType(), wide);
    EXPECT_FALSE(first->IsHidden());

    // Scripts reach the type's named controls.
    ASSERT_TRUE(Run(context, "t = {}; TTManager:GetTypeControlTable('Wide', t); inner = t.WideInner:GetID()"))
        << Reports();
    EXPECT_EQ(Global(context, "inner"), "WideInner");

    // The same name again: the old control goes, the new one waits hidden in the store.
    const int32_t before = tips.GetStore()->GetNumChildren();
    {
        char text[] = R"(<ToolTipType Name="Wide"><Container ID="Again" Size="10,10"/></ToolTipType>)";
        XMLSerialization::Document document;
        XML::Element element;
        ASSERT_TRUE(document.Parse(text) && document.GetRootElement(element));
        KilnUI::ScopedUILock ui;
        // From here on "first" points to a control that has been replaced and must not be used;
        // the checks below fetch the new one by name. The block ends the UI lock before MoveTo
        // takes its own.
        tips.BuildToolTipType(element, context);
    }
    ControlBase* second = tips.FindTypeControl(wide);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetID(), "Again");
    EXPECT_TRUE(second->IsHidden());
    EXPECT_EQ(tips.GetStore()->GetNumChildren(), before);
    // The text grid under key 0 and "Wide"; the rebuilt type took over its entry instead of adding
    // a third.
    EXPECT_EQ(tips.GetTypeCount(), 2u);
    // Asking for the type again shows the new control.
    MoveTo(900, 600);
    // The move away just before is needed: a control that stays under the pointer is only
    // followed, so its type would not be selected again.
    MoveTo(650, 150);
    EXPECT_FALSE(second->IsHidden());
}

TEST_F(ToolTipTest, DisplayCallbacksFromScripts)
{
    // C changes the callback list while the list is being run. It removes itself and adds D, which
    // must neither skip an entry nor run D within the same display. B raises an error between A
    // and C to show that the run goes on.
    KilnUI::LuaContext* context = LoadTips(R"(
        order = ""
        function A(c) order = order .. "a" end
        function B(c) error("broken callback") end
        function D(c) order = order .. "d" end
        function C(c)
            order = order .. "c"
            TTManager:RemoveToolTipDisplayCallback(C)
            TTManager:AddToolTipDisplayCallback(D)
        end
        TTManager:AddToolTipDisplayCallback(A)
        TTManager:AddToolTipDisplayCallback(A)
        TTManager:AddToolTipDisplayCallback(B)
        TTManager:AddToolTipDisplayCallback(C)
    )");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(Tips()->GetDisplayCallbackCount(), 3u) << "one function twice keeps one entry";
    m_Reports.clear();
    // Run still succeeds here: the wrong argument is reported and the call does nothing, but the
    // script itself isn't aborted.
    ASSERT_TRUE(Run(context, "TTManager:AddToolTipDisplayCallback(5)"));
    EXPECT_NE(Reports().find("ToolTipManager::AddToolTipDisplayCallback could not be called: received an invalid "
                             "argument."),
              std::string::npos)
        << Reports();
    EXPECT_EQ(Tips()->GetDisplayCallbackCount(), 3u);

    m_Reports.clear();
    MoveTo(150, 150);
    EXPECT_EQ(Global(context, "order"), "ac") << "the raising callback is reported and the next one runs";
    EXPECT_NE(Reports().find("broken callback"), std::string::npos) << Reports();
    // Display callbacks run on activation, so the pointer has to leave and come back. The second
    // display appends "a" from A and "d" from D, since C removed itself: "ac" becomes "acad".
    MoveTo(900, 600);
    MoveTo(150, 150);
    EXPECT_EQ(Global(context, "order"), "acad");
    // The list holds A, B and D at this point. The first removal takes B out and the second finds
    // nothing, which leaves 2.
    ASSERT_TRUE(Run(context, "TTManager:RemoveToolTipDisplayCallback(B); TTManager:RemoveToolTipDisplayCallback(B)"));
    EXPECT_EQ(Tips()->GetDisplayCallbackCount(), 2u);
}

TEST_F(ToolTipTest, AControlDestroyedWhileShownLeavesNothingBehind)
{
    // The first callback destroys the very control the manager is displaying, so the manager has
    // to notice the loss between two callbacks and not go on with a stale pointer.
    KilnUI::LuaContext* context = LoadTips(R"(
        TTManager:AddToolTipDisplayCallback(function(c) Controls.Over:GetParent():DestroyChild(Controls.Over) end)
        TTManager:AddToolTipDisplayCallback(function(c) later = tostring(c:GetID()) end)
    )");
    ASSERT_NE(context, nullptr);
    m_Reports.clear();
    MoveTo(150, 150);
    // The first callback destroyed the shown control: the second gets an instance that
    // resolves to nothing.
    EXPECT_EQ(Tips()->GetCurrentControl(), nullptr);
    EXPECT_FALSE(RootShown());
    EXPECT_FALSE(Tips()->IsTooltipShowing());
    // Has to be read before the next move, because showing "Under" runs the callbacks again.
    EXPECT_EQ(Global(context, "later"), "nil");
    // With "Over" gone, nearly the same point now reaches the control that lay beneath it.
    MoveTo(151, 150);
    ASSERT_NE(Tips()->GetCurrentControl(), nullptr);
    EXPECT_STREQ(Tips()->GetCurrentControl()->GetID(), "Under");
}

TEST_F(ToolTipTest, AWholeUIReloadEmptiesTheTypesAndRegistersTheLayoutAgain)
{
    KilnUI::LuaContext* context = LoadTips();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(Tips()->GetTypeCount(), 2u);
    MoveTo(150, 150);
    ASSERT_TRUE(Tips()->IsTooltipShowing());
    m_Manager->RequestReloadUI();
    // The request alone is not relied on; the reload is expected to be complete after this update.
    // Controls are fetched again from the manager below instead of being kept from before.
    Update(0.0f);
    EXPECT_EQ(Tips()->GetFlags() & ToolTipManager::kRegistered, ToolTipManager::kRegistered);
    ASSERT_NE(Tips()->GetRoot(), nullptr);
    EXPECT_NE(Tips()->GetText(), nullptr);
    EXPECT_EQ(Tips()->FindTypeControl(0), Tips()->GetGrid());
    // Types come back only when the layouts that declare them are built again.
    EXPECT_EQ(Tips()->FindTypeControl(KilnUI::HashName("Wide")), nullptr);
    // Only the text grid under key 0 is left.
    EXPECT_EQ(Tips()->GetTypeCount(), 1u);
    MoveTo(900, 600);
    // The text type works without any named type, so a plain string tooltip shows again straight
    // after the reload.
    MoveTo(150, 150);
    EXPECT_EQ(Tips()->GetText()->GetText(), "over");
}

TEST_F(ToolTipTest, BrokenLayoutsLeaveTheRootAbsentAndShowNothing)
{
    // A null xml stands for a layout file that isn't written at all. rootFound is the state
    // expected right after Initialize.
    struct Case
    {
        const char* name;
        const char* xml;
        bool rootFound;
    };
    const Case cases[] = {
        {"label root",
         R"(<Context><Label ID="ToolTipRoot"><SlideAnim ID="ToolTipStore"><Grid ID="ToolTipGrid"><Label ID="ToolTipText"/></Grid></SlideAnim></Label></Context>)",
         false},
        {"truncated", "<Context><AlphaAnim ID=\"ToolTipRoot\"><SlideAnim ID=\"Tool", false},
        {"missing file", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file name ends in the first letter of the case name, giving "Brokenl", "Brokent" and
        // "Brokenm". A new case needs a first letter of its own, or it would overwrite or find
        // another case's file.
        const std::string base = std::string("Broken") + (c.xml ? c.name[0] : 'm');
        if (c.xml)
            m_Folder.Write(base + ".xml", c.xml);
        ToolTipManager::SetLayoutPath(Base(base).c_str());
        // A second manager, separate from the fixture's. It picks up the path set just above when
        // it is initialized.
        ToolTipManager tips;
        {
            KilnUI::ScopedUILock ui;
            tips.Initialize(2);
        }
        EXPECT_EQ(tips.GetRoot() != nullptr, c.rootFound);
        ControlBase* candidate = ControlBase::Create();
        candidate->SetToolTipString("text");
        // A full pass with a valid candidate: without a root it must get through and must not
        // bring a root into being.
        tips.RaiseCandidate(candidate);
        tips.ProcessInput(ZhqVector2(10.0f, 10.0f));
        EXPECT_EQ(tips.GetRoot(), nullptr);
        // The manager lets go of the candidate before the test destroys it, so it isn't left
        // holding a pointer to a dead control.
        tips.ClearCurrent();
        candidate->DestroyControl();
        tips.Shutdown();
    }
}

TEST_F(ToolTipTest, PlacementOnTheUIFollowsThePlacementRules)
{
    KilnUI::LuaContext* context = LoadTips();
    ASSERT_NE(context, nullptr);
    ControlBase* wide = Tips()->FindTypeControl(KilnUI::HashName("Wide"));
    ASSERT_NE(wide, nullptr);
    // The anchor is compared with the layout flags masked by 0x1B, so other flag bits don't
    // matter. The offsets are relative to the root, which itself stands at the pointer.
    struct Case
    {
        float x, y;
        bool mouse;
        uint32_t anchor;
        float offsetX, offsetY;
    };
    // The type control is 200x50; the hovered control covers (600..699, 100..199).
    const Case cases[] = {
        {650, 150, true, 0, 30, 5},
        {650, 150, false, 17, 0, 30},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mouse ? "mouse" : "touch");
        // The input mode is set before the moves because it selects the placement rule. Moving
        // away first makes the next move a fresh activation under that mode.
        m_Manager->SetMouseInputOn(c.mouse);
        MoveTo(900, 600);
        MoveTo(c.x, c.y);
        ASSERT_EQ(Tips()->GetCurrentControl(), context->InternalLookUpControl("Typed"));
        EXPECT_EQ(wide->GetLayoutFlags() & 0x1Bu, c.anchor);
        EXPECT_EQ(wide->GetOffsetX(), c.offsetX);
        EXPECT_EQ(wide->GetOffsetY(), c.offsetY);
    }
    // Near the right edge with room on the left, and near the bottom with room above.
    m_Manager->SetMouseInputOn(true);
    {
        KilnUI::ScopedUILock ui;
        // The usual mouse offset of (30, 5) would put the 200x50 tooltip's far corner at 1200 + 30
        // + 200 = 1430 and 700 + 5 + 50 = 755, beyond 1280x720 on both axes, so it has to flip to
        // the left and above.
        m_Manager->SetMousePos(1200, 700);
        // "Typed" doesn't lie under (1200, 700), so no walk would raise it there. The candidate is
        // raised by hand and the manager's pass is run directly.
        Tips()->RaiseCandidate(context->InternalLookUpControl("Typed"));
        Tips()->ProcessInput(ZhqVector2(1200, 700));
    }
    EXPECT_EQ(wide->GetLayoutFlags() & 0x1Bu, 18u);
    EXPECT_EQ(wide->GetOffsetX(), 10.0f);
    EXPECT_EQ(wide->GetOffsetY(), -5.0f);
}

// Touch input as the host delivers it: the finger's tooltip point is what controls test, the
// tooltip stands above the first finger, and it is dropped once no finger can hold it.
TEST_F(ToolTipTest, TouchEventsFromTheHostShowTheTooltipAtTheFirstFinger)
{
    KilnUI::LuaContext* context = LoadTips();
    ASSERT_NE(context, nullptr);
    ControlBase* typed = context->InternalLookUpControl("Typed");
    ControlBase* wide = Tips()->FindTypeControl(KilnUI::HashName("Wide"));
    ASSERT_NE(wide, nullptr);
    m_Manager->SetMouseInputOn(false);
    KilnUI::TouchManager& touch = *m_Manager->GetTouchManager();
    // A fixed clock gives all touch events the same time, so the outcome can't depend on how fast
    // the test runs.
    touch.SetClock([] { return int64_t(1000000); });

    auto finger = &KilnUITest::SendHostPointer;
    auto lift = &KilnUITest::SendHostPointerUp;
    // SKIPPED is a flag apart from the hidden state that RootShown reads. The root is used without
    // a null check, so the layout must be registered.
    auto rootSkipped = [this] { return (Tips()->GetRoot()->GetFlags() & ControlBase::SKIPPED) != 0; };

    // Before any finger went down the touch point is not valid: an update leaves the root skipped.
    finger(AppHost::HostEventType::PointerMove, 40, 650, 150);
    // A move from a finger that never went down adds no touch point.
    EXPECT_EQ(touch.GetTouchPointCount(), 0u);
    EXPECT_TRUE(rootSkipped());

    // One finger over "Typed" (600..699, 100..199): down, then a move.
    finger(AppHost::HostEventType::PointerDown, 41, 640, 150);
    EXPECT_EQ(Tips()->GetCurrentControl(), nullptr) << "a touch-down alone raises no tooltip";
    finger(AppHost::HostEventType::PointerMove, 41, 650, 150);
    ASSERT_EQ(touch.GetTouchPointCount(), 1u);
    ASSERT_EQ(Tips()->GetCurrentControl(), typed);
    EXPECT_TRUE(RootShown());
    EXPECT_FALSE(rootSkipped());
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetX(), 650.0f);
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetY(), 150.0f);
    EXPECT_EQ(wide->GetLayoutFlags() & 0x1Bu, 17u) << "centred above the finger";
    EXPECT_EQ(wide->GetOffsetX(), 0.0f);
    EXPECT_EQ(wide->GetOffsetY(), 30.0f);
    finger(AppHost::HostEventType::PointerMove, 41, 660, 170);
    EXPECT_EQ(Tips()->GetCurrentControl(), typed);
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetX(), 660.0f);
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetY(), 170.0f);

    // A second finger elsewhere: the pointer goes to the midpoint, the tooltip point stays on
    // the first finger; the two-finger drag takes the moves, so no control raises a tooltip.
    finger(AppHost::HostEventType::PointerDown, 42, 100, 500);
    finger(AppHost::HostEventType::PointerMove, 42, 110, 500);
    EXPECT_EQ(touch.GetToolTipPoint().x, 660.0f);
    EXPECT_EQ(touch.GetToolTipPoint().y, 170.0f);
    // The midpoint of the two fingers: (660 + 110) / 2 = 385. Comparing it with the tooltip point
    // of 660 shows that the two are kept apart.
    EXPECT_EQ(m_Manager->GetMouseState().position.x, 385.0f);
    EXPECT_EQ(Tips()->GetCurrentControl(), nullptr);
    EXPECT_FALSE(RootShown());

    // The first finger lifts: the second one is the first now, and the tooltip point goes to
    // it at its next move; the drag has ended, so the control under it raises its tooltip.
    lift(41);
    finger(AppHost::HostEventType::PointerMove, 42, 620, 120);
    EXPECT_EQ(touch.GetToolTipPoint().x, 620.0f);
    // (620, 120) lies on "Typed" again, now held by finger 42.
    EXPECT_EQ(Tips()->GetCurrentControl(), typed);
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetX(), 620.0f);
    EXPECT_EQ(Tips()->GetRoot()->GetOffsetY(), 120.0f);
    EXPECT_FALSE(rootSkipped());
    // The last finger lifts: no point is left and the pointer goes back to the origin.
    lift(42);
    EXPECT_EQ(touch.GetTouchPointCount(), 0u);
    EXPECT_EQ(m_Manager->GetMouseState().position.x, 0.0f);
    EXPECT_EQ(m_Manager->GetMouseState().position.y, 0.0f);
}

TEST_F(ToolTipTest, ScriptsSeeTheManagerWithItsSignatureTexts)
{
    // Turning a member of TTManager into a string gives its signature text, which is what the rows
    // compare.
    KilnUI::LuaContext* context = LoadTips("function Describe(name) return tostring(TTManager[name]) end");
    ASSERT_NE(context, nullptr);
    const std::pair<const char*, const char*> rows[] = {
        {"AddToolTipDisplayCallback", "void AddToolTipDisplayCallback( function )"},
        {"ClearCurrent", "void ClearCurrent( void )"},
        {"GetTypeControlTable", "void GetTypeControlTable( const char*, table )"},
        {"IsTooltipShowing", "bool IsTooltipShowing( void )"},
        {"RegisterBasicControls",
         "void RegisterBasicControls( ControlBase*, ControlBase*, TextControl*, GridControl* )"},
        {"RemoveToolTipDisplayCallback", "void RemoveToolTipDisplayCallback( function )"},
        {"SetToolTipString", "void SetToolTipString( const char* )"},
        {"SetToolTipType", "void SetToolTipType( const char* )"},
    };
    for (const auto& [name, text] : rows)
    {
        ASSERT_TRUE(Run(context, std::string("r = Describe('") + name + "')")) << Reports();
        EXPECT_EQ(Global(context, "r"), text) << name;
    }
    const TypeExposures::TypeDescriptor& descriptor = TypeExposures::ExposedClass<ToolTipManager>::GetTypeDescriptor();
    // Equal to the number of rows above, so exposing another method to scripts fails here until
    // both the table and this count are updated.
    EXPECT_EQ(descriptor.m_uNumEntries, 8u);

    // Script calls: the string tooltip, clearing and the argument checks.
    m_Reports.clear();
    // A tooltip has to be on screen first, otherwise ClearCurrent would have nothing to hide and
    // the checks below would prove little.
    MoveTo(150, 150);
    ASSERT_TRUE(Run(context, "TTManager:SetToolTipString('from script'); TTManager:ClearCurrent(); "
                             "s = tostring(TTManager:IsTooltipShowing()); TTManager:SetToolTipType()"));
    // Clearing hides the tooltip but leaves the last text in the text control.
    EXPECT_EQ(Tips()->GetText()->GetText(), "from script");
    EXPECT_EQ(Global(context, "s"), "false");
    EXPECT_FALSE(RootShown());
    // The one value on the stack is TTManager itself, passed by the colon call; the missing one is
    // the type name.
    EXPECT_NE(Reports().find("ToolTipManager::SetToolTipType could not be called: 1 values on stack.  Expected 1 "
                             "parent table and 1 argument."),
              std::string::npos)
        << Reports();
}
// The arguments are positional: root, store, text, grid. The layout nests them the same way, with
// S inside R and both T and G inside S. The script runs as part of Load, so the manager must
// already hold the script's grid in place of the shipped one when Load returns.
TEST_F(ToolTipTest, ScriptsPassTheirGridToRegisterBasicControls)
{
    KilnUI::LuaContext* context =
        Load("Own",
             R"(<Context Name="Own"><Container ID="R"><Container ID="S"><Grid ID="G" Size="10,10"/>)"
             R"(<Label ID="T"/></Container></Container></Context>)",
             "TTManager:RegisterBasicControls(Controls.R, Controls.S, Controls.T, Controls.G)");
    ASSERT_NE(context, nullptr) << Reports();
    EXPECT_EQ(Tips()->GetGrid(), context->InternalLookUpControl("G")) << Reports();
}
} // namespace
