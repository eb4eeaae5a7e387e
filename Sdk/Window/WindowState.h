#pragma once
// Internals shared by the sources of the window layer: the headless records and the hooks a
// display back end (SdlWindow.cpp) follows them with.
#include "Window/Cursors.h"
#include "Window/Display.h"
#include "Window/Window.h"

#include <cstdint>
#include <string>

namespace Window::Detail
{
WindowProc GetWindowProc(Handle window);
void ResetQueue();

// A window's client area in screen coordinates, from its record (false for no window).
bool GetClientScreenRect(Handle window, Rect& out);
// The display moved or sized a window: the record follows, its frame kept as the style
// gives it. Sends nothing.
void SetClientScreenRect(Handle window, const Rect& client);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);

// What a display back end mirrors of the headless records. Every call comes on the main
// thread with no lock of the layer held.
class DisplayBackend
{
public:
    virtual ~DisplayBackend() = default;
    virtual void WindowCreated(Handle window, const char16_t* caption) = 0;
    virtual void WindowDestroyed(Handle window) = 0;
    // Position, size, style or visibility changed.
    virtual void WindowChanged(Handle window) = 0;
    // Null: released. Screen coordinates.
    virtual void CursorClipped(const Rect* clip) = 0;
    virtual void CursorShown(bool visible) = 0;
    // The current cursor changed (any thread); a cursor is about to be deleted (any thread).
    virtual void CursorChanged() {}
    virtual void CursorDestroyed(CursorHandle) {}
    virtual bool ShowFrame(Handle window, const Frame& frame, uint32_t syncInterval) = 0;
    virtual bool SetFullscreen(Handle window, bool fullscreen) = 0;
    // Drawable pixels a window point holds.
    virtual float DrawableScale(Handle) { return 1.0f; }
    // Turns what the display has queued into posted (or, where Windows sends them, sent)
    // messages.
    virtual void Pump() = 0;
};
DisplayBackend* GetDisplayBackend();
void SetDisplayBackend(DisplayBackend* backend);
} // namespace Window::Detail
