// The MeterControl Lua type as layout scripts see it: signature texts, calls, the callbacks of
// the private animation and the raw SetTexture's argument rules.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Meter/MeterControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class MeterLuaTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        // The base fixture runs first, so the null log root set after it is the value in force
        // when the test body starts.
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

// One expected row: the name looked up on the meter and the exact text tostring must give for it.
struct MeterSignature
{
    const char* method;
    const char* text;
};

// The table has to stay complete, because the test compares its size with the type descriptor's
// entry count. A newly exposed method needs a row here. Typed bindings print a full signature, a
// raw function just its name.
constexpr MeterSignature kMeterRows[] = {
    {"RegisterAnimCallback", "void RegisterAnimCallback( function )"},
    {"RegisterEndCallback", "void RegisterEndCallback( function )"},
    {"SetAnimationSpeed", "void SetAnimationSpeed( float )"},
    {"SetCounterClockwise", "void SetCounterClockwise( bool )"},
    {"SetFollow", "void SetFollow( bool )"},
    {"SetPercent", "void SetPercent( float )"},
    {"SetPercents", "void SetPercents( float, float )"},
    {"SetShadowColor", "void SetShadowColor( uint )"},
    {"SetShadowPercent", "void SetShadowPercent( float )"},
    {"SetTexture", "CFunction: SetTexture"},
};

TEST_F(MeterLuaTest, MethodTableAndCalls)
{
    KilnUI::LuaContext* context =
        Load("Meters", R"(<Context Name="Meters"><Meter ID="Dial" Size="64,64" HasShadow="1"/></Context>)",
             "meter = Controls.Dial");
    ASSERT_NE(context, nullptr);
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::MeterControl>::GetTypeDescriptor();
    // The count catches an exposed method without a row; the loop below catches a row whose method
    // is missing or prints differently.
    ASSERT_EQ(descriptor.m_uNumEntries, std::size(kMeterRows));
    for (const MeterSignature& row : kMeterRows)
    {
        ASSERT_TRUE(Run(context, std::string("r = tostring(meter.") + row.method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.method;
    }
    // The same control seen from C++, so the effects of script calls are read back without going
    // through the binding.
    auto* meter = dynamic_cast<KilnUI::MeterControl*>(context->InternalLookUpControl("Dial"));
    ASSERT_NE(meter, nullptr);

    ASSERT_TRUE(Run(context, R"(
        steps = 0; ended = 0
        meter:RegisterAnimCallback(function(anim, progress) steps = steps + 1 end)
        meter:RegisterEndCallback(function(anim) ended = ended + 1 end)
        meter:SetAnimationSpeed(2); meter:SetPercent(0.5)
        meter:SetCounterClockwise(1); meter:SetFollow(nil)
        meter:SetPercents(0.25, 0.75); meter:SetShadowColor(0x1FFFFFFFF); meter:SetShadowPercent(0.5)
    )")) << Reports();
    EXPECT_TRUE(meter->IsCounterClockwise()) << "any value but nil or false is true";
    EXPECT_FALSE(meter->IsFollow());
    EXPECT_EQ(meter->GetShownPercent(), 0.25f);
    EXPECT_EQ(meter->GetShadowPercent(), 0.5f);
    // Speed 2 ends the animation within these two steps of 0.25: the shown percent goes from 0.25
    // to 0.5, with two step callbacks and one end callback.
    meter->Update(0.25f);
    meter->Update(0.25f);
    EXPECT_EQ(meter->GetShownPercent(), 0.5f);
    ASSERT_TRUE(Run(context, "r = steps .. ',' .. ended")) << Reports();
    EXPECT_EQ(Global(context, "r"), "2,1");

    // SetTexture reads its own arguments and says nothing of wrong ones (binding is in the
    // meter's render tests, which have textures).
    ASSERT_TRUE(Run(context, "meter:SetTexture({}); meter:SetTexture(); meter:SetTexture(''); meter:SetTexture(12)"))
        << Reports();
    // This has to come before the deliberate errors below, which add reports of their own.
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    // Argument errors report and change nothing.
    ASSERT_TRUE(Run(context, "meter:RegisterEndCallback(5)"));
    // Run still returns true here: a rejected argument ends up in the reports and does not fail
    // the script.
    EXPECT_NE(Reports().find("MeterControl::RegisterEndCallback could not be called: received an invalid argument."),
              std::string::npos)
        << Reports();
    // The colon passes the meter itself as the first value, so one argument makes the 2 values of
    // the message, where 3 are needed.
    ASSERT_TRUE(Run(context, "meter:SetPercents(0.5)"));
    EXPECT_NE(Reports().find("MeterControl::SetPercents could not be called: 2 values on stack.  Expected 1 "
                             "parent table and 2 arguments."),
              std::string::npos)
        << Reports();
    // The dot call puts nil in the object's place. The number of values is right, so the null
    // object is what gets reported.
    ASSERT_TRUE(Run(context, "meter.SetPercent(nil, 0.5)"));
    EXPECT_NE(Reports().find("MeterControl::SetPercent could not be called: Call cannot be made on NULL"),
              std::string::npos)
        << Reports();
    EXPECT_EQ(meter->GetShownPercent(), 0.5f);
}
} // namespace
