#pragma once
// Which display the window layer runs on. Headless is the default and what tests use; the
// SDL back end (SdlWindow.cpp) opens a real window for each window record, shows presented
// frames in it and turns the player's keyboard, mouse and window events into the messages
// of Window.h. Everything else keeps the headless records, so both back ends answer the
// same calls the same way.
#include "Window/Window.h"

#include <cstdint>
#include <string>

namespace Window
{
enum class DisplayKind
{
    Headless,
    Sdl,
};

// Opens the SDL display. False, with the reason in why (no display to open, SDL could not
// start), when it cannot: the layer then stays headless. Call on the main thread, before
// the first window is made.
bool StartSdlDisplay(std::string& why);
// Closes the SDL display (its windows first); the layer is headless again.
void StopDisplay();
DisplayKind GetDisplayKind();
// "headless", or the display's video driver ("x11", "wayland").
std::string GetDisplayName();

// The pixel layouts a frame arrives in, 8 bits a channel (alpha is not shown).
enum class FramePixels
{
    Rgba8,
    Bgra8,
};
struct Frame
{
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint32_t rowBytes;
    FramePixels layout;
};
// Shows a frame in the window, scaled to its client area, waiting for the display's
// vertical blank when the sync interval is not 0. Headless this does nothing and answers
// true; false when the display could not show it (the reason is logged once).
bool ShowFrame(Handle window, const Frame& frame, uint32_t syncInterval);
// Desktop full screen on the window's display, or back to its window. Headless: true.
bool SetWindowFullscreen(Handle window, bool fullscreen);
// Drawable pixels a window point holds (2 on a display that doubles): the UI grows by it to
// keep its size on the screen. Headless, or where the display does not scale: 1.
float GetDrawableScale(Handle window);

// Where the display back end writes its lines: why a display did not open, what it could
// not do, and, when message logging is on, one line per translated message. Null: stderr.
using DisplayLogSink = void (*)(const char* line);
void SetDisplayLogSink(DisplayLogSink sink);
void SetMessageLogging(bool on);
bool IsMessageLogging();
// Writes one line to the sink (no newline needed).
void DisplayLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "WM_KEYDOWN" for a message id, "VK_ESCAPE" / "VK_A" for a virtual key; null when the
// table has no name.
const char* GetMessageName(uint32_t message);
const char* GetVirtualKeyName(uint32_t virtualKey);
} // namespace Window
