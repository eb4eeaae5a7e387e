// The run sequence and the main loop, driven by a recording application on a fake clock.
#include "HostTestSupport.h"

#include "AppHost/MachineFacts.h"
#include "Lighting/Lighting.h"
#include "Window/KnownFolders.h"
#include "Window/Tests/ScopedEnv.h"
#include "Window/Tests/QuietDisplay.h"

#include <algorithm>
#include <fstream>
#include <string>

using HostTest::FakeApp;
using HostTest::FakeClock;

namespace
{
// Gives a test a fresh home folder and clock. The order in SetUp matters, since ResetAll removes
// the time source that is set after it.
class RunSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
    }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the host has let go of the clock by then.
        HostTest::ResetAll();
        Lighting::Fake::Remove();
    }
    int32_t Run(FakeApp& app)
    {
        // Static, so the pointer handed to the host stays valid after this method returns. The
        // array ends with null, as the arguments of main do.
        static char program[] = "aurevant6";
        char* argv[] = {program, nullptr};
        return AppHost::RunApplication(1, argv, &app);
    }
    HostTest::TempHome home;
    FakeClock clock;
};

// Takes the onUpdate slot, so a test with its own hook has to ask for the end itself. Ticks count
// from 1, and the tick that asks is the last one.
void QuitAtTick(FakeApp& app, uint64_t tick, int32_t code)
{
    app.onUpdate = [tick, code](FakeApp&, const AppHost::TickInfo& info) {
        if (info.tickNumber == tick)
            AppHost::RequestQuit(code);
    };
}
} // namespace

TEST_F(RunSequence, WithoutApplicationEndsWithMinusTwo)
{
    // -2 is kept apart from -1, which the tests below expect when the window or the documents
    // folder is missing.
    EXPECT_EQ(AppHost::RunApplication(0, nullptr, nullptr), -2);
}

TEST_F(RunSequence, ExitPathsCallOrderAndDeviceRelease)
{
    struct Case
    {
        const char* name;
        int32_t preInit, initialInit, guiInit;
        bool failWindow;
        int32_t expectedExit;
        std::vector<std::string> expectedCalls;
    };
    // FinalShutdown is told how far the start came: 1 after InitialInit failed, 2 after the
    // window, 3 after GUIInit, and 0 after a normal run. A failed PreInit gets no FinalShutdown,
    // and GUIShutdown is called only when GUIInit has succeeded. The failing step's own result
    // becomes the exit code, except for the window, which gives -1.
    const std::vector<Case> cases = {
        {"PreInit fails", 5, 0, 0, false, 5, {"PreInit"}},
        {"InitialInit fails", 0, 7, 0, false, 7, {"PreInit", "InitialInit", "FinalShutdown(1)"}},
        {"window fails", 0, 0, 0, true, -1, {"PreInit", "InitialInit", "FinalShutdown(2)"}},
        {"GUIInit fails", 0, 0, 9, false, 9, {"PreInit", "InitialInit", "GUIInit", "FinalShutdown(3)"}},
        {"quit 3 in Update",
         0,
         0,
         0,
         false,
         3,
         {"PreInit", "InitialInit", "GUIInit", "GUIShutdown", "FinalShutdown(0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
        Lighting::Fake::Options lights;
        lights.led = true;
        Lighting::Fake::Install(lights);
        // Set in each round, also to false, so that the failing window does not carry over to the
        // next case.
        Window::SetFailCreateWindow(c.failWindow);
        FakeApp app;
        app.preInitResult = c.preInit;
        app.initialInitResult = c.initialInit;
        app.guiInitResult = c.guiInit;
        // Only the last case gets as far as a tick; the others end before this hook can run.
        QuitAtTick(app, 1, 3);
        EXPECT_EQ(Run(app), c.expectedExit);
        EXPECT_EQ(app.calls, c.expectedCalls);
        // Whatever the way out, the lighting taken at start is given back.
        const std::vector<std::string> lightCalls = Lighting::Fake::GetCalls();
        EXPECT_NE(std::find(lightCalls.begin(), lightCalls.end(), "LogiLedRestoreLighting()"), lightCalls.end());
        EXPECT_FALSE(Window::IsWindow(app.m_machine.mainWindow));
        if (c.failWindow)
        {
            // The failure is reported exactly once, with kind 6.
            EXPECT_EQ(app.reportedKinds, std::vector<int32_t>{6});
        }
    }
}

TEST_F(RunSequence, NoDocumentsFolderStopsBeforePreInit)
{
    Lighting::Fake::Options lights;
    lights.led = true;
    Lighting::Fake::Install(lights);
    Window::SetDocumentsFolderUnavailableForTests(true);
    FakeApp app;
    const int32_t result = Run(app);
    // Put back before the first expectation, as the switch belongs to the process and not to this
    // test.
    Window::SetDocumentsFolderUnavailableForTests(false);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(app.calls.empty());
    // The exit code is the same as for a failed window; the reported kind tells them apart, 4 here
    // and 6 there.
    EXPECT_EQ(app.reportedKinds, std::vector<int32_t>{4});
    const std::vector<std::string> lightCalls = Lighting::Fake::GetCalls();
    EXPECT_NE(std::find(lightCalls.begin(), lightCalls.end(), "LogiLedRestoreLighting()"), lightCalls.end());
}

TEST_F(RunSequence, TimesEveryStepButPreInit)
{
    FakeApp app;
    QuitAtTick(app, 1, 0);
    ASSERT_EQ(Run(app), 0);
    const auto timings = HostTest::EventsNamed("AppHost", "Timings");
    // One record for each timed step, in the order the steps ran.
    ASSERT_EQ(timings.size(), 4u);
    const char* const operations[] = {"InitialInit", "GUIInit", "GUIShutdown", "FinalShutdown"};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(operations[i]);
        EXPECT_EQ(timings[i].kind, 4);
        EXPECT_STREQ(timings[i].slots[4].name, "Session");
        EXPECT_EQ(timings[i].slots[4].type, Telemetry::EventRecord::kUInt64);
        // The step's name is the name of the value, not a value itself, so a reader looks the time
        // up by the name of the step.
        EXPECT_STREQ(timings[i].slots[5].name, operations[i]);
        EXPECT_EQ(timings[i].slots[5].type, Telemetry::EventRecord::kFloat);
        EXPECT_NE(timings[i].GetUInt64("Session"), 0u);
    }
    EXPECT_TRUE(HostTest::EventsNamed("AppHost", "PreInit").empty());
}

TEST_F(RunSequence, FillsFactsAndSettingsBeforePreInit)
{
    FakeApp app;
    AppHost::MachineInfo seenMachine{};
    AppHost::Settings seenSettings{};
    // Copied inside PreInit because later steps change these structures. FakeApp has by then set
    // the temp heap size, the job thread count and the clearing of logs, so these three are not
    // the host's defaults here.
    app.onPreInit = [&](FakeApp& a) {
        seenMachine = a.m_machine;
        seenSettings = a.m_settings;
    };
    QuitAtTick(app, 1, 0);
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(seenMachine.screenWidth, 1920);
    EXPECT_EQ(seenMachine.screenHeight, 1080);
    EXPECT_FLOAT_EQ(seenMachine.dpiScale, 1.0f);
    // No window yet: it is created after InitialInit.
    EXPECT_EQ(seenMachine.mainWindow, 0u);
    EXPECT_EQ(seenMachine.inputDeviceFlags, AppHost::kInputMouse);
    EXPECT_EQ(seenMachine.argumentCount, 1);
    EXPECT_EQ(std::u16string(seenMachine.documentsFolder), Platform::Utf8ToUtf16(home.Documents()));
    EXPECT_EQ(seenSettings.renderWidth, 960);
    EXPECT_EQ(seenSettings.displayOrientations, 15u);
    EXPECT_EQ(std::u16string(seenSettings.caption), u"UNTITLED");
    EXPECT_EQ(std::u16string(seenSettings.logFolder), Platform::Utf8ToUtf16(home.Documents() + "/VlqTechLogs"));
    // The executable's own version is read; the changelist is never left at random.
    EXPECT_TRUE(AppHost::ReadFileVersion(nullptr, seenMachine.executablePath));
}

TEST_F(RunSequence, TickIntervalTopsUpEachTickWithSleep)
{
    struct Case
    {
        double updateMs;
        std::vector<uint32_t> expectedSleeps;
        double expectedSeconds; // of tick 3
    };
    // The loop sleeps for what is left of the interval. Before tick 1 nothing has been used, so it
    // sleeps 16 ms. An update of 5 ms leaves 16 - 5 = 11, and tick 3 measures 5 + 11 = 16 ms. An
    // update of 20 ms leaves nothing, so there is no second sleep and the tick counts its full 20
    // ms.
    const Case cases[] = {
        {5.0, {16, 11, 11}, 0.016},
        {20.0, {16}, 0.020},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.updateMs);
        HostTest::ResetAll();
        FakeClock fake;
        AppHost::SetTimeSource(&fake);
        FakeApp app;
        app.onPreInit = [](FakeApp& a) { a.m_settings.tickInterval = 16; };
        app.onUpdate = [&](FakeApp&, const AppHost::TickInfo& tick) {
            fake.AdvanceMs(c.updateMs);
            // The quit comes in the last tick, and no sleep follows it; a fourth sleep would show
            // up in the list.
            if (tick.tickNumber == 3)
                AppHost::RequestQuit(0);
        };
        ASSERT_EQ(Run(app), 0);
        ASSERT_EQ(app.ticks.size(), 3u);
        EXPECT_EQ(fake.sleeps, c.expectedSleeps);
        EXPECT_NEAR(app.ticks[2].seconds, c.expectedSeconds, 1e-9);
        EXPECT_EQ(app.ticks[0].tickNumber, 1u);
        EXPECT_EQ(app.ticks[2].tickNumber, 3u);
    }
}

namespace
{
// Puts the window display in place for a scope (none when not windowed).
struct RunSequenceWindowed
{
    explicit RunSequenceWindowed(bool windowed)
    {
        if (windowed)
            Window::Detail::SetDisplayBackend(&display);
    }
    // The body runs before the display member is destroyed, so the window layer never points at a
    // dead display. Without a window it clears a slot that was not set here.
    ~RunSequenceWindowed() { Window::Detail::SetDisplayBackend(nullptr); }
    WindowTest::QuietDisplay display;
};
} // namespace

// A fixed tick length replaces what the clock measured (pacing unchanged) in a headless run; a
// value that is no tick length, or a window, leaves the clock's.
TEST_F(RunSequence, FixedTickLengthReplacesTheMeasuredOne)
{
    struct Case
    {
        const char* value;
        bool windowed;
        double expectedSeconds;
    };
    // The value has to be a whole text that reads as a number within range: 25ms, 0, -5 and 20000
    // are all ignored and leave the measured 20 ms. The last row holds a good value, which a
    // window makes the loop ignore.
    const Case cases[] = {
        {"25", false, 0.025}, {nullptr, false, 0.020}, {"0", false, 0.020}, {"25ms", false, 0.020},
        {"-5", false, 0.020}, {"20000", false, 0.020}, {"25", true, 0.020},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + (c.windowed ? " in a window" : ""));
        WindowTest::ScopedEnv fixed("AUREVANT_FIXED_TICK_MS", c.value);
        HostTest::ResetAll();
        RunSequenceWindowed display(c.windowed);
        FakeClock fake;
        AppHost::SetTimeSource(&fake);
        FakeApp app;
        // The interval is shorter than the 20 ms update, so the loop sleeps once, before tick 1.
        // The sleeps are the same in all rows, which shows that pacing still follows the clock
        // when the tick length is fixed.
        app.onPreInit = [](FakeApp& a) { a.m_settings.tickInterval = 16; };
        bool saidFixed = false;
        app.onUpdate = [&](FakeApp&, const AppHost::TickInfo& tick) {
            fake.AdvanceMs(20.0);
            // Read inside a tick, since the question is what the loop says while it runs.
            saidFixed = AppHost::IsTickLengthFixed();
            if (tick.tickNumber == 3)
                AppHost::RequestQuit(0);
        };
        ASSERT_EQ(Run(app), 0);
        ASSERT_EQ(app.ticks.size(), 3u);
        EXPECT_EQ(fake.sleeps, std::vector<uint32_t>{16});
        EXPECT_EQ(saidFixed, c.expectedSeconds != 0.020) << "the loop says whether its ticks are fixed";
        // Starts with tick 2, the first that has an update before it to measure.
        EXPECT_NEAR(app.ticks[1].seconds, c.expectedSeconds, 1e-9);
        EXPECT_NEAR(app.ticks[2].seconds, c.expectedSeconds, 1e-9);
    }
}

// AUREVANT_MAX_TICK_MS caps what a tick counts and keeps the clock's time below the cap; the
// fixed tick wins over it; a window or an unreadable value keeps the clock.
TEST_F(RunSequence, MaxTickLengthCapsTheMeasuredOne)
{
    struct Case
    {
        const char* maxTick;
        const char* fixedTick;
        bool windowed;
        double expectedSeconds;
    };
    // The update takes 300 ms. A cap of 200 gives 200, while a cap of 500 leaves 300, so the value
    // is an upper limit and not a replacement. 0 and 2s are not taken as limits. With both
    // variables set, the tick is 25 ms.
    const Case cases[] = {
        {"200", nullptr, false, 0.200}, {"500", nullptr, false, 0.300}, {nullptr, nullptr, false, 0.300},
        {"0", nullptr, false, 0.300},   {"2s", nullptr, false, 0.300},  {"200", nullptr, true, 0.300},
        {"200", "25", false, 0.025},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.maxTick ? c.maxTick : "(unset)") + (c.fixedTick ? " with a fixed tick" : "") +
                     (c.windowed ? " in a window" : ""));
        WindowTest::ScopedEnv capped("AUREVANT_MAX_TICK_MS", c.maxTick);
        WindowTest::ScopedEnv fixed("AUREVANT_FIXED_TICK_MS", c.fixedTick);
        HostTest::ResetAll();
        RunSequenceWindowed display(c.windowed);
        FakeClock fake;
        AppHost::SetTimeSource(&fake);
        FakeApp app;
        // No tick interval is set, so the measured time is the 300 ms of the update alone.
        app.onUpdate = [&](FakeApp&, const AppHost::TickInfo& tick) {
            fake.AdvanceMs(300.0);
            if (tick.tickNumber == 3)
                AppHost::RequestQuit(0);
        };
        ASSERT_EQ(Run(app), 0);
        ASSERT_EQ(app.ticks.size(), 3u);
        EXPECT_NEAR(app.ticks[1].seconds, c.expectedSeconds, 1e-9);
        EXPECT_NEAR(app.ticks[2].seconds, c.expectedSeconds, 1e-9);
    }
}

TEST_F(RunSequence, TickIntervalIsBounded)
{
    // The range is 0 to 1000 ms. Values outside it are moved to the nearer end, not refused: -5
    // becomes 0 and 1001 becomes 1000.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 0},      {0, 0},       {16, 16},
                                                 {1000, 1000}, {1001, 1000}, {INT32_MAX, 1000}};
    for (const auto& [requested, expected] : cases)
    {
        AppHost::SetTickInterval(requested);
        EXPECT_EQ(AppHost::GetTickInterval(), expected) << requested;
    }
    // An options file asking for days per tick still ticks every second.
    FakeApp app;
    // The same limit must hold on this second way in, through the settings.
    app.onPreInit = [](FakeApp& a) { a.m_settings.tickInterval = INT32_MAX; };
    QuitAtTick(app, 3, 0);
    ASSERT_EQ(Run(app), 0);
    // ASSERT, because max_element on an empty list gives an iterator that must not be read.
    ASSERT_FALSE(clock.sleeps.empty());
    EXPECT_EQ(*std::max_element(clock.sleeps.begin(), clock.sleeps.end()), 1000u);
}

TEST_F(RunSequence, SlowTickOnlyAboveOneSecond)
{
    // The limit itself is not slow: exactly 1000 ms sends nothing, 1001 ms sends one event.
    for (double ms : {1000.0, 1001.0})
    {
        SCOPED_TRACE(ms);
        HostTest::ResetAll();
        FakeClock fake;
        AppHost::SetTimeSource(&fake);
        FakeApp app;
        app.onUpdate = [&](FakeApp&, const AppHost::TickInfo& tick) {
            // The time is spent in tick 2 but measured at the start of tick 3, so the event
            // carries tick number 3.
            if (tick.tickNumber == 2)
                fake.AdvanceMs(ms);
            if (tick.tickNumber == 3)
                AppHost::RequestQuit(0);
        };
        ASSERT_EQ(Run(app), 0);
        const auto slow = HostTest::EventsNamed("AppHost", "SlowTick");
        if (ms == 1000.0)
        {
            EXPECT_TRUE(slow.empty());
        }
        else
        {
            ASSERT_EQ(slow.size(), 1u);
            EXPECT_NEAR(slow[0].GetFloat("TickTime"), 1.001f, 1e-6);
            EXPECT_EQ(slow[0].GetInt64("TickNumber"), 3);
        }
    }
}

TEST_F(RunSequence, TickTimingsEverySixtyFiveThousandFiveHundredThirtySixTicks)
{
    FakeApp app;
    app.onUpdate = [&](FakeApp&, const AppHost::TickInfo& tick) {
        clock.AdvanceMs(1.0);
        // The run ends in the very tick that is due to report, so the record must be sent for that
        // tick and not one later.
        if (tick.tickNumber == 65536)
            AppHost::RequestQuit(0);
    };
    ASSERT_EQ(Run(app), 0);
    const auto timings = HostTest::EventsNamed("AppHost", "TickTimings2");
    ASSERT_EQ(timings.size(), 1u);
    // The number is a power of two, and one record in the whole run shows that no earlier tick
    // reported.
    EXPECT_EQ(timings[0].GetInt64("TickNumber"), 65536);
    // Ticks 2..65536 took 1 ms each; the timer started at tick 1.
    EXPECT_NEAR(timings[0].GetFloat("AverageTick"), 65.535 / 65536.0, 1e-7);
    // The smallest is 1 ms and not 0: tick 1, which adds no time to the average, is not taken as a
    // minimum either.
    EXPECT_NEAR(timings[0].GetFloat("MinTick"), 0.001f, 1e-7);
    EXPECT_NEAR(timings[0].GetFloat("MaxTick"), 0.001f, 1e-7);
}

TEST_F(RunSequence, ThrottleWhileInactiveSwitchesIntervalAndBack)
{
    FakeApp app;
    // Set in the hook, so that PreInit hands the host an interval of 0 for the active state and 32
    // for the inactive one.
    app.onPreInit = [](FakeApp& a) {
        a.m_settings.throttleWhileInactive = true;
        a.m_settings.inactiveTickInterval = 32;
        a.m_settings.tickInterval = 0;
    };
    std::vector<int32_t> intervals;
    app.onUpdate = [&](FakeApp& a, const AppHost::TickInfo& tick) {
        intervals.push_back(AppHost::GetTickInterval());
        // A posted message is handled between ticks, so its effect shows in the next one: tick 1
        // still reads 0, tick 2 reads 32, and the activation posted there brings tick 3 back to 0.
        if (tick.tickNumber == 1)
            Window::PostMessage(a.m_machine.mainWindow, Window::WM_ACTIVATE, Window::WA_INACTIVE, 0);
        if (tick.tickNumber == 2)
            Window::PostMessage(a.m_machine.mainWindow, Window::WM_ACTIVATE, 1, 0);
        if (tick.tickNumber == 3)
            AppHost::RequestQuit(0);
    };
    ASSERT_EQ(Run(app), 0);
    EXPECT_EQ(intervals, (std::vector<int32_t>{0, 32, 0}));
    // The update takes no time on this clock, so the one throttled pass sleeps the full 32 ms.
    // Intervals of 0 do not sleep.
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{32});
}

TEST_F(RunSequence, CloseEndsTheRunUnlessKept)
{
    for (bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
        FakeApp app;
        app.keepRunningOnClose = keep;
        app.onUpdate = [](FakeApp& a, const AppHost::TickInfo& tick) {
            if (tick.tickNumber == 1)
                Window::PostMessage(a.m_machine.mainWindow, Window::WM_CLOSE, 0, 0);
            // Ends the run that was kept going. Code 4 differs from the 0 of a close, so the
            // result tells which of the two ended it.
            if (tick.tickNumber == 5)
                AppHost::RequestQuit(4);
        };
        const int32_t result = Run(app);
        // A close that is not kept ends after tick 2 with code 0; a kept one runs on.
        EXPECT_EQ(result, keep ? 4 : 0);
        // This counts calls of Update. The close posted in tick 1 is handled before the second
        // call, so a run that is not kept has 1.
        EXPECT_EQ(app.ticks.size(), keep ? 5u : 1u);
    }
}

// A host script that cannot run ends the run with the start-up script code before the
// application starts: the run it was to drive would have nothing to end it. A script that
// can run drives the run (here its close ends it).
TEST_F(RunSequence, HostScriptThatCannotRunEndsTheRunWithThree)
{
    const std::string folder = home.Path() + "/scripts";
    std::filesystem::create_directories(folder);
    struct Case
    {
        const char* name;
        const char* text; // null: no file is written
        int32_t exitCode;
        const char* error; // after "host script not run: <file>"
    };
    const Case cases[] = {
        {"a bad line", "10 WM_KEYDOWN VK_T\nthis is not a line\n", 3,
         ":2: expected <tick> <message> [wParam [lParam]]: this is not a line"},
        {"a tick in the past", "0 WM_CLOSE\n", 3, ":1: bad tick: 0 WM_CLOSE"},
        {"a tick before the first", "-4 WM_CLOSE\n", 3, ":1: bad tick: -4 WM_CLOSE"},
        {"a missing file", nullptr, 3, ": cannot be read"},
        {"a folder", "", 3, ": cannot be read"},
        {"no file named", "", 3, ""},
        {"a script that runs", "3 WM_CLOSE\n", 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
        // The loop variable is a reference into the array, so the difference is the index of the
        // case and gives each one its own file.
        std::string path = folder + "/" + std::to_string(&c - cases) + ".hostscript";
        const bool named = std::string(c.name) != "no file named";
        // A folder in the script's place: the path exists but cannot be read as a file.
        if (std::string(c.name) == "a folder")
            std::filesystem::create_directories(path);
        else if (c.text)
            std::ofstream(path) << c.text;
        FakeApp app;
        // A run that is not ended by the script ends here, not never.
        QuitAtTick(app, 50, 99);
        static char program[] = "aurevant6";
        static char option[] = "-HostScript";
        char* argv[] = {program, option, path.data(), nullptr};
        testing::internal::CaptureStderr();
        // This goes through Run, which handles the option, and not through the fixture's method.
        // With a count of 2 the path is still in the array but beyond the count, so the host has
        // to say that the option names no file.
        const int32_t result = AppHost::Run(named ? 3 : 2, argv, &app);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.exitCode);
        if (c.error)
        {
            const std::string expected = named ? "aurevant6: host script not run: " + path + c.error
                                               : "aurevant6: host script not run: -HostScript names no file";
            // The newline is part of the search, so nothing may follow the expected message on its
            // line.
            EXPECT_NE(stderrText.find(expected + "\n"), std::string::npos) << stderrText;
            EXPECT_TRUE(app.calls.empty()) << "the application never starts";
        }
        else
            EXPECT_EQ(app.ticks.size(), 2u) << "closed at the start of tick 3";
    }
}

TEST_F(RunSequence, SignalFlagBecomesSessionEndAndNormalExit)
{
    FakeApp app;
    app.onUpdate = [](FakeApp&, const AppHost::TickInfo& tick) {
        // Only the flag is set, as a signal handler would do; the loop has to notice it between
        // ticks. Here it does so before tick 3, which leaves two ticks.
        if (tick.tickNumber == 2)
            AppHost::GetEndSessionFlag().store(true);
        // A way out if the flag goes unnoticed: code 9 would then fail the test instead of leaving
        // it to run on.
        if (tick.tickNumber == 10)
            AppHost::RequestQuit(9);
    };
    EXPECT_EQ(Run(app), 0);
    EXPECT_EQ(app.ticks.size(), 2u);
    ASSERT_FALSE(app.events.empty());
    // The application hears of the end as its last event, and the shutdown steps then run as for a
    // normal quit.
    EXPECT_EQ(app.events.back().type, AppHost::HostEventType::SessionEnd);
    EXPECT_EQ(app.events.back().a, 1);
    EXPECT_EQ(app.calls.back(), "FinalShutdown(0)");
}

namespace
{
// The files a test run wrote ("Run<N>.log"); the host's own logs stay open across runs of
// one process and are left out.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // A missing folder sets the error and gives an empty list, which is what the first run below
    // expects of Previous. Stepping with increment keeps a failure from throwing.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.rfind("Run", 0) == 0)
            names.push_back(name);
    }
    // The order of a directory listing is not defined, so it is sorted before it is compared.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(RunSequence, EachRunKeepsTheLogsOfTheRunBeforeInPrevious)
{
    const std::string product = home.Documents() + "/My Games/Aurevant VI";
    const std::string logs = product + "/Logs";
    // A folder of the user's among the logs; it must come through all three runs untouched.
    std::filesystem::create_directories(logs + "/Keep");
    std::ofstream(logs + "/Keep/note.txt") << "mine";
    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE(run);
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
        FakeApp app;
        app.onPreInit = [&logs](FakeApp& a) {
            const std::u16string folder = Platform::Utf8ToUtf16(logs);
            std::copy(folder.begin(), folder.end(), a.m_settings.logFolder);
            // Has to be set here, because FakeApp turns it off just before the hook runs.
            a.m_settings.clearLogFolderAtStart = true;
        };
        app.onUpdate = [&logs, run](FakeApp&, const AppHost::TickInfo&) {
            // Written during the run, after the start has moved the older logs away, so it stays
            // until the next start.
            std::ofstream(logs + "/Run" + std::to_string(run) + ".log") << run;
            AppHost::RequestQuit(0);
        };
        ASSERT_EQ(Run(app), 0);
        EXPECT_EQ(FilesIn(logs), std::vector<std::string>{"Run" + std::to_string(run) + ".log"});
        // Previous holds one run and not a history: run 2 finds Run1.log there, and run 3 finds
        // only Run2.log.
        const std::vector<std::string> previous =
            run == 1 ? std::vector<std::string>{} : std::vector<std::string>{"Run" + std::to_string(run - 1) + ".log"};
        EXPECT_EQ(FilesIn(logs + "/Previous"), previous);
        EXPECT_TRUE(std::filesystem::exists(logs + "/Keep/note.txt"));
    }
    Platform::SetLogRoot(nullptr);
}

TEST_F(RunSequence, LogFolderOutsideTheProductFolderIsLeftAlone)
{
    // The host's own default (documents + "/VlqTechLogs"), the product folder itself, and a
    // path that only seems to lie inside it.
    const std::string product = home.Documents() + "/My Games/Aurevant VI";
    std::filesystem::create_directories(product);
    // The last two begin with the product folder but lead out of it once resolved: Logs/../.. ends
    // in My Games, above the product. Comparing the beginning of the text would let them through.
    for (const std::string& logs :
         {home.Documents() + "/VlqTechLogs", product, product + "/../Elsewhere", product + "/Logs/../.."})
    {
        SCOPED_TRACE(logs);
        std::filesystem::create_directories(logs);
        std::ofstream(logs + "/user.txt") << "keep me";
        HostTest::ResetAll();
        AppHost::SetTimeSource(&clock);
        FakeApp app;
        app.onPreInit = [&logs](FakeApp& a) {
            const std::u16string folder = Platform::Utf8ToUtf16(logs);
            std::copy(folder.begin(), folder.end(), a.m_settings.logFolder);
            // Clearing is asked for, so only the place of the folder keeps the user's file where
            // it is.
            a.m_settings.clearLogFolderAtStart = true;
        };
        QuitAtTick(app, 1, 0);
        ASSERT_EQ(Run(app), 0);
        EXPECT_TRUE(std::filesystem::exists(logs + "/user.txt"));
        // Nothing may be added either, so no Previous folder appears in a folder that is left
        // alone.
        EXPECT_FALSE(std::filesystem::exists(logs + "/Previous"));
    }
    Platform::SetLogRoot(nullptr);
}
