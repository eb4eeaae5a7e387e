// The "SimplePullDown" control from scripts: entries from a Lua list, the selected index and
// the button text following it, the entry-selected callback, and its Lua method table.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/PullDown/SimplePullDownControl.h"
#include "KilnUI/Lua/Binding.h"

#include <string>

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class SimplePullDownTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
    static std::string TextOf(KilnUI::ControlBase* button)
    {
        auto* plain = static_cast<KilnUI::ButtonControl*>(button);
        const char* text = button && button->GetType() == 1 ? plain->GetText() : nullptr;
        return text ? text : "";
    }
    // Clicks entry `index` (1-based) the way its button's left click does.
    static void ClickEntry(KilnUI::SimplePullDownControl* simple, int index)
    {
        auto* button = KilnUI::ButtonControlBase::Cast(simple->GetStack()->GetChildAt(index - 1));
        ASSERT_NE(button, nullptr);
        const KilnUI::ButtonCallback click = button->GetNativeCallback(KilnUI::BUTTON_eLClick);
        ASSERT_NE(click.m_pfnInvoker, nullptr);
        const KilnUI::ButtonCallbackData record{button, button->GetVoid1(), button->GetVoid2(), KilnUI::BUTTON_eLClick};
        click.m_pfnInvoker(click.m_pTarget, &record);
    }
};

constexpr const char* kSimpleLayout =
    R"(<Context Name="Simple">)"
    R"(<SimplePullDown ID="Choice" Size="200,30" EntryInstance="Row"><ButtonData><Button ID="Face"/></ButtonData>)"
    R"(<GridData/><ScrollPanelData Vertical="1"/><StackData/>)"
    R"(<InstanceData Name="Row"><Button ID="Button" Size="100,20"/></InstanceData>)"
    R"(</SimplePullDown>)"
    R"(<PullDown ID="Plain" Size="200,30"><ButtonData><Button/></ButtonData></PullDown></Context>)";

TEST_F(SimplePullDownTest, EntriesSelectionAndCallback)
{
    KilnUI::LuaContext* context = Load("Simple", kSimpleLayout,
                                       "choice = Controls.Choice; calls = 0; got = 'unset'; "
                                       "choice:SetEntrySelectedCallback(function(e) calls = calls + 1; got = e end)");
    ASSERT_NE(context, nullptr);
    auto* choice = dynamic_cast<KilnUI::SimplePullDownControl*>(context->InternalLookUpControl("Choice"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetType(), 34);
    EXPECT_EQ(choice->GetEntryInstanceName(), "Row");
    KilnUI::ControlBase* face = choice->GetButtonControl();
    ASSERT_NE(face, nullptr);

    // Two entries with 2 selected: Void1 1 and 2, "B" shown, nothing called.
    ASSERT_TRUE(Run(context, "list = {{Text = 'A'}, {Text = 'B'}}; choice:SetEntries(list, 2); "
                             "r = choice:GetSelectedIndex() .. ' ' .. calls .. ' ' .. "
                             "tostring(list[1].Button ~= nil and list[2].Button ~= nil) .. ' ' .. "
                             "tostring(choice:GetSelectedEntry() == list[2])"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "2 0 true true");
    ASSERT_EQ(choice->GetStack()->GetNumChildren(), 2);
    EXPECT_EQ(KilnUI::ButtonControlBase::Cast(choice->GetStack()->GetChildAt(0))->GetVoid1(), 1);
    EXPECT_EQ(KilnUI::ButtonControlBase::Cast(choice->GetStack()->GetChildAt(1))->GetVoid1(), 2);
    EXPECT_EQ(TextOf(face), "B");
    EXPECT_EQ(TextOf(choice->GetStack()->GetChildAt(0)), "A");

    // Index 0: no text, nothing selected.
    ASSERT_TRUE(Run(context, "choice:SetEntries(list, 0); r = choice:GetSelectedIndex() .. ' ' .. "
                             "tostring(choice:GetSelectedEntry())"));
    EXPECT_EQ(Global(context, "r"), "0 nil");
    EXPECT_EQ(TextOf(face), "");

    // Clicking the second entry with the first selected: closes, selects 2, shows "B", calls
    // once with that entry.
    ASSERT_TRUE(Run(context, "choice:SetEntries(list, 1)"));
    EXPECT_EQ(TextOf(face), "A");
    choice->ToggleOpen();
    ClickEntry(choice, 2);
    EXPECT_FALSE(choice->IsOpen());
    ASSERT_TRUE(Run(context, "r = choice:GetSelectedIndex() .. ' ' .. calls .. ' ' .. tostring(got == list[2])"));
    EXPECT_EQ(Global(context, "r"), "2 1 true");
    EXPECT_EQ(TextOf(face), "B");
    // The selected entry again: closes, reports nothing.
    choice->ToggleOpen();
    ClickEntry(choice, 2);
    EXPECT_FALSE(choice->IsOpen());
    ASSERT_TRUE(Run(context, "r = calls"));
    EXPECT_EQ(Global(context, "r"), "1");

    // Out of range: stored, text emptied, the callback gets nil.
    ASSERT_TRUE(Run(context, "choice:SetSelectedIndex(3, true); r = choice:GetSelectedIndex() .. ' ' .. calls .. "
                             "' ' .. tostring(got)"));
    EXPECT_EQ(Global(context, "r"), "3 2 nil");
    EXPECT_EQ(TextOf(face), "");

    // After ClearEntries nothing is selected; SetSelectedIndex then does nothing.
    ASSERT_TRUE(Run(context, "choice:ClearEntries(); choice:SetSelectedIndex(1, true); "
                             "r = tostring(choice:GetSelectedEntry()) .. ' ' .. choice:GetSelectedIndex() .. ' ' .. "
                             "calls"));
    EXPECT_EQ(Global(context, "r"), "nil 0 2");
    EXPECT_EQ(choice->GetStack()->GetNumChildren(), 0);

    // An entry without "Text": its button has no text, nor has the face when it is selected.
    ASSERT_TRUE(Run(context, "odd = {{}, {Text = 'B'}, 'not a table'}; choice:SetEntries(odd, 1); "
                             "r = choice:GetSelectedIndex() .. ' ' .. choice:GetStack():GetNumChildren()"));
    EXPECT_EQ(Global(context, "r"), "1 3");
    EXPECT_EQ(TextOf(face), "");
    EXPECT_EQ(TextOf(choice->GetStack()->GetChildAt(0)), "");
    EXPECT_EQ(KilnUI::ButtonControlBase::Cast(choice->GetStack()->GetChildAt(2))->GetVoid1(), 3);
    // A callback error is reported; the selection stands.
    ASSERT_TRUE(Run(context, "choice:SetEntrySelectedCallback(function() error('boom') end); "
                             "choice:SetSelectedIndex(2, true); r = choice:GetSelectedIndex()"));
    EXPECT_EQ(Global(context, "r"), "2");
    EXPECT_NE(Reports().find("boom"), std::string::npos) << Reports();
    EXPECT_EQ(TextOf(face), "B");
}

TEST_F(SimplePullDownTest, MethodTable)
{
    KilnUI::LuaContext* context = Load("Simple", kSimpleLayout, "choice = Controls.Choice; plain = Controls.Plain");
    ASSERT_NE(context, nullptr);
    struct Row
    {
        const char* method;
        const char* text;
        bool isConst;
    };
    constexpr Row kRows[] = {
        {"CalculateInternals", "void CalculateInternals( void )", false},
        {"ClearEntries", "void ClearEntries( void )", false},
        {"ForceClose", "void ForceClose( void )", false},
        {"GetButton", "CFunction: GetButton", false},
        {"GetGrid", "GridControl* GetGrid( void )", false},
        {"GetScrollPanel", "ScrollPanelControl* GetScrollPanel( void )", false},
        {"GetSelectedEntry", "table GetSelectedEntry( void )", false},
        {"GetSelectedIndex", "uint GetSelectedIndex( void ) const", true},
        {"GetStack", "StackControl* GetStack( void )", false},
        {"IsOffBottom", "bool IsOffBottom( void )", false},
        {"IsOpen", "bool IsOpen( void )", false},
        {"SetDisabled", "void SetDisabled( bool )", false},
        {"SetEntries", "void SetEntries( table, uint )", false},
        {"SetEntrySelectedCallback", "void SetEntrySelectedCallback( function )", false},
        {"SetSelectedIndex", "void SetSelectedIndex( uint, bool )", false},
    };
    const TypeExposures::TypeDescriptor& simple =
        TypeExposures::ExposedClass<KilnUI::SimplePullDownControl>::GetTypeDescriptor();
    ASSERT_EQ(simple.m_uNumEntries, std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i)
    {
        EXPECT_EQ(simple.m_aEntries[i].m_bConst, kRows[i].isConst ? 1 : 0) << kRows[i].method;
        ASSERT_TRUE(Run(context, std::string("r = tostring(choice.") + kRows[i].method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), kRows[i].text) << kRows[i].method;
    }
    // GetButton is the pull-down's own function, and works on both.
    const TypeExposures::TypeDescriptor& plain =
        TypeExposures::ExposedClass<KilnUI::PullDownControl>::GetTypeDescriptor();
    EXPECT_EQ(simple.m_aEntries[3].m_pfnThunk, plain.m_aEntries[4].m_pfnThunk);
    ASSERT_TRUE(Run(context, "r = choice:GetButton():GetID() .. ' ' .. tostring(plain:GetButton() ~= nil)"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "Face true");
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    m_Reports.clear();
    ASSERT_TRUE(Run(context, "choice:SetEntrySelectedCallback(5)"));
    EXPECT_NE(Reports().find("SimplePullDownControl::SetEntrySelectedCallback could not be called: received an "
                             "invalid argument."),
              std::string::npos)
        << Reports();
    m_Reports.clear();
    ASSERT_TRUE(Run(context, "choice.SetEntries(choice, {})"));
    EXPECT_NE(Reports().find("SimplePullDownControl::SetEntries could not be called: 2 values on stack."),
              std::string::npos)
        << Reports();
}
} // namespace
