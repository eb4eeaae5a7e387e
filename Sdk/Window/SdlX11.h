#pragma once
// Xlib's own handlers end the process with exit() when the X server reports an error (another
// program destroyed our window) or the connection breaks (the server went away, or killed us
// as a client). These replace them: the error is logged, and the SDL back end closes the
// window as the player would, so the run ends through the host's normal shut-down. A
// namespace of its own, as Xlib's headers name types Window and Display.
struct SDL_Window;
union SDL_Event;

namespace SdlX11
{
using LogLine = void (*)(const char* line);
// Before SDL opens the display, so SDL's own handler passes errors on to these.
void InstallErrorHandlers(LogLine log);
// Notes an X11 window SDL made, or its new X id after SDL made it anew, and watches its
// connection (Xlib's exit after a broken connection is set per connection). Does nothing
// for a window of another video driver.
void Watch(SDL_Window* window);
// Forgets the window; call after SDL destroyed it.
void Forget(SDL_Window* window);
// An event SDL passed on as it came from the X server (SDL_SYSWMEVENT): a watched window
// destroyed by another program is gone.
void See(const SDL_Event& event);
// True once the connection broke: the display may not be asked for anything more.
bool ConnectionLost();
// True when the window was destroyed by another program.
bool IsGone(SDL_Window* window);
// Without a window manager nobody resizes a window SDL made full screen, though SDL reports
// the desktop's size: the window is made to cover the given place itself, so its drawable is
// what SDL says. Does nothing when the X window has that size already or is not X11's.
void CoverWhenNotResized(SDL_Window* window, int x, int y, int width, int height);
} // namespace SdlX11
