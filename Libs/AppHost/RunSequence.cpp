// The run sequence: machine facts, the application's nine operations in their fixed order,
// and the exit codes.
#include "AppHost/AppHost.h"
#include "AppHost/Devices.h"
#include "AppHost/DisplayChoice.h"
#include "AppHost/HostState.h"
#include "AppHost/MachineFacts.h"
#include "AppHost/MainWindow.h"

#include "Platform/Directories.h"
#include "Platform/Log.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Platform/Utf.h"
#include "Window/HostScript.h"
#include "Window/KnownFolders.h"

#include "Platform/System/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace AppHost
{
namespace
{
// Takes an application from its command line to its exit code and holds the state that the host
// shares. Run removes the host's own options, sets up script and display, and passes the rest to
// RunApplication. That gathers machine facts, derives default settings from them, lets the
// application change them in PreInit, then starts up, loops and shuts down. g_state is the record
// behind GetHostState and is reset for each run, apart from the display hooks. Signals only raise
// g_endSession, and guard objects undo their part on every return after their declaration.
constinit HostState g_state{};
// Atomic because a signal handler writes it while normal code reads it.
std::atomic<bool> g_endSession{false};
// Points at a local variable of Run, so it is valid only while Run is active; null means no
// script.
Window::HostScript* g_script = nullptr;

// Counts nanoseconds on CLOCK_MONOTONIC, so setting the wall clock does not disturb measured
// intervals.
class MonotonicClock final : public ITimeSource
{
public:
    int64_t GetCounter() override
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    int64_t GetFrequency() override { return 1000000000; }
    // An interrupted sleep writes the time left back into duration, so the loop continues with the
    // remainder and does not start over. 1500 ms is split into 1 s and 500000000 ns, because
    // tv_nsec must stay below one second.
    void Sleep(uint32_t milliseconds) override
    {
        timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
        // A signal that ends the run also ends the sleep.
        while (clock_nanosleep(CLOCK_MONOTONIC, 0, &duration, &duration) == EINTR)
        {
            if (g_endSession.load(std::memory_order_relaxed))
                break;
        }
    }
};

// Built on first use: the clock's virtual destructor would otherwise be registered at load.
MonotonicClock& Monotonic()
{
    static MonotonicClock clock;
    return clock;
}
// Not owned; null selects the monotonic clock.
ITimeSource* g_timeSource = nullptr;
bool g_seedFixed = false;
uint32_t g_fixedSeed = 0;

// Copies at most capacity - 1 units and always terminates, so capacity must be at least 1. Null
// text gives an empty string, and a capacity of 4 cuts "ABCDE" to "ABC".
void CopyWide(char16_t* destination, size_t capacity, const char16_t* text)
{
    size_t n = 0;
    while (text && text[n] && n + 1 < capacity)
    {
        destination[n] = text[n];
        ++n;
    }
    destination[n] = u'\0';
}

void CopyUtf8ToWide(char16_t* destination, size_t capacity, const std::string& text)
{
    CopyWide(destination, capacity, Platform::Utf8ToUtf16(text).c_str());
}

// Signals end the run like the end of a session; SIGPIPE is ignored so a closed peer never
// kills the program.
struct SignalGuard
{
    struct sigaction oldTerm
    {
    }, oldInt{}, oldHup{};

    // Very little is allowed inside a signal handler, so it only stores the flag and leaves the
    // shutdown to normal code.
    static void OnSignal(int) { g_endSession.store(true, std::memory_order_relaxed); }

    // Keeps the former actions for SIGTERM, SIGINT and SIGHUP so that the destructor can put them
    // back.
    SignalGuard()
    {
        std::signal(SIGPIPE, SIG_IGN);
        struct sigaction action
        {
        };
        action.sa_handler = &SignalGuard::OnSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, &oldTerm);
        sigaction(SIGINT, &action, &oldInt);
        sigaction(SIGHUP, &action, &oldHup);
    }
    ~SignalGuard()
    {
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGHUP, &oldHup, nullptr);
    }
};

void QueueTiming(const char* operation, double seconds)
{
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "AppHost");
    Telemetry::EventRecord::SetName(record, "Timings");
    Telemetry::EventRecord::AddUInt64(record, "Session", EXP_GetTelemetrySessionHash());
    Telemetry::EventRecord::AddFloat(record, operation, static_cast<float>(seconds));
    Telemetry::QueueEvent(record);
}

// Measures with whatever source GetTimeSource gives, fetched once so that both readings come from
// the same clock. The result is stored in a variable, so the call must return a value.
template <typename Call> auto Timed(const char* operation, Call call)
{
    ITimeSource& clock = GetTimeSource();
    const int64_t start = clock.GetCounter();
    auto result = call();
    const double seconds = static_cast<double>(clock.GetCounter() - start) / static_cast<double>(clock.GetFrequency());
    QueueTiming(operation, seconds);
    return result;
}

void QueueOsEvent()
{
    utsname name{};
    if (uname(&name) != 0)
        return;
    unsigned major = 0, minor = 0, build = 0;
    // Scanning stops at the first mismatch and the remaining numbers stay 0: "6.8.12-generic"
    // gives 6, 8 and 12, while "6.8-rc1" leaves the build at 0.
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "OS");
    Telemetry::EventRecord::AddUInt64(record, "MajorVersion", major);
    Telemetry::EventRecord::AddUInt64(record, "MinorVersion", minor);
    Telemetry::EventRecord::AddUInt64(record, "BuildNumber", build);
    Telemetry::QueueEvent(record);
}

uint32_t ProcessorCount()
{
    return Platform::GetProcessorCount();
}

// Has to run before FillSettingsDefaults and PrimeMonitorCache, which read the screen size, DPI
// scale and processor count from here.
void FillMachineFacts(IApplication& application, int32_t argc, char** argv)
{
    MachineInfo& machine = application.m_machine;
    const Window::DisplayFacts facts = Window::GetDisplayFacts();
    const float dpiScale = static_cast<float>(facts.dpi) * (1.0f / 96.0f);
    // 96 DPI is scale 1. 144 DPI gives 1.5, while 72 DPI gives 0.75 and is raised to 1.
    machine.dpiScale = dpiScale < 1.0f ? 1.0f : dpiScale;
    machine.processorCount = ProcessorCount();
    machine.argumentCount = argc;
    machine.argumentVector = argv;
    machine.screenWidth = Window::GetScreenWidth();
    machine.screenHeight = Window::GetScreenHeight();
    machine.mainWindow = 0;
    machine.clientWidth = 0;
    machine.clientHeight = 0;
    machine.languageCode = GetLanguageCode(GetKeyboardLanguageIdentifier());
    machine.dragThreshold = std::abs(facts.dragX);
    machine.maximumTouchPoints = facts.maximumTouches;
    machine.lightingPresent = false;
    machine.arxPresent = false;
}

void FillInputFlags(MachineInfo& machine)
{
    const Window::DisplayFacts facts = Window::GetDisplayFacts();
    uint32_t flags = 0;
    if (facts.mousePresent)
        flags |= kInputMouse;
    if (facts.digitizer & 0x3) // integrated or external touch
        flags |= kInputTouch;
    if (facts.digitizer & 0xC) // integrated or external pen
        flags |= kInputPen;
    machine.inputDeviceFlags = flags;
    machine.maximumTouchPoints = facts.maximumTouches;
}

// Resets the whole record first, so anything stored in the settings earlier is lost;
// RunApplication therefore fills in the folders afterwards. PreInit can still change these values.
void FillSettingsDefaults(IApplication& application)
{
    Settings& settings = application.m_settings;
    const MachineInfo& machine = application.m_machine;
    settings = Settings{};
    // 8 processors give 8 job threads, 32 give 16.
    settings.jobThreadCount = machine.processorCount < 16 ? static_cast<int32_t>(machine.processorCount) : 16;
    settings.jobCapacity = 4096;
    settings.tempHeapSize = 16777216;
    settings.tickInterval = 0;
    settings.displayOrientations = 15;
    // Half the screen each way: 1920 x 1080 gives 960 x 540.
    settings.renderWidth = machine.screenWidth / 2;
    settings.renderHeight = machine.screenHeight / 2;
    settings.windowScale = machine.dpiScale;
    settings.bugCollectionEnabled = true;
    CopyWide(settings.caption, kCaptionCapacity, u"UNTITLED");
    CopyWide(settings.exitPrompt, kExitPromptCapacity,
             u"Are you sure you want to exit?  Any unsaved progress will be lost.");
}

// Window placement needs monitor rectangles before there is a window to ask about. The screen at
// (0, 0) stands for the monitor until CreateMainWindow finds the real one. If the primary monitor
// cannot be queried, the whole screen also serves as the work area.
void PrimeMonitorCache(const MachineInfo& machine)
{
    HostState& state = g_state;
    state.currentMonitor = 0;
    state.monitorCache = Window::MonitorInfo{};
    state.monitorCache.monitor = Window::Rect{0, 0, machine.screenWidth, machine.screenHeight};
    Window::MonitorInfo primary{};
    if (Window::GetMonitorInfo(Window::GetPrimaryMonitor(), primary))
        state.monitorCache.work = primary.work;
    else
        state.monitorCache.work = state.monitorCache.monitor;
    state.monitorCache.flags = Window::MONITORINFOF_PRIMARY;
}

// Releases the devices probed at start on every way out of the run.
struct DeviceGuard
{
    ~DeviceGuard()
    {
        StopArx();
        ReleaseDeviceLighting();
    }
};
} // namespace

HostState& GetHostState()
{
    return g_state;
}

// Display hooks are installed from outside through SetDisplayHooks, so they outlast the reset.
// Unlike the reset at the start of RunApplication, this one also lowers the end-session flag.
void ResetHostState()
{
    IDisplayHooks* hooks = g_state.displayHooks;
    g_state = HostState{};
    g_state.displayHooks = hooks;
    g_state.lighting.specialDevice = -1;
    g_endSession.store(false);
}

std::atomic<bool>& GetEndSessionFlag()
{
    return g_endSession;
}

Window::HostScript* GetHostScript()
{
    return g_script;
}

bool IsHostScriptRunning()
{
    return g_script != nullptr;
}

// Writes to stderr first, so an error shows even when no application is set. The wide text is a
// local string, valid only during the ReportError call.
void ReportHostError(const char* text, int32_t kind, int64_t value)
{
    std::fprintf(stderr, "aurevant6: %s (error kind %d, value %lld)\n", text, kind, static_cast<long long>(value));
    if (g_state.application)
    {
        const std::u16string wide = Platform::Utf8ToUtf16(text);
        g_state.application->ReportError(wide.c_str(), ErrorInfo{kind, value});
    }
}

// Without an application the event counts as not handled.
bool SendHostEvent(HostEvent& event)
{
    return g_state.application ? g_state.application->HandleEvent(event) : false;
}

void SetDisplayHooks(IDisplayHooks* hooks)
{
    g_state.displayHooks = hooks;
}

// Only the pointer is kept, so the source must live as long as it is set. Null returns to the
// monotonic clock.
void SetTimeSource(ITimeSource* source)
{
    g_timeSource = source;
}

ITimeSource& GetTimeSource()
{
    return g_timeSource ? *g_timeSource : Monotonic();
}

// A non-empty environment variable wins, then the fixed test seed, then the clock in milliseconds.
// The monotonic clock is read directly, so a source given to SetTimeSource has no influence on the
// seed.
uint32_t GetProgramSeed()
{
    // Base 0 lets the prefix decide: "16", "0x10" and "020" all give 16. Text that does not start
    // with a number gives 0.
    if (const char* text = std::getenv("AUREVANT_SEED"); text && *text)
        return static_cast<uint32_t>(std::strtoul(text, nullptr, 0));
    if (g_seedFixed)
        return g_fixedSeed;
    return static_cast<uint32_t>(Monotonic().GetCounter() / 1000000);
}

void SetProgramSeedForTests(bool fixed, uint32_t seed)
{
    g_seedFixed = fixed;
    g_fixedSeed = seed;
}

IApplication* GetApplication()
{
    return g_state.application;
}

// Only records the request; the teardown happens in RunApplication, which returns this code at its
// end. A later call replaces the code.
void RequestQuit(int32_t exitCode)
{
    g_state.exitCode = exitCode;
    g_state.quit = true;
}

namespace
{
// Test runs of the whole program may cap every interval a state asks for
// (AUREVANT_TEST_MAX_TICK_MS): the states' own pacing is kept, only the waiting shrinks.
int32_t TestTickCap()
{
    // Evaluated once per process, so later changes to the environment have no effect. -1 means no
    // cap, while 0 is a valid one.
    static const int32_t cap = [] {
        const char* text = std::getenv("AUREVANT_TEST_MAX_TICK_MS");
        if (!text || !*text)
            return -1;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number: "5" is accepted, "5ms" and "-1" are not. Limiting the
        // value before the cast keeps a large one in range.
        return *end == '\0' && value >= 0 ? static_cast<int32_t>(std::min<long>(value, kMaxTickInterval)) : -1;
    }();
    return cap;
}
} // namespace

void SetTickInterval(int32_t milliseconds)
{
    const int32_t cap = TestTickCap();
    // With a cap of 5, a request for 16 becomes 5 and one for 2 stays 2; the clamp is applied to
    // that result.
    g_state.tickInterval = ClampTickInterval(cap >= 0 ? std::min(milliseconds, cap) : milliseconds);
}

int32_t GetTickInterval()
{
    return g_state.tickInterval;
}

bool IsTickLengthFixed()
{
    return g_state.fixedTick > 0.0;
}

// The message goes to stderr and Startup.log, under the application's caption if there is one.
// Null text is shown as an empty message, and the result is 1 in every case.
int32_t ShowErrorMessage(const char16_t* text)
{
    std::string caption = "UNTITLED";
    if (g_state.application)
        caption = Platform::Utf16ToUtf8(g_state.application->m_settings.caption);
    const std::string message = text ? Platform::Utf16ToUtf8(text) : std::string();
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), message.c_str());
    Platform::LogLinePrintf(u"Startup.log", " %s: %s\r\n", caption.c_str(), message.c_str());
    return 1;
}

// Collects the remaining arguments in a vector of its own and leaves argv unchanged. That vector
// lives until Run returns, so machine.argumentVector is valid only that long.
int32_t Run(int32_t argc, char** argv, IApplication* application)
{
    // Argument 0 is the program path as main() got it; host options are taken out here.
    std::vector<char*> arguments;
    static char emptyProgram[] = "";
    arguments.push_back(argc > 0 && argv && argv[0] ? argv[0] : emptyProgram);
    Window::HostScript script;
    bool haveScript = false;
    DisplayRequest display;
    for (int32_t i = 1; i < argc && argv; ++i)
    {
        if (ReadDisplayOption(argv[i], display))
            continue;
        // Catching the option in last place here keeps argv[i + 1] in the next branch within
        // bounds.
        if (std::strcmp(argv[i], "-HostScript") == 0 && i + 1 == argc)
        {
            std::fprintf(stderr, "aurevant6: host script not run: -HostScript names no file\n");
            return kExitScriptNotRun;
        }
        if (std::strcmp(argv[i], "-HostScript") == 0)
        {
            // A run it was to drive would otherwise go on with nothing to end it.
            std::string error;
            if (!script.Load(argv[i + 1], error))
            {
                std::fprintf(stderr, "aurevant6: host script not run: %s\n", error.c_str());
                return kExitScriptNotRun;
            }
            haveScript = true;
            ++i;
            continue;
        }
        // The program path is already in the vector, so kMaxArguments further arguments fit; those
        // after that are dropped.
        if (static_cast<int32_t>(arguments.size()) <= kMaxArguments)
            arguments.push_back(argv[i]);
    }
    // The list ends with a null pointer as main's does, and the count passed on leaves it out.
    arguments.push_back(nullptr);
    g_script = haveScript ? &script : nullptr;
    // Comes before RunApplication, which reads the screen size and DPI among its first steps.
    StartRequestedDisplay(display);
    const int32_t result = RunApplication(static_cast<int32_t>(arguments.size()) - 1, arguments.data(), application);
    StopRequestedDisplay();
    g_script = nullptr;
    return result;
}

int32_t RunApplication(int32_t argc, char** argv, IApplication* application)
{
    // 1-2.
    if (!application)
        return -2;
    {
        IDisplayHooks* hooks = g_state.displayHooks;
        g_state = HostState{};
        g_state.displayHooks = hooks;
        g_state.lighting.specialDevice = -1;
    }
    g_state.application = application;
    // Declared before the other guards and so destroyed last: g_state.application is still set
    // while the devices are released and the signal actions restored.
    struct ApplicationScope
    {
        ~ApplicationScope() { g_state.application = nullptr; }
    } applicationScope;

    // 3. The heap mode and DPI awareness have no counterpart here.
    SignalGuard signals;

    // 4-5.
    FillMachineFacts(*application, argc, argv);
    MachineInfo& machine = application->m_machine;
    const std::string executable = GetExecutablePath();
    CopyUtf8ToWide(machine.executablePath, kPathCapacity, executable);
    ReadFileVersion(&machine.fileVersion, machine.executablePath);

    // 6. From here on, every way out releases the lighting and the Arx applet.
    DeviceGuard devices;
    ProbeDeviceLighting();

    // 7-9.
    FillInputFlags(machine);
    g_state.pointerInput = false;
    PrimeMonitorCache(machine);

    // 10-11.
    FillSettingsDefaults(*application);
    Settings& settings = application->m_settings;
    {
        // "/opt/app/game" gives "/opt/app". Without a slash the folder stays empty, and step 16
        // then leaves the working directory alone.
        const size_t slash = executable.rfind('/');
        CopyUtf8ToWide(settings.executableFolder, kPathCapacity,
                       slash == std::string::npos ? std::string() : executable.substr(0, slash));
    }

    // 12. Without a documents folder every path would hang off "/": stop here.
    std::string documents;
    if (!Window::GetDocumentsFolder(documents))
    {
        ReportHostError("The documents folder could not be found (no HOME and no password entry).", 4, ENOENT);
        return -1;
    }
    CopyUtf8ToWide(machine.documentsFolder, kPathCapacity, documents);
    CopyUtf8ToWide(settings.logFolder, kPathCapacity, documents + "/VlqTechLogs");

    // 13. No accessibility short-cut keys to save.

    // 14.
    const int32_t preInit = application->PreInit();
    // Nothing common has been started yet, so a nonzero result returns at once, without
    // FinalShutdown or ShutdownCommon.
    if (preInit != 0)
    {
        std::fprintf(stderr, "aurevant6: PreInit ended the run with %d\n", preInit);
        return preInit;
    }

    // 15.
    SetTickInterval(settings.tickInterval);
    // Takes the value after cap and clamp, not the raw setting.
    g_state.savedTickInterval = g_state.tickInterval;

    // 16.
    if (settings.executableFolder[0])
    {
        Platform::CreateDirectories(settings.executableFolder);
        const std::string folder = Platform::Utf16ToUtf8(settings.executableFolder);
        if (chdir(folder.c_str()) != 0)
        {
            // errno is read while the arguments are evaluated, before the output in
            // ReportHostError can change it.
            ReportHostError("SetCurrentDirectory failed.", 1, errno);
            return -2;
        }
    }

    // 17-18.
    QueueOsEvent();
    SetAutoRotation(settings.displayOrientations);

    // 19.
    if (!InitCommon(machine, settings))
    {
        // ShutdownCommon also follows a failed InitCommon, so it has to cope with a start-up that
        // stopped part way. FinalShutdown is left out because InitialInit has not run.
        ReportHostError("The common start-up failed.", 0, 0);
        ShutdownCommon();
        return -1;
    }
    LogDisplayChoice();

    // 20.
    const int32_t initialInit = Timed("InitialInit", [&] { return application->InitialInit(); });
    // The number given to FinalShutdown tells how far the run came: 1 when InitialInit failed, 2
    // when there is no window, 3 when GUIInit failed, and 0 after the main loop.
    if (initialInit != 0)
    {
        std::fprintf(stderr, "aurevant6: InitialInit failed with %d\n", initialInit);
        application->FinalShutdown(1);
        ShutdownCommon();
        return initialInit;
    }

    // 21.
    g_state.bypass = true;
    // After a failure the stored handle is still 0, so DestroyMainWindow merely releases the
    // cursor clip.
    if (!CreateMainWindow())
    {
        DestroyMainWindow();
        application->FinalShutdown(2);
        ShutdownCommon();
        return -1;
    }

    // The pad's first probe starts SDL's controller support, which sets an SDL hint: SDL's hints
    // are not guarded, and the init job GUIInit starts reads them on a worker as it opens the
    // sound device.
    ProbeController();

    // 22.
    const int32_t guiInit = Timed("GUIInit", [&] { return application->GUIInit(); });
    // Undoes the start in reverse: window, application, common part. GUIShutdown is not called for
    // a GUIInit that failed.
    if (guiInit != 0)
    {
        std::fprintf(stderr, "aurevant6: GUIInit failed with %d\n", guiInit);
        DestroyMainWindow();
        application->FinalShutdown(3);
        ShutdownCommon();
        return guiInit;
    }

    // 23. The key tables are constant; nothing to build.
    g_state.bypass = false;
    ProbeController();
    // Milliseconds to seconds: 500 becomes 0.5.
    g_state.controller.doubleClickSeconds = static_cast<float>(Window::GetDisplayFacts().doubleClickMs) * 0.001f;
    StartArx();

    // 24.
    MainLoop();

    // 25-26.
    g_state.bypass = true;
    // The window still exists while the application closes its GUI. The result is dropped, since
    // the exit code comes from g_state.
    Timed("GUIShutdown", [&] { return application->GUIShutdown(); });
    DestroyMainWindow();
    SetAccessibilityShortcuts(true);

    // 27-28.
    Timed("FinalShutdown", [&] {
        application->FinalShutdown(0);
        // Gives Timed a value to store; nobody reads it.
        return 0;
    });
    ShutdownCommon();

    // 29 happens as `devices` goes out of scope. 30.
    return g_state.exitCode;
}
} // namespace AppHost
