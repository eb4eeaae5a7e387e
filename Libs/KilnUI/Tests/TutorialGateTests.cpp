// A running tutorial seen from the whole UI: routed clicks reach only buttons inside a
// highlighted branch, and highlighted controls draw into the tutorial layer above the overlay.
#include "ContextTestSupport.h"
#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Managers/TutorialManager.h"
#include "KilnUI/Render/QuadDrawRecord.h"
#include "RenderTestSupport.h"

namespace
{
// Runs whole-UI scenarios in which a tutorial is on and checks what still gets through. The click
// tests load one layout with a script, send pointer and key messages through the UI manager, and
// read back a Lua global that the script's callbacks changed. The layer test skips scripts: it
// builds contexts directly, renders through the manager and compares the sizes of the images drawn
// in the normal and the tutorial layer. The tutorial state lives in the manager, so a test that
// shows a branch hides it again before the next step relies on an inactive tutorial.
constexpr const char* kGateLayout = R"(<Context Name="Gate">
  <Button ID="Outside" Size="100,40"/>
  <Container ID="Panel" Size="200,100" Offset="0,100">
    <Button ID="Inside" Size="100,40"/>
  </Container>
</Context>
)";

// Swallows what it is given; the empty body is the point, since the fixture installs it as the log
// callback.
void DropGateLog(const char16_t*, const void*, uint32_t, uint32_t)
{
}

class TutorialGateTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        // The old callback is saved first, then replaced before the base set-up runs, so messages
        // logged during that set-up are dropped too.
        m_PreviousLog = EXP_GetLogEventCallback();
        EXP_SetLogEventCallback(&DropGateLog);
        ContextTest::SetUp();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the base tears down while messages are still dropped, and then the
        // saved callback returns for later tests.
        ContextTest::TearDown();
        EXP_SetLogEventCallback(m_PreviousLog);
    }
    // The pointer rests on (x, y) before the tutorial starts, so the button already has the
    // mouse-over when the press and release arrive during the tutorial.
    void ClickAt(int16_t x, int16_t y, const char* shown)
    {
        KilnUI::TutorialManager& tutorial = m_Manager->GetTutorialManager();
        m_Manager->SetMousePos(x, y);
        m_Manager->ProcessInput(KilnUI::InputStruct::Pointer(12, x, y));
        // Passing false leaves the branch below the shown control enabled; true would restrict it
        // and disable the very buttons being clicked.
        if (shown)
            tutorial.ShowControlsByID(shown, false);
        // Types 13 and 14 are the press and the release. Both come at the same point after the
        // show, so the gate is tested on the click and not on the earlier move.
        for (uint8_t type : {13, 14})
            m_Manager->ProcessInput(KilnUI::InputStruct::Pointer(type, x, y, KilnUI::InputStruct::kLeftButton));
        if (shown)
        {
            // These checks use EXPECT, so a failure does not leave the helper early and the hide
            // below still ends the tutorial for the next click.
            EXPECT_TRUE(tutorial.IsActive());
            EXPECT_FALSE(tutorial.insideHighlight) << "reset after every walk";
            tutorial.HideControlsByID(shown, false);
        }
        // Checked without a tutorial as well: no call may leave the manager active, or the next
        // case would start gated.
        EXPECT_FALSE(tutorial.IsActive());
    }

    Platform::LogEventCallback m_PreviousLog = nullptr;
};

TEST_F(TutorialGateTest, OnlyButtonsInsideAHighlightedBranchReactToClicks)
{
    // Both callbacks append to one string, so the log shows which buttons fired and in what order.
    KilnUI::LuaContext* context = Load("Gate", kGateLayout,
                                       "log = ''\n"
                                       "Controls.Outside:RegisterCallback(0, function() log = log .. 'out;' end)\n"
                                       "Controls.Inside:RegisterCallback(0, function() log = log .. 'in;' end)\n");
    ASSERT_NE(context, nullptr);
    KilnUI::TutorialManager& tutorial = m_Manager->GetTutorialManager();
    ASSERT_FALSE(tutorial.IsActive());
    struct Case
    {
        const char* shown; // the branch the tutorial shows; null: no tutorial
        const char* log;   // after clicking Outside, then Inside
    };
    const Case cases[] = {
        {nullptr, "out;in;"},
        {"Panel", "in;"},    // the highlighted panel's button only
        {"Outside", "out;"}, // a highlighted button itself
        {"Inside", "in;"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown ? c.shown : "none");
        ASSERT_TRUE(Run(context, "log = ''"));
        // Outside covers y 0 to 40, so (10, 10) hits it. Inside starts at the panel's offset of
        // 100 and covers y 100 to 140, so (10, 110) hits that one.
        ClickAt(10, 10, c.shown);
        ClickAt(10, 110, c.shown);
        EXPECT_EQ(Global(context, "log"), c.log) << Reports();
    }
    // A pointer that moves while the tutorial runs gives an outside button no mouse-over.
    tutorial.ShowControlsByID("Panel", false);
    ASSERT_TRUE(Run(context, "log = ''"));
    m_Manager->SetMousePos(10, 10);
    // The last ClickAt left the pointer at (10, 110), so Outside holds no old mouse-over. It could
    // gain one only from this move, which now comes after the show.
    for (uint8_t type : {12, 13, 14})
        m_Manager->ProcessInput(KilnUI::InputStruct::Pointer(type, 10, 10, KilnUI::InputStruct::kLeftButton));
    EXPECT_EQ(Global(context, "log"), "");
    tutorial.HideControlsByID("Panel", false);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(TutorialGateTest, AnActiveContextStaysUsableWhileATutorialRuns)
{
    KilnUI::LuaContext* context = Load("Gate", kGateLayout,
                                       "log = ''; heard = 0\n"
                                       "Controls.Outside:RegisterCallback(0, function() log = log .. 'out;' end)\n"
                                       "ContextPtr:SetInputHandler(function() heard = heard + 1 end)\n");
    ASSERT_NE(context, nullptr);
    KilnUI::TutorialManager& tutorial = m_Manager->GetTutorialManager();
    // The script's input handler is silent while a tutorial runs, unless the context is active.
    auto heardKey = [&] {
        // The counter starts again at 0 for each probe, so a key heard earlier cannot make this
        // one look heard.
        EXPECT_TRUE(Run(context, "heard = 0"));
        tutorial.ShowControlsByID("Panel", false);
        m_Manager->ProcessInput(KilnUI::InputStruct::Key(0, 65));
        tutorial.HideControlsByID("Panel", false);
        // Global gives the value as text, hence the comparison with "0"; one call or several both
        // count as heard.
        return Global(context, "heard") != "0";
    };
    EXPECT_FALSE(heardKey());
    // One call has two effects, both checked below: the context root gets the highlight flag and
    // joins the always-receive list.
    tutorial.AddActiveContext(context);
    EXPECT_TRUE(heardKey());
    EXPECT_TRUE(context->GetFlags() & KilnUI::ControlBase::TUTORIAL_HIGHLIGHT);
    EXPECT_EQ(tutorial.GetAlwaysReceiveInput(), std::vector<KilnUI::ControlBase*>{context});
    // Only Panel is shown, yet Outside reacts, because its context root above it carries the
    // highlight flag.
    ClickAt(10, 10, "Panel");
    EXPECT_EQ(Global(context, "log"), "out;") << "the whole context counts as highlighted";

    tutorial.RemoveControlFromAlwaysReceiveInput(context);
    EXPECT_FALSE(context->GetFlags() & KilnUI::ControlBase::TUTORIAL_HIGHLIGHT) << "leaving clears the mark";
    EXPECT_TRUE(tutorial.GetAlwaysReceiveInput().empty());
    ClickAt(10, 10, "Panel");
    // The log was not cleared after the first click, so an unchanged "out;" means the second click
    // added nothing.
    EXPECT_EQ(Global(context, "log"), "out;");
    EXPECT_FALSE(heardKey());
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

class TutorialLayerTest : public KilnUITest::RenderFixture
{
protected:
    // Writes the layout and builds a context from it, or returns null if none can be created. The
    // context is not handed to the manager here: the caller adds it as a root, and later removes,
    // shuts down and destroys it.
    KilnUI::ContextBase* LoadLayout(const std::string& name, const std::string& xml)
    {
        m_Files.Write(name + ".xml", xml);
        KilnUI::ContextBase* context = KilnUI::ContextBase::Create();
        if (!context)
            return nullptr;
        // The file is written with its .xml ending but named here without it. The name has to be
        // set before Initialize, which loads from it.
        context->SetBaseFileName(KilnUITest::ToU16(m_Files.Path() + "/" + name).c_str());
        context->Initialize();
        return context;
    }

    KilnUITest::TempFolder m_Files;
};

TEST_F(TutorialLayerTest, HighlightedControlsDrawAfterTheOverlayInTheTutorialLayer)
{
    m_Manager->AddContentRoot(KilnUITest::ToU16(m_Files.Path()).c_str());
    m_Files.Write("Dim.xml", "<Context Name='Dim'><Image Size='1280,720' Texture='Dim.dds'/></Context>");
    KilnUI::TutorialManager& tutorial = m_Manager->GetTutorialManager();
    tutorial.LoadOverlay(KilnUITest::ToU16(m_Files.Path() + "/Dim").c_str());
    ASSERT_NE(tutorial.GetOverlay(), nullptr);
    tutorial.EnableOverlay(true);
    // The widths 1280, 30 and 20 differ on purpose: width alone identifies the overlay, the plain
    // image and the highlighted one in the lists below.
    KilnUI::ContextBase* screen =
        LoadLayout("Screen", "<Context Name='Screen'><Image Size='30,30' Texture='Plain.dds'/>"
                             "<Image Size='20,20' Texture='Lit.dds' TutorialActive='1'/></Context>");
    ASSERT_NE(screen, nullptr);
    m_Manager->AddRootContext(screen);
    namespace W = KilnUI::QuadWord;
    // The plain pass comes first, because the mode flag set in the second pass stays on until it
    // is cleared after the loop.
    for (bool active : {false, true})
    {
        SCOPED_TRACE(active);
        Graphics::EndCommandFrame();
        if (active)
            m_Manager->flags |= KilnUI::KilnUI_UIManager::kFlagTutorialMode;
        m_Manager->Render(uint16_t(1));
        std::vector<float> layer;
        for (const KilnUITest::SeenDraw& draw : Draws(Layer(3)))
            layer.push_back(draw.F(W::kSize));
        std::vector<float> normal;
        for (const KilnUITest::SeenDraw& draw : Draws(Layer(1)))
            normal.push_back(draw.F(W::kSize));
        // Layer 3 stays empty in the first pass although the overlay is loaded and enabled; it
        // draws only in tutorial mode. In the second pass the 20-wide image moves here from layer
        // 1 and is not drawn twice.
        EXPECT_EQ(layer, active ? std::vector<float>({1280.0f, 20.0f}) : std::vector<float>{})
            << "the overlay first, then the highlighted image";
        EXPECT_EQ(normal, active ? std::vector<float>({30.0f}) : std::vector<float>({30.0f, 20.0f}));
        m_Manager->SubmitCommandSets();
    }
    m_Manager->flags &= ~KilnUI::KilnUI_UIManager::kFlagTutorialMode;
    // The root leaves the manager before it is shut down and destroyed, so the manager does not
    // keep a pointer to a dead context.
    m_Manager->RemoveRootContext(screen);
    screen->Shutdown();
    screen->DestroyControl();
}
} // namespace
