// The console: its layout, history, log of "LogText" rows, commands and the posted command lines.
#include "KilnUI/Contexts/ContextBase.h"
#include "KilnUI/Controls/Containers/ScrollPanelControl.h"
#include "KilnUI/Controls/EditBox/EditBoxControl.h"
#include "KilnUI/Controls/TextControl/TextControl.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Events/UIEventSystem.h"
#include "KilnUI/Managers/DebugContext.h"
#include "KilnUI/Managers/UILog.h"
#include "KilnUI/Manager/InputStruct.h"
#include "KilnUI/Manager/UIManager.h"
#include "Platform/Log.h"
#include "RenderTestSupport.h"
#include "UITestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The object is the vector given to the delegate and the payload type is fixed by the event, so
// this may only be subscribed to DebugConsoleInput. The text is copied, which keeps the record
// independent of the event's own buffer.
void OnConsoleLine(void* object, const void* payload)
{
    static_cast<std::vector<std::string>*>(object)->emplace_back(
        static_cast<const UIEvent::UIE_DebugConsoleInputData*>(payload)->m_szText);
}

// The program's own console layout.
std::string ShippedConsoleLayout()
{
    // Resolved from the path of this source file, not from the working directory, so the source
    // tree must still be where it was compiled. If the file can't be opened the result is empty,
    // and SetUp stops at its check for that.
    const auto path =
        std::filesystem::path(__FILE__).parent_path() / "../../../Data/Assets/KilnUI_Assets/DebugContext.xml";
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A UI manager whose console loads `Layout()` from a temporary asset folder (the manager's
// content root); the manager's console is started again with it.
class ConsoleWithLayout : public KilnUITest::RenderFixture
{
protected:
    // SetUp calls this once, so a derived fixture changes the console's layout by overriding it.
    virtual std::string Layout() const { return ShippedConsoleLayout(); }
    void SetUp() override
    {
        // The base fixture makes the manager, whose console has already tried the default path.
        // The temporary root and path are therefore set first, and the console is then shut down
        // and started again to pick them up.
        KilnUITest::RenderFixture::SetUp();
        KilnUI::UIEventSystem::ResetForTests();
        const std::string layout = Layout();
        ASSERT_FALSE(layout.empty());
        m_Assets.Write("Console.xml", layout);
        m_Manager->AddContentRoot(std::filesystem::path(m_Assets.Path()).u16string().c_str());
        // The path has no extension: the file written above is "Console.xml", the layout is named
        // "Console".
        KilnUI::DebugContext::SetDebugContextPath(
            std::filesystem::path(m_Assets.Path() + "/Console").u16string().c_str());
        KilnUI::ScopedUILock ui;
        m_pConsole = m_Manager->GetDebugContext();
        m_pConsole->Shutdown();
        m_pConsole->Initialize(m_Manager->GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer));
        // Wiring of the named controls waits for this event, so without the publish a test would
        // begin with an unwired console.
        KilnUI::UIEventSystem::Publish(); // the layout's load event
    }
    void TearDown() override
    {
        // The switch and the path are static and would carry over into the next test. A null path
        // brings the default back, which ConsoleSwitches relies on.
        KilnUI::DebugContext::SetConsoleEnabled(false);
        KilnUI::DebugContext::SetDebugContextPath(nullptr);
        KilnUITest::RenderFixture::TearDown();
        KilnUI::UIEventSystem::ResetForTests();
    }
    KilnUI::ControlBase* Named(const char* name) const
    {
        // An inert console has no context, so the lookup gives null then, just as it does for an
        // unknown name.
        return m_pConsole->GetContext() ? m_pConsole->GetContext()->FindRegisteredControl(name) : nullptr;
    }

    KilnUITest::TempFolder m_Assets;
    KilnUI::DebugContext* m_pConsole = nullptr;
};

class ConsoleCommandSide : public ConsoleWithLayout
{
protected:
    void SetUp() override
    {
        ConsoleWithLayout::SetUp();
        Events::Subscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&m_Posted, &OnConsoleLine));
    }
    void TearDown() override
    {
        // The delegate is built from the same object and function as in SetUp, so that it matches
        // the subscription. It goes before the fixture, and with it m_Posted, is destroyed.
        Events::Unsubscribe<UIEvent::DebugConsoleInput>(Events::ListenerDelegate(&m_Posted, &OnConsoleLine));
        ConsoleWithLayout::TearDown();
    }
    std::vector<std::string> History() const
    {
        std::vector<std::string> entries;
        // Entries lie back to back, newest first, each closed by a null byte. For "ccc", "bb" and
        // "a" the offsets are 0, 4 and 7. The step reads entries.back(), which is valid because
        // the body has just added an entry.
        for (size_t at = 0; at < m_pConsole->GetHistoryUsed(); at += entries.back().size() + 1)
            entries.emplace_back(m_pConsole->GetHistory() + at);
        return entries;
    }

    std::vector<std::string> m_Posted;
};
} // namespace

TEST_F(ConsoleCommandSide, HistoryBrowsesOlderAndNewer)
{
    for (const char* line : {"a", "bb", "ccc"})
        m_pConsole->OnCommit(line);
    m_pConsole->OnCommit(""); // an empty line does nothing
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(m_Posted, (std::vector<std::string>{"a", "bb", "ccc"}));
    EXPECT_EQ(History(), (std::vector<std::string>{"ccc", "bb", "a"}));

    // The first step to an older entry saves this text, and stepping past the newest entry brings
    // it back.
    m_pConsole->SetEditText("unfinished");
    std::vector<std::string> shown;
    // Key 84 steps to older entries. There are three, so the fourth press stays on "a" instead of
    // wrapping or clearing the line.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(m_pConsole->OnKey(84));
        shown.emplace_back(m_pConsole->GetEditText());
    }
    // Key 86 steps back towards the newest: from "a" to "bb", then "ccc", then the saved
    // unfinished line.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(m_pConsole->OnKey(86));
        shown.emplace_back(m_pConsole->GetEditText());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"ccc", "bb", "a", "a", "bb", "ccc", "unfinished"}));
    // A key the console has no use for is reported as not taken and changes nothing shown here.
    EXPECT_FALSE(m_pConsole->OnKey(65));
}

TEST_F(ConsoleCommandSide, LongLinesAreCutBeforeTheyArePostedStoredOrCopied)
{
    // A 2,000-byte line: its first 255 bytes are posted and stored.
    m_pConsole->OnCommit(std::string(2000, 'x').c_str());
    KilnUI::UIEventSystem::Publish();
    ASSERT_EQ(m_Posted.size(), 1u);
    EXPECT_EQ(m_Posted[0], std::string(255, 'x'));
    EXPECT_EQ(History(), (std::vector<std::string>{std::string(255, 'x')}));

    // A cut never splits a UTF-8 sequence: 127 two-byte letters and one more.
    std::string wide;
    // 128 letters of two bytes make 256 bytes, one over the limit of 255. Cutting at 255 would
    // leave half a letter, so the cut falls back to 254 bytes, which is 127 whole letters.
    for (int i = 0; i < 128; ++i)
        wide += "\xC3\xA9";
    m_pConsole->OnCommit(wide.c_str());
    EXPECT_EQ(History().front().size(), 254u);

    // Whole entries only, within the 1,024 bytes: the oldest that no longer fit go.
    for (int i = 0; i < 6; ++i)
        m_pConsole->OnCommit(std::string(200, static_cast<char>('a' + i)).c_str());
    // With its null byte each line takes 201 bytes. Five take 1,005 and fit into 1,024, six would
    // take 1,206, so the line of 'a' and everything older are dropped.
    const std::vector<std::string> entries = History();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.front(), std::string(200, 'f'));
    EXPECT_EQ(entries.back(), std::string(200, 'b'));
    EXPECT_LE(m_pConsole->GetHistoryUsed(), KilnUI::DebugContext::kHistoryBytes);

    // An unfinished line of 1,000 characters is saved within the edit buffer's bounds.
    m_pConsole->SetEditText(std::string(1000, 'u').c_str());
    // Stepping away saves the unfinished line, already cut to 255 characters, and HistoryNewer
    // returns that shortened text.
    m_pConsole->HistoryOlder();
    EXPECT_EQ(std::string(m_pConsole->GetEditText()), std::string(200, 'f'));
    m_pConsole->HistoryNewer();
    EXPECT_EQ(std::string(m_pConsole->GetEditText()), std::string(255, 'u'));
}

TEST_F(ConsoleCommandSide, LogKeepsTheNewest256Lines)
{
    // Index 0 is the oldest line kept. The 257th line pushes out "1", so "2" moves to index 0 and
    // "257" lands at index 255.
    for (int i = 1; i <= 257; ++i)
        m_pConsole->AddLogLine(std::to_string(i).c_str());
    EXPECT_EQ(m_pConsole->GetLogLineCount(), 256u);
    EXPECT_EQ(m_pConsole->GetLogLine(0), "2");
    EXPECT_EQ(m_pConsole->GetLogLine(255), "257");
    // The log is full, so this line also takes index 255 and pushes out another old one. It is cut
    // to 255 bytes like a command line.
    m_pConsole->AddLogLine(std::string(400, 'z').c_str());
    EXPECT_EQ(m_pConsole->GetLogLine(255).size(), 255u);
}

TEST_F(ConsoleCommandSide, FrameworkCommands)
{
    // The cases share one console and run in order, so each expected state includes what earlier
    // rows did: "LOG" shows again what "log" hid, and "helpx" leaves the panel as "panel" left it.
    // Case is ignored, but the whole word must match, so "helpx" gets only its echo.
    const struct
    {
        const char* command;
        // Help gives 8: the echo and seven lines of text.
        size_t lines; // added to the log, echo included
        bool logShown;
        bool panelShown;
    } kCases[] = {
        {"HELP", 8, true, true}, {"Help", 8, true, true}, {"help", 8, true, true},   {"run x", 1, true, true},
        {"log", 1, false, true}, {"LOG", 1, true, true},  {"panel", 1, true, false}, {"helpx", 1, true, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.command);
        // The count before the command is also the index of its echo. That holds only while no old
        // line is dropped, and all the cases together add just 29 of the 256 lines allowed.
        const size_t before = m_pConsole->GetLogLineCount();
        m_pConsole->RunCommand(c.command);
        KilnUI::UIEventSystem::Publish(); // the help lines come through the console print
        EXPECT_EQ(m_pConsole->GetLogLineCount() - before, c.lines);
        EXPECT_EQ(m_pConsole->GetLogLine(before), std::string("> ") + c.command);
        EXPECT_EQ(m_pConsole->IsLogShown(), c.logShown);
        EXPECT_EQ(m_pConsole->IsSubPanelShown(), c.panelShown);
    }
    // The first case was a help command on an empty log: index 0 is its echo, 1 to 7 are the help
    // lines, so the title is at 2 and the last command at 7.
    EXPECT_EQ(m_pConsole->GetLogLine(2), " KilnUI CONSOLE COMMANDS");
    EXPECT_EQ(m_pConsole->GetLogLine(7), "stats          - Output UI statistics.");
    m_pConsole->RunCommand(std::string(400, 'q').c_str());
    // The "> " takes two of the 255 characters, which leaves 253 for the command.
    EXPECT_EQ(m_pConsole->GetLogLine(m_pConsole->GetLogLineCount() - 1).size(), 255u) << "echo keeps 253 characters";
}

TEST(ConsoleSwitches, LayoutPathAndEnabledSwitch)
{
    // No fixture is used here, so these defaults hold only if every earlier test put the static
    // switch and path back.
    EXPECT_FALSE(KilnUI::DebugContext::IsConsoleEnabled());
    EXPECT_EQ(KilnUI::DebugContext::GetLayoutPath(), u"../../Assets/KilnUI_Assets/DebugContext");
    KilnUI::DebugContext::SetDebugContextPath(u"Panels/Console");
    EXPECT_EQ(KilnUI::DebugContext::GetLayoutPath(), u"Panels/Console");
    // An overlong path is cut to 259 characters, not refused.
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
// The counterpart of OnConsoleLine for printed lines. Its cast fits only the payload of
// DebugConsoleOutput.
void OnPrintedLine(void* object, const void* payload)
{
    static_cast<std::vector<std::string>*>(object)->emplace_back(
        static_cast<const UIEvent::UIE_DebugConsoleOutputData*>(payload)->m_szText);
}
} // namespace

// The console print reaches an initialised console and other listeners at the next publish,
// enabled or not; the toggle only works while the console is enabled.
using ConsolePrint = ConsoleWithLayout;
TEST_F(ConsolePrint, LinesReachTheConsoleAtThePublish)
{
    std::vector<std::string> printed;
    Events::Subscribe<UIEvent::DebugConsoleOutput>(Events::ListenerDelegate(&printed, &OnPrintedLine));
    KilnUI::DebugContext& console = *m_pConsole;
    ASSERT_TRUE(console.IsInitialized());

    std::string letters;
    // 260 bytes put the limit of 255 in the middle of the 128th letter, so 254 bytes are expected.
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
    // The other listener also gets 255 bytes, so the cut is made before the event goes out and not
    // by the console when it stores the line.
    EXPECT_EQ(printed[1].size(), 255u);

    // A typed command runs through the event and its help comes back through the print.
    if (auto input = Events::Queue<UIEvent::DebugConsoleInput>())
        std::strcpy(input->m_szText, "Help");
    // Two publishes are needed. The first delivers the typed line and runs it, which echoes it and
    // queues the help text; the second delivers that text to the log.
    KilnUI::UIEventSystem::Publish();
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(console.GetLogLineCount(), 3u + 8u);
    EXPECT_EQ(console.GetLogLine(3), "> Help");
    EXPECT_EQ(console.GetLogLine(5), " KilnUI CONSOLE COMMANDS");

    // Raise reaches its listeners at once, unlike a queued event, so the state can be checked
    // without a publish.
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_FALSE(console.IsShown()) << "disabled console";
    KilnUI::DebugContext::SetConsoleEnabled(true);
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_TRUE(console.IsShown());
    EXPECT_TRUE(console.IsCommandLineFocused());
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_FALSE(console.IsShown());
    EXPECT_FALSE(console.IsCommandLineFocused());
    EXPECT_TRUE(console.GetContext()->IsHidden());
    KilnUI::DebugContext::SetConsoleEnabled(false);

    {
        KilnUI::ScopedUILock ui;
        console.Shutdown();
    }
    EXPECT_FALSE(console.IsInitialized());
    EXPECT_EQ(console.GetContext(), nullptr);
    // Emptied so that only the line printed after the shut-down is compared. The print still goes
    // out to other listeners; just the console has stopped taking it.
    printed.clear();
    KilnUI::UILogF(nullptr, "after");
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(console.GetLogLineCount(), 0u) << "a shut-down console takes no lines";
    EXPECT_EQ(printed, std::vector<std::string>{"after"});
    // The listener writes into a local vector, so it must be removed before the test returns.
    Events::Unsubscribe<UIEvent::DebugConsoleOutput>(Events::ListenerDelegate(&printed, &OnPrintedLine));
}

// The grave accent and Return, as the input nothing else took; OnKey's Numpad 0.
using ConsoleInput = ConsoleWithLayout;
TEST_F(ConsoleInput, GraveAccentTogglesAndReturnFocusesOnlyWhileEnabled)
{
    using KilnUI::InputStruct;
    KilnUI::DebugContext& console = *m_pConsole;
    // The first argument tells the kind of input: 2 is a typed character, 1 a key released and 0 a
    // key pressed, as the steps below show.
    const InputStruct grave = InputStruct::Key(2, 96);
    const InputStruct returnUp = InputStruct::Key(1, 102);
    KilnUI::DebugContext::SetConsoleEnabled(true);
    {
        // The switch is on at this point, so the refusal comes from the missing initialisation and
        // not from a disabled console.
        KilnUI::DebugContext idle;
        EXPECT_FALSE(idle.FilterInput(grave)) << "not initialised";
    }
    KilnUI::DebugContext::SetConsoleEnabled(false);
    EXPECT_FALSE(console.FilterInput(grave)) << "disabled";
    EXPECT_FALSE(console.IsShown());
    KilnUI::DebugContext::SetConsoleEnabled(true);

    // Each step starts from the state the one before it left. Return is tried on a hidden console
    // first, and its key-down is declined even while the console is shown, since only the release
    // counts.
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
    // This key closes the console and counts as taken. The console is then hidden, so the Return
    // after it is declined until the grave accent shows the panel again.
    EXPECT_TRUE(console.OnKey(37));
    EXPECT_FALSE(console.IsShown());
    EXPECT_FALSE(console.IsCommandLineFocused());
    EXPECT_FALSE(console.FilterInput(returnUp));
    EXPECT_TRUE(console.FilterInput(grave));
    EXPECT_TRUE(console.FilterInput(returnUp)) << "shown: Return focuses the command line";
}

using ConsoleInManager = ConsoleWithLayout;
TEST_F(ConsoleInManager, InputNothingTookReachesTheConsole)
{
    KilnUI::DebugContext& console = *m_Manager->GetDebugContext();
    KilnUI::DebugContext::SetConsoleEnabled(true);
    // The manager passes the key on only after nothing else took it, and its result doesn't
    // reflect what the console did with it.
    EXPECT_FALSE(m_Manager->ProcessInput(KilnUI::InputStruct::Key(2, 96))) << "the caller hears false";
    EXPECT_TRUE(console.IsShown());
    m_Manager->ProcessInput(KilnUI::InputStruct::Key(2, 96));
    EXPECT_FALSE(console.IsShown());
    KilnUI::DebugContext::SetConsoleEnabled(false);
    // The console is hidden again here, so an ignored key shows as no change.
    m_Manager->ProcessInput(KilnUI::InputStruct::Key(2, 96));
    EXPECT_FALSE(console.IsShown());
}

// The layout's controls are the console: its context is a root context in the debug layer,
// log lines are "LogText" rows in "LogStack" scrolled to the end, the check boxes flip the
// grids, the debug labels are children of its context.
TEST_F(ConsoleInManager, LayoutControlsAreWiredThroughTheManager)
{
    KilnUI::DebugContext& console = *m_pConsole;
    KilnUI::ContextBase* context = console.GetContext();
    ASSERT_NE(context, nullptr);
    bool rooted = false;
    // The root contexts have no lookup by pointer used here, so the whole list is searched for the
    // console's own context.
    for (size_t i = 0; i < m_Manager->GetRootContextCount(); ++i)
        rooted = rooted || m_Manager->GetRootContext(i) == context;
    EXPECT_TRUE(rooted);
    EXPECT_EQ(static_cast<int32_t>(context->GetLayer()),
              m_Manager->GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer));

    KilnUI::ControlBase* logStack = Named("LogStack");
    ASSERT_NE(logStack, nullptr);
    // Forty rows give the panel something to scroll, so that the check of the scroll value below
    // means something.
    for (int i = 0; i < 40; ++i)
        console.AddLogLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(logStack->GetNumChildren(), 40);
    KilnUI::TextControl* last = console.GetLogLabel(39);
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(last->GetID(), "Text");
    EXPECT_EQ(last->GetText(), "line 39");
    // The cast is unchecked and relies on the shipped layout giving this name to a scroll panel; a
    // layout with another kind there would break the test.
    auto* scroll = static_cast<KilnUI::ScrollPanelControl*>(Named("LogScroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_FLOAT_EQ(scroll->GetScrollValue(), 1.0f) << "scrolled to the newest line";

    // The command line commits through its own callback.
    console.SetEditText("Help");
    EXPECT_STREQ(console.GetEditText(), "Help");
    console.OnCommit(console.GetEditText());
    EXPECT_STREQ(console.GetEditText(), "") << "cleared after the commit";

    // "log" and "panel" run the check boxes' handlers.
    EXPECT_TRUE(console.IsLogShown());
    console.RunCommand("log");
    EXPECT_FALSE(console.IsLogShown());
    EXPECT_TRUE(Named("LogGrid")->IsHidden());
    console.RunCommand("panel");
    EXPECT_FALSE(console.IsSubPanelShown());
    // The panel is hidden by now, yet the log's own state still flips, so the two switches are
    // independent.
    console.RunCommand("Log");
    EXPECT_TRUE(console.IsLogShown());

    KilnUI::TextControl* label = KilnUI::TextControl::Create();
    ASSERT_NE(label, nullptr);
    // The number is a key for a group of labels. Adding makes the label a child of the console's
    // context, and removal takes out whatever was added under the same number.
    console.AddDebugLabel(7u, label);
    EXPECT_EQ(label->GetParent(), context);
    console.RemoveDebugLabels(7u);
    EXPECT_EQ(console.GetDebugLabelCount(7u), 0u);
}

// Typed keys reach the focused command line (the box holding the manager's keyboard focus):
// Return commits it (posted and kept in the history), Up comes back through the box's key callback.
TEST_F(ConsoleCommandSide, TypedLineCommitsThroughTheCommandLine)
{
    KilnUI::DebugContext::SetConsoleEnabled(true);
    Events::Raise<UIEvent::ToggleDebugUI>();
    ASSERT_TRUE(m_pConsole->IsCommandLineFocused());
    // The focus is read from the manager, which shows that the toggle moved the real keyboard
    // focus and not just a flag of the console.
    KilnUI::EditBoxControl* box = m_Manager->GetKeyboardFocus();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box, Named("ConsoleEdit"));
    for (char c : std::string("stats"))
        box->HandleCharacter(static_cast<uint16_t>(c));
    EXPECT_STREQ(m_pConsole->GetEditText(), "stats");
    // The commit happens on the release of Return. It stores the line and clears the box, while
    // the event is only queued, so m_Posted and the echo in the log need the publish that follows.
    box->HandleKeyUp(KilnUI::EditBoxControl::KEY_RETURN);
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(m_Posted, std::vector<std::string>{"stats"});
    EXPECT_EQ(History(), std::vector<std::string>{"stats"});
    EXPECT_STREQ(m_pConsole->GetEditText(), "");
    EXPECT_EQ(m_pConsole->GetLogLine(0), "> stats");
    // Return while the panel is shown gives the command line its focus back.
    EXPECT_TRUE(m_pConsole->FilterInput(KilnUI::InputStruct::Key(1, 102)));
    EXPECT_TRUE(m_pConsole->IsCommandLineFocused());
    // Key 84 goes in through the box this time, whose callback leads to the console's OnKey and so
    // to the newest history entry.
    box->HandleKeyDown(84, false);
    EXPECT_STREQ(m_pConsole->GetEditText(), "stats");
}

// A reload of the console's layout builds a new tree: the load event rewires the named controls,
// the old rows are gone, the identifier labels stay with the context.
TEST_F(ConsoleInManager, ReloadRewiresTheNewControls)
{
    KilnUI::DebugContext& console = *m_pConsole;
    KilnUI::ContextBase* context = console.GetContext();
    ASSERT_NE(context, nullptr);
    for (int i = 0; i < 3; ++i)
        console.AddLogLine("before");
    KilnUI::TextControl* label = KilnUI::TextControl::Create();
    ASSERT_NE(label, nullptr);
    // This label belongs to the context and not to the layout's tree, so it has to survive the
    // reload, unlike the three rows.
    console.AddDebugLabel(9u, label);
    {
        KilnUI::ScopedUILock ui;
        context->Reload();
    }
    // The console finds the new controls only when this load event arrives, so it must be
    // published before any line is added or command run.
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(console.GetLogLineCount(), 0u);
    EXPECT_EQ(label->GetParent(), context);
    console.AddLogLine("after");
    ASSERT_EQ(console.GetLogLineCount(), 1u);
    // The count and the stack's children must agree: one line in the console and one row in the
    // new tree, with nothing left of the old rows.
    EXPECT_EQ(Named("LogStack")->GetNumChildren(), 1);
    console.RunCommand("log");
    EXPECT_TRUE(Named("LogGrid")->IsHidden()) << "the new log grid";
    KilnUI::DebugContext::SetConsoleEnabled(true);
    Events::Raise<UIEvent::ToggleDebugUI>();
    EXPECT_TRUE(console.IsShown());
    EXPECT_TRUE(console.IsCommandLineFocused());
}

// A console whose layout the content folders do not hold stays inactive, as without controls.
TEST_F(ConsoleInManager, MissingLayoutLeavesTheConsoleInactive)
{
    // SetUp has already started the console with a good layout, so this also covers a working
    // console that is restarted with a bad path.
    KilnUI::DebugContext::SetDebugContextPath(std::filesystem::path(m_Assets.Path() + "/Absent").u16string().c_str());
    {
        KilnUI::ScopedUILock ui;
        m_pConsole->Shutdown();
        m_pConsole->Initialize(m_Manager->GetLayerIndex(KilnUI::KilnUI_UIManager::kDebugLayer));
    }
    EXPECT_FALSE(m_pConsole->IsInitialized());
    EXPECT_EQ(m_pConsole->GetContext(), nullptr);
    KilnUI::UILogF(nullptr, "one");
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(m_pConsole->GetLogLineCount(), 0u);
}

// A layout that is cut short, has no controls or none of the named ones of their kind leaves
// the console inert with one log line; wrongly typed or missing controls are skipped; a log
// row without a "Text" label adds no line; a huge tree beside a working log changes nothing.
struct ConsoleLayoutCase
{
    // Shown through the failure text only; the cases themselves are named by their index.
    const char* what;
    const char* xml; // the layout, or null for a generated one
    bool initialized;
    // Lines in the log after one print. It is 0 for an inert console, and also for a working one
    // whose rows have no label to hold the text.
    size_t linesAfterOne;
    int generated; // 1: the shipped layout cut in the middle; 2: a working log beside 10,000 children
};

// "UserInterface.log" text written while a console starts.
std::mutex g_LogLock;
// The log callback takes no object pointer, so the text is gathered in a global. It outlives each
// case and is cleared in SetUp.
std::string g_InterfaceLog;
void CaptureInterfaceLog(const char16_t* name, const void* text, uint32_t length, uint32_t)
{
    // Other log files pass through the same callback and are ignored. The text is appended by its
    // given length, without relying on a closing null byte.
    if (name && std::u16string_view(name) == u"UserInterface.log" && text)
    {
        std::lock_guard<std::mutex> guard(g_LogLock);
        g_InterfaceLog.append(static_cast<const char*>(text), length);
    }
}

class ConsoleBrokenLayout : public ConsoleWithLayout, public ::testing::WithParamInterface<ConsoleLayoutCase>
{
protected:
    std::string Layout() const override
    {
        const ConsoleLayoutCase& c = GetParam();
        if (c.generated == 1)
        {
            const std::string shipped = ShippedConsoleLayout();
            // Half of the file ends inside open elements, so the parser meets a document that is
            // never closed.
            return shipped.substr(0, shipped.size() / 2);
        }
        if (c.generated == 2)
        {
            // The log stack and the row template stay outside the big container, so the log has
            // all it needs and only the size of the tree is tested.
            std::string wide = R"(<Context Name="Console"><Stack ID="LogStack"/><Container>)";
            for (int i = 0; i < 10000; ++i)
                wide += "<Container/>";
            return wide + R"(</Container><Instance Name="LogText"><Label ID="Text"/></Instance></Context>)";
        }
        // A std::string can't be made from null, so a case with generated at 0 must supply its
        // xml, as those below do.
        return c.xml;
    }
    void SetUp() override
    {
        g_InterfaceLog.clear();
        m_PreviousSink = EXP_GetLogEventCallback();
        // Installed before the base SetUp, because the console starts in there and writes its line
        // about the layout then. The previous callback is kept for TearDown.
        EXP_SetLogEventCallback(&CaptureInterfaceLog);
        ConsoleWithLayout::SetUp();
    }
    void TearDown() override
    {
        ConsoleWithLayout::TearDown();
        // Put back last, so that whatever the console and manager log while closing still goes to
        // the capture.
        EXP_SetLogEventCallback(m_PreviousSink);
    }
    static size_t Count(const std::string& text, const char* what)
    {
        size_t count = 0;
        // The search resumes one character after each match, so overlapping matches count too:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
    Platform::LogEventCallback m_PreviousSink = nullptr;
};

TEST_P(ConsoleBrokenLayout, SkipsWhatIsMissing)
{
    const ConsoleLayoutCase& c = GetParam();
    KilnUI::DebugContext& console = *m_pConsole;
    EXPECT_EQ(console.IsInitialized(), c.initialized);
    // An inert console says so in one line naming its layout; a working one says nothing of the
    // kind (the manager's own start with the default path writes its line before).
    EXPECT_EQ(Count(g_InterfaceLog, "/Console' "), c.initialized ? 0u : 1u) << g_InterfaceLog;
    EXPECT_EQ(console.GetContext() != nullptr, c.initialized) << "an inert console keeps no context";
    KilnUI::UILogF(nullptr, "one");
    KilnUI::UIEventSystem::Publish();
    EXPECT_EQ(console.GetLogLineCount(), c.linesAfterOne);
    // Nothing here may fail without its controls.
    KilnUI::DebugContext::SetConsoleEnabled(true);
    Events::Raise<UIEvent::ToggleDebugUI>();
    console.FilterInput(KilnUI::InputStruct::Key(2, 96));
    console.OnCommit("abc");
    console.OnKey(84);
    console.OnKey(86);
    console.RunCommand("log");
    console.RunCommand("panel");
    // None of the cases provides an edit box under the expected name, so the text is empty for the
    // working consoles as well.
    EXPECT_STREQ(console.GetEditText(), "");
}

// One named control of the right kind is enough to start the console: four labels under known
// names leave it inert, while a single "LogStack" of the right kind makes it work. The names come
// from the index because the descriptions contain spaces and colons, which test names don't allow.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ConsoleBrokenLayout,
    ::testing::Values(ConsoleLayoutCase{"no controls: inert", R"(<Context Name="Console"></Context>)", false, 0, 0},
                      ConsoleLayoutCase{"only wrong kinds: inert",
                                        R"(<Context Name="Console"><Label ID="LogStack"/><Label ID="ConsoleEdit"/>)"
                                        R"(<Label ID="LogCheck"/><Label ID="MainStack"/></Context>)",
                                        false, 0, 0},
                      ConsoleLayoutCase{
                          "row without a Text label",
                          R"(<Context Name="Console"><Stack ID="LogStack"/>)"
                          R"(<Instance Name="LogText"><Container ID="Row"><Label ID="Other"/></Container></Instance>)"
                          R"(</Context>)",
                          true, 0, 0},
                      ConsoleLayoutCase{"only a log",
                                        R"(<Context Name="Console"><Stack ID="LogStack"/>)"
                                        R"(<Instance Name="LogText"><Label ID="Text"/></Instance></Context>)",
                                        true, 1, 0},
                      ConsoleLayoutCase{"some wrong kinds",
                                        R"(<Context Name="Console"><Label ID="ConsoleEdit"/><Stack ID="LogStack"/>)"
                                        R"(<Instance Name="LogText"><Label ID="Text"/></Instance></Context>)",
                                        true, 1, 0},
                      ConsoleLayoutCase{"truncated shipped layout: inert", nullptr, false, 0, 1},
                      ConsoleLayoutCase{"a log beside 10,000 children", nullptr, true, 1, 2}),
    [](const ::testing::TestParamInfo<ConsoleLayoutCase>& info) { return "Case" + std::to_string(info.index); });
