// The display a window layer follows: what a back end is told, when it pumps, and the
// headless answers when there is none.
#include "Window/Display.h"
#include "Window/Window.h"
#include "Window/WindowState.h"
#include "Window/Tests/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DisplayTests
{
// Drives the window layer with a recording back end in place of a real display and compares the
// calls it hears, and the messages it posts, with literal expectations. Tests that install no back
// end check the headless answers, the geometry kept in the window records, and the name lookups.
// The fixture resets the layer's shared state around each test, so windows, classes and queued
// messages do not carry over. The procedure here only gives registered classes something to point
// at and answers 0 to whatever it gets.
Window::Result Ignore(Window::Handle, uint32_t, uint64_t, int64_t)
{
    return 0;
}

// Records every call as a line; its pump posts what it was given.
class FakeDisplay final : public Window::Detail::DisplayBackend
{
public:
    void WindowCreated(Window::Handle, const char16_t*) override { calls.push_back("created"); }
    void WindowDestroyed(Window::Handle) override { calls.push_back("destroyed"); }
    void WindowChanged(Window::Handle window) override
    {
        Window::Rect client{};
        // The call carries only the handle, so the rectangle is read back from the record. The
        // line is therefore right only if the record already holds the new geometry when the back
        // end is told.
        Window::Detail::GetClientScreenRect(window, client);
        calls.push_back("changed " + std::to_string(client.left) + "," + std::to_string(client.top) + " " +
                        std::to_string(client.right - client.left) + "x" + std::to_string(client.bottom - client.top));
    }
    void CursorClipped(const Window::Rect* clip) override { calls.push_back(clip ? "clipped" : "released"); }
    void CursorShown(bool visible) override { calls.push_back(visible ? "cursor shown" : "cursor hidden"); }
    // The count goes up even when nothing is pending, so an empty pump shows too. Messages reach
    // the caller through the layer's queue, and clearing the list makes each arrive once however
    // often the pump runs.
    void Pump() override
    {
        ++pumps;
        for (const Window::Message& message : pending)
            Window::PostMessage(message.window, message.message, message.wParam, message.lParam);
        pending.clear();
    }
    // These two refuse and leave no line in the record.
    bool ShowFrame(Window::Handle, const Window::Frame&, uint32_t) override { return false; }
    bool SetFullscreen(Window::Handle, bool) override { return false; }

    std::vector<std::string> calls;
    std::vector<Window::Message> pending;
    int pumps = 0;
};

class Display : public ::testing::Test
{
protected:
    void SetUp() override { Window::ResetForTests(); }
    void TearDown() override
    {
        // The layer was given the address of a member of this fixture, and gtest destroys the
        // fixture after TearDown, so the pointer is taken back here.
        Window::Detail::SetDisplayBackend(nullptr);
        Window::ResetForTests();
    }
    FakeDisplay display;
};

} // namespace DisplayTests

using namespace DisplayTests;

TEST_F(Display, HeadlessShowsNothingAndRefusesNothing)
{
    EXPECT_EQ(Window::GetDisplayKind(), Window::DisplayKind::Headless);
    const uint8_t pixels[4] = {};
    // No window was created under this handle, yet both calls answer true: without a display,
    // showing a frame counts as success.
    EXPECT_TRUE(Window::ShowFrame(0x100, Window::Frame{pixels, 1, 1, 4, Window::FramePixels::Rgba8}, 1));
    EXPECT_TRUE(Window::SetWindowFullscreen(0x100, true));
}

TEST_F(Display, BackEndFollowsTheRecords)
{
    Window::Detail::SetDisplayBackend(&display);
    // The fake reports as Sdl too: the kind follows from a back end being set, not from SDL
    // running.
    EXPECT_EQ(Window::GetDisplayKind(), Window::DisplayKind::Sdl);
    ASSERT_TRUE(Window::RegisterClass("Shown", &Ignore));
    const Window::Handle window =
        Window::CreateWindowEx(0, "Shown", u"caption", Window::WS_CAPTION | Window::WS_VISIBLE, 100, 50, 816, 639);
    ASSERT_NE(window, 0u);
    Window::SetWindowPos(window, 0, 10, 20, 416, 339, 0);
    Window::SetWindowLong(window, Window::GWL_STYLE, Window::WS_POPUP); // the frame goes
    Window::SetWindowLong(window, Window::GWL_STYLE, Window::WS_POPUP); // no change: not told
    const Window::Rect clip{0, 0, 10, 10};
    Window::ClipCursor(&clip);
    Window::ClipCursor(nullptr);
    Window::ShowCursor(false);
    Window::ShowCursor(true);
    Window::DestroyWindow(window);
    Window::DestroyWindow(window); // no such window any more: not told
    // Both changed lines come from one outer rectangle, 416x339 at 10,20. With the caption style
    // the frame takes 8 from each side and 31 from the top, leaving 400x300 at 18,51; as a popup
    // the client fills it all.
    const std::vector<std::string> expected = {
        "created",  "changed 18,51 400x300", "changed 10,20 416x339", "clipped",
        "released", "cursor hidden",         "cursor shown",          "destroyed"};
    EXPECT_EQ(display.calls, expected);
}

TEST_F(Display, ClientRectangleMovesWithTheFrameKept)
{
    ASSERT_TRUE(Window::RegisterClass("Moved", &Ignore));
    const Window::Handle window = Window::CreateWindowEx(0, "Moved", u"", Window::WS_CAPTION, 0, 0, 816, 639);
    // The rectangle given is the client's, in screen coordinates; the outer one has to grow around
    // it.
    Window::Detail::SetClientScreenRect(window, Window::Rect{200, 100, 200 + 1024, 100 + 768});
    Window::Rect client{}, outer{};
    ASSERT_TRUE(Window::GetClientRect(window, client));
    // Client coordinates start at 0,0, so right and bottom are the width and the height.
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 768);
    ASSERT_TRUE(Window::GetWindowRect(window, outer));
    EXPECT_EQ(outer.left, 200 - Window::kFrameBorder);
    EXPECT_EQ(outer.top, 100 - Window::kFrameBorder - Window::kCaptionHeight);
    int32_t x = 0, y = 0;
    Window::ClientToScreen(window, x, y);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 100);
    EXPECT_FALSE(Window::Detail::GetClientScreenRect(0x9999, client));
}

// The display is asked for its events only by a taking peek on an empty queue, so a drain
// ends even while events keep coming.
TEST_F(Display, PumpsOnlyWhenTheQueueRunsDry)
{
    Window::Detail::SetDisplayBackend(&display);
    Window::PostMessage(0x100, Window::WM_CHAR, 'a', 0);
    display.pending.push_back(Window::Message{0x100, Window::WM_KEYDOWN, Window::VK_ESCAPE, 1});
    Window::Message message{};
    // A peek that leaves the message in place does not pump.
    ASSERT_TRUE(Window::PeekMessage(message, false));
    EXPECT_EQ(display.pumps, 0);
    ASSERT_TRUE(Window::PeekMessage(message, true));
    EXPECT_EQ(message.message, Window::WM_CHAR);
    EXPECT_EQ(display.pumps, 0);
    // The queue is empty now, so this peek pumps, and the key the pump posts comes back from the
    // same call.
    ASSERT_TRUE(Window::PeekMessage(message, true));
    EXPECT_EQ(message.message, Window::WM_KEYDOWN);
    EXPECT_EQ(display.pumps, 1);
    // Another dry queue, another pump; it has nothing left to post, so the peek fails.
    EXPECT_FALSE(Window::PeekMessage(message, true));
    EXPECT_EQ(display.pumps, 2);
}

TEST_F(Display, WithoutADisplayTheWindowSaysWhyAndTheLayerStaysHeadless)
{
    // Either variable could lead SDL to a running session. With both unset, a machine with a
    // desktop gives the same answer as one without.
    WindowTest::ScopedEnv x11("DISPLAY", nullptr);
    WindowTest::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    std::string why;
    EXPECT_FALSE(Window::StartSdlDisplay(why));
    EXPECT_NE(why.find("no display"), std::string::npos) << why;
    EXPECT_EQ(Window::GetDisplayKind(), Window::DisplayKind::Headless);
}

TEST_F(Display, MessageAndKeyNames)
{
    EXPECT_STREQ(Window::GetMessageName(Window::WM_LBUTTONDOWN), "WM_LBUTTONDOWN");
    EXPECT_STREQ(Window::GetVirtualKeyName(Window::VK_ESCAPE), "VK_ESCAPE");
    EXPECT_STREQ(Window::GetVirtualKeyName('Q'), "VK_Q");
    EXPECT_STREQ(Window::GetVirtualKeyName('7'), "VK_7");
    // An unknown value gives null, not an empty string, so a caller has to check before printing
    // it.
    EXPECT_EQ(Window::GetMessageName(0x7FFF), nullptr);
    EXPECT_EQ(Window::GetVirtualKeyName(0xFF), nullptr);
}
