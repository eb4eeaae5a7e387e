#pragma once
// The one window: creation and placement, resolution changes, monitor tracking, cursor
// clip, and the window procedure that turns messages into host events.
#include "Window/Window.h"

#include <cstdint>

namespace AppHost
{
constexpr const char* kWindowClassName = "WinClass_OMB";
constexpr uint32_t kWindowedStyle =
    Window::WS_CAPTION | Window::WS_SYSMENU | Window::WS_MINIMIZEBOX | Window::WS_CLIPCHILDREN; // 0x02CA0000
constexpr uint32_t kPopupStyle = Window::WS_POPUP | Window::WS_CLIPCHILDREN;                    // 0x82000000
static_assert(kWindowedStyle == 0x02CA0000 && kPopupStyle == 0x82000000, "window styles");

bool CreateMainWindow();
// Destroys the main window (if any) and releases the cursor clip.
void DestroyMainWindow();
void FitWindowedRect(int32_t clientWidth, int32_t clientHeight, float scale, int32_t& x, int32_t& y,
                     int32_t& windowWidth, int32_t& windowHeight, int32_t& outClientWidth, int32_t& outClientHeight);
bool UpdateMonitorInfo(Window::Handle window);
void UpdateCursorClip();
// The accessibility short-cut keys have no counterpart here: nothing to save or restore.
void SetAccessibilityShortcuts(bool restore);
// Linux has no display auto-rotation preference: the set becomes 15.
void SetAutoRotation(uint32_t& orientations);

Window::Result WndProc(Window::Handle window, uint32_t message, uint64_t wParam, int64_t lParam);
Window::Result WndProcEx(Window::Handle window, uint32_t message, uint64_t wParam, int64_t lParam,
                         Window::WindowProc defaultProcedure);

// The record the Arx callback posts as the wParam of WM_APP + 1; the window procedure
// owns and frees it.
struct ArxMessage
{
    int32_t eventType;
    int32_t eventValue;
    char16_t text[128];
};

// The power-setting record a WM_POWERBROADCAST / PBT_POWERSETTINGCHANGE points to.
struct PowerBroadcastSetting
{
    uint8_t powerSetting[16];
    uint32_t dataLength;
    int32_t data;
};
} // namespace AppHost
