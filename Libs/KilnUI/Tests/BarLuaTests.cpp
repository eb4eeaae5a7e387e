// The BarControl Lua type as layout scripts see it: signature texts, calls and the raw colour
// functions' argument rules.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Bar/BarControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class BarLuaTest : public KilnUITest::ContextTest
{
protected:
    // The root is cleared after the base SetUp so that a root set there does not stay in force.
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

struct BarSignature
{
    const char* method;
    const char* text;
};

// Two kinds of text: typed methods print their signature, the raw functions only a name. The row
// count is asserted against the descriptor, so a new method needs a row here.
constexpr BarSignature kBarRows[] = {
    {"SetAnimationSpeed", "void SetAnimationSpeed( float )"},
    {"SetBGColor", "CFunction: SetBGColor"},
    {"SetColor", "CFunction: SetColor"},
    {"SetColorByName", "CFunction: SetColorByName"},
    {"SetFGColor", "CFunction: SetFGColor"},
    {"SetPercent", "void SetPercent( float )"},
};

TEST_F(BarLuaTest, MethodTableAndCalls)
{
    KilnUI::LuaContext* context =
        Load("Bars", R"(<Context Name="Bars"><Bar ID="Fill" Size="100,10"/></Context>)", "bar = Controls.Fill");
    ASSERT_NE(context, nullptr);
    const TypeExposures::TypeDescriptor& descriptor =
        TypeExposures::ExposedClass<KilnUI::BarControl>::GetTypeDescriptor();
    ASSERT_EQ(descriptor.m_uNumEntries, std::size(kBarRows));
    for (const BarSignature& row : kBarRows)
    {
        // Each chunk leaves its result in the global r, because Global reads results by name; bar
        // is the global set by the layout's script.
        ASSERT_TRUE(Run(context, std::string("r = tostring(bar.") + row.method + ")")) << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.method;
    }
    auto* bar = dynamic_cast<KilnUI::BarControl*>(context->InternalLookUpControl("Fill"));
    ASSERT_NE(bar, nullptr);

    // Speed 0 comes first so that the percent applies without an Update: 100 x 0.25 is 25.
    ASSERT_TRUE(Run(context, "bar:SetAnimationSpeed(0); bar:SetPercent(0.25)")) << Reports();
    EXPECT_EQ(bar->GetForeground().GetSizeX(), 25.0f);
    ASSERT_TRUE(Run(context, "bar:SetColor(0x11223344); bar:SetBGColor(0x55667788)")) << Reports();
    EXPECT_EQ(bar->GetForeground().GetBoxColor(), 0x11223344u);
    EXPECT_EQ(bar->GetBackground().GetBoxColor(), 0x55667788u);
    EXPECT_TRUE(bar->HasBackground());
    // Wrong counts do nothing, silently.
    ASSERT_TRUE(Run(context, "bar:SetFGColor(); bar:SetFGColor(1, 2); bar:SetBGColor(); bar:SetColorByName()"))
        << Reports();
    EXPECT_EQ(bar->GetForeground().GetBoxColor(), 0x11223344u);
    // The value has 33 bits set and loses only its top bit on the way to the colour.
    ASSERT_TRUE(Run(context, "bar:SetFGColor(0x1FFFFFFFF)")) << Reports();
    EXPECT_EQ(bar->GetForeground().GetBoxColor(), 0xFFFFFFFFu) << "the low 32 bits";
    ASSERT_TRUE(Run(context, "bar:SetColorByName('NoSuchSet')")) << Reports();
    EXPECT_EQ(bar->GetBackground().GetBoxColor(), 0x000000FFu);
    // Has to stand before the next call, which produces a report on purpose.
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    // The dot call passes nil where the bar belongs. The script run still succeeds, and the
    // failure shows only in the reports.
    ASSERT_TRUE(Run(context, "bar.SetPercent(nil, 0.5)"));
    EXPECT_NE(Reports().find("BarControl::SetPercent could not be called"), std::string::npos) << Reports();
}
} // namespace
