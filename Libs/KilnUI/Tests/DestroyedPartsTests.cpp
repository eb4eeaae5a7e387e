// Controls that keep parts found or made at build time, after a script destroys a part or
// tries to move one away: the control logs once and does nothing with the part, a moved part
// is refused, and nothing is destroyed twice (the sanitizers watch the teardown).
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Core/ControlBase.h"

namespace
{
using KilnUITest::ContextTest;

// The scripts below reach these controls by ID, and the expected log lines quote 'List', 'Bar' and
// 'Face', so an ID changed here has to change there too. The tab control has two pages, A then B,
// but a button for A alone; B therefore has to be selectable without one.
constexpr const char* kPartsLayout =
    R"(<Context Name="Parts">)"
    R"(<ListBox ID="List"><ScrollPanel ID="Panel" Size="100,100"><Stack ID="ListContainer"/></ScrollPanel>)"
    R"(<InstanceData Name="EntryInstance"><Button ID="Button" Size="100,20"/></InstanceData></ListBox>)"
    R"(<TabControl ID="Tabs"><Container ID="TabButtons"><Button ID="SelectTab_A"/></Container>)"
    R"(<Container ID="TabContainer"><Container ID="A"/><Container ID="B"/></Container></TabControl>)"
    R"(<ScrollPanel ID="Scroll" Vertical="1" Size="50,100"><ScrollBar ID="Bar" Length="100"/>)"
    R"(<UpButton ID="Up"/><Container ID="Tall" Size="50,400"/></ScrollPanel>)"
    R"(<PullDown ID="Pick" Size="200,30"><ButtonData><Button ID="Face"/></ButtonData>)"
    R"(<GridData ID="Frame"/><ScrollPanelData ID="Rows" Vertical="1"/><StackData ID="Stack"/>)"
    R"(<InstanceData Name="Row"><Button ID="Button"/></InstanceData></PullDown>)"
    R"(<Container ID="Elsewhere"/>)"
    R"(</Context>)";

TEST_F(ContextTest, ControlsWhosePartsAreGone)
{
    struct Case
    {
        const char* name;
        const char* code;     // destroys or moves a part, then uses the control; sets `r`
        // Compared as text, so a count is written "0"; scripts that check two things join them
        // with tostring.
        const char* expected; // `r`
        // Matched as a substring. An empty string skips the log check; it does not demand an empty
        // log.
        const char* logged;   // a line of UserInterface.log, or empty
    };
    // Each script uses the damaged control several times, because one call could not show that the
    // line is logged once. The first row makes three calls that need the container and still
    // expects one line and no children in the panel. In the moving rows the script compares the
    // part with the one it held before, so "true 0" means the control kept its part and Elsewhere
    // gained nothing.
    const Case cases[] = {
        {"list box without its container",
         "Controls.Panel:DestroyAllChildren(); Controls.List:SetEntries({{Text = 'A'}, {Text = 'B'}}); "
         "Controls.List:ClearEntries(); Controls.List:SetEntries({{Text = 'C'}}); r = Controls.Panel:GetNumChildren()",
         "0", "'List': its list container was destroyed; calls that need it do nothing"},
        {"list box without its scroll panel",
         "Controls.List:DestroyAllChildren(); Controls.List:SetEntries({{Text = 'A'}}); Controls.List:ClearEntries(); "
         "r = Controls.List:GetNumChildren()",
         "0", "'List': its list container was destroyed"},
        {"tab control without its pages",
         "local tabs = Controls.Tabs; Controls.TabContainer:DestroyAllChildren(); "
         "tabs:SelectTabByID('A'); tabs:SelectTab(Controls.Elsewhere); "
         "r = tostring(tabs:GetSelectedTab()) .. ' ' .. tostring(tabs:GetSelectedTabID())",
         "ControlBase: (nil) nil", ""},
        {"tab control without its buttons",
         "Controls.TabButtons:DestroyAllChildren(); Controls.Tabs:SelectTabByID('B'); "
         "r = Controls.Tabs:GetSelectedTabID()",
         "B", ""},
        {"scroll bar moved away from its panel",
         "local bar = Controls.Scroll:GetScrollBar(); bar:ChangeParent(Controls.Elsewhere); "
         "Controls.Elsewhere:AddChildAtIndex(Controls.Scroll:GetUpButton(), 0); Controls.Elsewhere:DestroyAllChildren(); "
         "r = tostring(Controls.Scroll:GetScrollBar() == bar) .. ' ' .. Controls.Elsewhere:GetNumChildren()",
         "true 0", "AddChild: 'Bar' is a part of its control and cannot be moved; nothing changed"},
        {"pull-down button moved away",
         "local face = Controls.Pick:GetButton(); face:ChangeParent(Controls.Elsewhere); "
         "r = tostring(Controls.Pick:GetButton() == face) .. ' ' .. Controls.Elsewhere:GetNumChildren()",
         "true 0", "AddChild: 'Face' is a part of its control and cannot be moved; nothing changed"},
        {"pull-down's own grid, panel and stack emptied or moved",
         "Controls.Frame:DestroyAllChildren(); Controls.Rows:DestroyAllChildren(); "
         "Controls.Stack:ChangeParent(Controls.Elsewhere); Controls.Pick:ClearEntries(); "
         "Controls.Pick:BuildEntry('Row', {}); r = tostring(Controls.Pick:GetButton() ~= nil)",
         "true", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Reports.clear();
        // Loaded anew for each row, since every script leaves its controls damaged.
        KilnUI::LuaContext* context = Load("Parts", kPartsLayout, "x = 1");
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(Run(context, c.code)) << Reports();
        EXPECT_EQ(Global(context, "r"), c.expected);
        const std::string log = ReadLog("UserInterface.log");
        if (*c.logged)
        {
            // The second search starts one character after the first hit, so any repeat fails. If
            // the line is missing, npos + 1 wraps to 0 and the whole log is searched again without
            // a hit; only the first check then fails.
            const size_t at = log.find(c.logged);
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << "logged once\n" << log;
        }
        Unload(context);
        m_Roots.clear();
        // Both list box rows look for the same words, so a line left over from the first would
        // count as a repeat in the second.
        std::filesystem::remove(m_LogFolder + "UserInterface.log");
    }
}

// A page destroyed and its memory taken by a new control: the tab control does not take the
// newcomer for its page.
TEST_F(ContextTest, TabControlTellsANewControlFromItsDestroyedPage)
{
    KilnUI::LuaContext* context = Load("Parts", kPartsLayout, "x = 1");
    ASSERT_NE(context, nullptr);
    auto* tabs = static_cast<KilnUI::TabControl*>(context->InternalLookUpControl("Tabs"));
    ASSERT_NE(tabs, nullptr);
    // Tabs count from zero, so this is page B. After the script destroys it the pointer serves
    // only as an address to compare and must not be followed.
    KilnUI::ControlBase* page = tabs->GetTab(1);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Run(context, "Controls.TabContainer:DestroyChild(Controls.B)"));
    // Created straight after the destruction, before another control can take the freed memory.
    KilnUI::ControlBase* newcomer = KilnUI::ControlBase::Create();
    ASSERT_NE(newcomer, nullptr);
    EXPECT_EQ(newcomer, page) << "the cache hands the freed memory out again";
    // The address now belongs to a live control, so comparing pointers alone would wrongly find
    // the page here.
    EXPECT_EQ(tabs->GetTab(1), nullptr);
    // It was never given a parent, so the test has to destroy it.
    newcomer->DestroyControl();
}
} // namespace
