// The Lua types of the layout containers as layout scripts see them: signature texts, calls
// and their argument reports.
#include "ContextTestSupport.h"

#include "KilnUI/Controls/Containers/StackControl.h"
#include "KilnUI/Lua/Binding.h"

namespace
{
// Without a log folder: a process keeps a bounded number of log files open.
class ContainerLuaTest : public KilnUITest::ContextTest
{
protected:
    void SetUp() override
    {
        ContextTest::SetUp();
        Platform::SetLogRoot(nullptr);
    }
};

struct ContainerSignature
{
    const char* object;
    const char* method;
    const char* text;
};

constexpr ContainerSignature kContainerRows[] = {
    {"stack", "CalculateSize", "void CalculateSize( void )"},
    {"stack", "SetPadding", "void SetPadding( int )"},
    {"stack", "SetWrapWidth", "void SetWrapWidth( int )"},
};

TEST_F(ContainerLuaTest, StackMethodTableAndCalls)
{
    KilnUI::LuaContext* context =
        Load("Stacks",
             R"(<Context Name="Stacks"><Stack ID="Column" Padding="2"><Container ID="A" Size="10,10"/>)"
             R"(<Container ID="B" Size="10,10"/></Stack></Context>)",
             "stack = Controls.Column");
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(TypeExposures::ExposedClass<KilnUI::StackControl>::GetTypeDescriptor().m_uNumEntries, 3u);
    for (const ContainerSignature& row : kContainerRows)
    {
        ASSERT_TRUE(Run(context, std::string("r = tostring(") + row.object + "." + row.method + ")"))
            << Reports();
        EXPECT_EQ(Global(context, "r"), row.text) << row.method;
    }
    auto* stack = static_cast<KilnUI::StackControl*>(context->InternalLookUpControl("Column"));
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->GetType(), KilnUI::StackControl::kTypeCode);
    // A number is truncated toward zero; base methods are reachable.
    ASSERT_TRUE(Run(context, "stack:SetPadding(6.9); h = stack:GetSizeY(); stack:SetWrapWidth(-3.7)"))
        << Reports();
    EXPECT_EQ(Global(context, "h"), "26");
    EXPECT_EQ(stack->GetWrapWidth(), -3);
    ASSERT_TRUE(Run(context, "stack:CalculateSize()")) << Reports();
    EXPECT_TRUE(m_Reports.empty()) << Reports();

    ASSERT_TRUE(Run(context, "stack.SetPadding(stack)"));
    EXPECT_NE(Reports().find("StackControl::SetPadding could not be called: 1 values on stack.  Expected 1 "
                             "parent table and 1 argument."),
              std::string::npos)
        << Reports();
    ASSERT_TRUE(Run(context, "stack.CalculateSize(stack, 1)"));
    EXPECT_NE(
        Reports().find("StackControl::CalculateSize could not be called: 2 values on stack.  Expected 1 "
                       "parent table and no arguments."),
        std::string::npos)
        << Reports();
}
} // namespace
