// Creating, placing and resizing the one window; monitor tracking and the cursor clip.
#include "AppHost/MainWindow.h"

#include "AppHost/HostState.h"
#include "Platform/Log.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace AppHost
{
namespace
{
// Works out the window's rectangle for a mode, creates the window, and later changes its size,
// style and cursor clip. CreateMainWindow and ChangeResolution both get their numbers from
// PlaceForMode, which reads the monitor rectangles in the host state's monitorCache, so the cache
// must be filled before either is called. Both write the resulting client size back to the machine
// facts and the render settings. UpdateCursorClip reads the stored mode and window handle, so it
// is called once those are up to date.
int32_t Width(const Window::Rect& r)
{
    return std::abs(r.right - r.left);
}
int32_t Height(const Window::Rect& r)
{
    return std::abs(r.bottom - r.top);
}

// Neither style contains WS_VISIBLE, so a caller has to add it or show the window itself. Any mode
// other than 1 and 2 gets the framed style.
uint32_t StyleOfMode(int32_t mode)
{
    return (mode == 1 || mode == 2) ? kPopupStyle : kWindowedStyle;
}

// Size and place for a window mode (window creation step 3).
void PlaceForMode(int32_t mode, int32_t renderWidth, int32_t renderHeight, float scale, int32_t& x, int32_t& y,
                  int32_t& windowWidth, int32_t& windowHeight, int32_t& clientWidth, int32_t& clientHeight)
{
    const Window::MonitorInfo& monitor = GetHostState().monitorCache;
    if (mode == 1 || mode == 2)
    {
        const int32_t monitorWidth = Width(monitor.monitor);
        const int32_t monitorHeight = Height(monitor.monitor);
        // Each axis is limited on its own: 2560 x 1080 asked for on a 1920 x 1080 monitor becomes
        // 1920 x 1080.
        windowWidth = renderWidth < monitorWidth ? renderWidth : monitorWidth;
        windowHeight = renderHeight < monitorHeight ? renderHeight : monitorHeight;
        x = monitor.monitor.left;
        y = monitor.monitor.top;
        // Mode 1 stays at the monitor's top left corner and mode 2 is centred. On a 1920 x 1080
        // monitor at (0, 0), 1280 x 720 in mode 2 lands at (320, 180).
        if (mode == 2)
        {
            x += (monitorWidth - windowWidth) / 2;
            y += (monitorHeight - windowHeight) / 2;
        }
        clientWidth = windowWidth;
        clientHeight = windowHeight;
        return;
    }
    FitWindowedRect(renderWidth, renderHeight, scale, x, y, windowWidth, windowHeight, clientWidth, clientHeight);
}

void LogRenderer(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogRenderer(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The finished text, cut at 1023 characters, is passed through "%s" so that a percent sign in
    // it is not read as a format again.
    Platform::LogLinePrintf(u"Renderer.log", "%s\r\n", text);
}
} // namespace

// Adds the frame to the wanted client size, cuts what overhangs the work area, then snaps the
// client down to whole units of scale and centres the window. Client and window always shrink by
// the same amount, so the frame size found at the start stays right.
void FitWindowedRect(int32_t clientWidth, int32_t clientHeight, float scale, int32_t& x, int32_t& y,
                     int32_t& windowWidth, int32_t& windowHeight, int32_t& outClientWidth, int32_t& outClientHeight)
{
    const Window::MonitorInfo& monitor = GetHostState().monitorCache;
    Window::Rect rect{0, 0, clientWidth, clientHeight};
    Window::AdjustWindowRectEx(rect, kWindowedStyle, false, Window::WS_EX_APPWINDOW);
    windowWidth = rect.right - rect.left;
    windowHeight = rect.bottom - rect.top;

    const int32_t workWidth = Width(monitor.work);
    const int32_t workHeight = Height(monitor.work);
    // With a frame 6 pixels wide in total, a client of 1920 needs a window of 1926. On a work area
    // of 1920 the excess of 6 comes off both, leaving a client of 1914.
    if (windowWidth > workWidth)
    {
        const int32_t excess = windowWidth - workWidth;
        clientWidth -= excess;
        windowWidth -= excess;
    }
    if (windowHeight > workHeight)
    {
        const int32_t excess = windowHeight - workHeight;
        clientHeight -= excess;
        windowHeight -= excess;
    }

    // The negated test also catches NaN, besides zero and negative values; scale is a divisor
    // below.
    if (!(scale > 0.0f))
        scale = 1.0f;
    // At scale 1.5 a client of 1000 holds 666 whole units, which is 999 pixels. Adding 0.5 before
    // the cast rounds to the nearest pixel.
    const int32_t snappedWidth =
        static_cast<int32_t>(std::floor(static_cast<float>(clientWidth) / scale) * scale + 0.5f);
    if (snappedWidth < clientWidth)
    {
        windowWidth -= clientWidth - snappedWidth;
        clientWidth = snappedWidth;
    }
    const int32_t snappedHeight =
        static_cast<int32_t>(std::floor(static_cast<float>(clientHeight) / scale) * scale + 0.5f);
    if (snappedHeight < clientHeight)
    {
        windowHeight -= clientHeight - snappedHeight;
        clientHeight = snappedHeight;
    }

    // The window is no larger than the work area by now, so the unsigned difference does not wrap.
    // A window of 1300 in a work area of 1920 starting at 0 gets x = 310.
    x = monitor.work.left + static_cast<int32_t>(static_cast<uint32_t>(workWidth - windowWidth) / 2u);
    y = monitor.work.top + static_cast<int32_t>(static_cast<uint32_t>(workHeight - windowHeight) / 2u);
    outClientWidth = clientWidth;
    outClientHeight = clientHeight;
}

// Returns false without a report when there is no application, and with one when the class or the
// window fails. The stored window handle is set only on success.
bool CreateMainWindow()
{
    HostState& state = GetHostState();
    IApplication* application = state.application;
    if (!application)
        return false;
    Settings& settings = application->m_settings;
    MachineInfo& machine = application->m_machine;

    if (!Window::RegisterClass(kWindowClassName, &WndProc))
    {
        ReportHostError("RegisterClassExW failed!", 5, 0);
        return false;
    }

    int32_t x = 0, y = 0, windowWidth = 0, windowHeight = 0, clientWidth = 0, clientHeight = 0;
    PlaceForMode(settings.windowMode, settings.renderWidth, settings.renderHeight, settings.windowScale, x, y,
                 windowWidth, windowHeight, clientWidth, clientHeight);
    SetAccessibilityShortcuts(settings.windowMode != 1);

    const uint32_t style = StyleOfMode(settings.windowMode) | (settings.startHidden ? 0u : Window::WS_VISIBLE);
    const Window::Handle window =
        Window::CreateWindowEx(Window::WS_EX_APPWINDOW | Window::WS_EX_ACCEPTFILES, kWindowClassName, settings.caption,
                               style, x, y, windowWidth, windowHeight);
    if (!window)
    {
        ReportHostError("CreateWindowEx failed!", 6, 0);
        return false;
    }

    // DEFAULTTONULL gives no monitor for a window that lies on none; the monitor data cached
    // earlier then stays in use.
    state.currentMonitor = Window::MonitorFromWindow(window, Window::MONITOR_DEFAULTTONULL);
    if (state.currentMonitor)
        UpdateMonitorInfo(window);

    Window::Rect client{};
    Window::GetClientRect(window, client);
    // A client rectangle starts at (0, 0), so right and bottom are its size. The size the window
    // really got replaces the one asked for.
    machine.clientWidth = client.right;
    machine.clientHeight = client.bottom;
    machine.mainWindow = window;
    settings.renderWidth = client.right;
    settings.renderHeight = client.bottom;

    // Power notifications, process priority and the execution state have no counterpart.
    UpdateCursorClip();
    return true;
}

// Can be called with no window or twice, since the handle is zeroed after use; the clip is
// released either way.
void DestroyMainWindow()
{
    HostState& state = GetHostState();
    if (state.application && state.application->m_machine.mainWindow)
    {
        Window::DestroyWindow(state.application->m_machine.mainWindow);
        state.application->m_machine.mainWindow = 0;
    }
    Window::ClipCursor(nullptr);
}

// Returns 0 on success, 1 for a null pointer or no application, otherwise the display hook's
// result. On success width and height receive the client size in use, which can be smaller than
// the one asked for.
int32_t ChangeResolution(int32_t* width, int32_t* height, int32_t* sampleCount, int32_t* qualityLevel,
                         int32_t* refreshRate, int32_t windowMode)
{
    if (!width || !height || !sampleCount || !qualityLevel || !refreshRate)
        return 1;
    HostState& state = GetHostState();
    IApplication* application = state.application;
    if (!application)
        return 1;
    Settings& settings = application->m_settings;
    MachineInfo& machine = application->m_machine;

    LogRenderer("AppHost::ChangeResolution(): Called with Resolution = (%d x %d) RefreshRate = %d MSAA Sample Count "
                "= %d MSAA Quality Level = %d Window Mode = %d",
                *width, *height, *refreshRate, *sampleCount, *qualityLevel, windowMode);

    int32_t x = 0, y = 0, windowWidth = 0, windowHeight = 0, clientWidth = 0, clientHeight = 0;
    PlaceForMode(windowMode, *width, *height, settings.windowScale, x, y, windowWidth, windowHeight, clientWidth,
                 clientHeight);

    const Window::Handle window = machine.mainWindow;
    // The hook runs before anything is changed, so when it refuses, the window, settings and
    // machine facts stay as they were.
    if (state.displayHooks)
    {
        const int32_t result = state.displayHooks->SetScreenMode(clientWidth, clientHeight, *sampleCount, *qualityLevel,
                                                                 *refreshRate, windowMode == 1, window);
        if (result != 0)
            return result;
    }

    Window::SetWindowLong(window, Window::GWL_STYLE, StyleOfMode(windowMode));
    Window::SetWindowLong(window, Window::GWL_EXSTYLE, Window::WS_EX_APPWINDOW);
    // A new style reaches the frame only with SWP_FRAMECHANGED. This call changes no size or
    // position; the next one applies the rectangle that was worked out for the new frame.
    Window::SetWindowPos(window, 0, 0, 0, 0, 0,
                         Window::SWP_NOSIZE | Window::SWP_NOMOVE | Window::SWP_NOZORDER | Window::SWP_FRAMECHANGED |
                             Window::SWP_SHOWWINDOW);
    Window::SetWindowPos(window, 0, x, y, windowWidth, windowHeight, Window::SWP_SHOWWINDOW);

    // Has to be stored before UpdateCursorClip, which reads the mode from the settings.
    settings.windowMode = windowMode;
    machine.clientWidth = clientWidth;
    machine.clientHeight = clientHeight;
    settings.renderWidth = clientWidth;
    settings.renderHeight = clientHeight;

    UpdateCursorClip();
    SetAccessibilityShortcuts(windowMode != 1);

    *width = clientWidth;
    *height = clientHeight;
    return 0;
}

// Works from currentMonitor and not from the window passed in, so currentMonitor must be set
// first. Without one, the cache is left alone.
bool UpdateMonitorInfo(Window::Handle window)
{
    (void)window;
    HostState& state = GetHostState();
    if (!state.currentMonitor)
        return false;
    state.monitorCache = Window::MonitorInfo{};
    if (!Window::GetMonitorInfo(state.currentMonitor, state.monitorCache))
        return false;
    const Window::MonitorInfo& info = state.monitorCache;
    LogRenderer("AppHost::UpdateMonitorInfo(): Monitor information:\r\n\tMONITORINFO.rcMonitor = (left: %d, top: %d, "
                "right: %d, bottom: %d)\r\n\tMONITORINFO.rcWork = (left: %d, top: %d, right: %d, bottom: "
                "%d)\r\n\tMONITORINFO.dwFlags = %s",
                info.monitor.left, info.monitor.top, info.monitor.right, info.monitor.bottom, info.work.left,
                info.work.top, info.work.right, info.work.bottom,
                info.flags == Window::MONITORINFOF_PRIMARY ? "MONITORINFOF_PRIMARY" : "0");
    return true;
}

// Nothing is remembered between calls, so it has to run again after a change of mode, mouseGrab,
// window position, size or activation.
void UpdateCursorClip()
{
    HostState& state = GetHostState();
    IApplication* application = state.application;
    if (!application)
    {
        Window::ClipCursor(nullptr);
        return;
    }
    const Settings& settings = application->m_settings;
    const Window::Handle window = application->m_machine.mainWindow;
    // mouseGrab 0 never clips, 1 clips only in window mode 1, and other values clip in every mode.
    // The window must also exist and be active.
    if (settings.mouseGrab == 0 || (settings.mouseGrab == 1 && settings.windowMode != 1) || !window ||
        Window::GetActiveWindow() != window)
    {
        Window::ClipCursor(nullptr);
        return;
    }
    Window::Rect client{};
    Window::GetClientRect(window, client);
    int32_t left = 0, top = 0;
    Window::ClientToScreen(window, left, top);
    // The clip is in screen coordinates: a 1280 x 720 client with its corner at (100, 50) gives
    // (100, 50, 1380, 770).
    const Window::Rect clip{left, top, left + client.right, top + client.bottom};
    Window::ClipCursor(&clip);
}

void SetAccessibilityShortcuts(bool restore)
{
    (void)restore;
}

void SetAutoRotation(uint32_t& orientations)
{
    orientations = 15;
}
} // namespace AppHost
