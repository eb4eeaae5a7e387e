// UI files a modder or a damaged install leaves: each goes on as before (no layout, no style,
// nothing built for an unknown tag) and leaves one line in UserInterface.log that names the
// file and, for XML, where the parser stopped.
#include "ContextTestSupport.h"

namespace
{
using KilnUITest::ContextTest;

TEST_F(ContextTest, EveryUnusableUIFileIsNamedInTheLog)
{
    std::string nested = "<Context>";
    for (int i = 0; i < 300; ++i)
        nested += "<Container>";
    const struct
    {
        const char* name;
        std::string layout;
        std::string styles; // written and loaded when not empty
        std::string logged; // with the file name in front
    } cases[] = {
        {"Broken", "<Context>\n  <Label ID='A'>\n</Context>", "",
         "Broken.xml was not used: line 3, column 11: unexpected end of data"},
        {"Binary", std::string("\x01\x02\xff\xfe<\x00\x10", 7), "", "Binary.xml was not used: line 1, column "},
        {"Empty", "   ", "", "Empty.xml was not used: "},
        {"Deep", nested, "", "Deep.xml was not used: elements are nested deeper than 256 levels"},
        {"Unknown", "<Context><Lable ID='A'/><Container/></Context>", "", "Unknown control <Lable> in "},
        {"Styled", "<Context Style='S'/>", "<Styles>\n<S FontSize='3'>\n</Styles>",
         "Vlq6_Styles.xml was not used: line 3, column 10: unexpected end of data"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_LogFolder + "UserInterface.log");
        if (!c.styles.empty())
            m_Manager->LoadStyleDoc(KilnUITest::ToU16(m_Folder.Write("Vlq6_Styles.xml", c.styles)).c_str());
        KilnUI::LuaContext* context = Load(c.name, c.layout, "answered = 'yes'");
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(Global(context, "answered"), "yes") << "the script still runs";
        const std::string log = ReadLog("UserInterface.log");
        const size_t at = log.find(c.logged);
        EXPECT_NE(at, std::string::npos) << log;
        EXPECT_EQ(log.find(c.logged, at + 1), std::string::npos) << "once\n" << log;
        if (std::string(c.name) != "Unknown" && std::string(c.name) != "Styled")
        {
            EXPECT_NE(log.find(m_Folder.Path() + "/" + c.name + ".xml"), std::string::npos) << log;
        }
        Unload(context);
        m_Roots.clear();
    }
}
} // namespace
