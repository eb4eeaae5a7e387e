// The window procedure and the window, by injected messages on the headless window layer.
#include "HostTestSupport.h"

#include "AppHost/ArxRecords.h"
#include "AppHost/Devices.h"
#include "AppHost/MainWindow.h"
#include "Lighting/Lighting.h"

#include <cstring>

using AppHost::HostEventType;
using HostTest::FakeApp;

namespace
{
// Stands in for the renderer's side of the window code. It counts the calls that reach it and
// answers mode changes with a code the test picks.
class CountingHooks final : public AppHost::IDisplayHooks
{
public:
    // Zero accepts a mode change. Any other value is a refusal, as when ChangeResolution is
    // expected to hand back the 4 set here by a test.
    int32_t result = 0;
    int viewResized = 0, activated = 0, deactivated = 0, screenModes = 0;
    int32_t SetScreenMode(int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, bool, Window::Handle) override
    {
        ++screenModes;
        return result;
    }
    void ViewResized(int32_t, int32_t) override { ++viewResized; }
    void OnAppActivated() override { ++activated; }
    void OnAppDeactivated() override { ++deactivated; }
};

// Gives each test a live 1280 x 720 window in mode 0, with the app and the hooks as members. The
// host state keeps the address of app, so the window must not outlive the fixture.
class WndProcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostTest::ResetAll();
        AppHost::SetDisplayHooks(&hooks);
        StartHost(1280, 720, 0);
    }
    // The window goes first, while the app and hooks that its messages may reach still exist.
    void TearDown() override
    {
        AppHost::DestroyMainWindow();
        HostTest::ResetAll();
        Lighting::Fake::Remove();
    }
    // A host as the run leaves it after GUIInit, without running the loop.
    void StartHost(int32_t width, int32_t height, int32_t mode)
    {
        AppHost::HostState& state = AppHost::GetHostState();
        state.application = &app;
        app.m_settings.renderWidth = width;
        app.m_settings.renderHeight = height;
        app.m_settings.windowMode = mode;
        app.m_settings.windowScale = 1.0f;
        Window::GetMonitorInfo(Window::GetPrimaryMonitor(), state.monitorCache);
        ASSERT_TRUE(AppHost::CreateMainWindow());
        window = app.m_machine.mainWindow;
        // While bypass is set, messages go to the default procedure and the app sees no events.
        state.bypass = false;
    }
    // SendMessage returns after the window procedure has handled the message, so results can be
    // checked at once. Tests that use PostMessage need PumpOneTick first.
    Window::Result Send(uint32_t message, uint64_t wParam = 0, int64_t lParam = 0)
    {
        return Window::SendMessage(window, message, wParam, lParam);
    }
    // Drains what is queued through the main loop and stops at its first tick.
    void PumpOneTick()
    {
        app.onUpdate = [](FakeApp&, const AppHost::TickInfo&) { AppHost::RequestQuit(0); };
        AppHost::MainLoop();
        // Cleared again so that the request that ended this loop does not carry over into later
        // checks or another pump.
        AppHost::GetHostState().quit = false;
    }
    CountingHooks hooks;
    FakeApp app;
    Window::Handle window = 0;
};

// Packs a point as mouse messages carry it, x in the low 16 bits and y in the next 16.
// PointerAt(30, 3) gives 0x0003001E. The masks keep a negative x from spilling into y.
int64_t PointerAt(int32_t x, int32_t y)
{
    return static_cast<int64_t>((static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF));
}
} // namespace

TEST_F(WndProcTest, KeysAndSystemMessages)
{
    struct Case
    {
        const char* name;
        // Set as key state before the send, because lParam is always 0 here and cannot carry the
        // Alt bit.
        bool altDown;
        bool keep;
        uint32_t message;
        uint64_t wParam;
        std::vector<HostEventType> expected;
        std::vector<int32_t> keyCodes; // of the KeyDown events
        // The host's quit flag after the message. A Close event sets it unless the app asks to
        // keep running.
        bool quit;
    };
    // Alt+F4 gives Close and no KeyDown, while both full screen shortcuts give the toggle first
    // and then still pass the key on. WM_ENDSESSION counts only with a nonzero wParam, since 0
    // means the session end was called off. The wheel case holds 0xFF88 in its high word, which is
    // -120 as a signed value, one notch backwards.
    const std::vector<Case> cases = {
        {"Alt+F4", true, false, Window::WM_SYSKEYDOWN, Window::VK_F4, {HostEventType::Close}, {}, true},
        {"Alt+F4 kept", true, true, Window::WM_SYSKEYDOWN, Window::VK_F4, {HostEventType::Close}, {}, false},
        {"WM_CLOSE", false, false, Window::WM_CLOSE, 0, {HostEventType::Close}, {}, true},
        {"Alt+Enter",
         true,
         false,
         Window::WM_SYSKEYDOWN,
         Window::VK_RETURN,
         {HostEventType::ToggleFullScreen, HostEventType::KeyDown},
         {102},
         false},
        {"F11",
         false,
         false,
         Window::WM_KEYDOWN,
         Window::VK_F11,
         {HostEventType::ToggleFullScreen, HostEventType::KeyDown},
         {63},
         false},
        {"Enter", false, false, Window::WM_KEYDOWN, Window::VK_RETURN, {HostEventType::KeyDown}, {102}, false},
        {"Alt alone opens no menu", true, false, Window::WM_SYSCOMMAND, Window::SC_KEYMENU, {}, {}, false},
        {"end of session", false, false, Window::WM_ENDSESSION, 1, {HostEventType::SessionEnd}, {}, true},
        {"session goes on", false, false, Window::WM_ENDSESSION, 0, {}, {}, false},
        {"key up", false, false, Window::WM_KEYUP, 'Z', {HostEventType::KeyUp}, {}, false},
        {"wheel", false, false, Window::WM_MOUSEWHEEL, 0xFF880000ull, {HostEventType::MouseWheel}, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        app.events.clear();
        app.keepRunningOnClose = c.keep;
        // An earlier case may have left this true, which would hide a missing or unwanted quit in
        // the next one.
        AppHost::GetHostState().quit = false;
        Window::SetKeyDown(Window::VK_LMENU, c.altDown);
        Send(c.message, c.wParam, 0);
        EXPECT_EQ(app.Types(), c.expected);
        std::vector<int32_t> codes;
        for (const HostTest::SeenEvent& e : app.events)
        {
            if (e.type == HostEventType::KeyDown)
                codes.push_back(e.a);
        }
        EXPECT_EQ(codes, c.keyCodes);
        EXPECT_EQ(AppHost::GetHostState().quit, c.quit);
        // Even a Close that quits leaves the window standing. It only asks the loop to end, and
        // destroying the window is a later step.
        EXPECT_TRUE(Window::IsWindow(window));
    }
    Window::SetKeyDown(Window::VK_LMENU, false);
}

TEST_F(WndProcTest, PowerSettingAndActivation)
{
    AppHost::PowerBroadcastSetting setting{};
    for (int32_t data : {0, 1, 2})
    {
        SCOPED_TRACE(data);
        app.events.clear();
        setting.data = data;
        // lParam carries the address of the local record. That works because the send is finished
        // before the record changes or goes out of scope.
        Send(Window::WM_POWERBROADCAST, Window::PBT_POWERSETTINGCHANGE,
             static_cast<int64_t>(reinterpret_cast<intptr_t>(&setting)));
        const std::vector<HostEventType> expected = data == 0   ? std::vector<HostEventType>{HostEventType::Deactivated}
                                                    : data == 1 ? std::vector<HostEventType>{HostEventType::Activated}
                                                                : std::vector<HostEventType>{};
        EXPECT_EQ(app.Types(), expected);
    }
    app.events.clear();
    Send(Window::WM_ACTIVATE, Window::WA_INACTIVE);
    Send(Window::WM_ACTIVATE, 1);
    EXPECT_EQ(app.Types(), (std::vector<HostEventType>{HostEventType::Deactivated, HostEventType::Activated}));
    // The power broadcasts above raised the same two event types, yet each hook has run once in
    // total, so only one of the two routes calls the hooks.
    EXPECT_EQ(hooks.deactivated, 1);
    EXPECT_EQ(hooks.activated, 1);
}

TEST_F(WndProcTest, ImeSetContextHidesSystemWindows)
{
    Send(Window::WM_IME_SETCONTEXT, 1, 0xC000000F);
    EXPECT_EQ(Window::GetLastDefWindowProcMessage().message, Window::WM_IME_SETCONTEXT);
    // The message still reaches the default procedure, but with its display bits cleared. Those
    // bits ask the system to draw its own IME windows.
    EXPECT_EQ(Window::GetLastDefWindowProcMessage().lParam, 0);
}

TEST_F(WndProcTest, ImeCompositionRecordIsFixedPartPlusStringAndTerminator)
{
    Window::SetImeComposition(u"abc", 2);
    Send(Window::WM_IME_COMPOSITION, 0, Window::GCS_COMPSTR);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].type, HostEventType::ImeComposition);
    // The 8 bytes are three UTF-16 units plus the terminator, at two bytes each.
    EXPECT_EQ(app.events[0].size, static_cast<int32_t>(AppHost::kImeCompositionFixedSize + 8));
    EXPECT_EQ(app.events[0].text, u"abc");
    // The cursor position given to SetImeComposition comes through unchanged.
    EXPECT_EQ(app.events[0].a, 2);

    // A long composition goes through the heap record and keeps every unit.
    const std::u16string longText(3000, u'x');
    Window::SetImeComposition(longText.c_str(), 0);
    app.events.clear();
    Send(Window::WM_IME_COMPOSITION, 0, Window::GCS_COMPSTR);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].text, longText);

    // Without the composition flags nothing is read.
    app.events.clear();
    Send(Window::WM_IME_COMPOSITION, 0, 0);
    EXPECT_TRUE(app.events.empty());
}

TEST_F(WndProcTest, MouseMovesCoalesceButPointersDoNot)
{
    // Posted rather than sent, because moves can only be merged while they wait in the queue.
    for (int i = 1; i <= 3; ++i)
        Window::PostMessage(window, Window::WM_MOUSEMOVE, 0, PointerAt(i * 10, i));
    // Two pointer ids take turns. Merging their updates would lose steps of one finger's path or
    // mix the two, so all four must arrive.
    Window::PostMessage(window, Window::WM_POINTERUPDATE, 1, PointerAt(100, 100));
    Window::PostMessage(window, Window::WM_POINTERUPDATE, 2, PointerAt(200, 200));
    Window::PostMessage(window, Window::WM_POINTERUPDATE, 1, PointerAt(110, 110));
    Window::PostMessage(window, Window::WM_POINTERUPDATE, 2, PointerAt(210, 210));
    PumpOneTick();
    std::vector<HostEventType> expected = {HostEventType::MouseMove, HostEventType::PointerMove,
                                           HostEventType::PointerMove, HostEventType::PointerMove,
                                           HostEventType::PointerMove};
    EXPECT_EQ(app.Types(), expected);
    ASSERT_FALSE(app.events.empty());
    // The one move left is the newest, i = 3, at (30, 3).
    EXPECT_EQ(app.events[0].a, 30);
    EXPECT_EQ(app.events[0].b, 3);
}

TEST_F(WndProcTest, MouseButtonsMapToActions)
{
    // For the X buttons the high word of wParam tells which one is meant. The last entry names
    // button 3, which does not exist, so six messages yield five events.
    const std::pair<uint32_t, uint64_t> messages[] = {
        {Window::WM_LBUTTONDOWN, 0},        {Window::WM_RBUTTONDBLCLK, 0},        {Window::WM_MBUTTONUP, 0},
        {Window::WM_XBUTTONDOWN, 1u << 16}, {Window::WM_XBUTTONDBLCLK, 2u << 16}, {Window::WM_XBUTTONUP, 3u << 16},
    };
    for (const auto& [message, wParam] : messages)
        Send(message, wParam, 0);
    std::vector<int32_t> actions;
    for (const HostTest::SeenEvent& e : app.events)
        actions.push_back(e.a);
    // The values fit three per button in the order down, up, double click. Left down is 1, right
    // double click is 6, middle up is 8, first X down is 10 and second X double click is 15.
    EXPECT_EQ(actions, (std::vector<int32_t>{1, 6, 8, 10, 15}));
}

TEST_F(WndProcTest, DropCarriesUtf8PathsEndToEnd)
{
    // The accented and Japanese letters would show up any loss when the names are converted on the
    // way to the app.
    const char* paths[] = {"/tmp/Kärte é.Vlq6Map", "/tmp/保存/game.Vlq6Save"};
    const uint64_t drop = Window::CreateDrop(paths, 2, 40, 50);
    Send(Window::WM_DROPFILES, drop, 0);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].type, HostEventType::DropFiles);
    EXPECT_EQ(app.events[0].a, 2);
    EXPECT_EQ(app.events[0].files, (std::vector<std::string>{paths[0], paths[1]}));
    // The drop point was (40, 50), and b carries its y.
    EXPECT_EQ(app.events[0].b, 50);
    // Index 0xFFFFFFFF asks for the number of files. Zero shows that the handler released the
    // drop, so the test must not release it again.
    EXPECT_EQ(Window::DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u); // freed
}

TEST_F(WndProcTest, DraggingOntoAnotherMonitorSwitchesOnce)
{
    // The second monitor starts at x = 1920, directly right of the primary one, and its work area
    // is the full 2560 x 1440.
    const Window::MonitorInfo monitors[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, Window::MONITORINFOF_PRIMARY},
        {{1920, 0, 1920 + 2560, 1440}, {1920, 0, 1920 + 2560, 1440}, 0},
    };
    Window::SetMonitors(monitors, 2);
    // The monitor list was replaced after the window was made, so the starting monitor is looked
    // up again. Otherwise the first WM_MOVING might compare against an old handle.
    AppHost::GetHostState().currentMonitor = Window::MonitorFromWindow(window, Window::MONITOR_DEFAULTTONULL);
    HostTest::LogCapture log(u"Renderer.log");
    Window::SetWindowPos(window, 0, 2500, 100, 0, 0, Window::SWP_NOSIZE);
    Window::Rect moving{2500, 100, 2800, 400};
    Send(Window::WM_MOVING, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&moving)));
    // The second message finds the window on the monitor already recorded, so it must add neither
    // an event nor a log line.
    Send(Window::WM_MOVING, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&moving)));
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].type, HostEventType::MonitorChanged);
    EXPECT_EQ(app.events[0].a, 2560);
    EXPECT_EQ(app.events[0].b, 1440);
    EXPECT_FALSE(app.events[0].flag);
    EXPECT_EQ(log.Count("switching monitors"), 1u);
    EXPECT_EQ(log.Count("Position = (2500 x 100)"), 1u);
    // The stored screen size must follow the switch as well, not just the event.
    EXPECT_EQ(app.m_machine.screenWidth, 2560);
}

TEST_F(WndProcTest, WindowPosChangedResizesOnlyWithoutMove)
{
    HostTest::LogCapture log(u"Renderer.log");
    // Size and position change together here, and that must not count as a resize.
    Window::SetWindowPos(window, 0, 10, 10, 800, 600, 0);
    EXPECT_EQ(hooks.viewResized, 0);
    Window::SetWindowPos(window, 0, 0, 0, 800, 600, Window::SWP_NOMOVE);
    EXPECT_EQ(hooks.viewResized, 1);
    // With both flags set nothing changes, so the view is left alone.
    Window::SetWindowPos(window, 0, 0, 0, 0, 0, Window::SWP_NOMOVE | Window::SWP_NOSIZE);
    EXPECT_EQ(hooks.viewResized, 1);
    // One more than the number of ViewResized calls, so the log line does not depend on the hook
    // being run.
    EXPECT_EQ(log.Count("Window change detected"), 2u);
    EXPECT_TRUE(app.events.empty());
}

TEST_F(WndProcTest, MouseGrabClipRules)
{
    struct Case
    {
        int32_t grab, mode;
        bool active, clipped;
    };
    // The cursor is clipped only while the window is active. Grab 0 never clips, grab 1 clips in
    // mode 1 but not in mode 0, and grab 2 clips even in mode 0.
    const Case cases[] = {
        {0, 1, true, false}, {1, 0, true, false}, {1, 1, true, true}, {2, 0, true, true}, {2, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "grab " << c.grab << " mode " << c.mode << " active " << c.active);
        app.m_settings.mouseGrab = c.grab;
        app.m_settings.windowMode = c.mode;
        // The settings must be in place before this, since activation is what applies the clip
        // rule again.
        Send(Window::WM_ACTIVATE, c.active ? 1 : Window::WA_INACTIVE);
        Window::Rect clip{};
        EXPECT_EQ(Window::GetClipCursor(clip), c.clipped);
        if (c.clipped)
        {
            Window::Rect client{};
            Window::GetClientRect(window, client);
            // A client rectangle starts at 0, so its right edge is its width and can be compared
            // with the width of the clip.
            EXPECT_EQ(clip.right - clip.left, client.right);
        }
    }
}

TEST_F(WndProcTest, ArxRecordFromAnotherThreadBecomesTagTap)
{
    Lighting::Fake::Options options;
    options.arx = true;
    Lighting::Fake::Install(options);
    AppHost::StartArx();
    ASSERT_TRUE(app.m_machine.arxPresent);
    Lighting::Fake::FireArxEvent(4, 0, u"EndTurnButton");
    Lighting::Fake::FireArxEvent(8, 3, u"");
    // An event type the host does not handle must be dropped without disturbing its neighbours.
    // Type 4 becomes a tag tap with its text, and type 8 a device event with the 3 in a.
    Lighting::Fake::FireArxEvent(99, 0, u"ignored");
    // The records travel through the message queue, so the app sees nothing until it is pumped.
    PumpOneTick();
    ASSERT_EQ(app.Types(), (std::vector<HostEventType>{HostEventType::ArxTagTap, HostEventType::ArxDevice}));
    EXPECT_EQ(app.events[0].text, u"EndTurnButton");
    EXPECT_TRUE(app.events[1].flag);
    EXPECT_EQ(app.events[1].a, 3);
    // Stopped while the fake is still installed, because TearDown removes it.
    AppHost::StopArx();
}

TEST_F(WndProcTest, ForgedOrRepeatedArxPostsFreeNothing)
{
    AppHost::ArxMessage* record = AppHost::NewArxRecord();
    ASSERT_NE(record, nullptr);
    record->eventType = 4;
    // The size of the literal includes its terminator, so 14 units or 28 bytes are copied.
    std::memcpy(record->text, u"EndTurnButton", sizeof(u"EndTurnButton"));
    const auto posted = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(record));
    AppHost::ArxMessage onTheStack{};
    onTheStack.eventType = 4;
    // None of these came from NewArxRecord. The stack record has a valid type, so a handler that
    // simply read the address would report a second tap, and the other two values cannot be read
    // at all.
    const uint64_t forged[] = {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&onTheStack)), 0xDEADBEEFull, 0};
    ASSERT_TRUE(Window::PostMessage(window, Window::WM_APP_ARX, posted, 0));
    ASSERT_TRUE(Window::PostMessage(window, Window::WM_APP_ARX, posted, 0)); // the same record again
    for (uint64_t value : forged)
        ASSERT_TRUE(Window::PostMessage(window, Window::WM_APP_ARX, value, 0));
    PumpOneTick();
    // Five posts give one event. The first uses up the record, so its address no longer matches a
    // live one when it comes again.
    ASSERT_EQ(app.Types(), (std::vector<HostEventType>{HostEventType::ArxTagTap}));
    EXPECT_EQ(app.events[0].text, u"EndTurnButton");
    EXPECT_EQ(AppHost::LiveArxRecordCount(), 0u);
}

TEST_F(WndProcTest, StoppingTheAppletFreesRecordsStillQueued)
{
    AppHost::ArxMessage* record = AppHost::NewArxRecord();
    ASSERT_NE(record, nullptr);
    record->eventType = 4;
    ASSERT_TRUE(Window::PostMessage(window, Window::WM_APP_ARX, reinterpret_cast<uintptr_t>(record), 0));
    AppHost::StopArx();
    // Checked before the pump, so the record must have been freed by StopArx and not by the
    // message handler.
    EXPECT_EQ(AppHost::LiveArxRecordCount(), 0u);
    PumpOneTick(); // the message still in the queue names a freed record: dropped
    EXPECT_TRUE(app.events.empty());
}

TEST_F(WndProcTest, BypassHandsEverythingToTheDefault)
{
    AppHost::GetHostState().bypass = true;
    // The count runs on from window creation, so only the difference across the send matters.
    const uint32_t before = Window::GetDefWindowProcCount();
    Send(Window::WM_CLOSE);
    EXPECT_TRUE(app.events.empty());
    EXPECT_FALSE(AppHost::GetHostState().quit);
    EXPECT_EQ(Window::GetDefWindowProcCount(), before + 1);
}

// Does without the fixture because the oversized request must be in the settings before the window
// is created. It therefore makes its own resets.
TEST(MainWindow, LargeWindowedRequestFillsTheWorkAreaCentred)
{
    HostTest::ResetAll();
    FakeApp app;
    AppHost::HostState& state = AppHost::GetHostState();
    state.application = &app;
    app.m_settings.renderWidth = 4000;
    app.m_settings.renderHeight = 3000;
    app.m_settings.windowScale = 1.0f;
    Window::GetMonitorInfo(Window::GetPrimaryMonitor(), state.monitorCache);
    ASSERT_TRUE(AppHost::CreateMainWindow());
    Window::Rect rect{};
    Window::GetWindowRect(app.m_machine.mainWindow, rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1920);
    EXPECT_EQ(rect.bottom, 1080);
    // The client is the work area less the frame.
    EXPECT_EQ(app.m_machine.clientWidth, 1920 - 2 * Window::kFrameBorder);
    EXPECT_EQ(app.m_machine.clientHeight, 1080 - 2 * Window::kFrameBorder - Window::kCaptionHeight);
    // The size that was really reached is written back, so the settings no longer hold the 4000
    // asked for.
    EXPECT_EQ(app.m_settings.renderWidth, app.m_machine.clientWidth);

    int32_t x, y, w, h, cw, ch;
    // A request that fits keeps its client size. The frame is added around it, and the outer
    // rectangle is what gets centred.
    AppHost::FitWindowedRect(800, 600, 1.0f, x, y, w, h, cw, ch);
    EXPECT_EQ(cw, 800);
    EXPECT_EQ(w, 800 + 2 * Window::kFrameBorder);
    EXPECT_EQ(x, (1920 - w) / 2);
    EXPECT_EQ(y, (1080 - h) / 2);
    // The host state points at the local app, so the window has to go before this function
    // returns.
    AppHost::DestroyMainWindow();
    HostTest::ResetAll();
}

TEST_F(WndProcTest, ChangeResolutionKeepsTheWindowWhenTheRendererRefuses)
{
    int32_t width = 1600, height = 900, samples = 4, quality = 0, refresh = 60;
    Window::Rect before{};
    Window::GetWindowRect(window, before);
    // The refusal code must come back as it is, with the window rectangle and the stored mode
    // untouched.
    hooks.result = 4;
    EXPECT_EQ(AppHost::ChangeResolution(&width, &height, &samples, &quality, &refresh, 2), 4);
    Window::Rect after{};
    Window::GetWindowRect(window, after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(app.m_settings.windowMode, 0);

    hooks.result = 0;
    EXPECT_EQ(AppHost::ChangeResolution(&width, &height, &samples, &quality, &refresh, 2), 0);
    EXPECT_EQ(width, 1600);
    EXPECT_EQ(height, 900);
    EXPECT_EQ(app.m_settings.windowMode, 2);
    Window::GetWindowRect(window, after);
    // Half of the spare width, 320 / 2 = 160.
    EXPECT_EQ(after.left, (1920 - 1600) / 2); // borderless windows are centred
    // The visible bit tells whether the window is shown, not which style was chosen, so it is
    // masked out.
    EXPECT_EQ(Window::GetWindowLong(window, Window::GWL_STYLE) & ~Window::WS_VISIBLE, AppHost::kPopupStyle);
    // A null width is rejected with 1, although the hook would have accepted the change.
    EXPECT_EQ(AppHost::ChangeResolution(nullptr, &height, &samples, &quality, &refresh, 0), 1);
}
