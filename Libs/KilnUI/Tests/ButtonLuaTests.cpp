// The ButtonControlBase Lua type as layout scripts see it: its methods, their signature texts,
// callbacks registered from scripts and handlers that destroy or re-register their button.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Button/RadioButtonControl.h"
#include "KilnUI/Lua/Binding.h"
#include "KilnUI/Manager/InputStruct.h"

namespace
{
using KilnUITest::ContextTest;

// Loads small layouts with a script, then runs Lua snippets against the controls and compares a
// global they leave behind. One group of tests checks results and the signature text that tostring
// gives for each method, including methods reached through base types. Another fires callbacks
// from C++ and from routed input to see what a Lua handler receives, and what happens when it
// replaces itself or destroys its button. Errors in script calls are collected as reports, so many
// tests also check that the list is empty or holds the expected text.
struct ButtonLuaCase
{
    const char* code;
    const char* result;
};

// The void values and the position are used by the tests below: 3 and 4 are what a handler
// receives first, and the offset puts the button under the pointer position 110,110.
const char* const kButtonLayout =
    R"(<Context Name="Buttons"><Button ID="Go" Size="64,32" Offset="100,100" Void1="3" Void2="4"/></Context>)";

KilnUI::ButtonControlBase* GoButton(KilnUI::LuaContext* context)
{
    return KilnUI::ButtonControlBase::Cast(context->InternalLookUpControl("Go"));
}

TEST_F(ContextTest, ButtonMethodsAndSignatureTexts)
{
    // The script stores the control in the global b, which the later snippets use.
    KilnUI::LuaContext* context = Load("Buttons", kButtonLayout, "b = Controls.Go");
    ASSERT_NE(context, nullptr);
    KilnUI::ButtonControlBase* button = GoButton(context);
    ASSERT_NE(button, nullptr);
    // The rows run in order on one button and build on each other. Numbers are cut to whole ones,
    // so 6.9 is stored as 6 and SetVisState(5.7) sets 5. The bare SetVisState() after it must
    // neither fail nor change that, which is checked after the loop. A nil passed to SetSelected
    // counts as false.
    const ButtonLuaCase cases[] = {
        {"r = b:GetVoid1() .. ',' .. b:GetVoid2()", "3,4"},
        {"b:SetVoids(-5, 6.9); r = b:GetVoid1() .. ',' .. b:GetVoid2()", "-5,6"},
        {"b:SetVoid1(7); b:SetVoid2(8); r = b:GetVoid1() .. ',' .. b:GetVoid2()", "7,8"},
        {"b:SetSelected(true); r = tostring(b:IsSelected())", "true"},
        {"b:SetSelected(nil); r = tostring(b:IsSelected())", "false"},
        {"r = tostring(b:IsTrackingLeftMouseButton()) .. tostring(b:IsTrackingTouch())", "falsefalse"},
        {"b:SetVisState(5.7); b:SetVisState(); r = 'ok'", "ok"},
        {"b:SetOffsetVal(100, 100); r = b:GetSizeX()", "64"},
    };
    for (const ButtonLuaCase& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << Reports();
        EXPECT_EQ(Global(context, "r"), c.result) << c.code;
    }
    EXPECT_EQ(button->GetVisState(), 5);
    ASSERT_TRUE(Run(context, "b:ReceiveCallbacksIfDisabled(true)"));
    EXPECT_TRUE(button->GetReceiveCallbacksIfDisabled());
    // The list must be empty here, or the count of one below would not prove that the wrong call
    // made the report.
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    // Called with a dot, the method gets 5 but no self, hence "1 values on stack". The snippet
    // itself still succeeds, because the mistake is reported and not raised as a Lua error.
    ASSERT_TRUE(Run(context, "b.SetVoid1(5)"));
    ASSERT_EQ(m_Reports.size(), 1u);
    EXPECT_NE(m_Reports[0].find("ButtonControlBase::SetVoid1 could not be called: 1 values on stack.  Expected 1 "
                                "parent table and 1 argument."),
              std::string::npos)
        << m_Reports[0];
    // Cleared so that the next check sees only what the bad registration reports.
    m_Reports.clear();
    // 12 is not a function, so the call is reported and the slot stays unset.
    ASSERT_TRUE(Run(context, "b:RegisterCallback(0, 12)"));
    EXPECT_FALSE(m_Reports.empty());
    EXPECT_FALSE(button->HasLuaCallback(0));

    // The texts are compared in full, so a changed parameter or return type shows up here.
    // SetVisState has no typed signature, only the "CFunction" form, and it is the method that was
    // called above both with and without an argument.
    const std::pair<const char*, const char*> rows[] = {
        {"ClearCallback", "void ClearCallback( uint )"},
        {"GetVoid1", "int GetVoid1( void )"},
        {"GetVoid2", "int GetVoid2( void )"},
        {"IsSelected", "bool IsSelected( void )"},
        {"IsTrackingLeftMouseButton", "bool IsTrackingLeftMouseButton( void )"},
        {"IsTrackingMiddleMouseButton", "bool IsTrackingMiddleMouseButton( void )"},
        {"IsTrackingRightMouseButton", "bool IsTrackingRightMouseButton( void )"},
        {"IsTrackingTouch", "bool IsTrackingTouch( void )"},
        {"ReceiveCallbacksIfDisabled", "void ReceiveCallbacksIfDisabled( bool )"},
        {"RegisterCallback", "void RegisterCallback( uint, function )"},
        {"SetSelected", "void SetSelected( bool )"},
        {"SetVisState", "CFunction: SetVisState"},
        {"SetVoid1", "void SetVoid1( int )"},
        {"SetVoid2", "void SetVoid2( int )"},
        {"SetVoids", "void SetVoids( int, int )"},
    };
    for (const auto& [method, text] : rows)
    {
        ASSERT_TRUE(Run(context, std::string("r = tostring(b.") + method + ")")) << method << Reports();
        EXPECT_EQ(Global(context, "r"), text) << method;
    }
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::ButtonControlBase>::GetTypeDescriptor();
    // The table above has one row for each of the 15 entries, so a method added to the type needs
    // a row there and a new count here.
    ASSERT_EQ(descriptor.m_uNumEntries, 15u);
    // No entry is marked const, not even the getters, which matches the texts above without a
    // trailing "const".
    for (uint64_t i = 0; i < descriptor.m_uNumEntries; ++i)
        EXPECT_FALSE(descriptor.m_aEntries[i].m_bConst) << i;
}

TEST_F(ContextTest, TexturedButtonMethodsAndSignatureTexts)
{
    KilnUI::LuaContext* context = Load("Buttons", kButtonLayout, "b = Controls.Go");
    ASSERT_NE(context, nullptr);
    const std::pair<const char*, const char*> rows[] = {
        {"GetText", "const char* GetText( void )"},
        {"GetTextControl", "TextControl* GetTextControl( void )"},
        {"LocalizeAndSetText", "CFunction: LocalizeAndSetText"},
        {"SetSize", "void SetSize( ZhqVector2 )"},
        {"SetSizeVal", "void SetSizeVal( float, float )"},
        {"SetText", "void SetText( const char* )"},
        {"SetTexture", "CFunction: SetTexture"},
        {"SetTextureHandle", "void SetTextureHandle( uint )"},
        {"SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
        {"SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
        // The base types' methods are reached through the chain.
        {"SetVoid1", "void SetVoid1( int )"},
    };
    for (const auto& [method, text] : rows)
    {
        ASSERT_TRUE(Run(context, std::string("r = tostring(b.") + method + ")")) << method << Reports();
        EXPECT_EQ(Global(context, "r"), text) << method;
    }
    // Order matters again, since each row sees the text left by the one before. The first needs a
    // button whose label does not exist yet. A text without placeholders comes back as it is and
    // the extra arguments are dropped, while "{1} of {2}" with 'a' and 3 becomes "a of 3". The
    // SetTexture row shows only that a missing file raises no error, with the name alone or after
    // two numbers.
    const ButtonLuaCase cases[] = {
        {"r = tostring(b:GetText())", "nil"},
        {"b:SetText('Go'); r = b:GetText()", "Go"},
        {"r = b:GetTextControl():GetText()", "Go"},
        {"b:LocalizeAndSetText('key', 1, true); r = b:GetText()", "key"},
        {"b:LocalizeAndSetText('{1} of {2}', 'a', 3); r = b:GetText()", "a of 3"},
        {"b:SetSizeVal(80, 20); r = b:GetSizeX() .. ',' .. b:GetSizeY()", "80,20"},
        {"b:SetTexture('missing'); b:SetTexture(1, 2, 'missing'); r = 'ok'", "ok"},
    };
    for (const ButtonLuaCase& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << Reports();
        EXPECT_EQ(Global(context, "r"), c.result) << c.code;
    }
}

TEST_F(ContextTest, LabelAndCheckButtonTypesAndTheirChains)
{
    // One context holds all three controls, and each gets a global of its own so that the rows can
    // name the owner of a method.
    KilnUI::LuaContext* context = Load("Buttons",
                                       R"(<Context Name="Buttons"><TextButton ID="T" String="a"/><CheckBox ID="C"/>)"
                                       R"(<RadioButton ID="R"/></Context>)",
                                       "t = Controls.T; c = Controls.C; rb = Controls.R");
    ASSERT_NE(context, nullptr);
    // The same name can differ between types: GetText is const on the text button but not on the
    // textured one, so a text also shows which type's entry was found.
    const std::pair<const char*, const char*> rows[] = {
        {"t.GetText", "const char* GetText( void ) const"},
        {"t.LocalizeAndSetText", "CFunction: LocalizeAndSetText"},
        {"t.SetColor", "CFunction: SetColor"},
        {"t.SetText", "void SetText( const char* )"},
        {"c.GetButton", "ButtonControl* GetButton( void )"},
        {"c.GetTextButton", "TextButtonControl* GetTextButton( void )"},
        {"c.IsChecked", "bool IsChecked( void )"},
        {"c.RegisterCheckHandler", "void RegisterCheckHandler( function )"},
        {"c.SetAndCall", "void SetAndCall( bool )"},
        {"c.SetCheck", "void SetCheck( bool )"},
        {"c.SetCheckColor", "CFunction: SetCheckColor"},
        {"c.SetCheckTexture", "bool SetCheckTexture( const char* )"},
        {"c.SetCheckTextureOffsetVal", "void SetCheckTextureOffsetVal( float, float )"},
        {"c.SetUnCheckColor", "CFunction: SetUnCheckColor"},
        {"c.SetUnCheckTexture", "bool SetUnCheckTexture( const char* )"},
        {"c.SetUnCheckTextureOffsetVal", "void SetUnCheckTextureOffsetVal( float, float )"},
        // The radio button reaches its own method and those of its three bases.
        {"rb.SetCheck", "void SetCheck( bool )"},
        {"rb.IsChecked", "bool IsChecked( void )"},
        {"rb.SetVoids", "void SetVoids( int, int )"},
        {"rb.GetSizeX", "float GetSizeX( void ) const"},
    };
    for (const auto& [method, text] : rows)
    {
        ASSERT_TRUE(Run(context, std::string("r = tostring(") + method + ")")) << method << Reports();
        EXPECT_EQ(Global(context, "r"), text) << method;
    }
    // The counts cover only what a type adds itself. The radio button has a single entry,
    // SetCheck, and finds the other methods in its rows through its bases.
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::CheckBoxControl>::GetTypeDescriptor().m_uNumEntries, 12u);
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::RadioButtonControl>::GetTypeDescriptor().m_uNumEntries, 1u);
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::TextButtonControl>::GetTypeDescriptor().m_uNumEntries, 4u);
    // LocalizeAndSetText without arguments leaves no text, so GetText gives nil. The check handler
    // receives the new state and the two void values, which are 0 when the layout sets none:
    // "true", "0", "0", then "true" from IsChecked.
    const ButtonLuaCase cases[] = {
        {"t:SetText('go'); r = t:GetText()", "go"},
        {"t:LocalizeAndSetText(); r = tostring(t:GetText())", "nil"},
        {"log = ''; c:RegisterCheckHandler(function(on, v1, v2, self) log = log .. tostring(on) .. v1 .. v2 end); "
         "c:SetAndCall(true); r = log .. tostring(c:IsChecked())",
         "true00true"},
        {"c:SetCheck(false); r = tostring(c:IsChecked()) .. tostring(c:GetButton() ~= nil)", "falsetrue"},
        {"rb:SetCheck(true); r = tostring(rb:IsChecked())", "true"},
        {"r = tostring(c:SetCheckTexture('missing'))", "false"},
    };
    for (const ButtonLuaCase& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << Reports();
        EXPECT_EQ(Global(context, "r"), c.result) << c.code;
    }
}

TEST_F(ContextTest, ButtonLuaCallbacksGetVoidsSelfAndPointer)
{
    // The handler logs "true" if self is the same object as the global b. Otherwise it logs self's
    // first void value, so a failure shows which control came in.
    KilnUI::LuaContext* context =
        Load("Buttons", kButtonLayout,
             "b = Controls.Go; log = ''\n"
             "b:RegisterCallback(0, function(v1, v2, self, x, y)\n"
             "  log = log .. v1 .. ',' .. v2 .. ',' .. tostring(self == b or self:GetVoid1()) .. "
             "',' .. x .. ',' .. y .. ';'\n"
             "end)\n");
    ASSERT_NE(context, nullptr);
    KilnUI::ButtonControlBase* button = GoButton(context);
    ASSERT_NE(button, nullptr);
    // Fired without any input, so x and y are the button's initial pointer position, 0,0.
    button->DoCallback(0);
    EXPECT_EQ(Global(context, "log"), "3,4,true,0,0;") << Reports();
    // Clearing the Lua slot leaves a native callback of the same kind alone.
    int natives = 0;
    // The lambda captures nothing, so it can convert to the plain function pointer the slot holds;
    // the counter reaches it through the target.
    button->SetNativeCallback(0, KilnUI::ButtonCallback{&natives, [](void* target, const KilnUI::ButtonCallbackData*) {
                                                            ++*static_cast<int*>(target);
                                                        }});
    // Kinds 99 and 42 have no slot, and both calls must pass without a report.
    ASSERT_TRUE(Run(context, "b:ClearCallback(0); b:ClearCallback(99); b:RegisterCallback(42, function() end)"));
    button->DoCallback(0);
    // One native call and an unchanged log show that only the Lua handler was removed.
    EXPECT_EQ(natives, 1);
    EXPECT_EQ(Global(context, "log"), "3,4,true,0,0;");
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(ContextTest, ButtonHandlersThatReRegisterOrDestroyRunClean)
{
    // The handler registers itself again while it is being called, so its slot is replaced during
    // the call.
    KilnUI::LuaContext* context = Load("Buttons", kButtonLayout,
                                       "b = Controls.Go; n = 0\n"
                                       "local function again() n = n + 1; b:RegisterCallback(0, again) end\n"
                                       "b:RegisterCallback(0, again)\n");
    ASSERT_NE(context, nullptr);
    KilnUI::ButtonControlBase* button = GoButton(context);
    ASSERT_NE(button, nullptr);
    // The second call matters: n reaches 2 only if the handler registered during the first call is
    // in place and can be run.
    button->DoCallback(0);
    button->DoCallback(0);
    EXPECT_EQ(Global(context, "n"), "2") << Reports();

    // A handler that destroys its own button while the input walk is on it.
    ASSERT_TRUE(Run(context, "b:RegisterCallback(0, function() Controls.Go:GetParent():DestroyChild(b); "
                             "n = 100 end)"));
    // Input reaches only contexts the manager knows, so the context is added for these records and
    // taken out again before the results are read.
    m_Manager->AddRootContext(context);
    m_Manager->SetMousePos(110, 110);
    // A move, a left press and a left release at 110,110, inside the button, so the last record
    // runs the handler. The pointer named button must not be used after this loop.
    for (uint8_t type : {12, 13, 14})
        m_Manager->ProcessInput(KilnUI::InputStruct::Pointer(type, 110, 110));
    m_Manager->RemoveRootContext(context);
    // The handler sets n after the destruction, so 100 shows that it ran on to its end although
    // its own button was gone.
    EXPECT_EQ(Global(context, "n"), "100") << Reports();
    EXPECT_EQ(context->GetNumChildren(), 0);
}
} // namespace
