// The headless window layer: queue, windows, monitors, known folders and host scripts.
#include "Window/HostScript.h"
#include "Window/KnownFolders.h"
#include "Window/Window.h"
#include "Window/Tests/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Record appends here on whichever thread runs the window procedure. The tests read it by index,
// so SetUp must empty it before each fixture test.
std::vector<Window::Message> g_seen;

// Serves as the window procedure of the test windows and keeps each call as a Message, so tests
// can check what was delivered and in which order.
Window::Result Record(Window::Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    g_seen.push_back(Window::Message{window, message, wParam, lParam});
    if (message == Window::WM_WINDOWPOSCHANGED)
    {
        // For this message lParam points to a WindowPos that is a local of SetWindowPos and is
        // gone once that call returns. The flags are therefore copied into wParam now, which
        // SetWindowPos sends as 0. 0xDEAD marks a null pointer.
        const auto* pos = reinterpret_cast<const Window::WindowPos*>(static_cast<intptr_t>(lParam));
        g_seen.back().wParam = pos ? pos->flags : 0xDEAD;
    }
    return 7;
}

// The layer keeps its state in one process-wide object, so each test starts from a reset and
// leaves one behind for whatever runs next in the same process.
class WindowLayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Window::ResetForTests();
        g_seen.clear();
    }
    void TearDown() override { Window::ResetForTests(); }
    // Can be called when "Test" is already registered, because registering a name again replaces
    // its procedure. The check is an EXPECT since a fatal ASSERT needs a function returning void.
    // The outer rectangle becomes 100,100 to 740,580.
    Window::Handle MakeWindow(uint32_t style = Window::WS_CAPTION | Window::WS_VISIBLE)
    {
        EXPECT_TRUE(Window::RegisterClass("Test", &Record));
        return Window::CreateWindowEx(0, "Test", u"caption", style, 100, 100, 640, 480);
    }
};

using WindowTest::ScopedEnv;
} // namespace

TEST_F(WindowLayer, QueueOrderPeekAndQuitAfterEverythingPosted)
{
    const Window::Handle window = MakeWindow();
    std::thread poster([window] {
        for (uint64_t i = 0; i < 100; ++i)
            Window::PostMessage(window, Window::WM_CHAR, i, 0);
    });
    // Joining first guarantees that all 100 characters are queued before the quit is posted, which
    // makes the order checked below fixed.
    poster.join();
    Window::PostQuitMessage(3);
    Window::PostMessage(window, Window::WM_CLOSE, 0, 0);
    Window::Message message{};
    ASSERT_TRUE(Window::PeekMessage(message, false));
    EXPECT_EQ(message.wParam, 0u);
    ASSERT_TRUE(Window::PeekMessage(message, false)); // not removed
    EXPECT_EQ(message.wParam, 0u);
    std::vector<uint32_t> order;
    while (Window::PeekMessage(message, true))
    {
        order.push_back(message.message);
        if (message.message == Window::WM_QUIT)
        {
            EXPECT_EQ(static_cast<int64_t>(message.wParam), 3);
            break;
        }
        Window::DispatchMessage(message);
    }
    // 100 characters, one close and one quit make 102 messages taken.
    ASSERT_EQ(order.size(), 102u);
    EXPECT_EQ(order[100], Window::WM_CLOSE); // posted after the quit, still handed out first
    EXPECT_EQ(order[101], Window::WM_QUIT);
    EXPECT_FALSE(Window::PeekMessage(message, true));
    // The loop breaks on the quit before dispatching it, so the procedure sees 101 of the 102
    // messages. Creating the window adds none.
    EXPECT_EQ(g_seen.size(), 101u);
}

TEST_F(WindowLayer, SetWindowPosSendsInsideTheCall)
{
    const Window::Handle window = MakeWindow();
    ASSERT_TRUE(Window::SetWindowPos(window, 0, 5, 6, 800, 600, 0));
    // Nothing has pumped the queue here, so the recorded message can only have come from inside
    // SetWindowPos.
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, Window::WM_WINDOWPOSCHANGED);
    Window::Rect rect{};
    Window::GetWindowRect(window, rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.right, 805);
    // With both flags set the zeros passed for position and size must be ignored, yet the message
    // is still sent, which gives g_seen its second entry.
    Window::SetWindowPos(window, 0, 0, 0, 0, 0, Window::SWP_NOMOVE | Window::SWP_NOSIZE);
    Window::GetWindowRect(window, rect);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.bottom - rect.top, 600);
    EXPECT_EQ(g_seen[1].wParam, Window::SWP_NOMOVE | Window::SWP_NOSIZE);
    EXPECT_FALSE(Window::SetWindowPos(0x7777, 0, 0, 0, 1, 1, 0));
}

TEST_F(WindowLayer, FrameAndClientRectangles)
{
    Window::Rect rect{0, 0, 800, 600};
    Window::AdjustWindowRectEx(rect, Window::WS_CAPTION, false, 0);
    // With a border of 8 and a caption of 23, the 800x600 client grows to 816 wide and 639 high.
    EXPECT_EQ(rect.right - rect.left, 800 + 2 * Window::kFrameBorder);
    EXPECT_EQ(rect.bottom - rect.top, 600 + 2 * Window::kFrameBorder + Window::kCaptionHeight);
    Window::Rect popup{0, 0, 800, 600};
    Window::AdjustWindowRectEx(popup, Window::WS_POPUP, false, 0);
    EXPECT_EQ(popup.right, 800);

    const Window::Handle window = MakeWindow();
    Window::Rect client{};
    ASSERT_TRUE(Window::GetClientRect(window, client));
    // The 640x480 window leaves a client of 624x441, whose corner lies at 108,131 on the screen.
    EXPECT_EQ(client.right, 640 - 2 * Window::kFrameBorder);
    int32_t x = 0, y = 0;
    Window::ClientToScreen(window, x, y);
    EXPECT_EQ(x, 100 + Window::kFrameBorder);
    EXPECT_EQ(y, 100 + Window::kFrameBorder + Window::kCaptionHeight);
}

TEST_F(WindowLayer, FailuresCanBeInjected)
{
    Window::SetFailRegisterClass(true);
    EXPECT_FALSE(Window::RegisterClass("Test", &Record));
    Window::SetFailRegisterClass(false);
    // The class has to exist here, or the creation below would fail for want of a class and not
    // because of the switch.
    ASSERT_TRUE(Window::RegisterClass("Test", &Record));
    Window::SetFailCreateWindow(true);
    EXPECT_EQ(Window::CreateWindowEx(0, "Test", u"", 0, 0, 0, 10, 10), 0u);
    Window::SetFailCreateWindow(false);
    // With the switch off again, the unknown class name alone makes creation fail.
    EXPECT_EQ(Window::CreateWindowEx(0, "Missing", u"", 0, 0, 0, 10, 10), 0u);
}

TEST_F(WindowLayer, MonitorsAndDisplayFacts)
{
    EXPECT_EQ(Window::GetMonitorCount(), 1u);
    EXPECT_EQ(Window::GetScreenWidth(), 1920);
    EXPECT_EQ(Window::GetDisplayFacts().dpi, 96);
    EXPECT_EQ(Window::GetDisplayFacts().doubleClickMs, 500u);
    // The second monitor adjoins the first at x 1920 and is 2560x1440. Handles are index + 1, so
    // these become 1 and 2.
    const Window::MonitorInfo monitors[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, Window::MONITORINFOF_PRIMARY},
        {{1920, 0, 4480, 1440}, {1920, 0, 4480, 1440}, 0},
    };
    Window::SetMonitors(monitors, 2);
    const Window::Handle window = MakeWindow();
    // The centre of the window decides: 100 + 320 and 100 + 240 give 420,340, on the first
    // monitor. The moves below put the centre at x 3320, on the second, and then at -4680, on
    // neither.
    EXPECT_EQ(Window::MonitorFromWindow(window, Window::MONITOR_DEFAULTTONULL), 1u);
    Window::SetWindowPos(window, 0, 3000, 100, 0, 0, Window::SWP_NOSIZE);
    EXPECT_EQ(Window::MonitorFromWindow(window, Window::MONITOR_DEFAULTTONULL), 2u);
    Window::SetWindowPos(window, 0, -5000, 100, 0, 0, Window::SWP_NOSIZE);
    EXPECT_EQ(Window::MonitorFromWindow(window, Window::MONITOR_DEFAULTTONULL), 0u);
    EXPECT_EQ(Window::MonitorFromWindow(window, Window::MONITOR_DEFAULTTOPRIMARY), 1u);
    Window::MonitorInfo info{};
    EXPECT_FALSE(Window::GetMonitorInfo(3, info));

    // SetMonitors marked the list as set, so the variable would not be read without this reset. It
    // is read lazily, by the first getter after the reset.
    Window::ResetForTests();
    ScopedEnv display("AUREVANT_HEADLESS_DISPLAY", "3840x2160@192");
    EXPECT_EQ(Window::GetScreenWidth(), 3840);
    EXPECT_EQ(Window::GetDisplayFacts().dpi, 192);
    // A size out of range or a text of no size keeps the default, and says so once.
    for (const char* refused : {"huge", "320x100", "40000x1080", "1920x1080@10"})
    {
        SCOPED_TRACE(refused);
        // Drops the display cached by the previous getter, so that this round reads the variable
        // again.
        Window::ResetForTests();
        ScopedEnv bad("AUREVANT_HEADLESS_DISPLAY", refused);
        // Capture has to begin before the first getter, because that call reads the variable and
        // writes the line.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Window::GetScreenWidth(), 1920);
        EXPECT_EQ(Window::GetScreenHeight(), 1080);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("AUREVANT_HEADLESS_DISPLAY \"") + refused + "\" ignored"), std::string::npos)
            << said;
        // Two getters ran but one line is expected: the width query fills in the defaults and the
        // height query finds them already set.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    Window::ResetForTests();
    // 320x180 is the smallest size taken, as both lower limits are inclusive.
    ScopedEnv smallest("AUREVANT_HEADLESS_DISPLAY", "320x180");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Window::GetScreenHeight(), 180);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(WindowLayer, ActivationFollowsWmActivate)
{
    // The window is created visible and is therefore active already, which lets the WA_INACTIVE
    // message show a change.
    const Window::Handle window = MakeWindow();
    Window::SendMessage(window, Window::WM_ACTIVATE, Window::WA_INACTIVE, 0);
    EXPECT_EQ(Window::GetActiveWindow(), 0u);
    Window::SendMessage(window, Window::WM_ACTIVATE, 1, 0);
    EXPECT_EQ(Window::GetActiveWindow(), window);
}

TEST(KnownFolders, DocumentsFolderLookupOrder)
{
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable
    // array.
    char pattern[] = "/tmp/window-home-XXXXXX";
    const std::string home = mkdtemp(pattern);
    ScopedEnv homeEnv("HOME", home.c_str());
    std::string folder;
    {
        ScopedEnv xdg("XDG_DOCUMENTS_DIR", "/srv/docs/");
        ASSERT_TRUE(Window::GetDocumentsFolder(folder));
        EXPECT_EQ(folder, "/srv/docs");
    }
    ScopedEnv xdg("XDG_DOCUMENTS_DIR", nullptr);
    ASSERT_TRUE(Window::GetDocumentsFolder(folder));
    // The test has made no such folder; the path is expected all the same as the last resort under
    // HOME.
    EXPECT_EQ(folder, home + "/Documents");
    std::filesystem::create_directories(home + "/.config");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the next lookup reads it. Its entry must now win over the plain Documents fallback.
    std::ofstream(home + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                       "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                       "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    ASSERT_TRUE(Window::GetDocumentsFolder(folder));
    EXPECT_EQ(folder, home + "/Dokumente");
    {
        // Without HOME the password database still names the home folder.
        ScopedEnv noHome("HOME", nullptr);
        EXPECT_TRUE(Window::GetDocumentsFolder(folder));
        // The actual path depends on the account running the test, so only its presence is
        // checked.
        EXPECT_FALSE(folder.empty());
    }
    std::filesystem::remove_all(home);

    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Each text varies one detail of the line: leading blanks, a bare $HOME, a relative path, a
    // comment mark, a longer variable name, $HOME run into another letter, and a missing closing
    // quote. The home folder is passed in, so the environment plays no part.
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u"},
        {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", ""},
        {"#XDG_DOCUMENTS_DIR=\"/x\"\n", ""},
        {"XDG_DOCUMENTS_DIRECTORY=\"/x\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEX/docs\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"/unterminated\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Window::ParseUserDirsDocuments(c.text, "/home/u"), c.expected) << c.text;
}

TEST_F(WindowLayer, HostScriptParsesPostsAndRejects)
{
    Window::HostScript script;
    std::string error;
    ASSERT_TRUE(
        script.Parse("# comment\n\n2 WM_KEYDOWN VK_T\n1 WM_CHAR 0x41\n5 WM_ENDSESSION 1\n3 WM_CLOSE\n", "s.txt", error))
        << error;
    ASSERT_EQ(script.GetLines().size(), 4u);
    // The lines come back ordered by tick: the character at tick 1 is first although it was
    // written after the key at tick 2.
    EXPECT_EQ(script.GetLines()[0].message, Window::WM_CHAR);
    EXPECT_EQ(script.GetLines()[1].wParam, static_cast<uint64_t>('T'));
    // Posts everything due up to tick 2, which is two lines. The same tick again posts nothing,
    // and tick 10 catches up with the lines for 3 and 5.
    EXPECT_EQ(script.PostTick(2, 9), 2u);
    EXPECT_EQ(script.PostTick(2, 9), 0u);
    EXPECT_EQ(script.PostTick(10, 9), 2u);

    struct Bad
    {
        const char* text;
        const char* where;
    };
    // Ticks start at 1, so 0 is refused. WM_WINDOWPOSCHANGED is refused too; its receivers, such
    // as Record, read lParam as a pointer.
    const Bad bad[] = {
        {"1 WM_CLOSE\nx WM_CLOSE\n", "s.txt:2:"},
        {"1 WM_NOPE\n", "s.txt:1:"},
        {"0 WM_CLOSE\n", "s.txt:1:"},
        {"1 WM_KEYDOWN VK_NOPE\n", "s.txt:1:"},
        {"1\n", "s.txt:1:"},
        {"1 WM_KEYDOWN 1 2 3\n", "s.txt:1:"},
        {"1 WM_WINDOWPOSCHANGED 0 12345\n", "s.txt:1:"},
        {"1 WM_APP_ARX 77\n", "s.txt:1:"},
    };
    for (const Bad& b : bad)
    {
        Window::HostScript failing;
        std::string message;
        EXPECT_FALSE(failing.Parse(b.text, "s.txt", message)) << b.text;
        // rfind with position 0 matches only at the start, so this is a prefix test for file name
        // and line number.
        EXPECT_EQ(message.rfind(b.where, 0), 0u) << message;
        // A bad line discards the whole script, including the good first line of the first case.
        EXPECT_TRUE(failing.Empty());
    }
    Window::HostScript missing;
    EXPECT_FALSE(missing.Load("/nonexistent/script.txt", error));
}

TEST_F(WindowLayer, DropsAndImeState)
{
    const char* paths[] = {"/a/ä.txt", "/b"};
    const uint64_t drop = Window::CreateDrop(paths, 2, 3, 4);
    char buffer[4];
    // Lengths count UTF-8 bytes, not characters: ä takes two, which makes 9.
    EXPECT_EQ(Window::DragQueryFile(drop, 0, nullptr, 0), 9u);
    EXPECT_EQ(Window::DragQueryFile(drop, 0, buffer, sizeof(buffer)), 3u); // cut and terminated
    EXPECT_STREQ(buffer, "/a/");
    EXPECT_EQ(Window::DragQueryFile(drop, 5, buffer, sizeof(buffer)), 0u);
    Window::DragFinish(drop);
    int32_t x = 0, y = 0;
    EXPECT_FALSE(Window::DragQueryPoint(drop, x, y));

    const Window::Handle window = MakeWindow();
    EXPECT_EQ(Window::ImmGetContext(window), 0u);
    Window::SetImeComposition(u"ab", 1);
    const uint64_t context = Window::ImmGetContext(window);
    ASSERT_NE(context, 0u);
    // Two UTF-16 units are 4 bytes; a null buffer asks for the size alone.
    EXPECT_EQ(Window::ImmGetCompositionString(context, Window::GCS_COMPSTR, nullptr, 0), 4);
    EXPECT_EQ(Window::ImmGetCompositionString(context, Window::GCS_CURSORPOS, nullptr, 0), 1);
    char16_t text[1] = {};
    // Three bytes are offered and only 2 may be written, exactly what the one-unit array holds.
    EXPECT_EQ(Window::ImmGetCompositionString(context, Window::GCS_COMPSTR, text, 3), 2); // whole units only
}
