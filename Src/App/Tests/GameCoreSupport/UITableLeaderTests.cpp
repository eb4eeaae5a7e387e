// The UI table's leader-screen and ambient time-of-day functions, read back from the leader
// screen's state.
#include "UITableTestSupport.h"

#include "App/AppUIManager.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration.h"
#include "App/GameCoreSupport/Configuration/GameCore_Configuration_Player.h"
#include "AppHost/Config.h"
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"
#include "Graphics/UnitPreview/UnitPreviewRenderer.h"
#include "Graphics/WorldView/Minimap/Minimap.h"
#include "Graphics/WorldView/WorldView.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Render/RenderControl.h"
#include "Platform/StandInTrace.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "ZhqModelFramework/AnimationRequest.h"

namespace
{
using UITableTesting::UITableTest;

class UITableLeaderTest : public UITableTest
{
protected:
    void SetUp() override
    {
        UITableTest::SetUp();
        LeaderScreen_ResetForTests();
        Platform::StandInTrace::Enable();
    }
    void TearDown() override
    {
        Platform::StandInTrace::Disable();
        LeaderScreen_ResetForTests();
        UITableTest::TearDown();
    }
    // The first Take throws away what earlier code left in the trace, so the result holds just
    // what this snippet caused.
    std::vector<std::string> Trace(const std::string& code)
    {
        Platform::StandInTrace::Take();
        EXPECT_TRUE(Run(code)) << code;
        return Platform::StandInTrace::Take();
    }
};

TEST_F(UITableLeaderTest, AnimationsTakeTheirOptionsFromTheSecondOrThirdArgument)
{
    using Request = ZhqModelFramework::ModelPlayRequest;
    // The kOwn flags tell that an option was given, kLoop what it said: Loop = false yields
    // kOwnLoop alone. A BlendTime that is not a number counts as not given, while Loop = 1 counts
    // as true. The options may be the third argument after a number or a string, but after a nil
    // second argument, as in row E, they are not looked at.
    const struct
    {
        const char* code;
        uint8_t flags;
        float fade;
    } kCases[] = {
        {"UI.PlayLeaderAnimation('A', {BlendTime = 0.5, Loop = true})",
         Request::kOwnFade | Request::kOwnLoop | Request::kLoop, 0.5f},
        {"UI.PlayLeaderAnimation('B', 2, {Loop = false})", Request::kOwnLoop, 0.0f},
        {"UI.PlayLeaderAnimation('C', 'VARIANT', {BlendTime = 2})", Request::kOwnFade, 2.0f},
        {"UI.PlayLeaderAnimation('D', {BlendTime = 'slow', Loop = 1})", Request::kOwnLoop | Request::kLoop, 0.0f},
        {"UI.PlayLeaderAnimation('E', nil, {Loop = true})", 0, 0.0f},
        {"UI.PlayLeaderAnimation('F')", 0, 0.0f},
        // Metamethods of the options table are not run.
        {"UI.PlayLeaderAnimation('G', setmetatable({}, {__index = function() error('boom') end}))", 0, 0.0f},
    };
    // Remembers the animation of the row before, because a request also names the one it comes
    // from.
    char previous[2] = "";
    for (const auto& c : kCases)
    {
        ASSERT_TRUE(Run(c.code)) << c.code;
        const LeaderScreenView view = LeaderScreen_GetView();
        // Index 24 is the first character after "UI.PlayLeaderAnimation('", so every row must
        // start with exactly that text and use a one-letter name.
        const char name[2] = {c.code[24], 0};
        EXPECT_STREQ(view.currentAnimation, name) << c.code;
        EXPECT_EQ(view.requestTarget, BLP::HashName(name)) << c.code;
        // The first row has no predecessor and expects ANY as its source; row B then expects A,
        // row C expects B, and so on. Reordering the rows is therefore fine, but skipping the
        // update of previous is not.
        EXPECT_EQ(view.requestSource, BLP::HashName(previous[0] ? previous : "ANY")) << c.code;
        EXPECT_EQ(view.requestFlags, c.flags) << c.code;
        EXPECT_EQ(view.requestFade, c.fade) << c.code;
        previous[0] = name[0];
    }
    ASSERT_TRUE(Run("UI.PlayLeaderAnimation() UI.PlayLeaderAnimation({}) UI.PlayLeaderSceneEffect('X') "
                    "UI.ClearRenderGameObject()"));
    // None of the calls above, without a usable name or meant for something else, may replace the
    // animation set by the last row.
    EXPECT_STREQ(LeaderScreen_GetView().currentAnimation, "G");
}

TEST_F(UITableLeaderTest, AnimatedLeadersQualityAndPosition)
{
    // Builds one named entry value for an art definition. LEADER_ONE gets a Leader_BLP_Entry and
    // LEADER_TWO gets none, which is the difference the animation queries below depend on.
    const auto blp = [](const std::string& name, const std::string& entry) {
        return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry +
               "\"/><m_ParamName text=\"" + name + "\"/></Element>";
    };
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument(
            "Leaders",
            ArtTest::CollectionXml("Leaders", ArtTest::ElementXml("LEADER_ONE", blp("Leader_BLP_Entry", "HEAD_ONE")) +
                                                  ArtTest::ElementXml("LEADER_TWO", "")))},
        set));
    LeaderScreen_ConfigureLeaders(set);
    GameCoreConfiguration* configuration = GameCoreConfiguration::Get();
    ASSERT_NE(configuration, nullptr);
    // Players 3 and 4 stand for a leader with and without an animation entry in the queries by
    // player number.
    configuration->GetPlayer(3)->SetLeaderTypeName("LEADER_ONE");
    configuration->GetPlayer(4)->SetLeaderTypeName("LEADER_TWO");
    // Quality 0: nothing is animated and any other quality needs a restart.
    EXPECT_EQ(Eval("tostring(UI.IsLeaderAnimated('LEADER_ONE'))"), "false");
    EXPECT_EQ(Eval("tostring(UI.LeaderQualityRequiresRestart(2))"), "true");
    EXPECT_EQ(Eval("tostring(UI.LeaderQualityRequiresRestart(0))"), "false");

    // Raising the quality lets LEADER_ONE, which answered false a moment ago, answer true with the
    // same art definitions.
    LeaderScreen_UpdateQuality(1);
    // Player numbers outside the range, such as 64 and -1, and missing arguments must answer false
    // and raise no error.
    const struct
    {
        const char* call;
        const char* result;
    } kCases[] = {
        {"UI.IsLeaderAnimated('LEADER_ONE')", "true"},
        {"UI.IsLeaderAnimated('LEADER_TWO')", "false"},
        {"UI.IsLeaderAnimated()", "false"},
        {"UI.IsPlayersLeaderAnimated(3)", "true"},
        {"UI.IsPlayersLeaderAnimated(4)", "false"},
        {"UI.IsPlayersLeaderAnimated(64)", "false"},
        {"UI.IsPlayersLeaderAnimated(-1)", "false"},
        {"UI.IsPlayersLeaderAnimated()", "false"},
        {"UI.LeaderQualityRequiresRestart(2)", "true"}, // the leader art was never loaded
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Eval(std::string("tostring(") + c.call + ")"), c.result) << c.call;

    // Only the first call may take effect: the values from it are still there after one call with
    // wrong types and one with a missing argument. The fraction of 120.7 is dropped.
    ASSERT_TRUE(Run("UI.SetLeaderPosition(120.7, 45) UI.SetLeaderPosition('a', {}) UI.SetLeaderPosition(5)"));
    EXPECT_EQ(LeaderScreen_GetView().screenPosition[0], 120.0f); // no UI manager: scale 1
    EXPECT_EQ(LeaderScreen_GetView().screenPosition[1], 45.0f);
    // The configuration comes from a global Get, so the two names are overwritten here to keep
    // these leaders out of later tests.
    configuration->GetPlayer(3)->SetLeaderTypeName("undefined");
    configuration->GetPlayer(4)->SetLeaderTypeName("undefined");
}

TEST_F(UITableLeaderTest, TimeOfDayIsForwardedOnlyWithAnArgument)
{
    ASSERT_TRUE(
        Run("UI.SetAmbientTimeOfDay(0.25) UI.SetAmbientTimeOfDaySpeed(3) UI.SetAmbientTimeOfDayAnimating(true)"));
    EXPECT_EQ(Eval("table.concat({UI.GetAmbientTimeOfDay(), UI.GetAmbientTimeOfDaySpeed(), "
                   "tostring(UI.IsAmbientTimeOfDayAnimating())}, ',')"),
              "0.25,3,true");
    // An empty trace shows that nothing was forwarded; comparing values alone would miss a call
    // that set the same value again.
    EXPECT_TRUE(
        Trace("UI.SetAmbientTimeOfDay() UI.SetAmbientTimeOfDaySpeed() UI.SetAmbientTimeOfDayAnimating()").empty());
    EXPECT_EQ(Eval("UI.GetAmbientTimeOfDay()"), "0.25");
    // An explicit nil is an argument, unlike a missing one: it switches the animation off. The
    // text 'x' is forwarded as 0, replacing the 0.25.
    ASSERT_TRUE(Run("UI.SetAmbientTimeOfDayAnimating(nil) UI.SetAmbientTimeOfDay('x')"));
    EXPECT_FALSE(WorldView_IsAmbientTimeOfDayAnimating());
    EXPECT_EQ(WorldView_GetAmbientTimeOfDay(), 0.0f);
    // The world view keeps the speed of 3 set above beyond this test unless it is put back.
    WorldView_SetAmbientTimeOfDaySpeed(0.0f);
}
} // namespace

namespace
{
TEST_F(UITableLeaderTest, ControlSettersSkipNilAndTreatOtherValuesAsNoControl)
{
    // The controls are locals whose addresses go into global holders, so every holder must be
    // empty again by the end of the test.
    KilnUI::ImageControl image;
    KilnUI::ImageControl scene;
    KilnUI::ImageControl minimap;
    LeaderScreen_SetImageControl(&image);
    LeaderScreen_SetSceneControl(&scene);
    Minimap_SetImageControl(&minimap);
    // A missing argument and an explicit nil are treated alike here, and all three holders keep
    // their control. That differs from the time-of-day setters, where nil counts as a value.
    ASSERT_TRUE(Run("UI.SetLeaderImageControl() UI.SetLeaderSceneControl(nil) UI.SetMinimapImageControl(nil)"));
    EXPECT_EQ(LeaderScreen_GetView().imageControl, &image);
    EXPECT_EQ(LeaderScreen_GetView().sceneControl, &scene);
    EXPECT_EQ(Minimap_GetImageControl(), &minimap);
    {
        // A value that is not a control reads as none: the image holders clear, the scene
        // control stays.
        ScriptTestSupport::ErrorCapture errors;
        ASSERT_TRUE(Run("UI.SetLeaderImageControl({}) UI.SetLeaderSceneControl('x') UI.SetMinimapImageControl(5)"));
    }
    EXPECT_EQ(LeaderScreen_GetView().imageControl, nullptr);
    EXPECT_EQ(LeaderScreen_GetView().sceneControl, &scene);
    EXPECT_EQ(Minimap_GetImageControl(), nullptr);
    // The script could not clear the scene control, so it is done by hand before the local object
    // goes away; the other two holders are already null.
    LeaderScreen_SetSceneControl(nullptr);
}

// Render controls built from a layout, handed to scripts as globals.
class UITableRenderObjectTest : public UITableLeaderTest
{
protected:
    // The manager has to be global and the renderer registered under its name before a layout with
    // Renderer="UnitPreview" is built. The previewer is reset first so that its slots are handed
    // out from the start.
    void SetUp() override
    {
        UITableLeaderTest::SetUp();
        Graphics::UnitPreviewRenderer::Get().Reset();
        m_Manager = std::make_unique<App::AppUIManager>(&m_Options);
        KilnUI::KilnUI_UIManager::SetGlobal(m_Manager.get());
        m_Manager->RegisterExternalRenderer("UnitPreview", &Graphics::UnitPreviewRenderer::Get());
    }
    // Controls are destroyed while their manager still exists and is still the global one. The
    // global pointer is cleared before the manager is freed, so it never points at a dead object.
    void TearDown() override
    {
        for (KilnUI::ControlBase* control : m_Controls)
            control->DestroyControl();
        KilnUI::KilnUI_UIManager::SetGlobal(nullptr);
        m_Manager.reset();
        Graphics::UnitPreviewRenderer::Get().Reset();
        UITableLeaderTest::TearDown();
    }
    // Builds a control from a layout and stores it under a global name for scripts. It returns
    // null when the text does not parse or no control comes out, so callers assert on the result.
    KilnUI::ControlBase* BuildAs(const char* global, const std::string& xml)
    {
        // Parse is given a writable, terminated buffer, so the text is copied and a zero appended.
        std::vector<char> text(xml.begin(), xml.end());
        text.push_back('\0');
        XMLSerialization::Document document;
        XML::Element root;
        if (!document.Parse(text.data()) || !document.GetRootElement(root))
            return nullptr;
        KilnUI::ControlBase* control = m_Manager->BuildControl(root, nullptr);
        if (!control)
            return nullptr;
        control->Initialize();
        // From here on TearDown destroys the control; a test that destroys it earlier must also
        // take it off this list.
        m_Controls.push_back(control);
        // Held to the end of the function, because the Lua state is used below.
        LuaSystem::ScopedLock lock;
        lua_State* state = m_Context->GetThread();
        // PushSelf leaves the control on the Lua stack and lua_setglobal pops it again, so the
        // stack ends as it began.
        control->PushSelf(state);
        lua_setglobal(state, global);
        return control;
    }

    // Declared before the manager, which is given its address, so the options are destroyed after
    // it.
    AppHost::Config m_Options;
    std::unique_ptr<App::AppUIManager> m_Manager;
    std::vector<KilnUI::ControlBase*> m_Controls;
};

TEST_F(UITableRenderObjectTest, PreviewControlsShowTheUnitArgumentAndOtherControlsAreLeftAlone)
{
    Graphics::UnitPreviewRenderer& previewer = Graphics::UnitPreviewRenderer::Get();
    ASSERT_NE(BuildAs("Other", R"(<Render ID="Other"/>)"), nullptr);
    ASSERT_NE(BuildAs("Image", R"(<Image ID="Image"/>)"), nullptr);
    auto* first =
        dynamic_cast<KilnUI::RenderControl*>(BuildAs("First", R"(<Render ID="First" Renderer="UnitPreview"/>)"));
    auto* second =
        dynamic_cast<KilnUI::RenderControl*>(BuildAs("Second", R"(<Render ID="Second" Renderer="UnitPreview"/>)"));
    ASSERT_TRUE(first && second);
    // Handles count from 1 while previewer slots count from 0: First uses slot 0 and Second slot
    // 1. The two controls built earlier name no renderer and took no handle.
    ASSERT_EQ(first->GetViewHandle(), 1u);
    ASSERT_EQ(second->GetViewHandle(), 2u);
    // Unit 1 of player 0 (kind 1) as the previewer keeps it: owner, kind, id.
    const uint64_t unit = uint64_t(1) << 32 | 1u;
    // The kind sits in the upper 32 bits and the id in the lower ones, so this is 4294967298, one
    // more than the unit above.
    const uint64_t other = uint64_t(1) << 32 | 2u;
    // The rows build on each other: both slots are checked after every row, so a row also states
    // what earlier rows left in the slot it does not touch. The third row changes nothing and
    // repeats the values of the second.
    const struct
    {
        const char* call;
        uint64_t firstUnit, secondUnit;
        uint32_t firstState, secondState;
    } kCases[] = {
        {"UI.SetRenderGameObject(First, {owner = 0, id = 1})", unit, 0, 1, 0},
        {"UI.SetRenderGameObject(Second, {owner = 0, id = 2})", unit, other, 1, 1},
        // Nothing without a control or for controls without a previewer slot.
        {"UI.SetRenderGameObject() UI.SetRenderGameObject(nil) UI.SetRenderGameObject(Other) "
         "UI.SetRenderGameObject(Image, {owner = 0, id = 0}) UI.SetRenderGameObject({}, {owner = 0, id = 0})",
         unit, other, 1, 1},
        // A missing, nil or non-unit second argument clears the slot.
        {"UI.SetRenderGameObject(Second, 'x')", unit, 0, 1, 0},
        {"UI.SetRenderGameObject(First, nil)", 0, 0, 0, 0},
        {"UI.SetRenderGameObject(First, {owner = 0, id = 2}) UI.SetRenderGameObject(First)", 0, 0, 0, 0},
    };
    for (const auto& c : kCases)
    {
        {
            ScriptTestSupport::ErrorCapture errors;
            ASSERT_TRUE(Run(c.call)) << c.call << errors.All();
        }
        EXPECT_EQ(previewer.GetUnit(0), c.firstUnit) << c.call;
        EXPECT_EQ(previewer.GetUnit(1), c.secondUnit) << c.call;
        EXPECT_EQ(previewer.GetUnitState(0), c.firstState) << c.call;
        EXPECT_EQ(previewer.GetUnitState(1), c.secondState) << c.call;
    }
    // A slot given back keeps its unit.
    ASSERT_TRUE(Run("UI.SetRenderGameObject(Second, {owner = 0, id = 1})"));
    // Destroying the control frees its slot but does not clear it: the unit and state 1 stay
    // readable while IsSlotUsed turns false.
    second->DestroyControl();
    // Second was built last, so it is the last entry; leaving it in the list would make TearDown
    // destroy it a second time.
    m_Controls.pop_back();
    EXPECT_EQ(previewer.GetUnit(1), unit);
    EXPECT_EQ(previewer.GetUnitState(1), 1u);
    EXPECT_FALSE(previewer.IsSlotUsed(1));
}
} // namespace
