// The ImageControl and LineControl Lua types as layout scripts see them: signature texts,
// const forms, argument forms and count checks.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Controls/Line/LineControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open, and these
// checks read no log.
class ImageLineLuaTest : public KilnUITest::ContextTest
{
protected:
    // The log root is cleared after the base set-up has run, so that null is the last value set
    // before the test body.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

// The two raw strings join into one document. The IDs Pic and Rule are the names that the script
// and the control lookups below use.
const char* const kPictures = R"(<Context Name="Pics"><Image ID="Pic" Size="32,32"/>)"
                              R"(<Line ID="Rule" Start="0,0" End="10,0"/></Context>)";

// Pairs a method with its signature text. The count checks at the end of the test reuse it with a
// whole Lua statement in method and the expected report in text.
struct SignatureCase
{
    const char* method;
    const char* text;
};

// Rows in table order; " const" marks the const entries.
constexpr SignatureCase kImageRows[] = {
    {"FlipX", "void FlipX( bool )"},
    {"FlipY", "void FlipY( bool )"},
    {"HasTexture", "bool HasTexture( void ) const"},
    {"IsFlippedHorizontal", "bool IsFlippedHorizontal( void ) const"},
    {"IsTextureLoaded", "bool IsTextureLoaded( void )"},
    {"Resize", "void Resize( float, float )"},
    {"Rotate", "void Rotate( float )"},
    {"Scale", "void Scale( float )"},
    {"SetIcon", "CFunction: SetIcon"},
    {"SetLinearColor", "void SetLinearColor( bool )"},
    {"SetMaskOffset", "void SetMaskOffset( ZhqVector2 )"},
    {"SetMaskOffsetVal", "void SetMaskOffsetVal( float, float )"},
    {"SetMaskSize", "void SetMaskSize( ZhqVector2 )"},
    {"SetMaskSizeVal", "void SetMaskSizeVal( float, float )"},
    {"SetMaskTexture", "CFunction: SetMaskTexture"},
    {"SetSizeVal", "void SetSizeVal( float, float )"},
    {"SetTexture", "CFunction: SetTexture"},
    {"SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
    {"SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
    {"SetTextureSizeVal", "void SetTextureSizeVal( float, float )"},
    {"UnloadTexture", "void UnloadTexture( void )"},
};
// The order matters, since each row is compared with the descriptor entry at the same index.
// GetWidth carries no const mark, unlike the other getters, so it must be absent from the const
// form.
constexpr SignatureCase kLineRows[] = {
    {"GetEndX", "float GetEndX( void ) const"},
    {"GetEndY", "float GetEndY( void ) const"},
    {"GetStartX", "float GetStartX( void ) const"},
    {"GetStartY", "float GetStartY( void ) const"},
    {"GetWidth", "float GetWidth( void )"},
    {"SetColorVal", "void SetColorVal( float, float, float, float )"},
    {"SetEndVal", "void SetEndVal( float, float )"},
    {"SetEndX", "void SetEndX( float )"},
    {"SetEndY", "void SetEndY( float )"},
    {"SetStartVal", "void SetStartVal( float, float )"},
    {"SetStartX", "void SetStartX( float )"},
    {"SetStartY", "void SetStartY( float )"},
    {"SetWidth", "void SetWidth( float )"},
};

// Compares both method tables with the rows above, then calls methods from Lua and checks the
// controls from C++, and ends with calls that must be refused.
TEST_F(ImageLineLuaTest, MethodTablesAndCallsFromScripts)
{
    KilnUI::LuaContext* context = Load("Pics", kPictures, "image = Controls.Pic; line = Controls.Rule");
    ASSERT_NE(context, nullptr);
    {
        // Both locks are held only for this block, UI first and then Lua, while the Lua stack is
        // used directly; they are released before the scripts run.
        KilnUI::ScopedUILock ui;
        LuaSystem::ScopedLock lua;
        lua_State* thread = context->GetThread()->GetThread();
        TypeExposures::PushInstanceConst<KilnUI::ImageControl>(
            thread, static_cast<KilnUI::ImageControl*>(context->InternalLookUpControl("Pic")));
        // Takes the pushed value off the stack and makes it a global, so scripts can reach the
        // same control through a const view.
        lua_setglobal(thread, "constImage");
        TypeExposures::PushInstanceConst<KilnUI::LineControl>(
            thread, static_cast<KilnUI::LineControl*>(context->InternalLookUpControl("Rule")));
        lua_setglobal(thread, "constLine");
    }
    const auto check = [&](const TypeExposures::TypeDescriptor& descriptor, const SignatureCase* rows, size_t count,
                           const std::string& variable, const std::string& constVariable) {
        // The equal count keeps the indexing below inside both tables. A failed ASSERT leaves only
        // this lambda, so the other type is still checked.
        ASSERT_EQ(descriptor.m_uNumEntries, count);
        for (size_t i = 0; i < count; ++i)
        {
            const std::string text = rows[i].text;
            // The suffix is six characters with its space. The length test comes first so that the
            // subtraction cannot wrap, and the CFunction texts fall out as not const.
            const bool isConst = text.size() > 6 && text.compare(text.size() - 6, 6, " const") == 0;
            EXPECT_EQ(descriptor.m_aEntries[i].m_bConst != 0, isConst) << rows[i].method;
            ASSERT_TRUE(Run(context, "r = tostring(" + variable + "." + rows[i].method + ")"));
            EXPECT_EQ(Global(context, "r"), text) << rows[i].method;
            // A method that is not const must read as nil through the const view, so the
            // comparison gives "false" for FlipX and "true" for HasTexture.
            ASSERT_TRUE(Run(context, "r = tostring(" + constVariable + "." + rows[i].method + " ~= nil)"));
            EXPECT_EQ(Global(context, "r"), isConst ? "true" : "false") << "const form: " << rows[i].method;
        }
    };
    check(TypeExposures::ExposedClass<KilnUI::ImageControl>::GetTypeDescriptor(), kImageRows, std::size(kImageRows),
          "image", "constImage");
    check(TypeExposures::ExposedClass<KilnUI::LineControl>::GetTypeDescriptor(), kLineRows, std::size(kLineRows),
          "line", "constLine");
    // Reading members that the const view lacks must not produce a report either.
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    // Methods from scripts.
    auto* image = dynamic_cast<KilnUI::ImageControl*>(context->InternalLookUpControl("Pic"));
    auto* line = dynamic_cast<KilnUI::LineControl*>(context->InternalLookUpControl("Rule"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(line, nullptr);

    // The offset applies even when the name finds no texture.
    ASSERT_TRUE(Run(context, "image:SetTexture(10, 20, 'NoSuchName')")) << Reports();
    EXPECT_EQ(image->GetQuad()->GetTextureOffset(), ZhqVector2(10, 20)) << Reports();
    EXPECT_FALSE(image->HasTexture());
    ASSERT_TRUE(Run(context, "image:SetTexture(); image:SetMaskTexture('NoSuchMask')")) << Reports();
    ASSERT_TRUE(Run(context, "image:FlipX(true); r = tostring(image:IsFlippedHorizontal())")) << Reports();
    EXPECT_EQ(Global(context, "r"), "true");
    ASSERT_TRUE(Run(context, "image:Resize(40, 30); r = tostring(image:HasTexture() == image:IsTextureLoaded())"));
    EXPECT_EQ(Global(context, "r"), "true");
    EXPECT_EQ(image->GetSize(), ZhqVector2(40, 30));

    // The end moves to x = 30, so 30 + 4 gives 34. The line then runs from (5, 5) to (30, 0),
    // where y = 0 is still the layout's value, so its size is 25 by 5.
    ASSERT_TRUE(Run(context, "line:SetStartVal(5, 5); line:SetEndX(30); line:SetWidth(4); "
                             "line:SetColorVal(0, 1, 0, 0.5); r = line:GetEndX() + line:GetWidth()"));
    EXPECT_EQ(Global(context, "r"), "34");
    // The colour is packed as alpha, red, green, blue. Alpha 0.5 * 255 = 127.5 is cut down to 127,
    // which is 7F.
    EXPECT_EQ(line->GetLineColor(), 0x7F00FF00u);
    EXPECT_EQ(line->GetSize(), ZhqVector2(25, 5));
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    // The dot call passes nil as the image itself; SetIcon answers false instead of raising an
    // error.
    ASSERT_TRUE(Run(context, "r = tostring(image.SetIcon(nil, 'Star'))"));
    EXPECT_EQ(Global(context, "r"), "false") << "nil self";
    // The error is caught by pcall inside the script, so Run still succeeds and the failure is
    // read from ok.
    ASSERT_TRUE(Run(context, "local ok = pcall(function() image:SetIcon({}) end); r = tostring(ok)"));
    EXPECT_EQ(Global(context, "r"), "false") << "a table name raises the argument error";

    // The colon passes the control as well, so three numbers make 4 values on the stack where 5
    // are needed. The Resize call has the right count but a nil control, which gives a different
    // report.
    const SignatureCase wrongCounts[] = {
        {"line:SetColorVal(1, 2, 3)",
         "LineControl::SetColorVal could not be called: 4 values on stack.  Expected 1 parent table and 4 "
         "arguments."},
        {"image.Rotate()",
         "ImageControl::Rotate could not be called: 0 values on stack.  Expected 1 parent table and 1 argument."},
        {"image.Resize(nil, 1, 2)", "ImageControl::Resize could not be called: Call cannot be made on NULL"},
    };
    for (const SignatureCase& c : wrongCounts)
    {
        // Cleared for each case so that a report left by the one before cannot satisfy the search.
        m_Reports.clear();
        // A refused call only files a report; the script itself runs to its end, so Run is still
        // true.
        ASSERT_TRUE(Run(context, c.method)) << c.method;
        EXPECT_NE(Reports().find(c.text), std::string::npos) << Reports();
    }
    // The refused calls must have changed nothing, so the colour and size set earlier are still in
    // place.
    EXPECT_EQ(line->GetLineColor(), 0x7F00FF00u);
    EXPECT_EQ(image->GetSize(), ZhqVector2(40, 30));
}
} // namespace
