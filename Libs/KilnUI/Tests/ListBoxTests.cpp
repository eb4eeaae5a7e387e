// The list boxes from scripts: entries built from an "InstanceData" template into the list
// container, the selection (single and multiple), entry clicks, the selection callback, a check
// box as the entry button, and the Lua method tables.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Button/ButtonControl.h"
#include "KilnUI/Controls/Button/CheckBoxControl.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/ListBox/ListBoxControl.h"
#include "KilnUI/Controls/ListBox/MultiSelectListBoxControl.h"
#include "KilnUI/Core/ControlPass.h"
#include "KilnUI/Lua/Binding.h"

#include <string>

namespace
{
// The five list boxes differ in the part under test. "Single" keeps its container inside a scroll
// panel and puts a decoy template, "Other", ahead of "EntryInstance"; "Checks" names its template
// and container by attributes; "Bare" has no container; the two multi-select boxes differ in the
// entry button, a text button or a check box. The tests look controls up by these IDs and count
// children by position, so moving an element here can change what they see.
constexpr const char* kListLayout =
    R"(<Context Name="Lists">)"
    R"(<ListBox ID="Single" Size="200,300">)"
    R"(<ScrollPanel ID="Panel" Size="200,100"><Stack ID="ListContainer"/></ScrollPanel>)"
    R"(<InstanceData Name="Other"><Label ID="Button"/></InstanceData>)"
    R"(<InstanceData Name="EntryInstance"><Container ID="Row" Size="100,20"><Button ID="Button" Size="100,20"/>)"
    R"(<Label ID="Note"/></Container></InstanceData>)"
    R"(</ListBox>)"
    R"(<ListBox ID="Checks" EntryInstance="CheckRow" ListContainer="Rows">)"
    R"(<Container><Stack ID="Rows"><Container ID="Deeper"/></Stack></Container>)"
    R"(<InstanceData Name="CheckRow"><CheckBox ID="Button" Size="100,20"/></InstanceData>)"
    R"(</ListBox>)"
    R"(<ListBox ID="Bare"><InstanceData Name="EntryInstance"><Button ID="Button"/></InstanceData></ListBox>)"
    R"(<MultiSelectListBox ID="Multi"><Stack ID="ListContainer"/>)"
    R"(<InstanceData Name="EntryInstance"><TextButton ID="Button" Size="100,20"/></InstanceData>)"
    R"(</MultiSelectListBox>)"
    R"(<MultiSelectListBox ID="MultiChecks"><Stack ID="ListContainer"/>)"
    R"(<InstanceData Name="EntryInstance"><CheckBox ID="Button" Size="100,20"/></InstanceData>)"
    R"(</MultiSelectListBox>)"
    R"(</Context>)";

// Without a log folder: a process keeps a bounded number of log files open.
class ListBoxTest : public KilnUITest::ContextTest
{
protected:
    // The log root is cleared after the base set-up, so the null root is the setting in force when
    // a test loads its context.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
    // Has to come first in a test: it stores the context that List, and through it EntryButton,
    // Click and Shown, look controls up in. A failed load shows as a null result, which the tests
    // assert on before going further.
    KilnUI::LuaContext* LoadLists(const char* script)
    {
        KilnUI::LuaContext* context = Load("Lists", kListLayout, script);
        m_pContext = context;
        return context;
    }
    // Reads m_pContext without a check, so it relies on LoadLists having succeeded. The cast gives
    // the common base class, which lets the helpers serve the single and the multi-select boxes
    // alike.
    KilnUI::ListBoxControlBase* List(const char* id)
    {
        return KilnUI::ListBoxControlBase::Cast(m_pContext->InternalLookUpControl(id));
    }
    // The entry button of instance `index` (1-based) in the list box's container.
    KilnUI::ButtonControlBase* EntryButton(const char* id, int index)
    {
        KilnUI::ListBoxControlBase* list = List(id);
        KilnUI::ControlBase* container = list ? list->GetListContainer() : nullptr;
        // Entries count from 1 as in Lua, children from 0: entry 3 is child 2. Asking for the
        // entry after the last one has to give null here, since Shown uses that to stop.
        KilnUI::ControlBase* instance = container ? container->GetChildAt(index - 1) : nullptr;
        if (!instance)
            return nullptr;
        // The template root may itself be the button, as the check box in "CheckRow" is, or may
        // hold it as its first child, as "Row" does in "Single". The instance is therefore tried
        // first and its child 0 second, which means a button placed later in a row would not be
        // found.
        if (auto* button = KilnUI::ListBoxControlBase::AsEntryButton(instance))
            return button;
        return KilnUI::ListBoxControlBase::AsEntryButton(instance->GetChildAt(0));
    }
    // A left click on the entry's button, as the button reports it.
    void Click(const char* id, int index)
    {
        // The button is looked up anew for each click because SetEntries replaces the instances.
        // The assertion leaves only this helper when it fails; the calling test carries on and
        // shows the failure in its later checks.
        KilnUI::ButtonControlBase* button = EntryButton(id, index);
        ASSERT_NE(button, nullptr) << id << " " << index;
        KilnUI::ScopedUILock ui;
        button->DoCallback(KilnUI::BUTTON_eLClick);
    }
    // "1" per entry button shown selected (check boxes: checked), "0" otherwise.
    std::string Shown(const char* id)
    {
        std::string marks;
        // The loop ends at the first index without a button, so the length of the result is also
        // the number of entries built. Three entries with the second selected give "010"; an
        // emptied list gives "".
        for (int i = 1; KilnUI::ButtonControlBase* button = EntryButton(id, i); ++i)
        {
            // A check box carries the selection as its mark and not as the selected state of a
            // plain button. The type code is compared before the cast, so the cast is made only on
            // a check box.
            const bool on = button->GetType() == KilnUI::CheckBoxControl::kTypeCode
                                ? static_cast<KilnUI::CheckBoxControl*>(button)->IsChecked()
                                : button->IsSelected();
            marks += on ? '1' : '0';
        }
        return marks;
    }

    // Borrowed from the fixture's Load and null until LoadLists has run.
    KilnUI::LuaContext* m_pContext = nullptr;
};

// The callbacks append to one string, so a test can check the number, the order and the arguments
// of the calls together. Note writes "[nil]" when it gets no entry, which is how a deselection
// appears; NoteMulti indexes its entry directly and adds the new state, as in "[A=true]". The log
// is not reset between steps.
constexpr const char* kCallbackLog =
    "log = ''; "
    "function Note(e) log = log .. '[' .. (e and e.Text or 'nil') .. ']' end; "
    "function NoteMulti(e, on) log = log .. '[' .. e.Text .. '=' .. tostring(on) .. ']' end; "
    "Controls.Single:SetEntrySelectedCallback(Note); "
    "Controls.Checks:SetEntrySelectedCallback(Note); "
    "Controls.Multi:SetEntrySelectedCallback(NoteMulti); "
    "Controls.MultiChecks:SetEntrySelectedCallback(NoteMulti); "
    "three = {{Text = 'A'}, {Text = 'B'}, {Text = 'C'}}";

// Checks what building the layout finds, before a script has set an entry.
TEST_F(ListBoxTest, BuildsFindsContainerAndTemplate)
{
    KilnUI::LuaContext* context = LoadLists(kCallbackLog);
    ASSERT_NE(context, nullptr);
    KilnUI::ListBoxControlBase* single = List("Single");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->GetType(), 36);
    ASSERT_NE(single->GetListContainer(), nullptr);
    EXPECT_STREQ(single->GetListContainer()->GetID(), "ListContainer");
    // The panel is found although the container sits one level below it, and it must be the very
    // control the context returns for that ID.
    EXPECT_EQ(single->GetScrollPanel(), context->InternalLookUpControl("Panel"));
    const char* name = nullptr;
    uint32_t length = 0;
    // The name comes back as a pointer with a length, so the string is built from both and does
    // not count on a terminator.
    ASSERT_TRUE(single->GetEntryTemplate().GetNameString(name, length));
    // "Container" is the root element of "EntryInstance". Had the first InstanceData been taken,
    // the name would be "Label", from "Other".
    EXPECT_EQ(std::string(name, length), "Container");
    // Named attributes; the container's own subtree is not searched further.
    KilnUI::ListBoxControlBase* checks = List("Checks");
    ASSERT_NE(checks, nullptr);
    ASSERT_NE(checks->GetListContainer(), nullptr);
    EXPECT_STREQ(checks->GetListContainer()->GetID(), "Rows");
    // "Rows" lies in a plain container with no scroll panel around it, and the lookup then gives
    // null.
    EXPECT_EQ(checks->GetScrollPanel(), nullptr);
    EXPECT_TRUE(checks->GetEntryTemplate().IsValid());
    EXPECT_EQ(List("Bare")->GetListContainer(), nullptr);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

// One script, step by step: each row runs its code (or clicks an entry first) and reads `r`.
TEST_F(ListBoxTest, SingleSelectionScript)
{
    // Every row runs in this one context, so the selection, the entries and the log carry over
    // from row to row.
    KilnUI::LuaContext* context = LoadLists(kCallbackLog);
    ASSERT_NE(context, nullptr);
    struct Step
    {
        const char* what;
        int click; // entry of "Single" clicked before the code, 0 for none
        const char* code;
        const char* expected;
        const char* shown;
    };
    // Order matters, as the expected log grows: "[nil]" from the deselection, "[C]" from the click
    // on entry 3, "[A]" from the click on entry 1. Rows that leave it unchanged show the silent
    // cases: setting the entries with an index, choosing the index already held, an index of 4
    // with three entries, and a false notify argument. The deselecting row passes 1 in place of
    // true, so a number is also taken as a yes. After ClearEntries even index 1 is past the end.
    constexpr Step kSteps[] = {
        {"empty array clears", 0,
         "Controls.Single:SetEntries({}, 0); r = Controls.Single:GetSelectedIndex() .. ' ' .. "
         "tostring(Controls.Single:GetSelectedEntry())",
         "0 nil", ""},
        {"three entries in order with Button set, index 0", 0,
         "Controls.Single:SetEntries(three, 0); r = tostring(three[1].Button:GetID()) .. ' ' .. "
         "tostring(three[3].Button ~= nil) .. ' ' .. Controls.Single:GetSelectedIndex() .. ' ' .. log",
         "Button true 0 ", "000"},
        {"index 2 selects silently", 0,
         "Controls.Single:SetEntries(three, 2); r = Controls.Single:GetSelectedIndex() .. ' ' .. "
         "tostring(Controls.Single:GetSelectedEntry() == three[2]) .. ' ' .. log",
         "2 true ", "010"},
        {"same index with notification: no call", 0,
         "Controls.Single:SetSelectedIndex(2, true); r = Controls.Single:GetSelectedIndex() .. ' ' .. log", "2 ",
         "010"},
        {"0 deselects and calls back with nil", 0,
         "Controls.Single:SetSelectedIndex(0, 1); r = Controls.Single:GetSelectedIndex() .. ' ' .. log", "0 [nil]",
         "000"},
        {"past the end changes nothing", 0,
         "Controls.Single:SetSelectedIndex(4, true); r = Controls.Single:GetSelectedIndex() .. ' ' .. log", "0 [nil]",
         "000"},
        {"a click selects and calls back once", 3, "r = Controls.Single:GetSelectedIndex() .. ' ' .. log", "3 [nil][C]",
         "001"},
        {"a repeat click does nothing", 3, "r = Controls.Single:GetSelectedIndex() .. ' ' .. log", "3 [nil][C]", "001"},
        {"another click moves the selection", 1, "r = Controls.Single:GetSelectedIndex() .. ' ' .. log",
         "1 [nil][C][A]", "100"},
        {"false asks for no callback", 0,
         "Controls.Single:SetSelectedIndex(2, false); r = Controls.Single:GetSelectedIndex() .. ' ' .. log",
         "2 [nil][C][A]", "010"},
        {"ClearEntries empties and deselects", 0,
         "Controls.Single:ClearEntries(); Controls.Single:SetSelectedIndex(1, true); "
         "r = Controls.Single:GetSelectedIndex() .. ' ' .. tostring(Controls.Single:GetSelectedEntry()) .. ' "
         "' .. "
         "log",
         "0 nil [nil][C][A]", ""},
    };
    KilnUI::ListBoxControlBase* single = List("Single");
    ASSERT_NE(single, nullptr);
    for (const Step& step : kSteps)
    {
        // The click comes before the code, so that the code reads what the click has done.
        if (step.click)
            Click("Single", step.click);
        // A failed script ends the test here, because the rows after it build on its result.
        ASSERT_TRUE(Run(context, step.code)) << step.what << "\n" << Reports();
        EXPECT_EQ(Global(context, "r"), step.expected) << step.what;
        EXPECT_EQ(Shown("Single"), step.shown) << step.what;
    }
    // The last row cleared the list, and the instances must have left the container along with the
    // entries.
    EXPECT_EQ(single->GetListContainer()->GetNumChildren(), 0);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

// Covers input that is irregular: holes and non-tables among the entries, a box without a
// container, and a callback that replaces the list it is called from.
TEST_F(ListBoxTest, EntryInstancesAndButtons)
{
    KilnUI::LuaContext* context = LoadLists(kCallbackLog);
    ASSERT_NE(context, nullptr);
    // Entries up to the first nil; a non-table entry still gets an instance; text localised
    // through the manager (plain text stays as it is).
    ASSERT_TRUE(Run(context, "odd = {{Text = 'A'}, 'plain', {}, nil, {Text = 'D'}}; "
                             "Controls.Single:SetEntries(odd, 2); "
                             "r = Controls.Single:GetSelectedIndex() .. ' ' .. tostring(odd[3].Button ~= nil) .. "
                             "' ' .. tostring(odd[5].Button)"))
        << Reports();
    // Index 2 is the string entry, the empty table in place 3 received its Button, and the entry
    // behind the nil was not reached, so it has none.
    EXPECT_EQ(Global(context, "r"), "2 true nil");
    KilnUI::ListBoxControlBase* single = List("Single");
    ASSERT_EQ(single->GetListContainer()->GetNumChildren(), 3);
    // Each button carries the 1-based index of its entry, in step with its place in the container.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(EntryButton("Single", i)->GetVoid1(), i);
    // The cast relies on the template of "Single", which declares a plain Button.
    auto* first = static_cast<KilnUI::ButtonControl*>(EntryButton("Single", 1));
    ASSERT_NE(first->GetText(), nullptr);
    EXPECT_STREQ(first->GetText(), "A");
    // The selected "plain" entry is handed back as it is; the instance's other controls are
    // not kept anywhere.
    ASSERT_TRUE(Run(context, "r = tostring(Controls.Single:GetSelectedEntry())"));
    // A string can be selected by its index, yet GetSelectedEntry gives the script nil for it,
    // since it returns only tables.
    EXPECT_EQ(Global(context, "r"), "nil");
    ASSERT_TRUE(Run(context, "Controls.Single:SetSelectedIndex(0, true); r = log"));
    // Index 2 was still selected, so going to 0 is a change and calls back. The single "[nil]"
    // also shows that SetEntries with index 2 had called nothing.
    EXPECT_EQ(Global(context, "r"), "[nil]");

    // Without a container: nothing is built, the entries are still kept.
    ASSERT_TRUE(Run(context, "bare = {{Text = 'A'}, {Text = 'B'}}; Controls.Bare:SetEntries(bare, 2); "
                             "r = Controls.Bare:GetSelectedIndex() .. ' ' .. tostring(bare[1].Button) .. ' ' .. "
                             "tostring(Controls.Bare:GetSelectedEntry() == bare[2])"));
    // The index and the entry survive without a container; only the Button field is absent,
    // because no instance was made to supply it.
    EXPECT_EQ(Global(context, "r"), "2 nil true");

    // A callback that rebuilds the list from inside the click: the clicked button goes away
    // during the input pass and the new entries stand.
    ASSERT_TRUE(Run(context, "Controls.Single:SetEntries({{Text = 'A'}, {Text = 'B'}}, 0); "
                             "Controls.Single:SetEntrySelectedCallback(function(e) "
                             "Controls.Single:SetEntries({{Text = 'X'}}, 1) end)"));
    {
        // The pass is open around the whole click. The callback replaces the entries while
        // DoCallback of the clicked button is still on the stack, so that button is dropped in the
        // middle of its own call.
        KilnUI::ControlPassScope pass;
        Click("Single", 2);
    }
    ASSERT_TRUE(Run(context, "r = Controls.Single:GetSelectedIndex() .. ' ' .. "
                             "Controls.Single:GetSelectedEntry().Text"));
    // The callback selects index 1 through SetEntries, which does not notify, so the rebuild does
    // not call the callback again.
    EXPECT_EQ(Global(context, "r"), "1 X");
    EXPECT_EQ(single->GetListContainer()->GetNumChildren(), 1);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

// Same selection rules as for plain buttons, but read from the check mark and with the instance
// root as the button.
TEST_F(ListBoxTest, CheckBoxEntriesShowSelectionAsMark)
{
    KilnUI::LuaContext* context = LoadLists(kCallbackLog);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(Run(context, "checks = {{Text = 'A'}, {Text = 'B'}}; Controls.Checks:SetEntries(checks, 1); "
                             "r = tostring(checks[2].Button:IsChecked())"))
        << Reports();
    // Index 1 was selected, so the second box must have been built without a mark.
    EXPECT_EQ(Global(context, "r"), "false");
    EXPECT_EQ(Shown("Checks"), "10");
    auto* box = static_cast<KilnUI::CheckBoxControl*>(EntryButton("Checks", 2));
    // The text of a check box entry goes to the text button inside it, not to the box itself.
    ASSERT_NE(box->GetTextButton()->GetText(), nullptr);
    EXPECT_STREQ(box->GetTextButton()->GetText(), "B");
    // The template's own container child was replaced by the instances.
    EXPECT_EQ(List("Checks")->GetListContainer()->GetNumChildren(), 2);
    Click("Checks", 2);
    // The mark moves from the first box to the second: in a single-selection list, checking one
    // box unchecks the one before it.
    EXPECT_EQ(Shown("Checks"), "01");
    ASSERT_TRUE(Run(context, "r = log"));
    // Only the click is logged; the selection made by SetEntries was silent.
    EXPECT_EQ(Global(context, "r"), "[B]");
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

// One script for the multi-select box: rows run on "Multi" (or "MultiChecks"), clicking an
// entry first where given, and read `r`, the callback log and the marks shown.
TEST_F(ListBoxTest, MultiSelectionScript)
{
    KilnUI::LuaContext* context = LoadLists(kCallbackLog);
    ASSERT_NE(context, nullptr);
    struct Step
    {
        const char* what;
        // The list box to click in and to read the marks from; the code itself names its target in
        // full.
        const char* list;
        int click;
        const char* code;
        const char* expected;
        const char* shown;
    };
    // The state lives in the Selected field of the script's own tables, and the rows build on one
    // another. A missing field is filled with false, while the 1 of entry B counts as selected and
    // stays 1 even after a request for true, since that is no change. Indices 9 and 0 are ignored.
    // ClearEntries removes the buttons but leaves the field of entry A at true.
    constexpr Step kSteps[] = {
        {"missing Selected becomes false, set ones are shown", "Multi", 0,
         "many = {{Text = 'A'}, {Text = 'B', Selected = 1}, {Text = 'C', Selected = false}}; "
         "Controls.Multi:SetEntries(many); r = tostring(many[1].Selected) .. ' ' .. "
         "tostring(many[2].Selected) .. "
         "' ' .. many[3].Button:GetText() .. ' ' .. log",
         "false 1 C ", "010"},
        {"a click toggles on and calls back", "Multi", 1, "r = tostring(many[1].Selected) .. ' ' .. log",
         "true [A=true]", "110"},
        {"a second click toggles off", "Multi", 1, "r = tostring(many[1].Selected) .. ' ' .. log",
         "false [A=true][A=false]", "010"},
        {"SetEntrySelected with the current value: no call, notify or not", "Multi", 0,
         "Controls.Multi:SetEntrySelected(many[2], true, true); Controls.Multi:SetEntrySelected(many[3], "
         "false, "
         "true); r = tostring(many[2].Selected) .. ' ' .. log",
         "1 [A=true][A=false]", "010"},
        {"SetEntrySelected without notification", "Multi", 0,
         "Controls.Multi:SetEntrySelected(many[3], true, false); r = tostring(many[3].Selected) .. ' ' .. "
         "log",
         "true [A=true][A=false]", "011"},
        {"SetIndexSelected with notification; past the end nothing", "Multi", 0,
         "Controls.Multi:SetIndexSelected(2, false, true); Controls.Multi:SetIndexSelected(9, true, true); "
         "r = tostring(many[2].Selected) .. ' ' .. log",
         "false [A=true][A=false][B=false]", "001"},
        {"toggles by entry and index", "Multi", 0,
         "Controls.Multi:ToggleEntrySelected(many[1], true); Controls.Multi:ToggleIndexSelected(3, false); "
         "Controls.Multi:ToggleIndexSelected(0, true); r = tostring(many[1].Selected) .. "
         "tostring(many[3].Selected) "
         ".. ' ' .. log",
         "truefalse [A=true][A=false][B=false][A=true]", "100"},
        {"a check-box entry shows the selection as its mark", "MultiChecks", 0,
         "boxes = {{Text = 'X'}, {Text = 'Y'}}; Controls.MultiChecks:SetEntries(boxes); "
         "Controls.MultiChecks:SetIndexSelected(1, true, false); "
         "r = tostring(boxes[1].Selected)",
         "true", "10"},
        {"clicking a check-box entry toggles it once", "MultiChecks", 2,
         "r = tostring(boxes[2].Selected) .. ' ' .. tostring(boxes[2].Button:IsChecked())", "true true", "11"},
        {"ClearEntries destroys the instances and ignores indices", "Multi", 0,
         "Controls.Multi:ClearEntries(); Controls.Multi:ToggleIndexSelected(1, true); "
         "r = tostring(many[1].Selected)",
         "true", ""},
    };
    for (const Step& step : kSteps)
    {
        if (step.click)
            Click(step.list, step.click);
        ASSERT_TRUE(Run(context, step.code)) << step.what << "\n" << Reports();
        EXPECT_EQ(Global(context, "r"), step.expected) << step.what;
        EXPECT_EQ(Shown(step.list), step.shown) << step.what;
    }
    // The multi-select box has a type code of its own, next to the 36 checked for the single one.
    EXPECT_EQ(List("Multi")->GetType(), 37);
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(ListBoxTest, MethodTablesAndReports)
{
    // The checks below reach the methods through the global `single`, so the script has to define
    // it.
    KilnUI::LuaContext* context = LoadLists("single = Controls.Single");
    ASSERT_NE(context, nullptr);
    struct Row
    {
        const char* method;
        const char* text;
        // Compared with the const flag of the descriptor; the signature text of such a method ends
        // in "const".
        bool isConst;
    };
    // The rows are compared with the descriptor by position, so they have to follow its order.
    constexpr Row kBase[] = {
        {"ClearEntries", "void ClearEntries( void )", false},
        {"SetEntrySelectedCallback", "void SetEntrySelectedCallback( function )", false},
    };
    constexpr Row kSingle[] = {
        {"GetSelectedEntry", "table GetSelectedEntry( void )", false},
        {"GetSelectedIndex", "uint GetSelectedIndex( void ) const", true},
        {"SetEntries", "void SetEntries( table, uint )", false},
        {"SetSelectedIndex", "void SetSelectedIndex( uint, bool )", false},
    };
    const auto check = [&](const TypeExposures::TypeDescriptor& descriptor, const Row* rows, size_t count) {
        // The counts must agree before the loop indexes both tables together. A failure returns
        // from the lambda only, and the checks after it still run.
        ASSERT_EQ(descriptor.m_uNumEntries, count);
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_STREQ(descriptor.m_aEntries[i].m_pszName, rows[i].method);
            EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, rows[i].isConst ? 1 : 0) << rows[i].method;
            // The method is read and not called: tostring of it gives its signature, which ties
            // the native table to what a script sees.
            ASSERT_TRUE(Run(context, std::string("r = tostring(single.") + rows[i].method + ")")) << Reports();
            EXPECT_EQ(Global(context, "r"), rows[i].text) << rows[i].method;
        }
    };
    check(TypeExposures::ExposedClass<KilnUI::ListBoxControlBase>::GetTypeDescriptor(), kBase, std::size(kBase));
    check(TypeExposures::ExposedClass<KilnUI::ListBoxControl>::GetTypeDescriptor(), kSingle, std::size(kSingle));
    constexpr Row kMulti[] = {
        {"SetEntries", "void SetEntries( table )", false},
        {"SetEntrySelected", "void SetEntrySelected( table, bool, bool )", false},
        {"SetIndexSelected", "void SetIndexSelected( uint, bool, bool )", false},
        {"ToggleEntrySelected", "void ToggleEntrySelected( table, bool )", false},
        {"ToggleIndexSelected", "void ToggleIndexSelected( uint, bool )", false},
    };
    // The lambda always reads from `single`, so the global is pointed at the multi-select box
    // while its table is checked.
    ASSERT_TRUE(Run(context, "single = Controls.Multi"));
    check(TypeExposures::ExposedClass<KilnUI::MultiSelectListBoxControl>::GetTypeDescriptor(), kMulti,
          std::size(kMulti));
    // Also shows that the multi-select box inherits ClearEntries, then sets `single` back, because
    // the remaining checks expect the single box.
    ASSERT_TRUE(Run(context, "r = tostring(single.ClearEntries) .. ' ' .. single:GetID(); single = Controls.Single"));
    EXPECT_EQ(Global(context, "r"), "void ClearEntries( void ) Multi");
    // The base's and ControlBase's methods are reachable.
    ASSERT_TRUE(Run(context, "r = single:GetID()"));
    EXPECT_EQ(Global(context, "r"), "Single");
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    struct Bad
    {
        const char* code;
        const char* report;
    };
    // The counts in the messages include the object. `single.SetEntries(single, {})` puts 2 values
    // on the stack, the box and one argument, where 3 are needed. For GetSelectedIndex only the
    // start of the message is compared.
    constexpr Bad kBad[] = {
        {"single:SetEntrySelectedCallback(5)",
         "ListBoxControlBase::SetEntrySelectedCallback could not be called: received an invalid argument."},
        {"single.SetEntries(single, {})",
         "ListBoxControl::SetEntries could not be called: 2 values on stack.  Expected 1 parent table and 2 "
         "arguments."},
        {"single.ClearEntries(single, 1)", "ListBoxControlBase::ClearEntries could not be called: 2 values "
                                           "on stack.  Expected 1 parent table and no "
                                           "arguments."},
        {"single.GetSelectedIndex({})", "ListBoxControl::GetSelectedIndex could not be called"},
        {"Controls.Multi.SetEntrySelected(Controls.Multi, {}, true)",
         "MultiSelectListBoxControl::SetEntrySelected could not be called: 3 values on stack.  Expected 1 "
         "parent "
         "table and 3 arguments."},
    };
    for (const Bad& bad : kBad)
    {
        m_Reports.clear();
        // A wrong call is reported but raises no Lua error, so the chunk itself still succeeds.
        ASSERT_TRUE(Run(context, bad.code)) << bad.code;
        EXPECT_NE(Reports().find(bad.report), std::string::npos) << bad.code << "\n" << Reports();
    }
}
} // namespace
