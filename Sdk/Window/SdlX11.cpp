// Xlib error handlers in place of the defaults, which call exit() (SdlX11.h).
#include "Window/SdlX11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace SdlX11
{
namespace
{
// Errors about a window already gone are the display's answers to the requests still made
// for it before the run ends: not logged.
constexpr int kMaxLoggedErrors = 16;

struct Watched
{
    SDL_Window* sdl;
    ::Window id;
    bool gone;
};

struct State
{
    std::mutex lock; // Xlib calls the handlers on whichever thread asked it something
    std::vector<Watched> windows;
    std::vector<::Display*> connections;
    int loggedErrors = 0;
};

// Never destroyed: a handler may still run while the process ends.
State& Watching()
{
    static State* state = new State();
    return *state;
}

std::atomic<LogLine> g_log{nullptr};
std::atomic<bool> g_lost{false};

void Log(const char* line)
{
    if (LogLine log = g_log.load())
        log(line);
}

int OnError(::Display* display, XErrorEvent* error)
{
    bool knownGone = false;
    bool nowGone = false;
    {
        State& state = Watching();
        std::lock_guard<std::mutex> guard(state.lock);
        if (error->error_code == BadWindow || error->error_code == BadDrawable)
        {
            for (Watched& window : state.windows)
            {
                if (window.id != error->resourceid)
                    continue;
                knownGone = window.gone;
                nowGone = !window.gone;
                window.gone = true;
            }
        }
        if (knownGone || (!nowGone && state.loggedErrors >= kMaxLoggedErrors))
            return 0;
        if (!nowGone)
            ++state.loggedErrors;
    }
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof(text));
    char line[256];
    std::snprintf(line, sizeof(line), "The display reported an error: %s (request %d.%d, resource 0x%lx)%s", text,
                  error->request_code, error->minor_code, error->resourceid,
                  nowGone ? "; the window is gone, the run ends" : "");
    Log(line);
    return 0;
}

int OnIoError(::Display* display)
{
    if (g_lost.exchange(true))
        return 0;
    char line[256];
    std::snprintf(line, sizeof(line), "The connection to the display %s was lost: the run ends",
                  XDisplayString(display));
    Log(line);
    return 0;
}

// Returning keeps the process: the host ends the run once the window is closed.
void OnIoErrorExit(::Display*, void*)
{
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}
} // namespace

void InstallErrorHandlers(LogLine log)
{
    g_log.store(log);
    XSetErrorHandler(&OnError);
    XSetIOErrorHandler(&OnIoError);
}

void Watch(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, info))
        return;
    State& state = Watching();
    std::lock_guard<std::mutex> guard(state.lock);
    // Again after SDL made the window anew (for its renderer): the new X id counts.
    auto known = std::find_if(state.windows.begin(), state.windows.end(),
                              [window](const Watched& watched) { return watched.sdl == window; });
    if (known == state.windows.end())
        state.windows.push_back(Watched{window, info.info.x11.window, false});
    else
        known->id = info.info.x11.window;
    ::Display* connection = info.info.x11.display;
    if (std::find(state.connections.begin(), state.connections.end(), connection) == state.connections.end())
    {
        state.connections.push_back(connection);
        XSetIOErrorExitHandler(connection, &OnIoErrorExit, nullptr);
    }
    // Another program destroying the window shows only as an event of the server.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void Forget(SDL_Window* window)
{
    State& state = Watching();
    std::lock_guard<std::mutex> guard(state.lock);
    std::erase_if(state.windows, [window](const Watched& watched) { return watched.sdl == window; });
}

void See(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type != DestroyNotify)
        return;
    State& state = Watching();
    std::lock_guard<std::mutex> guard(state.lock);
    for (Watched& window : state.windows)
    {
        if (window.id == x.xdestroywindow.window && !window.gone)
        {
            window.gone = true;
            Log("The window was destroyed by another program: the run ends");
        }
    }
}

bool ConnectionLost()
{
    return g_lost.load();
}

bool IsGone(SDL_Window* window)
{
    State& state = Watching();
    std::lock_guard<std::mutex> guard(state.lock);
    for (const Watched& watched : state.windows)
    {
        if (watched.sdl == window)
            return watched.gone;
    }
    return false;
}

void CoverWhenNotResized(SDL_Window* window, int x, int y, int width, int height)
{
    SDL_SysWMinfo info;
    if (!X11Info(window, info) || ConnectionLost() || IsGone(window) || width <= 0 || height <= 0)
        return;
    ::Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes))
        return;
    if (attributes.width == width && attributes.height == height)
        return;
    XMoveResizeWindow(display, info.info.x11.window, x, y, unsigned(width), unsigned(height));
    XSync(display, False);
}
} // namespace SdlX11
