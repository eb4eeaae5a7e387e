// The Lua types of the animation controls: signature texts, the base chain, argument checks
// and what the callbacks receive.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Anim/AlphaAnim.h"
#include "KilnUI/Controls/Anim/FlipAnim.h"
#include "KilnUI/Controls/Anim/ScrollAnim.h"
#include "KilnUI/Controls/Anim/SlideAnim.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
using KilnUITest::ContextTest;

// The four controls give one object per animation type. "S" has Cycle Once, so its run has an end
// that the callback test can reach, and FrameCount 4 gives the flip-book frames 0 to 3, so
// SetFrame(2) is in range.
const char* const kAnimLayout = "<Context><SlideAnim ID='S' Cycle='Once'/><AlphaAnim ID='A'/>"
                                "<FlipAnim ID='F' FrameCount='4'/><ScrollAnim ID='R'/></Context>";
// The one-letter globals are the names that the rows' object column and the Lua snippets below
// use. The script runs while the context loads, so a snippet run afterwards finds them set.
const char* const kAnimScript = "s = Controls.S; a = Controls.A; f = Controls.F; r = Controls.R";

// Compares the text Lua prints for a bound method with the expected signature, then checks the
// descriptor tables behind the same types for name, size and const flags. A method added to one of
// these types needs a new row here and a higher count in the second table.
TEST_F(ContextTest, AnimSignatureTextsFollowTheMethodTables)
{
    KilnUI::LuaContext* context = Load("AnimTypes", kAnimLayout, kAnimScript);
    ASSERT_NE(context, nullptr);
    struct Row
    {
        const char* object;
        const char* method;
        const char* text;
    };
    // The text must match to the character, blanks inside the brackets included. Methods that show
    // as "CFunction: ..." have no fixed parameter list: SetCycleType, for one, takes a number or a
    // name. The first 27 rows are AnimControl's methods, reached through the slide object.
    const Row rows[] = {
        {"s", "ClearAnimCallback", "void ClearAnimCallback( void )"},
        {"s", "ClearEndCallback", "void ClearEndCallback( void )"},
        {"s", "ClearStartCallback", "void ClearStartCallback( void )"},
        {"s", "GetCycleType", "Unknown_Type GetCycleType( void ) const"},
        {"s", "GetProgress", "float GetProgress( void )"},
        {"s", "GetVoid1", "int GetVoid1( void )"},
        {"s", "GetVoid2", "int GetVoid2( void )"},
        {"s", "IncrementPause", "void IncrementPause( float )"},
        {"s", "IsInPause", "bool IsInPause( void )"},
        {"s", "IsReversing", "bool IsReversing( void )"},
        {"s", "IsStopped", "bool IsStopped( void )"},
        {"s", "Play", "void Play( void )"},
        {"s", "RegisterAnimCallback", "void RegisterAnimCallback( function )"},
        {"s", "RegisterEndCallback", "void RegisterEndCallback( function )"},
        {"s", "RegisterStartCallback", "void RegisterStartCallback( function )"},
        {"s", "Reverse", "void Reverse( void )"},
        {"s", "SetCycleType", "CFunction: SetCycleType"},
        {"s", "SetEndPauseTime", "void SetEndPauseTime( float )"},
        {"s", "SetPauseTime", "void SetPauseTime( float )"},
        {"s", "SetProgress", "void SetProgress( float )"},
        {"s", "SetSpeed", "void SetSpeed( float )"},
        {"s", "SetToBeginning", "void SetToBeginning( void )"},
        {"s", "SetToEnd", "CFunction: SetToEnd"},
        {"s", "SetVoid1", "void SetVoid1( int )"},
        {"s", "SetVoid2", "void SetVoid2( int )"},
        {"s", "SetVoids", "void SetVoids( int, int )"},
        {"s", "Stop", "void Stop( void )"},
        {"a", "SetSize", "void SetSize( ZhqVector2 )"},
        {"a", "SetSizeVal", "void SetSizeVal( float, float )"},
        {"a", "SetTexture", "bool SetTexture( const char* )"},
        {"a", "SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
        {"a", "SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
        {"f", "SetFrame", "void SetFrame( int )"},
        {"f", "SetTexture", "CFunction: SetTexture"},
        {"r", "SetMask", "bool SetMask( const char* )"},
        {"r", "SetTexture", "bool SetTexture( const char* )"},
        {"r", "SetTextureAndMask", "bool SetTextureAndMask( const char*, const char* )"},
        {"r", "SetTextureOffset", "void SetTextureOffset( ZhqVector2 )"},
        {"r", "SetTextureOffsetVal", "void SetTextureOffsetVal( float, float )"},
        {"s", "SetBeginVal", "void SetBeginVal( float, float )"},
        {"s", "SetEndVal", "void SetEndVal( float, float )"},
        {"s", "SetRelativeEndVal", "void SetRelativeEndVal( float, float )"},
    };
    for (const Row& row : rows)
    {
        // The method is read with a dot and not called, so tostring sees the function value
        // itself. The assert stops at a failed run because t would still hold the previous row's
        // text.
        ASSERT_TRUE(Run(context, std::string("t = tostring(") + row.object + "." + row.method + ")"))
            << row.method << Reports();
        EXPECT_EQ(Global(context, "t"), row.text) << row.object << "." << row.method;
    }
    struct Table
    {
        const TypeExposures::TypeDescriptor& descriptor;
        uint64_t count;
        const char* name;
    };
    // The counts agree with the rows above: 27 for AnimControl, then 5, 2, 5 and 3 for the derived
    // types, 42 in all. A derived table holds its own methods and not the inherited ones.
    const Table tables[] = {
        {TypeExposures::ExposedClass<KilnUI::AnimControl>::GetTypeDescriptor(), 27, "AnimControl"},
        {TypeExposures::ExposedClass<KilnUI::AlphaAnim>::GetTypeDescriptor(), 5, "AlphaAnim"},
        {TypeExposures::ExposedClass<KilnUI::FlipAnim>::GetTypeDescriptor(), 2, "FlipAnim"},
        {TypeExposures::ExposedClass<KilnUI::ScrollAnim>::GetTypeDescriptor(), 5, "ScrollAnim"},
        {TypeExposures::ExposedClass<KilnUI::SlideAnim>::GetTypeDescriptor(), 3, "SlideAnim"},
    };
    for (const Table& table : tables)
    {
        EXPECT_STREQ(table.descriptor.m_pszTypeName, table.name);
        // An assert and not an expectation, because the loop below indexes the entries up to this
        // count.
        ASSERT_EQ(table.descriptor.m_uNumEntries, table.count) << table.name;
        // One entry is expected to be const: index 3 of the 27-entry table, which is GetCycleType,
        // the fourth AnimControl row. The count of 27 stands for "this is AnimControl" here, so
        // another table that grew to 27 entries would upset the check.
        for (uint64_t i = 0; i < table.count; ++i)
            EXPECT_EQ(table.descriptor.m_aEntries[i].m_bConst, table.count == 27 && i == 3) << table.name << i;
    }
}

// Good calls first, compared by their result, then refused calls, compared by the report they
// leave. Both halves use the same context.
TEST_F(ContextTest, AnimMethodsReachTheBaseChainAndCheckTheirArguments)
{
    KilnUI::LuaContext* context = Load("AnimCalls", kAnimLayout, kAnimScript);
    ASSERT_NE(context, nullptr);
    auto* slide = dynamic_cast<KilnUI::SlideAnim*>(context->InternalLookUpControl("S"));
    ASSERT_NE(slide, nullptr);
    struct Case
    {
        const char* code;
        const char* result;
    };
    // The cases share their state and depend on the order. In the first, 4.9 is cut to 4, so the
    // slide adds "4", "S", "true" and "0", and the others follow alike. -2.9 becomes -2, so
    // numbers are cut towards zero. Cycle type 2, set by 'bounce', must survive the unknown name,
    // the table and the missing argument of the next case. For 1e300, far outside an integer's
    // range, the test asks just for some value back.
    const Case cases[] = {
        // Every animation reaches AnimControl's and ControlBase's methods.
        {"t = ''; for _, x in ipairs({s, a, f, r}) do x:Stop(); x:SetVoids(3, 4.9); "
         "t = t .. x:GetVoid2() .. x:GetID() .. tostring(x:IsStopped()) .. x:GetSizeX() end",
         "4Strue04Atrue04Ftrue04Rtrue0"},
        {"s:SetVoid1(-2.9); t = s:GetVoid1()", "-2"},
        {"s:SetCycleType(3.7); t = s:GetCycleType()", "3"},
        {"s:SetCycleType('bounce'); t = s:GetCycleType()", "2"},
        {"s:SetCycleType('Sideways'); s:SetCycleType({}); s:SetCycleType(); t = s:GetCycleType()", "2"},
        {"s:SetCycleType(1e300); t = tostring(s:GetCycleType() ~= nil)", "true"},
        {"s:SetSpeed(2); s:SetProgress(0.25); t = s:GetProgress()", "0.25"},
        {"s:SetBeginVal(1, 2); s:SetRelativeEndVal(10, 0); s:SetEndVal(5, 5); s:SetProgress(0); "
         "t = s:GetOffsetX()",
         "1"},
        {"t = tostring(r:SetTexture('nothing here')) .. tostring(a:SetTexture('nothing here'))", "falsefalse"},
        {"f:SetFrame(2); f:SetTexture({}); f:SetTexture(); t = 'ok'", "ok"},
        {"a:SetSize({x = 7, y = 9}); a:SetSizeVal(8, 10); t = a:GetSizeX() .. a:GetSizeY()", "810"},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(Run(context, c.code)) << c.code << Reports();
        EXPECT_EQ(Global(context, "t"), c.result) << c.code;
    }
    // The wrong arguments to SetCycleType and FlipAnim's SetTexture above must have been ignored
    // without a report.
    EXPECT_TRUE(m_Reports.empty()) << Reports();
    // SetRelativeEndVal(10, 0) from the begin (1, 2) had put the end at (11, 2); the later
    // SetEndVal(5, 5) must replace it.
    EXPECT_EQ(slide->GetEndVal().x, 5.0f);

    struct Report
    {
        const char* code;
        const char* text;
    };
    // The number of values on the stack includes the object itself, so s:SetBeginVal(1) counts 2
    // and s:SetSpeed() counts 1. A plain table passed as the object is taken as NULL.
    // RegisterEndCallback(5) is listed twice because one call leaves two reports, and each row
    // looks for one of them.
    const Report reports[] = {
        {"s:SetBeginVal(1)",
         "SlideAnim::SetBeginVal could not be called: 2 values on stack.  Expected 1 parent table and 2 "
         "arguments."},
        {"s:SetSpeed()", "AnimControl::SetSpeed could not be called: 1 values on stack.  Expected 1 parent table and 1 "
                         "argument."},
        {"s.Play({})", "AnimControl::Play could not be called: Call cannot be made on NULL"},
        {"s:RegisterEndCallback(5)", "Bad argument: Expected function but got number"},
        {"s:RegisterEndCallback(5)",
         "AnimControl::RegisterEndCallback could not be called: received an invalid argument."},
    };
    for (const Report& report : reports)
    {
        // Emptied before each call, so a match cannot come from an earlier row. The run itself
        // must still succeed: a refused call is reported and does not raise a Lua error.
        m_Reports.clear();
        ASSERT_TRUE(Run(context, report.code)) << report.code;
        EXPECT_NE(Reports().find(report.text), std::string::npos) << report.code << "\n" << Reports();
    }
    m_Reports.clear();
    // Called with a dot and no arguments, these two do not even get an object, and still they must
    // return without a report.
    ASSERT_TRUE(Run(context, "s.SetCycleType(); s.SetToEnd(); t = 'quiet'"));
    EXPECT_TRUE(m_Reports.empty()) << Reports();
}

TEST_F(ContextTest, AnimCallbacksReceiveTheAnimationAsAnAnimControl)
{
    // The end callback records what it is given: the control's ID, the text of SetBeginVal and the
    // progress. SetBeginVal belongs to SlideAnim, so it reads as nil on an argument typed as
    // AnimControl, although the object is a slide.
    const char* const script = "s = Controls.S\n"
                               "s:RegisterAnimCallback(function(c, p) seen = seen .. 'a' .. p end)\n"
                               "s:RegisterEndCallback(function(c) seen = seen .. 'E' .. c:GetID() .. "
                               "tostring(c.SetBeginVal) .. c:GetProgress() end)\n"
                               "s:RegisterStartCallback(function(c) seen = seen .. 'S'; error('from the script') end)\n"
                               "seen = ''";
    KilnUI::LuaContext* context = Load("AnimArgs", kAnimLayout, script);
    ASSERT_NE(context, nullptr);
    // Passing true asks for the callbacks. The result "a1ESnil1" is "a1" from the anim callback,
    // then "E", the ID "S", "nil" and the progress "1" from the end callback. The "S" here is the
    // ID and not the start callback's mark.
    ASSERT_TRUE(Run(context, "s:SetToEnd(true)")) << Reports();
    EXPECT_EQ(Global(context, "seen"), "a1ESnil1");
    // A failing callback is reported and the animation goes on.
    ASSERT_TRUE(Run(context, "seen = ''; s:SetToBeginning(); s:Play()"));
    // SetToBeginning runs the start callback, which adds its "S" before it raises the error. The
    // script still goes on to Play, without which the next update would find the animation
    // stopped.
    EXPECT_NE(Reports().find("from the script"), std::string::npos) << Reports();
    Update(0.5f);
    EXPECT_EQ(Global(context, "seen"), "Sa0.5");
    ASSERT_TRUE(Run(context, "s:ClearAnimCallback(); s:ClearEndCallback(); s:ClearStartCallback(); seen = ''"));
    // This update takes the progress from 0.5 to 1, where the anim and end callbacks would both be
    // due, so an empty log shows that they are cleared.
    Update(0.5f);
    EXPECT_EQ(Global(context, "seen"), "");
}
} // namespace
