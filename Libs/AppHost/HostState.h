#pragma once
// The host's process-wide state. Everything here belongs to the main thread, except the
// signal flag, which a signal handler sets.
#include "AppHost/AppHost.h"
#include "AppHost/HostEvent.h"

#include <atomic>

namespace Lighting
{
struct LightFXApi;
}
namespace Window
{
class HostScript;
}

namespace AppHost
{
struct ControllerState
{
    bool present;
    float doubleClickSeconds;
    float lastPress[kKeyCodeCount];
    uint32_t previousPacket;
    bool havePacket;
};

struct LightingState
{
    bool ledPresent;
    const Lighting::LightFXApi* lightFx; // the loaded library's entry points, or null
    bool lightFxActive;
    uint32_t deviceCount;
    int32_t specialDevice; // -1: none
};

struct HostState
{
    IApplication* application;
    bool quit;
    int32_t exitCode;
    int32_t tickInterval;
    int32_t savedTickInterval;
    bool bypass;       // the window procedure hands everything to the default procedure
    float runningTime; // seconds, the sum of all tick times
    double fixedTick;  // seconds every tick counts (AUREVANT_FIXED_TICK_MS); 0: the clock's
    bool pointerInput; // never on Linux: there is no pointer-message API
    Window::Handle currentMonitor;
    Window::MonitorInfo monitorCache;
    ControllerState controller;
    LightingState lighting;
    IDisplayHooks* displayHooks;
};

// A tick interval is a frame limiter: at most a second (a larger one from an options file or
// the command line would freeze the program); negative means 0, tick continuously.
constexpr int32_t kMaxTickInterval = 1000;
constexpr int32_t ClampTickInterval(int32_t milliseconds)
{
    return milliseconds <= 0 ? 0 : milliseconds > kMaxTickInterval ? kMaxTickInterval : milliseconds;
}

HostState& GetHostState();
// Back to the state before any run (tests).
void ResetHostState();

// Set by SIGTERM, SIGINT and SIGHUP; the pump turns it into WM_ENDSESSION.
std::atomic<bool>& GetEndSessionFlag();

// The script of "-HostScript", or null.
Window::HostScript* GetHostScript();

// Reports a host failure to stderr and to the application's ReportError.
void ReportHostError(const char* text, int32_t kind, int64_t value);
// Hands a record to the application; false without one.
bool SendHostEvent(HostEvent& event);

// A header filled from a window message (zeros for device events).
template <typename T>
T MakeHostEvent(HostEventType type, Window::Handle window = 0, uint32_t message = 0, uint64_t wParam = 0,
                int64_t lParam = 0)
{
    T event{};
    event.type = type;
    event.size = static_cast<int32_t>(sizeof(T));
    event.window = window;
    event.message = message;
    event.wParam = wParam;
    event.lParam = lParam;
    return event;
}
} // namespace AppHost
