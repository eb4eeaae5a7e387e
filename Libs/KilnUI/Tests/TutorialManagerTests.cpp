// The tutorial manager over a small layout: tags of tutorial controls, showing and hiding by
// tag, restricting and restoring branches, the always-receive list, lifetime, and what scripts
// see of it.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/TutorialControl.h"
#include "KilnUI/Core/HashName.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TutorialManager.h"

#include <algorithm>

namespace
{
using KilnUI::ControlBase;
using KilnUI::TutorialControl;
using KilnUI::TutorialManager;
using KilnUITest::ContextTest;

// Exercises the tutorial manager on one small layout whose parts each serve a rule: an ID-less
// hint inside Panel, a Step with two nested containers, an Always control that starts visible, and
// a Side container listed for input from the start. Loading the layout registers its tutorial
// controls under hashed tags; the tests then show, hide, restrict or destroy controls by tag or
// ID, and read the manager's lists and the controls' flags. Native calls and script calls reach
// the same manager, so a change made by one is visible to the other. Direct calls that route
// input, load the overlay or destroy controls are made under the UI lock.
constexpr const char* kTourLayout = R"(<Context Name="Tour">
  <Container ID="Panel" Size="300,200">
    <Tutorial TriggerBy="Menu, Help|Map"><Container ID="HintBody"/></Tutorial>
  </Container>
  <Tutorial ID="Step" TriggerBy="Next" Size="50,50"><Container ID="Deep"><Container ID="Deeper"/></Container></Tutorial>
  <Tutorial ID="Always" AlwaysShow="1" TriggerBy="Menu"/>
  <Container ID="Side" TutorialActive="1" Size="40,40" ConsumeMouseButton="1"/>
</Context>
)";

// Does nothing on purpose; while it is installed, log messages end here.
void DropTutorialLog(const char16_t*, const void*, uint32_t, uint32_t)
{
}

class TutorialTest : public ContextTest
{
protected:
    void SetUp() override
    {
        // No log is read here: the process's few open log files stay for the tests that do.
        m_PreviousLog = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&DropTutorialLog);
        ContextTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, so that messages from unloading are still dropped, and the earlier
        // callback comes back last.
        ContextTest::TearDown();
        EXP_SetLogEventCallback(m_PreviousLog);
    }
    TutorialManager& Tutorial() { return m_Manager->GetTutorialManager(); }
    KilnUI::LuaContext* LoadTour(const std::string& lua = "x = 1") { return Load("Tour", kTourLayout, lua); }
    // An ID is enough at any depth of this layout: "Deeper" is found from the context although it
    // lies inside Step and Deep.
    ControlBase* Find(KilnUI::LuaContext* context, const char* path) { return context->InternalLookUpControl(path); }
    // Reads the control's own flag and does not look at its ancestors, so a control inside a
    // highlighted branch gives false unless it is marked itself.
    static bool Highlighted(const ControlBase* control)
    {
        return (control->GetFlags() & ControlBase::TUTORIAL_HIGHLIGHT) != 0;
    }
    // Tags are stored by hash, so the text is hashed first. An unknown tag has no list and counts
    // as 0, the same as an empty list would.
    size_t TagCount(const char* tag)
    {
        const auto* list = Tutorial().FindTagList(KilnUI::HashName(tag));
        return list ? list->size() : 0;
    }

    Platform::LogEventCallback m_PreviousLog = nullptr;
};

TEST_F(TutorialTest, TagsComeFromTriggerByTheIdAndTheNearestNamedAncestor)
{
    KilnUI::LuaContext* context = LoadTour();
    ASSERT_NE(context, nullptr);
    // The three Tutorial elements are the ID-less hint, Step and Always; plain containers do not
    // register, not even Side with its TutorialActive.
    EXPECT_EQ(Tutorial().GetTutorialControls().size(), 3u);
    // The hint's "Menu, Help|Map" splits at the comma, the space and the bar into three tags. Menu
    // counts 2 because Always names it as well. HintBody counts 0 because a plain container's ID
    // is no tag.
    const std::pair<const char*, size_t> cases[] = {
        {"Menu", 2}, {"Help", 1},     {"Map", 1},    {"Panel", 1}, // the ID-less control answers to "Panel"
        {"Ne", 1},   {"t", 1},        {"Step", 1},                 // "Next" splits at the x
        {"Next", 0}, {"HintBody", 0}, {"Always", 1},
    };
    for (const auto& [tag, count] : cases)
        EXPECT_EQ(TagCount(tag), count) << tag;
    ControlBase* step = Find(context, "Step");
    ASSERT_NE(TutorialControl::Cast(step), nullptr);
    EXPECT_EQ(step->GetType(), TutorialControl::kTypeCode);
    EXPECT_TRUE(step->IsHidden()) << "registered hidden";
    EXPECT_FALSE(Find(context, "Always")->IsHidden()) << "AlwaysShow";
}

TEST_F(TutorialTest, ShowingAndHidingByTagDrivesTheActiveState)
{
    KilnUI::LuaContext* context = LoadTour();
    ASSERT_NE(context, nullptr);
    TutorialManager& tutorial = Tutorial();
    // The hint has no ID to look up, so it is taken from the tag list of Help, a tag that no other
    // control in the layout has.
    TutorialControl* hint = (*tutorial.FindTagList(KilnUI::HashName("Help")))[0];
    ControlBase* always = Find(context, "Always");
    EXPECT_FALSE(tutorial.IsActive());

    tutorial.ShowControlsByID("Help", false);
    EXPECT_FALSE(hint->IsHidden());
    EXPECT_TRUE(Highlighted(hint));
    EXPECT_TRUE(tutorial.IsActive());
    tutorial.HideControlsByID("Help", false);
    EXPECT_TRUE(hint->IsHidden());
    EXPECT_FALSE(Highlighted(hint));
    // Always is visible throughout, yet the tutorial ends here: what counts is the list of shown
    // controls, not whether a tutorial control can be seen.
    EXPECT_FALSE(tutorial.IsActive()) << "nothing else shown";

    // An unknown tag changes nothing; with the switch on it still activates.
    tutorial.ShowControlsByID("Nothing", false);
    EXPECT_FALSE(tutorial.IsActive());
    // The switch alone makes IsActive true, with nothing shown; it is turned off again so that the
    // later checks depend on shown controls.
    tutorial.SetActiveAlways(true);
    EXPECT_TRUE(tutorial.IsActive());
    tutorial.SetActiveAlways(false);

    tutorial.ShowControlsByID("Menu", false);
    // Menu is a tag of both the hint and Always, so one call shows two controls. Always goes on
    // the list although it was visible already.
    EXPECT_EQ(tutorial.GetShownControls().size(), 2u);
    tutorial.HideAll();
    EXPECT_TRUE(hint->IsHidden());
    EXPECT_FALSE(always->IsHidden()) << "AlwaysShow survives HideAll";
    EXPECT_TRUE(tutorial.GetShownControls().empty());
    EXPECT_FALSE(tutorial.IsActive());

    // Restrict disables the branch below the shown control; restore enables it again.
    tutorial.ShowControlsByID("Step", true);
    ControlBase* step = Find(context, "Step");
    // Restricting spares the shown control itself, which has to stay usable.
    EXPECT_FALSE(step->IsDisabled());
    EXPECT_TRUE(Find(context, "Deep")->IsDisabled());
    // Deep is a child of Step and Deeper a grandchild, so this proves that the whole branch is
    // disabled and not just its first level.
    EXPECT_TRUE(Find(context, "Deeper")->IsDisabled());
    tutorial.HideControlsByID("Step", true);
    EXPECT_FALSE(Find(context, "Deep")->IsDisabled());
    EXPECT_FALSE(Find(context, "Deeper")->IsDisabled());
    EXPECT_TRUE(step->IsHidden());
}

TEST_F(TutorialTest, TheAlwaysReceiveListAndEnablingByIdOrTag)
{
    KilnUI::LuaContext* context = LoadTour();
    ASSERT_NE(context, nullptr);
    TutorialManager& tutorial = Tutorial();
    ControlBase* side = Find(context, "Side");
    // Nothing was added by hand: the layout attribute alone put Side on the list and set its flag
    // during loading.
    ASSERT_EQ(tutorial.GetAlwaysReceiveInput(), std::vector<ControlBase*>{side}) << "TutorialActive";
    EXPECT_TRUE(Highlighted(side));
    // Clearing empties the list and leaves the flags, while removing a single control takes its
    // flag away too. The next steps show that difference.
    tutorial.ClearPersistantInputControls();
    EXPECT_TRUE(tutorial.GetAlwaysReceiveInput().empty());
    EXPECT_TRUE(Highlighted(side)) << "the flag stays";
    // The list is empty by now, so Side is put back first to give the removal an entry to take
    // out.
    tutorial.AddControlToAlwaysReceiveInput(side);
    tutorial.RemoveControlFromAlwaysReceiveInput(side);
    EXPECT_FALSE(Highlighted(side));

    // A context root with TutorialActive joins the list too.
    KilnUI::LuaContext* active = Load("Active", R"(<Context Name="Active" TutorialActive="1"/>)", "");
    ASSERT_NE(active, nullptr);
    // Side was removed above, so the new root is the sole entry.
    EXPECT_EQ(tutorial.GetAlwaysReceiveInput(), std::vector<ControlBase*>{active});

    // By hash (no name) and by name; hash 0 does nothing.
    ASSERT_TRUE(
        Run(context, "UITutorialManager:EnableControlsByIdOrTag(nil, UITutorialManager:GetHash('Panel'), false)"))
        << Reports();
    EXPECT_TRUE(Find(context, "Panel")->IsDisabled());
    // HintBody lies two levels down, inside the hint, so disabling Panel reaches below its direct
    // children.
    EXPECT_TRUE(Find(context, "HintBody")->IsDisabled());
    ASSERT_TRUE(Run(context, "UITutorialManager:EnableControlsByIdOrTag(nil, 0, true)")) << Reports();
    // With neither a name nor a hash there is no target, so the panel is still disabled from the
    // call before.
    EXPECT_TRUE(Find(context, "Panel")->IsDisabled());
    ASSERT_TRUE(Run(context, "UITutorialManager:EnableControlsByIdOrTag('Panel', 0, true)")) << Reports();
    EXPECT_FALSE(Find(context, "HintBody")->IsDisabled());
    // Enabling by name also leaves the control highlighted, so it does more than undo the
    // disabling.
    EXPECT_TRUE(Highlighted(Find(context, "Panel")));
}

TEST_F(TutorialTest, ListedControlsGetTheInputAndLeaveEveryListWhenDestroyed)
{
    KilnUI::LuaContext* context = LoadTour();
    ASSERT_NE(context, nullptr);
    TutorialManager& tutorial = Tutorial();
    ControlBase* side = Find(context, "Side");
    ControlBase* panel = Find(context, "Panel");
    // Panel joins by hand behind Side, which the layout listed. The two differ in one way that
    // matters below: Side has ConsumeMouseButton and Panel does not.
    tutorial.AddControlToAlwaysReceiveInput(panel);
    m_Manager->SetMousePos(10, 10);
    // The point (10, 10) lies within the 40 by 40 Side as well as the 300 by 200 Panel.
    const KilnUI::InputStruct click = KilnUI::InputStruct::Pointer(13, 10, 10, KilnUI::InputStruct::kLeftButton);
    {
        // The tutorial manager is called directly here, not through the UI manager's ProcessInput,
        // so the test takes the UI lock itself.
        KilnUI::ScopedUILock ui;
        EXPECT_TRUE(tutorial.ProcessInput(click)) << "Side consumes the click";
        EXPECT_FALSE(tutorial.insideHighlight);
        side->SetHide(true);
        // With Side skipped, Panel is left as the one listed control under the pointer. It does
        // not consume the click, so the result is false.
        EXPECT_FALSE(tutorial.ProcessInput(click)) << "a hidden control is skipped";
    }

    tutorial.ShowControlsByID("Panel", false);
    // The name matches twice: the container by its ID, and the hint inside it by the tag it took
    // from that ancestor.
    ASSERT_EQ(tutorial.GetShownControls().size(), 2u);
    {
        KilnUI::ScopedUILock ui;
        // Destroying the panel takes the hint with it. The lists hold plain pointers, so both must
        // leave them at this moment, and the local panel pointer must not be used afterwards.
        panel->GetParent()->DestroyChild(panel);
    }
    // Side stays listed although it is hidden: hiding makes the input pass skip a control but does
    // not unlist it.
    EXPECT_EQ(tutorial.GetAlwaysReceiveInput(), std::vector<ControlBase*>{side});
    EXPECT_TRUE(tutorial.GetShownControls().empty()) << "the hint inside Panel went with it";
    EXPECT_EQ(TagCount("Help"), 0u) << "unregistered";

    // Step, Always and Side still exist here. Clear makes the manager forget them without
    // destroying or changing them.
    tutorial.Clear();
    EXPECT_TRUE(tutorial.GetAlwaysReceiveInput().empty());
    EXPECT_TRUE(tutorial.GetTutorialControls().empty());
    EXPECT_EQ(tutorial.GetTagListCount(), 0u);
    EXPECT_TRUE(Highlighted(side)) << "Clear keeps control flags";
}

TEST_F(TutorialTest, TheOverlayLoadsOnRequestAndIsSwitchedByScripts)
{
    KilnUI::LuaContext* context = LoadTour();
    ASSERT_NE(context, nullptr);
    m_Folder.Write("Overlay.xml", R"(<Context Name="Overlay"><Container ID="Dim" Size="1280,720"/></Context>)");
    // A null path is accepted and leaves the manager without an overlay.
    Tutorial().LoadOverlay(nullptr);
    EXPECT_EQ(Tutorial().GetOverlay(), nullptr);
    {
        KilnUI::ScopedUILock ui;
        // This time the request goes through the UI manager, and the result shows up in the same
        // tutorial manager.
        m_Manager->LoadTutorialOverlay(Base("Overlay").c_str());
    }
    ASSERT_NE(Tutorial().GetOverlay(), nullptr);
    EXPECT_NE(Tutorial().GetOverlay()->InternalLookUpControl("Dim"), nullptr);
    // Lua booleans are turned into text so that Global can be compared with a string. The first
    // value also shows that loading an overlay does not switch it on.
    ASSERT_TRUE(Run(context,
                    "before = tostring(UITutorialManager:IsOverlayEnabled()); "
                    "UITutorialManager:EnableOverlay(true); after = tostring(UITutorialManager:IsOverlayEnabled())"))
        << Reports();
    EXPECT_EQ(Global(context, "before"), "false");
    EXPECT_EQ(Global(context, "after"), "true");
}

TEST_F(TutorialTest, ManyLayoutsBuiltAndDestroyedLeaveEmptyLists)
{
    for (int i = 0; i < 200; ++i)
    {
        KilnUI::LuaContext* context = LoadTour("");
        ASSERT_NE(context, nullptr);
        // Shown and restricted but never hidden, so that unloading has to take live entries out of
        // the lists.
        Tutorial().ShowControlsByID("Menu", true);
        Unload(context);
        // The context is gone after Unload, so its entry is dropped from the fixture's roots as
        // well.
        m_Roots.pop_back();
    }
    // A round registers 3 tutorial controls, so if destroyed controls stayed registered, 600 stale
    // pointers would be here after 200 rounds.
    EXPECT_TRUE(Tutorial().GetTutorialControls().empty());
    EXPECT_EQ(Tutorial().GetTagListCount(), 0u);
    EXPECT_TRUE(Tutorial().GetAlwaysReceiveInput().empty());
    EXPECT_TRUE(Tutorial().GetShownControls().empty());
}

TEST_F(TutorialTest, ScriptsSeeTheManagerWithItsSignatureTexts)
{
    // Describe turns a bound member into text, which gives its signature, so the test can read
    // what scripts are offered without calling it.
    KilnUI::LuaContext* context = LoadTour("function Describe(name) return tostring(UITutorialManager[name]) end");
    ASSERT_NE(context, nullptr);
    // Scripts depend on these exact spellings. One differs from the C++ side:
    // RemoveControlToAlwaysReceiveInput here, RemoveControlFromAlwaysReceiveInput there.
    const std::pair<const char*, const char*> rows[] = {
        {"AddControlToAlwaysReceiveInput", "void AddControlToAlwaysReceiveInput( ControlBase* )"},
        {"ClearPersistantInputControls", "void ClearPersistantInputControls( void )"},
        {"EnableControlsByIdOrTag", "void EnableControlsByIdOrTag( const char*, uint, bool )"},
        {"EnableOverlay", "void EnableOverlay( bool )"},
        {"GetHash", "uint GetHash( const char* ) const"},
        {"HideAll", "void HideAll( void )"},
        {"HideControlsByID", "void HideControlsByID( const char*, bool )"},
        {"IsActive", "bool IsActive( void )"},
        {"IsOverlayEnabled", "bool IsOverlayEnabled( void )"},
        {"RemoveControlToAlwaysReceiveInput", "void RemoveControlToAlwaysReceiveInput( ControlBase* )"},
        {"SetActiveAlways", "void SetActiveAlways( bool )"},
        {"ShowControlsByID", "void ShowControlsByID( const char*, bool )"},
    };
    for (const auto& [name, text] : rows)
    {
        ASSERT_TRUE(Run(context, std::string("r = Describe('") + name + "')")) << Reports();
        EXPECT_EQ(Global(context, "r"), text) << name;
    }
    // The table above has 12 rows, so an equal count means no member is bound without being
    // listed. TutorialControl binds none of its own, yet Step:GetID() works below.
    EXPECT_EQ(TypeExposures::ExposedClass<TutorialManager>::GetTypeDescriptor().m_uNumEntries, 12u);
    EXPECT_EQ(TypeExposures::ExposedClass<TutorialControl>::GetTypeDescriptor().m_uNumEntries, 0u);
    {
        // The UI lock is taken before the Lua lock; both are held while the context's Lua stack is
        // used and are released at the end of the block.
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread()->GetThread();
        // Pushes the same manager as a const instance. lua_setglobal pops it again, so the
        // thread's stack is left as it was.
        TypeExposures::PushInstanceConst<TutorialManager>(thread, &Tutorial());
        lua_setglobal(thread, "constTutorial");
    }
    // FNV-1a of "abc" is 0x1A47E90B.
    ASSERT_TRUE(Run(context, R"(
        local offered = 0
        for _, row in ipairs({'GetHash','HideAll','IsActive','ShowControlsByID'}) do
            if constTutorial[row] ~= nil then offered = offered + 1 end
        end
        r = offered .. "," .. string.format("%d", constTutorial:GetHash("abc")) .. "," ..
            tostring(Controls.Step:GetID()) .. "," .. tostring(UITutorialManager:IsActive())
        UITutorialManager:ShowControlsByID("Help", false)
        active = tostring(UITutorialManager:IsActive())
    )")) << Reports();
    // Of the four names tried, just GetHash has a const signature, so the const instance offers 1.
    // The hash 0x1A47E90B is 440920331 in decimal.
    EXPECT_EQ(Global(context, "r"), "1,440920331,Step,false");
    EXPECT_EQ(Global(context, "active"), "true");
}
} // namespace
