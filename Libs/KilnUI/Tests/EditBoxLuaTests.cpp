// The EditBoxControl Lua type as layout scripts see it: signature texts, the text and limit
// methods, and the five callbacks driven by typed characters and keys.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class EditBoxLuaTest : public KilnUITest::ContextTest
{
protected:
    // The base set-up runs first and the null log root is set after it, so the null root is the
    // setting in force when a test body loads its context. Swapping the two calls would let the
    // base class have the last word.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

// The attributes differ on purpose between the two boxes: Name carries the limit 3 and focus stop
// 2, Amount carries number input and edit mode. The tests below read these values back, so
// changing one here changes their expected strings.
constexpr const char* kEditLayout = R"(<Context Name="Edits">)"
                                    R"(<EditBox ID="Name" Size="100,20" MaxLength="3" FocusStop="2"/>)"
                                    R"(<EditBox ID="Amount" Size="100,20" NumberInput="1" EditMode="true"/>)"
                                    R"(</Context>)";

TEST_F(EditBoxLuaTest, SignatureTextsAndConstFlags)
{
    KilnUI::LuaContext* context = Load("Edits", kEditLayout, "name = Controls.Name");
    ASSERT_NE(context, nullptr);
    struct EditSignature
    {
        const char* method;
        const char* text;
        bool isConst;
    };
    // Rows are matched to the type descriptor by index, so they must stand in the descriptor's own
    // order. A method added to the binding needs a row at the same position.
    constexpr EditSignature kRows[] = {
        {"ClearString", "void ClearString( void )", false},
        {"GetMaxCharacters", "uint GetMaxCharacters( void ) const", true},
        {"GetNumberInput", "bool GetNumberInput( void ) const", true},
        {"GetText", "CFunction: GetText", false},
        {"GetVoid1", "int GetVoid1( void )", false},
        {"GetVoid2", "int GetVoid2( void )", false},
        {"HasFocus", "bool HasFocus( void ) const", true},
        {"LocalizeAndSetText", "CFunction: LocalizeAndSetText", false},
        {"RegisterCallback", "void RegisterCallback( function )", false},
        {"RegisterCharCallback", "void RegisterCharCallback( function )", false},
        {"RegisterCommitCallback", "void RegisterCommitCallback( function )", false},
        {"RegisterHasFocusCallback", "void RegisterHasFocusCallback( function )", false},
        {"RegisterStringChangedCallback", "void RegisterStringChangedCallback( function )", false},
        {"SetMaxCharacters", "void SetMaxCharacters( uint )", false},
        {"SetNumberInput", "void SetNumberInput( bool )", false},
        {"SetText", "void SetText( const char* )", false},
        {"SetVoid1", "void SetVoid1( int )", false},
        {"SetVoid2", "void SetVoid2( int )", false},
        {"SetVoids", "void SetVoids( int, int )", false},
        {"TakeFocus", "void TakeFocus( void )", false},
    };
    const auto& descriptor = TypeExposures::ExposedClass<KilnUI::EditBoxControl>::GetTypeDescriptor();
    // The count is asserted before the loop, because a shorter descriptor would be read past its
    // end by m_aEntries[i].
    ASSERT_EQ(descriptor.m_uNumEntries, std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i)
    {
        EXPECT_EQ(descriptor.m_aEntries[i].m_bConst, kRows[i].isConst ? 1 : 0) << kRows[i].method;
        // The dot fetches the method as a value without calling it, and tostring then gives its
        // signature text. GetText and LocalizeAndSetText show a plain CFunction text instead of a
        // signature, and their const flag is 0.
        ASSERT_TRUE(Run(context, std::string("r = tostring(name.") + kRows[i].method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), kRows[i].text) << kRows[i].method;
    }
}

TEST_F(EditBoxLuaTest, MethodsAndCallbacksFromScripts)
{
    KilnUI::LuaContext* context = Load("Edits", kEditLayout, "name = Controls.Name; amount = Controls.Amount");
    ASSERT_NE(context, nullptr);
    // The native pointers feed characters and keys straight into the boxes, while Run looks at the
    // same boxes from Lua.
    auto* name = dynamic_cast<KilnUI::EditBoxControl*>(context->InternalLookUpControl("Name"));
    auto* amount = dynamic_cast<KilnUI::EditBoxControl*>(context->InternalLookUpControl("Amount"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(amount, nullptr);

    // Attributes reach the box and its methods.
    ASSERT_TRUE(Run(context, "r = tostring(name:GetMaxCharacters()) .. ',' .. tostring(amount:GetNumberInput()) "
                             ".. ',' .. select('#', name:GetText())"))
        << Reports();
    // select('#') counts returned values, so 0 means GetText returned nothing at all; a returned
    // nil would count as 1.
    EXPECT_EQ(Global(context, "r"), "3,true,0") << "an empty box gives no value";
    EXPECT_EQ(name->GetFocusStop(), 2);
    // Four backslashes here are two in the Lua source and one in the string, so the text set is
    // a{b\{c. The first brace gains a backslash and the second keeps the one it has.
    ASSERT_TRUE(Run(context, "name:SetText('a{b\\\\{c'); r = name:GetText()")) << Reports();
    EXPECT_EQ(Global(context, "r"), "a\\{b\\{c") << "one backslash before every brace";
    ASSERT_TRUE(Run(context, "name:SetMaxCharacters(200); a = name:GetMaxCharacters(); name:SetMaxCharacters(2); "
                             "r = a .. ',' .. name:GetMaxCharacters(); name:SetVoids(4, 5); "
                             "r = r .. ',' .. name:GetVoid1() + name:GetVoid2()"))
        << Reports();
    // The refused 200 leaves the earlier limit 3 in place instead of being clamped. In Lua, +
    // binds tighter than .., so the last part is 4 + 5 = 9.
    EXPECT_EQ(Global(context, "r"), "3,2,9") << "200 is beyond the 13-byte buffer, 2 fits";

    // Typed characters: string changed, char (UTF-8 text), then every-char commit.
    ASSERT_TRUE(Run(
        context,
        "log = ''; name:ClearString(); name:SetMaxCharacters(3); "
        "name:RegisterStringChangedCallback(function(c) log = log .. 'S' end); "
        "name:RegisterCharCallback(function(ch, text, c) log = log .. '[' .. ch .. '|' .. text .. ']' end); "
        "name:RegisterCallback(function(text, c, final) log = log .. '<' .. tostring(text) .. ',' .. tostring(final) .. '>' end); "
        "name:RegisterHasFocusCallback(function(c) log = log .. 'F' .. tostring(c:HasFocus()) end); "
        "name:TakeFocus()"))
        << Reports();
    // One typed unit, U+00E9, becomes the two UTF-8 bytes C3 A9. The script cleared the box before
    // registering its callbacks, so the clearing leaves no S in the log.
    name->HandleCharacter(0xE9);
    name->HandleKeyUp(KilnUI::EditBoxControl::KEY_RETURN);
    ASSERT_TRUE(Run(context, "r = log .. ',' .. tostring(name:HasFocus())")) << Reports();
    // Taking focus logs Ftrue, the character logs S, the bracketed pair and a commit with final
    // false, and Return logs the commit with final true. Focus is gone afterwards, yet no Ffalse
    // appears: the focus callback reports only the taking.
    EXPECT_EQ(Global(context, "r"), "FtrueS[\xc3\xa9|\xc3\xa9]<\xc3\xa9,false><\xc3\xa9,true>,false");

    // Edit mode commits through losing focus; Escape restores the text from before focus.
    ASSERT_TRUE(Run(context,
                    "log = ''; amount:SetText('12'); "
                    "amount:RegisterCommitCallback(function(text, c, final) log = log .. text .. tostring(final) end); "
                    "amount:TakeFocus()"))
        << Reports();
    amount->HandleCharacter('3');
    amount->HandleKeyDown(KilnUI::EditBoxControl::KEY_ESCAPE, false);
    ASSERT_TRUE(Run(context, "r = log .. ',' .. amount:GetText()")) << Reports();
    // The text was 123 when Escape came. It is put back to 12 before the commit runs, so the
    // callback sees 12 with final true. The typed 3 added no entry, since this callback is not
    // told of single characters.
    EXPECT_EQ(Global(context, "r"), "12true,12");

    // A register call without a function is reported, not taken.
    m_Reports.clear();
    // The script itself still succeeds, so the wrong argument shows only in the reports. They are
    // cleared just before, which ties the text found to this call.
    ASSERT_TRUE(Run(context, "name:RegisterCharCallback(5)"));
    EXPECT_NE(Reports().find("EditBoxControl::RegisterCharCallback could not be called"), std::string::npos)
        << Reports();
}
} // namespace
