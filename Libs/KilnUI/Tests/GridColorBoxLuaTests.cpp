// The GridControl, GridButtonControl, ColorBoxControl and ColorBoxButtonControl Lua types as
// layout scripts see them: signature texts, calls, argument checks and count messages.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/ColorBox/ColorBoxButtonControl.h"
#include "KilnUI/Controls/ColorBox/ColorBoxControl.h"
#include "KilnUI/Controls/Grid/GridButtonControl.h"
#include "KilnUI/Controls/Grid/GridControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open, and these
// checks read no log.
class GridBoxLuaTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        // The base set-up runs first, so nothing in it can set a log root after this fixture has
        // cleared it.
        Platform::SetLogRoot(nullptr);
    }
};

// Tab has a String and Bare has none, which lets the same getter be checked for a real text and
// for nil. Frame's 4-pixel corners set the piece size expected further down.
const char* const kSwatches = R"(<Context Name="Swatches"><Grid ID="Frame" Size="40,40" SliceCorner="4,4"/>)"
                              R"(<GridButton ID="Tab" String="One"/><GridButton ID="Bare"/>)"
                              R"(<Box ID="Fill" Size="8,8"/><BoxButton ID="Pick" Size="8,8"/></Context>)";

// A pair of texts used in two ways: a method name with its signature text in the tables below, and
// a whole script line with the message expected from it in the count checks.
struct GridBoxSignature
{
    const char* method;
    const char* text;
};

// Each table has to hold the type's full set of methods, since its length is compared with the
// descriptor's entry count. Texts that start with CFunction show no parameter list; the others do,
// and a call with another number of arguments is refused with a message.
constexpr GridBoxSignature kGridRows[] = {
    {"ReprocessAnchoring", "void ReprocessAnchoring( void )"},
    {"SetSizeVal", "void SetSizeVal( float, float )"},
    {"SetTexture", "CFunction: SetTexture"},
    {"SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
    {"SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
};
constexpr GridBoxSignature kGridButtonRows[] = {
    {"GetText", "const char* GetText( void )"},
    {"GetTextControl", "TextControl* GetTextControl( void )"},
    {"LocalizeAndSetText", "CFunction: LocalizeAndSetText"},
    {"SetSizeToText", "void SetSizeToText( float, float )"},
    {"SetSizeVal", "void SetSizeVal( float, float )"},
    {"SetText", "void SetText( const char* )"},
    {"SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
    {"SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
};
constexpr GridBoxSignature kBoxRows[] = {
    {"SetColor", "CFunction: SetColor"},
    {"SetColorVal", "void SetColorVal( float, float, float, float )"},
};
// SetVoid1 is called on a box button below but has no row here: inherited methods are not counted
// as the type's own.
constexpr GridBoxSignature kBoxButtonRows[] = {
    {"SetColor", "CFunction: SetColor"},
};

TEST_F(GridBoxLuaTest, MethodTablesAndCallsFromScripts)
{
    KilnUI::LuaContext* context = Load("Swatches", kSwatches,
                                       "grid = Controls.Frame; tab = Controls.Tab; bare = Controls.Bare; "
                                       "fill = Controls.Fill; pick = Controls.Pick");
    ASSERT_NE(context, nullptr);
    // ASSERT inside a lambda leaves only the lambda, so a wrong count skips that table's rows and
    // the next table is still checked. Method texts are looked up by name through a live control,
    // so the order of the rows does not matter to them.
    const auto check = [&](const TypeExposures::TypeDescriptor& descriptor, const GridBoxSignature* rows, size_t count,
                           const std::string& variable) {
        ASSERT_EQ(descriptor.m_uNumEntries, count) << variable;
        for (size_t i = 0; i < count; ++i)
        {
            EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, 0) << rows[i].method;
            ASSERT_TRUE(Run(context, "r = tostring(" + variable + "." + rows[i].method + ")")) << Reports();
            EXPECT_EQ(Global(context, "r"), rows[i].text) << variable << "." << rows[i].method;
        }
    };
    check(TypeExposures::ExposedClass<KilnUI::GridControl>::GetTypeDescriptor(), kGridRows, std::size(kGridRows),
          "grid");
    check(TypeExposures::ExposedClass<KilnUI::GridButtonControl>::GetTypeDescriptor(), kGridButtonRows,
          std::size(kGridButtonRows), "tab");
    check(TypeExposures::ExposedClass<KilnUI::ColorBoxControl>::GetTypeDescriptor(), kBoxRows, std::size(kBoxRows),
          "fill");
    check(TypeExposures::ExposedClass<KilnUI::ColorBoxButtonControl>::GetTypeDescriptor(), kBoxButtonRows,
          std::size(kBoxButtonRows), "pick");
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    auto* grid = dynamic_cast<KilnUI::GridControl*>(context->InternalLookUpControl("Frame"));
    auto* tab = dynamic_cast<KilnUI::GridButtonControl*>(context->InternalLookUpControl("Tab"));
    auto* bare = dynamic_cast<KilnUI::GridButtonControl*>(context->InternalLookUpControl("Bare"));
    auto* fill = dynamic_cast<KilnUI::ColorBoxControl*>(context->InternalLookUpControl("Fill"));
    auto* pick = dynamic_cast<KilnUI::ColorBoxButtonControl*>(context->InternalLookUpControl("Pick"));
    ASSERT_TRUE(grid && tab && bare && fill && pick);

    // Button bases reach their base type's methods; the grid its control base's.
    ASSERT_TRUE(Run(context, "grid:SetSizeVal(100, 50); grid:SetTextureOffsetVal(3, 4); "
                             "pick:SetVoid1(7); tab:SetSizeToText(1, 1)"))
        << Reports();
    // Size 100 x 50 less two 4-pixel corners each way: 100 - 8 = 92 and 50 - 8 = 42.
    EXPECT_EQ(grid->GetPieceSize(KilnUI::kGridCentre), ZhqVector2(92, 42));
    EXPECT_EQ(grid->GetTextureOffsetValue(), ZhqVector2(3, 4));
    EXPECT_EQ(pick->GetVoid1(), 7);
    // An unknown name, a table, a nil self and no argument at all: none of them may stop the
    // script, and the grid still has no texture afterwards.
    ASSERT_TRUE(Run(context, "grid:SetTexture('NoSuchName'); grid:SetTexture({}); grid.SetTexture(nil, 'X'); "
                             "grid:SetTexture()"))
        << Reports();
    EXPECT_EQ(grid->GetTexture(), nullptr);

    ASSERT_TRUE(Run(context, "r = tostring(bare:GetText())"));
    EXPECT_EQ(Global(context, "r"), "nil");
    ASSERT_TRUE(Run(context, "t = bare:GetTextControl(); r = tostring(t ~= nil)")) << Reports();
    EXPECT_EQ(Global(context, "r"), "true");
    EXPECT_NE(bare->FindTextControl(), nullptr);
    ASSERT_TRUE(Run(context, "tab:SetText('Two'); r = tab:GetText()"));
    EXPECT_EQ(Global(context, "r"), "Two");
    ASSERT_TRUE(Run(context, "tab:LocalizeAndSetText('Three', 1, true)"));
    EXPECT_STREQ(tab->GetText(), "Three");
    // The table in place of the second argument raises a Lua error. pcall turns it into false so
    // the line itself succeeds, and the text staying Three shows that a refused call does not get
    // as far as setting it.
    ASSERT_TRUE(Run(context, "ok = pcall(function() tab:LocalizeAndSetText('Four', {}) end); r = tostring(ok)"));
    EXPECT_EQ(Global(context, "r"), "false");
    EXPECT_STREQ(tab->GetText(), "Three") << "a bad argument leaves the text";
    ASSERT_TRUE(Run(context, "tab:SetText(nil)")) << Reports();

    ASSERT_TRUE(Run(context, "fill:SetColorVal(1.5, 0, 0, 1)"));
    // Channels are scaled by 255 and cut to a byte, not clamped: 1.5 * 255 = 382.5, 382 is 0x17E,
    // and 0x7E remains. Red is the lowest byte and alpha the highest.
    EXPECT_EQ(fill->GetBoxColor(), 0xFF00007Eu);
    ASSERT_TRUE(
        Run(context, "fill:SetColor({x = 0, y = 1, z = 0, w = 1}); pick:SetColor({x = 1, y = 0, z = 0, w = 1})"));
    EXPECT_EQ(fill->GetBoxColor(), 0xFF00FF00u);
    EXPECT_EQ(pick->GetBox().GetBoxColor(), 0xFF0000FFu);
    ASSERT_TRUE(Run(context, "fill:SetColor('not a colour'); fill:SetColor()"));
    EXPECT_EQ(fill->GetBoxColor(), 0xFF00FF00u) << "no colour, no change";

    // The count in a message includes self: fill:SetColorVal(1, 2, 3) puts four values on the
    // stack. The rows with a nil self pass the right count, so the message they get is the one
    // about NULL.
    const GridBoxSignature wrongCounts[] = {
        {"fill:SetColorVal(1, 2, 3)", "ColorBoxControl::SetColorVal could not be called: 4 values on stack.  "
                                      "Expected 1 parent table and 4 "
                                      "arguments."},
        {"fill.SetColorVal(nil, 1, 2, 3, 4)",
         "ColorBoxControl::SetColorVal could not be called: Call cannot be made on NULL"},
        {"grid.SetTextureOffsetVal(grid)", "GridControl::SetTextureOffsetVal could not be called: 1 values "
                                           "on stack.  Expected 1 parent table and 2 "
                                           "arguments."},
        {"grid.ReprocessAnchoring(nil)",
         "GridControl::ReprocessAnchoring could not be called: Call cannot be made on NULL"},
        {"tab.SetSizeToText(tab, 1)", "GridButtonControl::SetSizeToText could not be called: 2 values on "
                                      "stack.  Expected 1 parent table and 2 "
                                      "arguments."},
        {"tab.GetTextControl(nil)",
         "GridButtonControl::GetTextControl could not be called: Call cannot be made on NULL"},
    };
    for (const GridBoxSignature& c : wrongCounts)
    {
        // Cleared for each row, or a message left by an earlier row could satisfy the search.
        m_Reports.clear();
        // A refused call is only reported: Run still succeeds, so the report text is what has to
        // be checked.
        ASSERT_TRUE(Run(context, c.method)) << c.method;
        EXPECT_NE(Reports().find(c.text), std::string::npos) << c.method << ": " << Reports();
    }
    EXPECT_EQ(fill->GetBoxColor(), 0xFF00FF00u);
}
} // namespace
