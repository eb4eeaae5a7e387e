// The SDL back end: a real window for each window record, frames shown in it, and the
// display's events turned into messages (SdlEvents.cpp). SDL's video calls belong to the
// thread that started it, the program's main thread; a call from elsewhere does nothing.
#include "Window/Display.h"
#include "Window/DrawableFit.h"
#include "Window/SdlCursors.h"
#include "Window/SdlEvents.h"
#include "Window/SdlX11.h"
#include "Window/WindowState.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace Window
{
namespace
{
using Sdl::Target;

int32_t Width(const Rect& r)
{
    return r.right - r.left;
}
int32_t Height(const Rect& r)
{
    return r.bottom - r.top;
}

struct ShownWindow
{
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t textureWidth = 0;
    uint32_t textureHeight = 0;
    FramePixels textureLayout = FramePixels::Rgba8;
    int vsync = -1;          // not set yet
    bool showFailed = false; // logged once
    bool closeSent = false;  // the window went away without the player: closed once
};

class SdlDisplay final : public Detail::DisplayBackend
{
public:
    bool Start(std::string& why)
    {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland))
        {
            why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
            return false;
        }
        // The host handles SIGINT and SIGTERM itself.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The first click into the window is a click, not only a focus change.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // Xlib's defaults would end the process from inside SDL.
        SdlX11::InstallErrorHandlers([](const char* line) { DisplayLog("%s", line); });
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            why = std::string("SDL could not start: ") + SDL_GetError();
            return false;
        }
        m_thread = std::this_thread::get_id();
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_StartTextInput();
        RefreshMonitors();
        return true;
    }

    void Stop()
    {
        m_cursors.FreeAll(SdlX11::ConnectionLost());
        for (auto& entry : m_windows)
            Close(entry.second);
        m_windows.clear();
        m_translator.Reset();
        if (!SdlX11::ConnectionLost())
            SDL_StopTextInput();
        // The video subsystem stays until the process ends: quitting it unloads the X
        // libraries it opened, and what they keep would then show as leaks of no library.
    }

    const char* DriverName() const
    {
        const char* name = SDL_GetCurrentVideoDriver();
        return name ? name : "unknown";
    }

    void WindowCreated(Handle window, const char16_t* caption) override
    {
        if (!OnSdlThread() || SdlX11::ConnectionLost())
            return;
        Rect client{};
        if (!Detail::GetClientScreenRect(window, client))
            return;
        const uint32_t style = GetWindowLong(window, GWL_STYLE);
        // A high-DPI drawable where the display has one: client pixels are then the drawable's,
        // and the window's points fewer (X11 gives points and pixels alike).
        uint32_t flags = ((style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN) | SDL_WINDOW_ALLOW_HIGHDPI;
        if (style & WS_POPUP)
            flags |= SDL_WINDOW_BORDERLESS;
        const std::string title = Detail::Utf16ToUtf8(caption ? caption : u"");
        SDL_Window* shown =
            SDL_CreateWindow(title.c_str(), client.left, client.top, Width(client) > 0 ? Width(client) : 1,
                             Height(client) > 0 ? Height(client) : 1, flags);
        if (!shown)
        {
            DisplayLog("The window could not be opened: %s", SDL_GetError());
            return;
        }
        m_windows[window].window = shown;
        SdlX11::Watch(shown);
    }

    void WindowDestroyed(Handle window) override
    {
        auto found = m_windows.find(window);
        if (found == m_windows.end() || !OnSdlThread())
            return;
        Close(found->second);
        m_windows.erase(found);
    }

    void WindowChanged(Handle window) override
    {
        ShownWindow* shown = Find(window);
        if (!shown || !Usable(*shown))
            return;
        Rect client{};
        if (!Detail::GetClientScreenRect(window, client))
            return;
        const uint32_t style = GetWindowLong(window, GWL_STYLE);
        SDL_SetWindowBordered(shown->window, (style & WS_POPUP) ? SDL_FALSE : SDL_TRUE);
        // Desktop full screen keeps its own size and place.
        if (!(SDL_GetWindowFlags(shown->window) & SDL_WINDOW_FULLSCREEN))
        {
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(shown->window, &x, &y);
            if (x != client.left || y != client.top)
                SDL_SetWindowPosition(shown->window, client.left, client.top);
            Target target = TargetOf(window, *shown);
            WindowToPoints(target, Width(client), Height(client), w, h);
            if (w != target.windowWidth || h != target.windowHeight)
                SDL_SetWindowSize(shown->window, w, h);
        }
        if (style & WS_VISIBLE)
            SDL_ShowWindow(shown->window);
        else
            SDL_HideWindow(shown->window);
    }

    void CursorClipped(const Rect* clip) override
    {
        if (!OnSdlThread())
            return;
        for (auto& entry : m_windows)
        {
            if (!Usable(entry.second))
                continue;
            Rect client{};
            if (!clip || !Detail::GetClientScreenRect(entry.first, client))
            {
                SDL_SetWindowMouseRect(entry.second.window, nullptr);
                continue;
            }
            const SDL_Rect inside{clip->left - client.left, clip->top - client.top, Width(*clip), Height(*clip)};
            SDL_SetWindowMouseRect(entry.second.window, &inside);
        }
    }

    void CursorShown(bool visible) override
    {
        if (OnSdlThread() && !SdlX11::ConnectionLost())
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void CursorChanged() override
    {
        if (OnSdlThread() && !SdlX11::ConnectionLost())
            m_cursors.Step(SDL_GetTicks());
    }

    void CursorDestroyed(CursorHandle cursor) override
    {
        m_cursors.Forget(cursor, OnSdlThread() && !SdlX11::ConnectionLost());
    }

    void Pump() override
    {
        if (!OnSdlThread())
            return;
        if (!SdlX11::ConnectionLost())
            m_cursors.Step(SDL_GetTicks());
        SDL_Event event;
        std::vector<Message> messages;
        while (!SdlX11::ConnectionLost() && SDL_PollEvent(&event))
        {
            SdlX11::See(event);
            if (event.type == SDL_DISPLAYEVENT)
                RefreshMonitors();
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
                Redraw(WindowOfEvent(event));
            const Handle window = WindowOfEvent(event);
            ShownWindow* shown = Find(window);
            if (shown)
            {
                messages.clear();
                m_translator.Translate(event, TargetOf(window, *shown), messages);
                for (const Message& message : messages)
                    Deliver(message);
            }
            if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
                SDL_free(event.drop.file);
            // GetKeyState answers for the message being handled, as on Windows: the next key
            // waits until this one's messages are taken, so Alt pressed and released at once
            // is still down for the Enter between.
            const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP;
            if (key && shown && !messages.empty())
                break;
        }
        CloseLostWindows();
    }

    bool ShowFrame(Handle window, const Frame& frame, uint32_t syncInterval) override
    {
        ShownWindow* shown = Find(window);
        if (!shown || !Usable(*shown))
            return false;
        if (!frame.pixels || frame.width == 0 || frame.height == 0)
            return Failed(*shown, "an empty frame");
        if (!shown->renderer)
        {
            shown->renderer = SDL_CreateRenderer(shown->window, -1, 0);
            if (!shown->renderer)
                shown->renderer = SDL_CreateRenderer(shown->window, -1, SDL_RENDERER_SOFTWARE);
            if (!shown->renderer)
                return Failed(*shown, SDL_GetError());
            // The renderer may have made the window anew, at its windowed size.
            SdlX11::Watch(shown->window);
            CoverDesktop(*shown);
        }
        if (!shown->texture || shown->textureWidth != frame.width || shown->textureHeight != frame.height ||
            shown->textureLayout != frame.layout)
        {
            if (shown->texture)
                SDL_DestroyTexture(shown->texture);
            const uint32_t format =
                frame.layout == FramePixels::Rgba8 ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_BGRA32;
            shown->texture = SDL_CreateTexture(shown->renderer, format, SDL_TEXTUREACCESS_STREAMING, int(frame.width),
                                               int(frame.height));
            if (!shown->texture)
                return Failed(*shown, SDL_GetError());
            // The buffer's alpha is not a window's transparency.
            SDL_SetTextureBlendMode(shown->texture, SDL_BLENDMODE_NONE);
            shown->textureWidth = frame.width;
            shown->textureHeight = frame.height;
            shown->textureLayout = frame.layout;
        }
        const int vsync = syncInterval > 0 ? 1 : 0;
        if (vsync != shown->vsync)
        {
            // A display without a vertical blank keeps presenting at once.
            SDL_RenderSetVSync(shown->renderer, vsync);
            shown->vsync = vsync;
        }
        if (SDL_UpdateTexture(shown->texture, nullptr, frame.pixels, int(frame.rowBytes)) != 0)
            return Failed(*shown, SDL_GetError());
        return Draw(*shown);
    }

    bool SetFullscreen(Handle window, bool fullscreen) override
    {
        ShownWindow* shown = Find(window);
        if (!shown || !Usable(*shown))
            return false;
        if (SDL_SetWindowFullscreen(shown->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        {
            DisplayLog("The window could not go %s: %s", fullscreen ? "full screen" : "back to a window",
                       SDL_GetError());
            return false;
        }
        // Read back: the window manager does the resizing, and the log says what SDL holds.
        const uint32_t flags = SDL_GetWindowFlags(shown->window);
        const bool now = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        CoverDesktop(*shown);
        DisplayLog("The window is %s", now ? "full screen on the desktop" : "a window again");
        return now == fullscreen;
    }

private:
    bool OnSdlThread() const { return std::this_thread::get_id() == m_thread; }

    float DrawableScale(Handle window) override
    {
        ShownWindow* shown = Find(window);
        if (!shown || !Usable(*shown))
            return 1.0f;
        int pointsWide = 0, pointsHigh = 0;
        SDL_GetWindowSize(shown->window, &pointsWide, &pointsHigh);
        int pixelsWide = 0, pixelsHigh = 0;
        DrawableSize(*shown, pixelsWide, pixelsHigh);
        return Sdl::FitDrawable(pointsWide, pointsHigh, pixelsWide, pixelsHigh).uiScale;
    }

    // SDL tells the program of the desktop's size when it goes full screen; without a window
    // manager the window would keep its own and show a corner of each frame, or nothing.
    static void CoverDesktop(ShownWindow& shown)
    {
        const uint32_t flags = SDL_GetWindowFlags(shown.window);
        if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP)
            return;
        SDL_Rect desktop{};
        const int displayIndex = SDL_GetWindowDisplayIndex(shown.window);
        if (displayIndex >= 0 && SDL_GetDisplayBounds(displayIndex, &desktop) == 0)
            SdlX11::CoverWhenNotResized(shown.window, desktop.x, desktop.y, desktop.w, desktop.h);
    }

    // A window another program destroyed, or on a display that went away, takes no more calls.
    bool Usable(const ShownWindow& shown) const
    {
        return OnSdlThread() && !SdlX11::ConnectionLost() && !SdlX11::IsGone(shown.window);
    }

    // The host hears of such a window as of one the player closed, so the run ends as usual.
    void CloseLostWindows()
    {
        for (auto& [window, shown] : m_windows)
        {
            if (!shown.closeSent && (SdlX11::ConnectionLost() || SdlX11::IsGone(shown.window)))
            {
                shown.closeSent = true;
                Deliver(Message{window, WM_CLOSE, 0, 0});
            }
        }
    }

    ShownWindow* Find(Handle window)
    {
        auto found = m_windows.find(window);
        return found == m_windows.end() ? nullptr : &found->second;
    }

    static void Close(ShownWindow& shown)
    {
        // Without a connection SDL's objects stay: freeing them would ask the display.
        if (!SdlX11::ConnectionLost())
        {
            if (shown.texture)
                SDL_DestroyTexture(shown.texture);
            if (shown.renderer)
                SDL_DestroyRenderer(shown.renderer);
            if (shown.window)
                SDL_DestroyWindow(shown.window);
        }
        SdlX11::Forget(shown.window);
        shown = ShownWindow{};
    }

    bool Draw(ShownWindow& shown)
    {
        if (SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr) != 0)
            return Failed(shown, SDL_GetError());
        SDL_RenderPresent(shown.renderer);
        return true;
    }

    // The program presents only when its picture changes: a window shown or uncovered later
    // gets the last frame again, as a repaint would.
    void Redraw(Handle window)
    {
        ShownWindow* shown = Find(window);
        if (shown && shown->texture && !shown->showFailed && Usable(*shown))
            Draw(*shown);
    }

    bool Failed(ShownWindow& shown, const char* why)
    {
        if (!shown.showFailed)
            DisplayLog("Frames are not shown in the window: %s", why);
        shown.showFailed = true;
        return false;
    }

    // The client pixels of the record over the window's own units.
    Target TargetOf(Handle window, ShownWindow& shown)
    {
        Target target;
        target.window = window;
        Detail::GetClientScreenRect(window, target.client);
        SDL_GetWindowSize(shown.window, &target.windowWidth, &target.windowHeight);
        target.focused = (SDL_GetWindowFlags(shown.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
        int pixelsWide = 0, pixelsHigh = 0;
        DrawableSize(shown, pixelsWide, pixelsHigh);
        if (pixelsWide > 0 && pixelsHigh > 0)
        {
            // High DPI: client pixels are the drawable's; the client keeps its place.
            const Sdl::DrawableFit fit =
                Sdl::FitDrawable(target.windowWidth, target.windowHeight, pixelsWide, pixelsHigh);
            target.client.right = target.client.left + fit.width;
            target.client.bottom = target.client.top + fit.height;
        }
        return target;
    }

    // The pixels frames are drawn into: the renderer's once there is one, else the window's.
    static void DrawableSize(const ShownWindow& shown, int& pixelsWide, int& pixelsHigh)
    {
        pixelsWide = pixelsHigh = 0;
        if (shown.renderer && SDL_GetRendererOutputSize(shown.renderer, &pixelsWide, &pixelsHigh) == 0 &&
            pixelsWide > 0 && pixelsHigh > 0)
            return;
        SDL_GetWindowSizeInPixels(shown.window, &pixelsWide, &pixelsHigh);
    }

    // Client pixels as the window's own units, the inverse of WindowToClient.
    static void WindowToPoints(const Target& target, int32_t width, int32_t height, int& w, int& h)
    {
        const int32_t clientWidth = Width(target.client);
        const int32_t clientHeight = Height(target.client);
        w = clientWidth > 0 && target.windowWidth > 0 ? int(int64_t(width) * target.windowWidth / clientWidth) : width;
        h = clientHeight > 0 && target.windowHeight > 0 ? int(int64_t(height) * target.windowHeight / clientHeight)
                                                        : height;
        if (w < 1)
            w = 1;
        if (h < 1)
            h = 1;
    }

    // The record an event is for: its window's, else (keys and drops with no window) the first.
    Handle WindowOfEvent(const SDL_Event& event) const
    {
        uint32_t id = 0;
        switch (event.type)
        {
        case SDL_WINDOWEVENT:
            id = event.window.windowID;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            id = event.key.windowID;
            break;
        case SDL_TEXTINPUT:
            id = event.text.windowID;
            break;
        case SDL_TEXTEDITING:
            id = event.edit.windowID;
            break;
        case SDL_MOUSEMOTION:
            id = event.motion.windowID;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            id = event.button.windowID;
            break;
        case SDL_MOUSEWHEEL:
            id = event.wheel.windowID;
            break;
        case SDL_DROPBEGIN:
        case SDL_DROPFILE:
        case SDL_DROPCOMPLETE:
            id = event.drop.windowID;
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            break; // the first window's
        default:
            return 0;
        }
        for (const auto& entry : m_windows)
        {
            if (SDL_GetWindowID(entry.second.window) == id)
                return entry.first;
        }
        return m_windows.empty() ? 0 : m_windows.begin()->first;
    }

    // Windows sends size and move changes to the procedure at once (with pointers into the
    // sender's frame) and posts the rest.
    void Deliver(const Message& message)
    {
        if (IsMessageLogging())
        {
            const char* name = GetMessageName(message.message);
            const bool key =
                message.message >= WM_KEYDOWN && message.message <= WM_SYSKEYUP && message.message != WM_CHAR;
            const char* keyName = key ? GetVirtualKeyName(uint32_t(message.wParam)) : nullptr;
            DisplayLog("Window message %s wParam 0x%llx%s%s lParam 0x%llx", name ? name : "?",
                       (unsigned long long)message.wParam, keyName ? " " : "", keyName ? keyName : "",
                       (unsigned long long)message.lParam);
        }
        if (message.message == WM_SIZE && message.wParam == Sdl::SIZE_RESTORED)
            Resized(message);
        else if (message.message == WM_MOVE)
            Moved(message);
        PostMessage(message.window, message.message, message.wParam, message.lParam);
    }

    void Resized(const Message& message)
    {
        Rect client{};
        if (!Detail::GetClientScreenRect(message.window, client))
            return;
        const int32_t width = int16_t(message.lParam & 0xFFFF);
        const int32_t height = int16_t((message.lParam >> 16) & 0xFFFF);
        if (width <= 0 || height <= 0 || (width == Width(client) && height == Height(client)))
            return;
        Detail::SetClientScreenRect(message.window,
                                    Rect{client.left, client.top, client.left + width, client.top + height});
        Rect outer{};
        GetWindowRect(message.window, outer);
        WindowPos pos{message.window, 0, outer.left, outer.top, Width(outer), Height(outer), SWP_NOMOVE | SWP_NOZORDER};
        SendMessage(message.window, WM_WINDOWPOSCHANGED, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&pos)));
    }

    void Moved(const Message& message)
    {
        Rect client{};
        if (!Detail::GetClientScreenRect(message.window, client))
            return;
        const int32_t x = int16_t(message.lParam & 0xFFFF);
        const int32_t y = int16_t((message.lParam >> 16) & 0xFFFF);
        if (x == client.left && y == client.top)
            return;
        Detail::SetClientScreenRect(message.window, Rect{x, y, x + Width(client), y + Height(client)});
        Rect outer{};
        GetWindowRect(message.window, outer);
        SendMessage(message.window, WM_MOVING, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&outer)));
    }

    // The displays as monitors; SDL's first display is the primary one.
    void RefreshMonitors()
    {
        const int count = SDL_GetNumVideoDisplays();
        if (count <= 0)
            return;
        std::vector<MonitorInfo> monitors;
        for (int i = 0; i < count; ++i)
        {
            SDL_Rect bounds{}, usable{};
            if (SDL_GetDisplayBounds(i, &bounds) != 0)
                continue;
            if (SDL_GetDisplayUsableBounds(i, &usable) != 0)
                usable = bounds;
            monitors.push_back(MonitorInfo{Rect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h},
                                           Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h},
                                           monitors.empty() ? MONITORINFOF_PRIMARY : 0u});
        }
        if (monitors.empty())
            return;
        SetMonitors(monitors.data(), monitors.size());
        DisplayFacts facts = GetDisplayFacts();
        float dpi = 0.0f;
        if (SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi >= 48.0f && dpi <= 960.0f)
            facts.dpi = int32_t(std::lround(dpi));
        SetDisplayFacts(facts);
    }

    std::thread::id m_thread;
    std::map<Handle, ShownWindow> m_windows;
    Sdl::EventTranslator m_translator;
    Sdl::CursorShower m_cursors;
};

SdlDisplay* g_display = nullptr;
} // namespace

bool StartSdlDisplay(std::string& why)
{
    if (g_display)
        return true;
    auto* display = new SdlDisplay();
    if (!display->Start(why))
    {
        delete display;
        return false;
    }
    g_display = display;
    Detail::SetDisplayBackend(display);
    return true;
}

std::string GetDisplayName()
{
    return g_display ? g_display->DriverName() : "headless";
}

void StopDisplay()
{
    if (!g_display)
        return;
    Detail::SetDisplayBackend(nullptr);
    g_display->Stop();
    delete g_display;
    g_display = nullptr;
}
} // namespace Window
