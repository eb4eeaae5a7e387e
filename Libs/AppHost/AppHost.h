#pragma once
// The app host: program entry, run sequence and main loop. The host owns what is
// process-wide (machine facts, the one window, the message pump, devices) and drives the
// application through the nine operations of IApplication in a fixed order.
#include "Window/Window.h"

#include <cstdint>

namespace AppHost
{
struct HostEvent;

// Handed to Update once per tick.
struct TickInfo
{
    double seconds;      // time of the tick, sleep included
    uint64_t tickNumber; // 1 for the first tick
};

// With ReportError. Kinds: 1 setting the working folder failed, 2 allocation failure,
// 4 finding the documents folder failed, 5 registering the window class failed,
// 6 creating the main window failed.
struct ErrorInfo
{
    int32_t kind;
    int64_t value;
};

// The executable's version: four numbers and the source-control changelist (0: a local
// build; 1 when unknown).
struct FileVersion
{
    uint16_t major;
    uint16_t minor;
    uint16_t revision;
    uint16_t build;
    int32_t changelist;
};

constexpr uint32_t kPathCapacity = 260;
constexpr uint32_t kCaptionCapacity = 256;
constexpr uint32_t kExitPromptCapacity = 512;
constexpr int32_t kMaxArguments = 511; // after argument 0
// The exit code of a run whose start-up script cannot run: a host script here, the automation
// scripts in the application.
constexpr int32_t kExitScriptNotRun = 3;

// Input-device flags of MachineInfo.
constexpr uint32_t kInputMouse = 0x1;
constexpr uint32_t kInputTouch = 0x4;
constexpr uint32_t kInputPen = 0x8;

// The host's facts, filled before PreInit.
struct MachineInfo
{
    float dpiScale; // at least 1.0
    uint32_t processorCount;
    int32_t screenWidth; // the current monitor's size after a monitor change
    int32_t screenHeight;
    int32_t clientWidth; // 0 until the window exists
    int32_t clientHeight;
    int32_t maximumTouchPoints;
    int32_t dragThreshold;
    bool lightingPresent;
    bool arxPresent;
    int32_t argumentCount;
    char** argumentVector;
    Window::Handle mainWindow;
    FileVersion fileVersion;
    char16_t executablePath[kPathCapacity];
    char16_t documentsFolder[kPathCapacity];
    int32_t languageCode;      // the language codes of GetLanguageCode
    uint32_t inputDeviceFlags; // kInputMouse, kInputTouch, kInputPen
};

// Set by the host to its defaults, changed by the application in PreInit.
struct Settings
{
    int32_t jobThreadCount;
    int32_t jobCapacity;
    int32_t tempHeapSize;
    int32_t tickInterval;         // ms, 0: tick continuously
    int32_t inactiveTickInterval; // ms
    uint32_t displayOrientations; // 1 portrait, 2 portrait flipped, 4 landscape, 8 landscape flipped
    int32_t renderWidth;
    int32_t renderHeight;
    float windowScale;
    bool throttleWhileInactive;
    bool startHidden;
    bool localBuild;
    bool collectLocalBuildBugs;
    bool bugCollectionEnabled;
    bool logCollectionEnabled;
    bool clearLogFolderAtStart;
    char16_t caption[kCaptionCapacity];
    char16_t exitPrompt[kExitPromptCapacity];
    int32_t mouseGrab;  // 0 never, 1 only in full screen, 2 always
    int32_t windowMode; // 0 windowed, 1 full screen, 2 windowed without title bar
    char16_t executableFolder[kPathCapacity];
    char16_t logFolder[kPathCapacity];
    char16_t dumpFolder[kPathCapacity];
};

// The application. The host fills m_machine and m_settings before PreInit.
class IApplication
{
public:
    virtual ~IApplication() = default;
    virtual int32_t PreInit() = 0;     // non-zero ends the run with that code
    virtual int32_t InitialInit() = 0; // 0: success
    virtual int32_t GUIInit() = 0;     // 0: success
    // The record lives for the call; the handler may write its answer into it (Close).
    virtual bool HandleEvent(HostEvent& event) = 0;
    virtual void Update(const TickInfo& tick) = 0;
    virtual int32_t GUIShutdown() = 0; // ignored
    // 0 normal exit, 1 InitialInit failed, 2 the window failed, 3 GUIInit failed.
    virtual void FinalShutdown(int32_t reason) = 0;
    virtual void ReportError(const char16_t* text, const ErrorInfo& error) = 0;

    MachineInfo m_machine{};
    Settings m_settings{};
};

// The renderer's side of the window: installed by the application. With none installed
// SetScreenMode answers 0 and leaves its values as they came.
class IDisplayHooks
{
public:
    virtual ~IDisplayHooks() = default;
    virtual int32_t SetScreenMode(int32_t& width, int32_t& height, int32_t& sampleCount, int32_t& qualityLevel,
                                  int32_t& refreshRate, bool fullScreen, Window::Handle window) = 0;
    virtual void ViewResized(int32_t width, int32_t height) = 0;
    virtual void OnAppActivated() = 0;
    virtual void OnAppDeactivated() = 0;
};
void SetDisplayHooks(IDisplayHooks* hooks);

// The one clock the host reads and sleeps on; tests install a fake.
class ITimeSource
{
public:
    virtual ~ITimeSource() = default;
    virtual int64_t GetCounter() = 0;
    virtual int64_t GetFrequency() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};
// Null restores the monotonic clock.
void SetTimeSource(ITimeSource* source);
ITimeSource& GetTimeSource();

// The program's one random seed: AUREVANT_SEED when set, else a value fixed by tests,
// else the monotonic clock in milliseconds.
uint32_t GetProgramSeed();
void SetProgramSeedForTests(bool fixed, uint32_t seed);

// Runs the application with the program's arguments as main() received them (argument 0
// is the program path; at most kMaxArguments after it are passed on). Host options
// ("-HostScript <file>") are read here: one that cannot be read or parsed is named on stderr
// and the run ends with kExitScriptNotRun before the application starts. Returns the exit code.
int32_t Run(int32_t argc, char** argv, IApplication* application);
// Splits argument text in place: blanks and tabs separate, a double quote opens a token
// that runs to the next double quote. Returns the number of tokens (at most maxCount).
int32_t SplitCommandLine(char* text, char** tokens, int32_t maxCount);
// The run sequence; -2 without an application.
int32_t RunApplication(int32_t argc, char** argv, IApplication* application);
// Pumps and ticks until WM_QUIT is drained.
void MainLoop();
// Stores the exit code and ends the loop after the current tick.
void RequestQuit(int32_t exitCode);
void SetTickInterval(int32_t milliseconds);
int32_t GetTickInterval();
// True while the main loop counts every tick a fixed length (AUREVANT_FIXED_TICK_MS in a
// headless run) instead of what the clock measured.
bool IsTickLengthFixed();
// A message box becomes one line on stderr and in "Startup.log". Returns 1 (OK).
int32_t ShowErrorMessage(const char16_t* text);
// 0 on success, 1 when a pointer is missing, else the renderer's code.
int32_t ChangeResolution(int32_t* width, int32_t* height, int32_t* sampleCount, int32_t* qualityLevel,
                         int32_t* refreshRate, int32_t windowMode);
// True while a "-HostScript" file drives the run.
bool IsHostScriptRunning();
// The current application, or null outside a run.
IApplication* GetApplication();
} // namespace AppHost
