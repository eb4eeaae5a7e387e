// "Lua.log": levels, channels, and the memory lines of LoadFile.
#include "LuaTestSupport.h"

#include "Platform/Utf.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
using LuaTest::ScriptSystemTest;
using LuaLogging = ScriptSystemTest;

// The calls build on each other: the channel mask and the level set by one line decide what the
// next ones write, and the list further down holds just the lines that got through.
TEST_F(LuaLogging, LevelsAndChannels)
{
    LuaTest::LuaLogCapture log;
    m_pSystem->DisableLogChannels(4);
    // Only bit 4 is cleared, so all other channels were on from the start.
    EXPECT_EQ(m_pSystem->GetLogChannels(), ~4u);
    m_pSystem->LogFiltered(1, 0, "any mask %d", 1);
    m_pSystem->LogFiltered(1, 4, "channel four");
    // 6 is 4 | 2. Channel 2 is still on, and one enabled channel is enough for the text to pass.
    m_pSystem->LogFiltered(1, 6, "channels two and four");
    // Missing from the expected lines, since the level in force is below 2.
    m_pSystem->LogFiltered(2, 0, "level two");
    // The text already ends its line, so no second line break is added.
    m_pSystem->Log("ends\n");
    m_pSystem->Log("%s", ""); // an empty text still ends a line
    const char* emptyFormat = "";
    m_pSystem->Log(emptyFormat, 0); // an empty format writes nothing
    m_pSystem->EnableLogChannels(4);
    m_pSystem->LogFiltered(1, 4, "four again");
    m_pSystem->DisableLogging();
    EXPECT_EQ(m_pSystem->GetLogLevel(), 0);
    m_pSystem->Log("silent");
    // Level 0 with mask 0 is silent as well once logging is disabled.
    m_pSystem->LogFiltered(0, 0, "silent");
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"any mask 1\n", "channels two and four\n", "ends\n", "\n", "four again\n"}));
    // Long texts are cut to the 2,048-byte buffer and still end the line.
    m_pSystem->SetLogLevel(1);
    // Of the 5,000 characters 2,047 remain, and the line break brings the line to 2,048.
    m_pSystem->Log("%s", std::string(5000, 'z').c_str());
    ASSERT_EQ(log.Lines().size(), 6u);
    EXPECT_EQ(log.Lines()[5], std::string(2047, 'z') + "\n");
}

TEST_F(LuaLogging, LoadFileMemoryLinesOnlyAtLevelTwo)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lualog-" + std::to_string(::getpid()) + ".lua");
    std::ofstream(path) << "t = {} for i = 1, 1000 do t[i] = i end\n";
    // Both passes load the same file in the same VM, so only the level can explain the difference
    // in output.
    for (int level : {1, 2})
    {
        SCOPED_TRACE(level);
        m_pSystem->SetLogLevel(level);
        // Created anew in each pass, which empties the captured lines.
        LuaTest::LuaLogCapture log;
        ASSERT_TRUE(m_pSystem->RunFile(Main(), Platform::Utf8ToUtf16(path.string()).c_str())) << AllReports();
        const std::vector<std::string> lines = log.Lines();
        if (level == 1)
        {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Name, Parent Mem, Include Mem, Current\n");
        const std::string prefix = path.string() + ", ";
        ASSERT_EQ(lines[1].rfind(prefix, 0), 0u) << lines[1];
        int parent = -1, include = -1, current = -1;
        // Parsing starts after the path, so digits or commas in the folder name cannot be taken
        // for figures.
        ASSERT_EQ(std::sscanf(lines[1].c_str() + prefix.size(), "%d, %d, %d", &parent, &include, &current), 3);
        EXPECT_GT(parent, 0);
        EXPECT_EQ(include, 0);
        // Compared with a figure read after the run, so nothing between the log line and this call
        // may change it.
        EXPECT_EQ(uint32_t(current), LuaSystem::LuaScriptSystem::GetUserMemoryFigures()[1]);
    }
    std::filesystem::remove(path);
}
} // namespace

namespace
{
TEST_F(LuaLogging, ScriptFileExistsWithAndWithoutResolving)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("luaexists-" + std::to_string(::getpid()) + ".lua");
    std::ofstream(path) << "x = 1\n";
    const std::u16string file = Platform::Utf8ToUtf16(path.string());
    const std::u16string missing = file + u".gone";
    // A name of 400 characters must give false like a missing file or a null pointer.
    const std::u16string tooLong(400, u'a');
    EXPECT_TRUE(m_pSystem->ScriptFileExists(file.c_str(), true));
    EXPECT_TRUE(m_pSystem->ScriptFileExists(file.c_str(), false));
    EXPECT_FALSE(m_pSystem->ScriptFileExists(missing.c_str(), true));
    EXPECT_FALSE(m_pSystem->ScriptFileExists(tooLong.c_str(), true));
    EXPECT_FALSE(m_pSystem->ScriptFileExists(nullptr, false));
    std::filesystem::remove(path);
}
} // namespace
