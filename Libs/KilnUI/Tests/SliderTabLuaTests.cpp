// The SliderControl and TabControl Lua types as layout scripts see them: signature texts,
// calls, callbacks, argument checks and count messages.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Slider/SliderControl.h"
#include "KilnUI/Controls/Tab/TabControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open, and these
// checks read no log.
class SliderTabLuaTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so a log root chosen there is replaced by the null one on
        // the next line and not the other way round.
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
    // One row type serves two helpers. For CheckTable, method is a member name and text its whole
    // signature. For CheckReports, method is a complete Lua statement, text is a fragment of the
    // expected report, and isConst is not read.
    struct Signature
    {
        const char* method;
        const char* text;
        bool isConst;
    };
    // Checks a type's method table from both sides: the entry count and const flags through the
    // C++ descriptor, the signature texts through Lua. The flags are compared by index, so the
    // rows must stand in the descriptor's own order. The variable argument names a Lua global that
    // already holds a control of that type.
    void CheckTable(KilnUI::LuaContext* context, const TypeExposures::TypeDescriptor& descriptor, const Signature* rows,
                    size_t count, const std::string& variable)
    {
        // This must be fatal: the loop indexes m_aEntries up to count, so a shorter table must end
        // the helper here.
        ASSERT_EQ(descriptor.m_uNumEntries, count) << variable;
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, rows[i].isConst ? 1 : 0) << rows[i].method;
            // The member is turned into text without being called, as in "r =
            // tostring(volume.GetStep)", which yields its signature. A failed run must stop the
            // loop, because r would still hold the text of the row before.
            ASSERT_TRUE(Run(context, "r = tostring(" + variable + "." + rows[i].method + ")")) << Reports();
            EXPECT_EQ(Global(context, "r"), rows[i].text) << variable << "." << rows[i].method;
        }
    }
    // Each call must leave its message among the reports.
    void CheckReports(KilnUI::LuaContext* context, const Signature* rows, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            // Emptied for each row, so that a message left by an earlier statement cannot satisfy
            // this one.
            m_Reports.clear();
            // A refused call is reported but does not fail the script, so Run has to succeed even
            // for these statements.
            ASSERT_TRUE(Run(context, rows[i].method)) << rows[i].method;
            // Only a part of the collected text has to match, which leaves room for whatever else
            // the report carries around the message.
            EXPECT_NE(Reports().find(rows[i].text), std::string::npos) << rows[i].method << ": " << Reports();
        }
    }
};

// Volume has no Steps, a gutter and a Void1 of 7 that the callback must hand back. Notches has
// four steps and no thumb of its own in the layout. The numbers expected in the test below depend
// on these sizes.
constexpr const char* kSliderLayout = R"(<Context Name="Sliders">)"
                                      R"(<Slider ID="Volume" Size="200,20" Gutter="5" Void1="7">)"
                                      R"(<Thumb Size="40,20"/></Slider>)"
                                      R"(<Slider ID="Notches" Size="100,20" Steps="4"/></Context>)";

TEST_F(SliderTabLuaTest, SliderMethodsFromScripts)
{
    // The last argument is Lua that stores both controls in globals; the later Run calls reach
    // them by those names.
    KilnUI::LuaContext* context =
        Load("Sliders", kSliderLayout, "volume = Controls.Volume; notches = Controls.Notches");
    ASSERT_NE(context, nullptr);
    // GetNumSteps and GetStep show "Unknown_Type" as their return type, yet scripts do get numbers
    // from them, as the "4 2 0.5" check further down proves.
    constexpr Signature kSliderRows[] = {
        {"GetNumSteps", "Unknown_Type GetNumSteps( void )", false},
        {"GetStep", "Unknown_Type GetStep( void )", false},
        {"GetValue", "float GetValue( void )", false},
        {"RegisterSliderCallback", "void RegisterSliderCallback( function )", false},
        {"SetAndCall", "void SetAndCall( float )", false},
        {"SetStep", "void SetStep( int )", false},
        {"SetStepAndCall", "void SetStepAndCall( int )", false},
        {"SetValue", "void SetValue( float )", false},
    };
    CheckTable(context, TypeExposures::ExposedClass<KilnUI::SliderControl>::GetTypeDescriptor(), kSliderRows,
               std::size(kSliderRows), "volume");
    // Neither loading the layout nor reading the signatures may leave a report behind.
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    // The same control fetched through C++, so that the effects of script calls can be checked
    // without going through Lua again. The cast also proves that the layout built a real
    // SliderControl.
    auto* volume = dynamic_cast<KilnUI::SliderControl*>(context->InternalLookUpControl("Volume"));
    ASSERT_NE(volume, nullptr);

    // SetValue reports nothing; SetAndCall gives (value, Void1, Void2); the button base's
    // methods are reached.
    ASSERT_TRUE(Run(context, "got = 'none'; volume:RegisterSliderCallback(function(v, a, b) "
                             "got = v .. ',' .. a .. ',' .. b end); volume:SetValue(0.25); r = got"))
        << Reports();
    // The global got keeps its starting text, which shows that SetValue did not run the callback.
    EXPECT_EQ(Global(context, "r"), "none");
    // Void2 is set from the script while Void1 comes from the layout, so the callback's "0.5,7,3"
    // covers both sources.
    ASSERT_TRUE(Run(context, "volume:SetVoid2(3); volume:SetAndCall(0.5); r = got .. ' ' .. volume:GetValue()"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "0.5,7,3 0.5");
    // At 0.5 the thumb sits in the middle: (200 - 40) / 2 = 80. An equal gutter at both ends does
    // not move that point.
    EXPECT_EQ(volume->GetThumb().GetOffset(), ZhqVector2(80, 0));
    // SetStep takes an int, so 2.9 arrives as 2. With four steps the value becomes 2 / 4 = 0.5.
    ASSERT_TRUE(Run(context, "notches:SetStep(2.9); r = notches:GetNumSteps() .. ' ' .. notches:GetStep() .. "
                             "' ' .. notches:GetValue()"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "4 2 0.5");
    ASSERT_TRUE(Run(context, "volume:SetStepAndCall(3); r = got"));
    EXPECT_EQ(Global(context, "r"), "0,7,3") << "no steps: every step is the end at 0";
    // An error inside the callback is reported and the slider goes on.
    ASSERT_TRUE(Run(context, "volume:RegisterSliderCallback(function() error('boom') end); "
                             "volume:SetAndCall(0.75); r = volume:GetValue()"));
    // The value is kept although the callback failed.
    EXPECT_EQ(Global(context, "r"), "0.75");
    EXPECT_NE(Reports().find("boom"), std::string::npos) << Reports();

    // Calling with a dot passes the parent table by hand, which lets a script give the wrong
    // number of values: "volume.SetValue(volume)" puts 1 on the stack where 2 are needed, and
    // "volume.GetValue(volume, 1)" puts 2 where 1 is needed. A nil parent has the right count but
    // is reported as NULL.
    constexpr Signature kSliderErrors[] = {
        {"volume:RegisterSliderCallback(5)",
         "SliderControl::RegisterSliderCallback could not be called: received an invalid argument.", false},
        {"volume.SetValue(volume)",
         "SliderControl::SetValue could not be called: 1 values on stack.  Expected 1 parent table and 1 "
         "argument.",
         false},
        {"volume.GetValue(volume, 1)",
         "SliderControl::GetValue could not be called: 2 values on stack.  Expected 1 parent table and no "
         "arguments.",
         false},
        {"volume.GetStep(nil)", "SliderControl::GetStep could not be called: Call cannot be made on NULL", false},
    };
    CheckReports(context, kSliderErrors, std::size(kSliderErrors));
    // None of the refused calls changed the slider; the value is still the one set before them.
    EXPECT_EQ(volume->GetValue(), 0.75f);
}

// A button belongs to a page through its ID, "SelectTab_" followed by the page's ID. B starts
// selected and has no button on purpose, and the second TabControl has no pages at all; both cases
// are used below.
constexpr const char* kTabLayout =
    R"(<Context Name="Tabbed"><TabControl ID="Tabs" SelectedTab="B">)"
    R"(<Container ID="TabButtons"><Button ID="SelectTab_A"/><Button ID="SelectTab_C"/></Container>)"
    R"(<Container ID="TabContainer"><Container ID="A"/><Container ID="B"/><Container ID="C"/></Container>)"
    R"(</TabControl><TabControl ID="Empty"/></Context>)";

TEST_F(SliderTabLuaTest, TabMethodsFromScripts)
{
    KilnUI::LuaContext* context = Load("Tabbed", kTabLayout, "tabs = Controls.Tabs; empty = Controls.Empty");
    ASSERT_NE(context, nullptr);
    // GetSelectedTabID is the one const method here, and its signature text ends in "const" as
    // well as its flag being set.
    constexpr Signature kTabRows[] = {
        {"GetSelectedTab", "ControlBase* GetSelectedTab( void )", false},
        {"GetSelectedTabID", "const char* GetSelectedTabID( void ) const", true},
        {"SelectTab", "void SelectTab( ControlBase* )", false},
        {"SelectTabByID", "void SelectTabByID( const char* )", false},
        {"SetTabSelectedCallback", "void SetTabSelectedCallback( function )", false},
    };
    CheckTable(context, TypeExposures::ExposedClass<KilnUI::TabControl>::GetTypeDescriptor(), kTabRows,
               std::size(kTabRows), "tabs");
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    auto* tabs = dynamic_cast<KilnUI::TabControl*>(context->InternalLookUpControl("Tabs"));
    ASSERT_NE(tabs, nullptr);

    // The callback gets the page and its button (an empty value for a page without one).
    ASSERT_TRUE(Run(context, "got = 'none'; tabs:SetTabSelectedCallback(function(page, button) "
                             "got = page:GetID() .. ',' .. tostring((button:GetVoid1())) "
                             "end); r = tabs:GetSelectedTabID() .. ' ' .. tabs:GetSelectedTab():GetID()"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "B B");
    // Selecting by ID from a script does run the callback, unlike the slider's SetValue.
    ASSERT_TRUE(Run(context, "tabs:SelectTabByID('C'); r = got .. ' ' .. tabs:GetSelectedTabID()")) << Reports();
    // The 2 is the button's Void1. It matches C's place among the pages, counted from 0, and not
    // its place among the two buttons, which would be 1.
    EXPECT_EQ(Global(context, "r"), "C,2 C");
    // C is still selected here, so the first call selects the current page again and the second
    // names a page that does not exist.
    ASSERT_TRUE(Run(context, "got = 'none'; tabs:SelectTab(tabs:GetSelectedTab()); tabs:SelectTabByID('Z'); "
                             "r = got"))
        << Reports();
    EXPECT_EQ(Global(context, "r"), "none") << "the selected page and unknown IDs call nothing";
    // Cleared so that the NULL message looked for below must come from selecting B.
    m_Reports.clear();
    ASSERT_TRUE(Run(context, "tabs:SelectTab(Controls.B); r = got"));
    // The callback wraps button:GetVoid1() in extra parentheses, which makes Lua pass exactly one
    // value. The refused call therefore reaches tostring as nil; with no value at all tostring
    // would raise an error and got would not change.
    EXPECT_EQ(Global(context, "r"), "B,nil");
    EXPECT_NE(Reports().find("Call cannot be made on NULL"), std::string::npos) << "B has no button";
    // Reading CData would raise an error if GetSelectedTab gave nil, so a successful run shows
    // that a wrapper comes back even when there is no page.
    ASSERT_TRUE(Run(context, "r = tostring(empty:GetSelectedTabID()) .. ' ' .. "
                             "tostring(empty:GetSelectedTab().CData)"));
    // Only the ID part is fixed. How the wrapper's CData prints is left open, so the check stops
    // after "nil ".
    EXPECT_EQ(Global(context, "r").substr(0, 4), "nil ") << Global(context, "r");

    // The first row differs from the others: a wrong pointer argument is replaced by NULL and
    // reported, while a wrong callback, a wrong count or a nil parent refuses the call.
    constexpr Signature kTabErrors[] = {
        {"tabs:SelectTab(5)", "Incorrect type for pointer argument.  Using NULL instead.", false},
        {"tabs:SetTabSelectedCallback('x')",
         "TabControl::SetTabSelectedCallback could not be called: received an invalid argument.", false},
        {"tabs.SelectTabByID(tabs)",
         "TabControl::SelectTabByID could not be called: 1 values on stack.  Expected 1 parent table and 1 "
         "argument.",
         false},
        {"tabs.GetSelectedTabID(nil)", "TabControl::GetSelectedTabID could not be called: Call cannot be made on NULL",
         false},
    };
    CheckReports(context, kTabErrors, std::size(kTabErrors));
    // Both arguments are real controls but not pages of this TabControl, so the selection has to
    // stay on B, as it also did for the NULL argument above.
    ASSERT_TRUE(Run(context, "tabs:SelectTab(Controls.Tabs); tabs:SelectTab(Controls.Empty)"));
    EXPECT_STREQ(tabs->GetSelectedTabID(), "B");
}
} // namespace
