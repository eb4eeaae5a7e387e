// The console's command side: history, log ring, commands and the posted command lines.
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
void OnConsoleLine(void* object, const void* payload)
{
    static_cast<std::vector<std::string>*>(object)->emplace_back(
        static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload)->m_szText);
}

class ConsoleCommandSide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KilnUI::UIEventSystem::ResetForTests();
        Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&m_Posted, &OnConsoleLine));
        m_Console.Initialize(0);
    }
    void TearDown() override
    {
        m_Console.Shutdown();
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&m_Posted, &OnConsoleLine));
        KilnUI::UIEventSystem::ResetForTests();
    }
    std::vector<std::string> History() const
    {
        std::vector<std::string> entries;
        for (size_t at = 0; at < m_Console.GetHistoryUsed(); at += entries.back().size() + 1)
            entries.emplace_back(m_Console.GetHistory() + at);
        return entries;
    }

    KilnUI::DebugContext m_Console;
    std::vector<std::string> m_Posted;
};
} // namespace

TEST_F(ConsoleCommandSide, HistoryBrowsesOlderAndNewer)
{
    for (const char* line : {"a", "bb", "ccc"})
        m_Console.OnCommit(line);
    m_Console.OnCommit(""); // an empty line does nothing
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(m_Posted, (std::vector<std::string>{"a", "bb", "ccc"}));
    EXPECT_EQ(History(), (std::vector<std::string>{"ccc", "bb", "a"}));

    m_Console.SetEditText("unfinished");
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(m_Console.OnKey(84));
        shown.emplace_back(m_Console.GetEditText());
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(m_Console.OnKey(86));
        shown.emplace_back(m_Console.GetEditText());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ccc", "bb", "a", "a", "bb", "ccc", "unfinished"}));
    EXPECT_FALSE(m_Console.OnKey(65));
}

TEST_F(ConsoleCommandSide, LongLinesAreCutBeforeTheyArePostedStoredOrCopied)
{
    // A 2,000-byte line: its first 255 bytes are posted and stored.
    m_Console.OnCommit(std::string(2000, 'x').c_str());
    KilnUI::UIEventSystem::Publish();
    ASSERT_EQ(m_Posted.size(), 1u);
    EXPECT_EQ(m_Posted[0], std::string(255, 'x'));
    EXPECT_EQ(History(), (std::vector<std::string>{std::string(255, 'x')}));

    // A cut never splits a UTF-8 sequence: 127 two-byte letters and one more.
    std::string wide;
    for (int i = 0; i < 128; ++i)
        wide += "\xC3\xA9";
    m_Console.OnCommit(wide.c_str());
    EXPECT_EQ(History().front().size(), 254u);

    // Whole entries only, within the 1,024 bytes: the oldest that no longer fit go.
    for (int i = 0; i < 6; ++i)
        m_Console.OnCommit(std::string(200, static_cast<char>('a' + i)).c_str());
    const std::vector<std::string> entries = History();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.front(), std::string(200, 'f'));
    EXPECT_EQ(entries.back(), std::string(200, 'b'));
    EXPECT_LE(m_Console.GetHistoryUsed(), KilnUI::DebugContext::kHistoryBytes);

    // An unfinished line of 1,000 characters is saved within the edit buffer's bounds.
    m_Console.SetEditText(std::string(1000, 'u').c_str());
    m_Console.HistoryOlder();
    EXPECT_EQ(std::string(m_Console.GetEditText()), std::string(200, 'f'));
    m_Console.HistoryNewer();
    EXPECT_EQ(std::string(m_Console.GetEditText()), std::string(255, 'u'));
}

TEST_F(ConsoleCommandSide, LogKeepsTheNewest256Lines)
{
    for (int i = 1; i <= 257; ++i)
        m_Console.AddLogLine(std::to_string(i).c_str());
    EXPECT_EQ(m_Console.GetLogLineCount(), 256u);
    EXPECT_EQ(m_Console.GetLogLine(0), "2");
    EXPECT_EQ(m_Console.GetLogLine(255), "257");
    m_Console.AddLogLine(std::string(400, 'z').c_str());
    EXPECT_EQ(m_Console.GetLogLine(255).size(), 255u);
}

TEST_F(ConsoleCommandSide, FrameworkCommands)
{
    const struct
    {
        const char* command;
        size_t lines; // added to the log, echo included
        bool logShown;
        bool panelShown;
    } kCases[] = {
        {"HELP", 8, true, true},   {"Help", 8, true, true},   {"help", 8, true, true},
        {"run x", 1, true, true},  {"log", 1, false, true},   {"LOG", 1, true, true},
        {"panel", 1, true, false}, {"helpx", 1, true, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.command);
        const size_t before = m_Console.GetLogLineCount();
        m_Console.RunCommand(c.command);
        KilnUI::UIEventSystem::Publish(); // the help lines come through the console print
        EXPECT_EQ(m_Console.GetLogLineCount() - before, c.lines);
        EXPECT_EQ(m_Console.GetLogLine(before), std::string("> ") + c.command);
        EXPECT_EQ(m_Console.IsLogShown(), c.logShown);
        EXPECT_EQ(m_Console.IsSubPanelShown(), c.panelShown);
    }
    EXPECT_EQ(m_Console.GetLogLine(2), " KilnUI CONSOLE COMMANDS");
    EXPECT_EQ(m_Console.GetLogLine(7), "stats          - Output UI statistics.");
    m_Console.RunCommand(std::string(400, 'q').c_str());
    EXPECT_EQ(m_Console.GetLogLine(m_Console.GetLogLineCount() - 1).size(), 255u)
        << "echo keeps 253 characters";
}

TEST(ConsoleSwitches, LayoutPathAndEnabledSwitch)
{
    EXPECT_FALSE(KilnUI::DebugContext::IsConsoleEnabled());
    EXPECT_EQ(KilnUI::DebugContext::GetLayoutPath(), u"../../Assets/KilnUI_Assets/DebugContext");
    KilnUI::DebugContext::SetDebugContextPath(u"Panels/Console");
    EXPECT_EQ(KilnUI::DebugContext::GetLayoutPath(), u"Panels/Console");
    KilnUI::DebugContext::SetDebugContextPath(std::u16string(300, u'p').c_str());
    EXPECT_EQ(KilnUI::DebugContext::GetLayoutPath().size(), 259u);
    KilnUI::DebugContext::SetDebugContextPath(nullptr);
    EXPECT_EQ(KilnUI::DebugContext::GetLayoutPath(), u"../../Assets/KilnUI_Assets/DebugContext");
    KilnUI::DebugContext::SetConsoleEnabled(true);
    EXPECT_TRUE(KilnUI::DebugContext::IsConsoleEnabled());
    KilnUI::DebugContext::SetConsoleEnabled(false);
}

namespace
{
void OnPrintedLine(void* object, const void* payload)
{
    static_cast<std::vector<std::string>*>(object)->emplace_back(
        static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload)->m_szText);
}
} // namespace

// The console print reaches an initialised console and other listeners at the next publish,
// enabled or not; the toggle only works while the console is enabled. (No UI manager here: the
// manager's start-up and shut-down of its console are checked with the manager's tests.)
TEST(ConsolePrint, LinesReachTheConsoleAtThePublish)
{
    KilnUI::UIEventSystem::ResetForTests();
    std::vector<std::string> printed;
    Events::Subscribe<UIEvent::DebugConsoleOutput>(Events::ListenerDelegate(&printed, &OnPrintedLine));
    {
        KilnUI::DebugContext console;
        console.Initialize(0);
        ASSERT_TRUE(console.IsInitialized());

        std::string letters;
        for (int i = 0; i < 130; ++i)
            letters += "\xC3\xA9"; // 260 bytes of two-byte letters
        KilnUI::UILogF(nullptr, "%s %d", "value", 7);
        KilnUI::UILogF(nullptr, "%s", std::string(300, 'y').c_str());
        KilnUI::UILogF(nullptr, "%s", letters.c_str());
        EXPECT_EQ(console.GetLogLineCount(), 0u) << "nothing before the publish";
        KilnUI::UIEventSystem::Publish();
        ASSERT_EQ(console.GetLogLineCount(), 3u);
        EXPECT_EQ(console.GetLogLine(0), "value 7");
        EXPECT_EQ(console.GetLogLine(1), std::string(255, 'y'));
        EXPECT_EQ(console.GetLogLine(2), letters.substr(0, 254)) << "no letter is split";
        ASSERT_EQ(printed.size(), 3u);
        EXPECT_EQ(printed[1].size(), 255u);

        // A typed command runs through the event and its help comes back through the print.
        if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
            std::strcpy(input->m_szText, "Help");
        KilnUI::UIEventSystem::Publish();
        KilnUI::UIEventSystem::Publish();
        EXPECT_EQ(console.GetLogLineCount(), 3u + 8u);
        EXPECT_EQ(console.GetLogLine(3), "> Help");
        EXPECT_EQ(console.GetLogLine(5), " KilnUI CONSOLE COMMANDS");

        Events::Raise<UIEvent::ToggleDebugUI>();
        EXPECT_FALSE(console.IsShown()) << "disabled console";
        KilnUI::DebugContext::SetConsoleEnabled(true);
        Events::Raise<UIEvent::ToggleDebugUI>();
        EXPECT_TRUE(console.IsShown());
        Events::Raise<UIEvent::ToggleDebugUI>();
        EXPECT_FALSE(console.IsShown());
        KilnUI::DebugContext::SetConsoleEnabled(false);

        console.Shutdown();
        EXPECT_FALSE(console.IsInitialized());
        printed.clear();
        KilnUI::UILogF(nullptr, "after");
        KilnUI::UIEventSystem::Publish();
        EXPECT_EQ(console.GetLogLineCount(), 11u) << "a shut-down console takes no lines";
        EXPECT_EQ(printed, std::vector<std::string>{"after"});
    }
    Events::Unsubscribe<UIEvent::DebugConsoleOutput>(Events::ListenerDelegate(&printed, &OnPrintedLine));
    KilnUI::UIEventSystem::ResetForTests();
}

// The grave accent and Return, as the input nothing else took; OnKey's Numpad 0.
TEST(ConsoleInput, GraveAccentTogglesAndReturnFocusesOnlyWhileEnabled)
{
    using KilnUI::InputStruct;
    KilnUI::UIEventSystem::ResetForTests();
    KilnUI::DebugContext console;
    const InputStruct grave = InputStruct::Key(2, 96);
    const InputStruct returnUp = InputStruct::Key(1, 102);
    KilnUI::DebugContext::SetConsoleEnabled(true);
    EXPECT_FALSE(console.FilterInput(grave)) << "not initialised";
    console.Initialize(0);
    KilnUI::DebugContext::SetConsoleEnabled(false);
    EXPECT_FALSE(console.FilterInput(grave)) << "disabled";
    EXPECT_FALSE(console.IsShown());
    KilnUI::DebugContext::SetConsoleEnabled(true);

    const struct
    {
        const char* what;
        InputStruct input;
        bool taken;
        bool shown;
        bool focused;
    } kSteps[] = {
        {"Return while hidden", returnUp, false, false, false},
        {"grave shows", grave, true, true, true},
        {"another character", InputStruct::Key(2, 97), false, true, true},
        {"Return key down", InputStruct::Key(0, 102), false, true, true},
        {"grave hides", grave, true, false, false},
        {"grave shows again", grave, true, true, true},
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(console.FilterInput(step.input), step.taken);
        EXPECT_EQ(console.IsShown(), step.shown);
        EXPECT_EQ(console.IsCommandLineFocused(), step.focused);
    }
    EXPECT_TRUE(console.OnKey(37));
    EXPECT_FALSE(console.IsShown());
    EXPECT_FALSE(console.IsCommandLineFocused());
    EXPECT_FALSE(console.FilterInput(returnUp));
    EXPECT_TRUE(console.FilterInput(grave));
    EXPECT_TRUE(console.FilterInput(returnUp)) << "shown: Return focuses the command line";
    KilnUI::DebugContext::SetConsoleEnabled(false);
    console.Shutdown();
}

class ConsoleInManager : public KilnUITest::RenderFixture
{
};

TEST_F(ConsoleInManager, InputNothingTookReachesTheConsole)
{
    KilnUI::DebugContext& console = *m_Manager->GetDebugContext();
    KilnUI::DebugContext::SetConsoleEnabled(true);
    EXPECT_FALSE(m_Manager->ProcessInput(KilnUI::InputStruct::Key(2, 96))) << "the caller hears false";
    EXPECT_TRUE(console.IsShown());
    m_Manager->ProcessInput(KilnUI::InputStruct::Key(2, 96));
    EXPECT_FALSE(console.IsShown());
    KilnUI::DebugContext::SetConsoleEnabled(false);
    m_Manager->ProcessInput(KilnUI::InputStruct::Key(2, 96));
    EXPECT_FALSE(console.IsShown());
}
