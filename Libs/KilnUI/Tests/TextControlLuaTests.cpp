// The TextControl Lua type as layout scripts see it: its methods, their argument checks and
// their signature texts.
#include "ContextTestSupport.h"

#include "Font/TextRenderer.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
using KilnUITest::ContextTest;

// The context's default style reaches a label without its own.
const char* const kTextLabels = R"(<Context Name="Texts" FontStyle="Stroke"><Label ID="Title" String="start"/>)"
                                R"(<Label ID="Own" String="b" FontStyle="Shadow"/></Context>)";

// The script global c and the pointer title stand for the same label. Scripts change it through c,
// and the native getters on title show what reached the control. The global stays set for all the
// later Run calls on this context.
TEST_F(ContextTest, TextControlMethodsSetTextAndColours)
{
    KilnUI::LuaContext* context = Load("Texts", kTextLabels, "c = Controls.Title");
    ASSERT_NE(context, nullptr);
    auto* title = dynamic_cast<KilnUI::TextControl*>(context->InternalLookUpControl("Title"));
    ASSERT_NE(title, nullptr);
    // A label without its own style takes the context's default but does not keep it as its
    // own, so a later style of the context still applies; a label's own style is kept.
    auto* own = dynamic_cast<KilnUI::TextControl*>(context->InternalLookUpControl("Own"));
    ASSERT_NE(own, nullptr);
    Font::TextRenderer::Style stroke{}, shadow{};
    // The expected values come from the renderer's own style parser, so the test does not depend
    // on the numbers behind the style names.
    ASSERT_TRUE(Font::TextRenderer::ParseStyle("Stroke", stroke));
    ASSERT_TRUE(Font::TextRenderer::ParseStyle("Shadow", shadow));
    EXPECT_EQ(title->GetFontStyle(), static_cast<uint8_t>(stroke));
    EXPECT_FALSE(title->GetTextFlags() & KilnUI::TextControl::STYLE_GIVEN);
    EXPECT_EQ(own->GetFontStyle(), static_cast<uint8_t>(shadow));
    EXPECT_TRUE(own->GetTextFlags() & KilnUI::TextControl::STYLE_GIVEN);
    // An unknown name does not keep the old style: the label goes from Shadow to 0.
    own->SetFontStyle("no such style");
    EXPECT_EQ(own->GetFontStyle(), 0u);
    // Release empties the label, and the object can still be read afterwards: both its text and
    // its laid-out runs are gone.
    own->Release();
    EXPECT_FALSE(own->HasText());
    EXPECT_TRUE(own->GetLayout().runs.empty());
    struct Case
    {
        const char* code;
        const char* result;
    };
    // Each row leaves its answer in the global r, with tostring where nil or a boolean is
    // expected, since the result is compared as text. Arguments with no placeholder are dropped,
    // so 'key' stays "key". Inserted values are not searched again: '{1}+{2}' with '{2}' and 'b'
    // gives "{2}+b". The 0/0 row only asks for some text, because NaN is spelled differently
    // across platforms. The row with a table argument catches the Lua error with pcall, so the
    // chunk itself still succeeds.
    const Case cases[] = {
        {"c:SetText('abc'); r = c:GetText()", "abc"},
        {"c:SetString('def'); r = c:GetText()", "def"},
        {"c:SetText(); r = tostring(c:GetText())", "nil"},
        {"c:SetText(12); r = c:GetText()", "12"},
        {"c:SetText('x'); c:LocalizeAndSetText(); r = tostring(c:GetText())", "nil"},
        {"c:LocalizeAndSetText('key', true, 1, 'a'); r = c:GetText()", "key"},
        // The arguments fill the placeholders in order; a repeated number repeats its value.
        {"c:LocalizeAndSetText('{1} of {2}: {3_Name} {1}', 'a', 3, true); r = c:GetText()", "a of 3: true a"},
        {"c:LocalizeAndSetText('{1}|{2}', 2.5, false); r = c:GetText()", "2.5|false"},
        {"c:LocalizeAndSetText('{1}+{2}', '{2}', 'b'); r = c:GetText()", "{2}+b"},
        {"c:LocalizeAndSetText('{1}', 0/0); r = tostring(c:GetText() ~= nil)", "true"},
        {"local ok, e = pcall(function() c:LocalizeAndSetText('key', {}) end); "
         "r = tostring(ok) .. ' ' .. tostring(e:find('Argument must be [boolean, number, or string].', 1, "
         "true) ~= nil)",
         "false true"},
        {"r = c:GetRows()", "0"},
    };
    // All rows work on the same label, so each starts with the text the row before it left.
    for (const Case& c : cases)
    {
        // A failed chunk ends the test here, as r would still hold the answer of an earlier row.
        ASSERT_TRUE(Run(context, c.code)) << c.code << Reports();
        EXPECT_EQ(Global(context, "r"), c.result) << c.code;
    }

    // The second argument picks the colour: 1 is the effect colour, 5 lands on gradient and -1 on
    // primary. An index outside the range thus goes to the nearest end and is not refused.
    ASSERT_TRUE(Run(context, "c:SetColor(0x11223344, 5)"));
    EXPECT_EQ(title->GetColors().gradient, 0x11223344u);
    ASSERT_TRUE(Run(context, "c:SetColor(0x55667788, -1)"));
    EXPECT_EQ(title->GetColors().primary, 0x55667788u);
    ASSERT_TRUE(Run(context, "c:SetColor(0x01020304, 1)"));
    EXPECT_EQ(title->GetColors().effect, 0x01020304u);
    EXPECT_TRUE(title->GetTextFlags() & KilnUI::TextControl::COLORS_GIVEN);
    ASSERT_TRUE(Run(context, "c:SetForceIME(true)"));
    EXPECT_TRUE(title->GetTextFlags() & KilnUI::TextControl::FORCE_IME);
    // Forcing the non-IME side also clears FORCE_IME, which the call before had set.
    ASSERT_TRUE(Run(context, "c:SetForceNonIME(true)"));
    EXPECT_FALSE(title->GetTextFlags() & KilnUI::TextControl::FORCE_IME);
    ASSERT_TRUE(Run(context, "c:SetTruncateWidth(40)"));
    EXPECT_FLOAT_EQ(title->GetWidthLimit(), 40.0f) << "not reduced after initialisation";
    ASSERT_TRUE(Run(context, "c:SetWrapWidth(30)"));
    // Wrapping and truncating exclude each other. The mask keeps both bits, so the comparison also
    // proves that SetWrapWidth removed the truncate bit set just before.
    EXPECT_EQ(title->GetTextFlags() & (KilnUI::TextControl::WRAP | KilnUI::TextControl::TRUNCATE_WIDTH),
              KilnUI::TextControl::WRAP);
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    m_Reports.clear();
    // With a dot in place of a colon, 5 is the only value on the stack and the control itself is
    // missing. The binding files a report and raises no Lua error, so Run still succeeds, and the
    // width limit stays at the 30 set earlier.
    ASSERT_TRUE(Run(context, "c.SetWrapWidth(5)"));
    // This has to be an assertion that stops the test, because the next check reads the first
    // report.
    ASSERT_EQ(m_Reports.size(), 1u);
    EXPECT_NE(m_Reports[0].find("TextControl::SetWrapWidth could not be called: 1 values on stack.  Expected 1 parent "
                                "table and 1 argument."),
              std::string::npos)
        << m_Reports[0];
    EXPECT_FLOAT_EQ(title->GetWidthLimit(), 30.0f);
}

TEST_F(ContextTest, TextControlSignatureTextsAndConstForm)
{
    KilnUI::LuaContext* context = Load("Texts", kTextLabels, "c = Controls.Title");
    ASSERT_NE(context, nullptr);
    // A method that shows a C++ signature here is told apart from one that shows only "CFunction:"
    // and its name. The rows are in alphabetical order, so GetText has index 1.
    const std::pair<const char*, const char*> rows[] = {
        {"GetRows", "int GetRows( void )"},
        {"GetText", "const char* GetText( void ) const"},
        {"LocalizeAndSetText", "CFunction: LocalizeAndSetText"},
        {"SetColor", "CFunction: SetColor"},
        {"SetColorByName", "CFunction: SetColorByName"},
        {"SetFontByName", "CFunction: SetFontByName"},
        {"SetFontSize", "CFunction: SetFontSize"},
        {"SetForceIME", "void SetForceIME( bool )"},
        {"SetForceNonIME", "void SetForceNonIME( bool )"},
        {"SetString", "CFunction: SetString"},
        {"SetText", "CFunction: SetText"},
        {"SetTruncateHeight", "void SetTruncateHeight( float )"},
        {"SetTruncateWidth", "void SetTruncateWidth( float )"},
        {"SetWrapWidth", "void SetWrapWidth( float )"},
    };
    for (const auto& [method, text] : rows)
    {
        // The method is read as a field and not called, so tostring gets the function object and
        // the label does not change.
        ASSERT_TRUE(Run(context, std::string("r = tostring(c.") + method + ")")) << method << Reports();
        EXPECT_EQ(Global(context, "r"), text) << method;
    }
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::TextControl>::GetTypeDescriptor();
    // The count matches the 14 rows above. A new exposed method needs a new row and a new count,
    // and it may move the index used in the loop below.
    ASSERT_EQ(descriptor.m_uNumEntries, 14u);
    // Only entry 1 is const. That is GetText, the one row whose signature ends in const.
    for (uint64_t i = 0; i < descriptor.m_uNumEntries; ++i)
        EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, i == 1) << i;
}
} // namespace
