// The Lua types of the layout containers as layout scripts see them: signature texts, calls
// and their argument reports.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class ContainerLuaTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        // Set after the base SetUp, so that the null folder is what holds while the test runs.
        Platform::SetLogRoot(nullptr);
    }
};

// The object is the name of a Lua global that the layout's script sets, and the text is what
// tostring gives for the method found on it.
struct ContainerSignature
{
    const char* object;
    const char* method;
    const char* text;
};

// The rows number 3 for the stack and 12 for the panel, the same as the entry counts the test
// expects of the two types. A new method needs a row here and a higher count there.
constexpr ContainerSignature kContainerRows[] = {
    {"stack", "CalculateSize", "void CalculateSize( void )"},
    {"stack", "SetPadding", "void SetPadding( int )"},
    {"stack", "SetWrapWidth", "void SetWrapWidth( int )"},
    {"panel", "CalculateInternalSize", "void CalculateInternalSize( void )"},
    {"panel", "CalculateSize", "void CalculateSize( void )"},
    {"panel", "GetDownButton", "ButtonControl* GetDownButton( void )"},
    {"panel", "GetRatio", "float GetRatio( void )"},
    {"panel", "GetScrollBar", "SliderControl* GetScrollBar( void )"},
    {"panel", "GetScrollValue", "float GetScrollValue( void )"},
    {"panel", "GetUpButton", "ButtonControl* GetUpButton( void )"},
    {"panel", "HideScrollBar", "void HideScrollBar( bool )"},
    {"panel", "RegisterDownEndCallback", "void RegisterDownEndCallback( function )"},
    {"panel", "RegisterScrollCallback", "void RegisterScrollCallback( function )"},
    {"panel", "RegisterUpEndCallback", "void RegisterUpEndCallback( function )"},
    {"panel", "SetScrollValue", "void SetScrollValue( float )"},
};

// The sizes feed the expected results: two children 10 high in a padded stack, and content 400
// high in a panel 100 high. The panel has no scroll bar and no buttons, which the calls on missing
// parts depend on.
constexpr const char* kContainersLayout =
    R"(<Context Name="Containers"><Stack ID="Column" Padding="2"><Container ID="A" Size="10,10"/>)"
    R"(<Container ID="B" Size="10,10"/></Stack>)"
    R"(<ScrollPanel ID="Panel" Vertical="1" Size="50,100"><Container ID="Tall" Size="50,400"/></ScrollPanel>)"
    R"(</Context>)";

TEST_F(ContainerLuaTest, MethodTablesAndStackCalls)
{
    // The script's globals stack and panel outlive the load, so the later chunks run in this
    // context can use them.
    KilnUI::LuaContext* context =
        Load("Containers", kContainersLayout, "stack = Controls.Column; panel = Controls.Panel");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::StackControl>::GetTypeDescriptor().m_uNumEntries, 3u);
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::ScrollPanelControl>::GetTypeDescriptor().m_uNumEntries, 12u);
    for (const ContainerSignature& row : kContainerRows)
    {
        // The method is read with a dot and not called, so tostring gets the bound method itself
        // and returns its signature.
        ASSERT_TRUE(Run(context, std::string("r = tostring(") + row.object + "." + row.method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.method;
    }
    auto* stack = static_cast<KilnUI::StackControl*>(context->InternalLookUpControl("Column"));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetType(), KilnUI::StackControl::kTypeCode);
    // A number is truncated toward zero; base methods are reachable.
    ASSERT_TRUE(Run(context, "stack:SetPadding(6.9); h = stack:GetSizeY(); stack:SetWrapWidth(-3.7)")) << Reports();
    // The padding becomes 6, so the height is 10 + 6 + 10 = 26. It is read before any call to
    // CalculateSize, so SetPadding must bring the size up to date itself.
    EXPECT_EQ(Global(context, "h"), "26");
    EXPECT_EQ(stack->GetWrapWidth(), -3);
    ASSERT_TRUE(Run(context, "stack:CalculateSize()")) << Reports();
    // Checks that the valid calls reported nothing, so that the reports searched for below can
    // only come from the wrong calls that follow.
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    // A wrong argument count does not stop the chunk: Run still succeeds and the call is refused
    // with a report. The values counted include the object itself, so this call has 1 and the one
    // with an extra argument has 2.
    ASSERT_TRUE(Run(context, "stack.SetPadding(stack)"));
    EXPECT_NE(Reports().find("StackControl::SetPadding could not be called: 1 values on stack.  Expected 1 "
                             "parent table and 1 argument."),
              std::string::npos)
        << Reports();
    ASSERT_TRUE(Run(context, "stack.CalculateSize(stack, 1)"));
    EXPECT_NE(Reports().find("StackControl::CalculateSize could not be called: 2 values on stack.  Expected 1 "
                             "parent table and no arguments."),
              std::string::npos)
        << Reports();
}
} // namespace

namespace
{
TEST_F(ContainerLuaTest, ScriptScrollsAPanelAndHearsTheEnds)
{
    // The three callbacks append to one Lua string, which makes their relative order visible to
    // the test.
    KilnUI::LuaContext* context = Load("Containers", kContainersLayout, R"(
        panel = Controls.Panel
        heard = ""
        panel:RegisterScrollCallback(function(p, v) heard = heard .. "scroll " .. v .. ";" end)
        panel:RegisterUpEndCallback(function(p) heard = heard .. "up;" end)
        panel:RegisterDownEndCallback(function(p) heard = heard .. "down;" end))");
    ASSERT_NE(context, nullptr);
    auto* panel = static_cast<KilnUI::ScrollPanelControl*>(context->InternalLookUpControl("Panel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetType(), KilnUI::ScrollPanelControl::kTypeCode);
    ASSERT_TRUE(Run(context, "panel:SetScrollValue(0.5); v = panel:GetScrollValue(); r = panel:GetRatio()"))
        << Reports();
    EXPECT_EQ(Global(context, "v"), "0.5");
    // The visible height over the content height, 100 / 400.
    EXPECT_EQ(Global(context, "r"), "0.25");
    // The content can travel 400 - 100 = 300 units, and half of that moves it up by 150.
    EXPECT_EQ(panel->GetChildAt(0)->GetParentRelativeOffset(), ZhqVector2(0, -150));
    // Past either end: the end callback first, then the clamped value.
    ASSERT_TRUE(Run(context, "heard = ''; panel:SetScrollValue(1.5); panel:SetScrollValue(-0.2)")) << Reports();
    // 1.5 is past the lower end and is clamped to 1, and -0.2 is past the upper end and is clamped
    // to 0. The string was emptied first, so the earlier scroll to 0.5 does not show.
    EXPECT_EQ(Global(context, "heard"), "down;scroll 1;up;scroll 0;");
    EXPECT_EQ(panel->GetScrollValue(), 0.0f);
    // Missing parts come back as empty values of their types; calls on them report.
    ASSERT_TRUE(Run(context, "b = panel:GetUpButton(); s = panel:GetScrollBar(); panel:HideScrollBar(true)"))
        << Reports();
    // The hidden flag is kept even though this panel has no parts to hide.
    EXPECT_TRUE(panel->ArePartsHidden());
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    // A number in place of a function is refused with a report, and the chunk still runs to its
    // end.
    ASSERT_TRUE(Run(context, "panel:RegisterScrollCallback(5)"));
    EXPECT_NE(Reports().find("ScrollPanelControl::RegisterScrollCallback could not be called: received an "
                             "invalid argument."),
              std::string::npos)
        << Reports();
}
} // namespace
