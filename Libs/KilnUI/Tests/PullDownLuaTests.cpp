// The PullDownControl Lua type as layout scripts see it: signature texts, entries built from
// scripts, the selection callback and the argument checks.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Button/ButtonControlBase.h"
#include "KilnUI/Controls/PullDown/PullDownControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open, and these
// checks read no log.
class PullDownLuaTest : public KilnUITest::ContextTest
{
protected:
    // The base set-up runs first, so the null root set after it is the one in force during the
    // test.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

// The two templates differ on purpose: "Row" holds a control with the ID "Button", which gets the
// selection wiring, while "Plain" holds a container that gets none. AutoSizePopUp makes the popup
// width follow the 200 of the pull-down instead of the 50 of the rows.
constexpr const char* kPullDownLayout =
    R"(<Context Name="Pulls">)"
    R"(<PullDown ID="Pick" Size="200,30" AutoSizePopUp="1"><ButtonData><Button ID="Face"/></ButtonData>)"
    R"(<GridData ID="Frame"/><ScrollPanelData ID="List" Vertical="1"/><StackData ID="Rows"/>)"
    R"(<InstanceData Name="Row"><Button ID="Button" Size="50,20" Void1="4" Void2="6"/></InstanceData>)"
    R"(<InstanceData Name="Plain"><Container ID="Label" Size="50,20"/></InstanceData>)"
    R"(</PullDown></Context>)";

TEST_F(PullDownLuaTest, MethodsFromScripts)
{
    // The start script leaves the control in the global "pick", which the snippets below use.
    KilnUI::LuaContext* context = Load("Pulls", kPullDownLayout, "pick = Controls.Pick");
    ASSERT_NE(context, nullptr);
    struct Row
    {
        const char* method;
        const char* text;
    };
    constexpr Row kRows[] = {
        {"BuildEntry", "CFunction: BuildEntry"},
        {"CalculateInternals", "void CalculateInternals( void )"},
        {"ClearEntries", "void ClearEntries( void )"},
        {"ForceClose", "void ForceClose( void )"},
        {"GetButton", "CFunction: GetButton"},
        {"GetGrid", "GridControl* GetGrid( void )"},
        {"GetScrollPanel", "ScrollPanelControl* GetScrollPanel( void )"},
        {"GetStack", "StackControl* GetStack( void )"},
        {"IsOffBottom", "bool IsOffBottom( void )"},
        {"IsOpen", "bool IsOpen( void )"},
        {"RegisterSelectionCallback", "void RegisterSelectionCallback( function )"},
        {"SetDisabled", "void SetDisabled( bool )"},
    };
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::PullDownControl>::GetTypeDescriptor();
    // Checked first, because the loop indexes the descriptor with the table's range. A method
    // added to the Lua type needs a row here too.
    ASSERT_EQ(descriptor.m_uNumEntries, std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i)
    {
        // The const mark is off for the getters as well.
        EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, 0) << kRows[i].method;
        // Turning a bound method into a string gives its signature text, so any change to that
        // text fails here.
        ASSERT_TRUE(Run(context, std::string("r = tostring(pick.") + kRows[i].method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), kRows[i].text) << kRows[i].method;
    }
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    // The same control that the scripts hold, for checking their effects from C++.
    auto* pick = KilnUI::PullDownControl::Cast(context->InternalLookUpControl("Pick"));
    ASSERT_NE(pick, nullptr);

    // Entries from scripts: the table gets the named controls; "Button" is wired to selection
    // and takes the popup width.
    ASSERT_TRUE(Run(context, "row = {}; built = pick:BuildEntry('Row', row); plain = {}; "
                             "pick:BuildEntry('Plain', plain); none = pick:BuildEntry('Missing', {}); "
                             "pick:CalculateInternals(); "
                             "r = tostring(row.Button ~= nil) .. ' ' .. tostring(plain.Label ~= nil) .. ' ' .. "
                             "tostring(none) .. ' ' .. pick:GetStack():GetNumChildren()"))
        << Reports();
    // The missing template returns nil and adds no entry, so the stack holds the two that were
    // built.
    EXPECT_EQ(Global(context, "r"), "true true nil 2");
    ASSERT_EQ(pick->GetStack()->GetNumChildren(), 2);
    auto* entryButton = KilnUI::ButtonControlBase::Cast(pick->GetStack()->GetChildAt(0));
    ASSERT_NE(entryButton, nullptr);
    // The template's width of 50 has been replaced.
    EXPECT_FLOAT_EQ(entryButton->GetSize().x, pick->GetPopupWidth());
    // BuildEntry put this handler on the button; calling it below stands for a click on the entry.
    const KilnUI::ButtonCallback select = entryButton->GetNativeCallback(KilnUI::BUTTON_eLClick);
    ASSERT_NE(select.m_pfnInvoker, nullptr);

    // Selecting closes and calls the script with (Void1, Void2, pull-down).
    ASSERT_TRUE(Run(context, "got = 'none'; pick:RegisterSelectionCallback(function(a, b, p) "
                             "got = a .. ',' .. b .. ',' .. tostring(p:IsOpen()) end)"))
        << Reports();
    pick->ToggleOpen();
    // Carries the same 4 and 6 as the template's Void1 and Void2; they arrive as a and b.
    const KilnUI::ButtonCallbackData record{entryButton, 4, 6, KilnUI::BUTTON_eLClick};
    select.m_pfnInvoker(select.m_pTarget, &record);
    ASSERT_TRUE(Run(context, "r = got .. ' ' .. tostring(pick:IsOpen())"));
    EXPECT_EQ(Global(context, "r"), "4,6,false false");

    // The parts and the button, each typed as its class.
    ASSERT_TRUE(Run(context, "r = tostring(pick:GetButton():GetID()) .. ' ' .. pick:GetGrid():GetID() .. ' ' .. "
                             "pick:GetScrollPanel():GetID() .. ' ' .. pick:GetStack():GetID() .. ' ' .. "
                             "tostring(pick:GetButton().SetText ~= nil)"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "Face Frame List Rows true");
    // The argument is read for its truth, not as a strict boolean: 1 disables and nil enables,
    // with the button following each time.
    ASSERT_TRUE(Run(context, "pick:SetDisabled(1); r = tostring(pick:GetButton():IsDisabled()); "
                             "pick:SetDisabled(nil); r = r .. tostring(pick:GetButton():IsDisabled()); "
                             "pick:ClearEntries(); r = r .. pick:GetStack():GetNumChildren()"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "truefalse0");

    // Misuse: reported, nothing changed; BuildEntry short of arguments says nothing.
    struct Misuse
    {
        const char* call;
        const char* message;
    };
    // The calls with a dot pass the control by hand. That makes two values on the stack for
    // IsOpen, the control and the 1, and a null control for ForceClose.
    constexpr Misuse kMisuse[] = {
        {"pick:RegisterSelectionCallback(5)",
         "PullDownControl::RegisterSelectionCallback could not be called: received an invalid argument."},
        {"pick.IsOpen(pick, 1)",
         "PullDownControl::IsOpen could not be called: 2 values on stack.  Expected 1 parent table and no "
         "arguments."},
        {"pick.ForceClose(nil)", "PullDownControl::ForceClose could not be called: Call cannot be made on NULL"},
    };
    for (const Misuse& m : kMisuse)
    {
        // Emptied for each row, so a message found below comes from this call.
        m_Reports.clear();
        // The run itself succeeds: misuse is reported but raises no Lua error, so the rest of a
        // script goes on.
        ASSERT_TRUE(Run(context, m.call)) << m.call;
        EXPECT_NE(Reports().find(m.message), std::string::npos) << m.call << ": " << Reports();
    }
    m_Reports.clear();
    // Counting the results tells no value at all from a single nil, which is what a missing
    // template gives.
    ASSERT_TRUE(Run(context, "r = select('#', pick:BuildEntry('Row'))"));
    EXPECT_EQ(Global(context, "r"), "0");
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    // The old callback is kept after the rejected one.
    pick->ToggleOpen();
    select.m_pfnInvoker(select.m_pTarget, &record);
    ASSERT_TRUE(Run(context, "r = got"));
    EXPECT_EQ(Global(context, "r"), "4,6,false");
}
} // namespace
