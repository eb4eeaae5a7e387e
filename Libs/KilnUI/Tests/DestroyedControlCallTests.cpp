// A script that keeps calling a control it destroyed: each call reports the null object once
// per call site and frame, whatever the control was (a plain child, a control inside it, a
// child context), and changes nothing.
#include "ContextTestSupport.h"

#include <algorithm>
#include <cstring>

namespace
{
using KilnUITest::ContextTest;

std::string HolderLayout(const std::string& folder)
{
    return R"(<Context Name="Holder">)"
           R"(<Container ID="Holder"><Label ID="Inner" String="x"/></Container>)"
           R"(<LuaContext ID="Child" FileName=")" +
           folder +
           R"(/Part"/>)"
           R"(<InstanceData Name="Again"><Container ID="Box"><Label ID="Word"/></Container>)"
           R"(</InstanceData>)"
           R"(</Context>)";
}

size_t CountOf(const std::vector<std::string>& reports, const std::string& text)
{
    return size_t(std::count(reports.begin(), reports.end(), text));
}

TEST_F(ContextTest, CallsOnADestroyedControlAreReportedOncePerSiteAndFrame)
{
    struct Case
    {
        const char* name;
        const char* destroy; // keeps the doomed controls in globals first
        const char* calls;   // one call site a line, run three times in a frame
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {"the destroyed child and a control inside it",
         "h = Controls.Holder; i = Controls.Inner; ContextPtr:DestroyChild(h)",
         "h:SetHide(true)\n i:SetText('gone')\n i:SetHide(false)",
         {"ControlBase::SetHide could not be called: Call cannot be made on NULL",
          "TextControl::SetText could not be called: Call cannot be made on NULL"}},
        {"the destroyed child's memory taken by new controls",
         "h = Controls.Holder; i = Controls.Inner; ContextPtr:DestroyChild(h); t = {}; "
         "ContextPtr:BuildInstance('Again', t)",
         "h:SetHide(true)\n i:SetText('gone')",
         {"ControlBase::SetHide could not be called: Call cannot be made on NULL",
          "TextControl::SetText could not be called: Call cannot be made on NULL"}},
        {"a destroyed child context and a control inside it",
         "c = Controls.Child; w = c:GetChildren()[1]; ContextPtr:DestroyChild(c)",
         "c:SetHide(true)\n w:SetHide(false)",
         {"ControlBase::SetHide could not be called: Call cannot be made on NULL"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Folder.Write("Part.xml", R"(<Context Name="Part"><Label ID="Word"/></Context>)");
        m_Folder.Write("Part.lua", "x = 1");
        KilnUI::LuaContext* context = Load("Holder", HolderLayout(m_Folder.Path()), "x = 1");
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(Run(context, c.destroy)) << Reports();
        EXPECT_EQ(ReadLog("UserInterface.log").find("refused"), std::string::npos) << ReadLog("UserInterface.log");
        m_Reports.clear();
        const std::string loop = std::string("for n = 1, 3 do\n") + c.calls + "\nend";
        ASSERT_TRUE(Run(context, loop)) << Reports();
        // Each call site (a line of its own) once in this frame.
        const size_t sites = size_t(std::count(c.calls, c.calls + std::strlen(c.calls), '\n')) + 1;
        EXPECT_EQ(m_Reports.size(), sites) << Reports();
        for (const std::string& line : c.reported)
            EXPECT_GE(CountOf(m_Reports, line), 1u) << Reports();
        Update();
        m_Reports.clear();
        ASSERT_TRUE(Run(context, loop)) << Reports();
        EXPECT_EQ(m_Reports.size(), sites) << "reported again in the next frame\n" << Reports();
        Unload(context);
        m_Roots.clear();
        m_Reports.clear();
    }
}
} // namespace
