#pragma once
// The window layer the app host talks to: one process-wide message queue, window records,
// monitors, cursor clip, key state, IME composition, file drops and display facts, kept
// headless; a display (Display.h) can follow them, and tests drive everything by posting
// messages and setting state. Message ids and flags keep their Windows values
// (Messages.def, VirtualKeys.def) so the host's window procedure reads like its original.
#include <cstddef>
#include <cstdint>

namespace Window
{
using Handle = uint64_t; // 0: none
using Result = int64_t;  // a window procedure's answer

#define X(name, value) constexpr uint32_t name = value;
#include "Window/Messages.def"
#include "Window/VirtualKeys.def"
#undef X

// Flags and values used with the messages above.
constexpr uint64_t SC_KEYMENU = 0xF100;
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint64_t PBT_POWERSETTINGCHANGE = 0x8013;
constexpr uint32_t GCS_COMPSTR = 0x8;
constexpr uint32_t GCS_CURSORPOS = 0x80;
constexpr uint32_t XBUTTON1 = 1;
constexpr uint32_t XBUTTON2 = 2;
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_FRAMECHANGED = 0x0020;
constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_EX_ACCEPTFILES = 0x00000010;
constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
constexpr uint32_t MONITORINFOF_PRIMARY = 1;
constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;

// The neutral message record: everything a window procedure sees.
struct Message
{
    Handle window;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};
static_assert(sizeof(Message) == 32, "handle, id, wParam, lParam");

struct Rect
{
    int32_t left, top, right, bottom;
};

// What SetWindowPos hands to WM_WINDOWPOSCHANGED as lParam (a pointer to it).
struct WindowPos
{
    Handle window;
    Handle insertAfter;
    int32_t x, y, cx, cy;
    uint32_t flags;
};

using WindowProc = Result (*)(Handle window, uint32_t message, uint64_t wParam, int64_t lParam);

// ---- Message queue (one per process: the program has one window and one main thread).
// Posting is safe from any thread; peeking, dispatching and sending belong to the main thread.
bool PostMessage(Handle window, uint32_t message, uint64_t wParam, int64_t lParam);
// WM_QUIT is handed out once every message posted before it has been taken.
void PostQuitMessage(int32_t exitCode);
// With remove false the message stays queued. False when nothing is waiting.
bool PeekMessage(Message& out, bool remove);
// Hands the message to its window's procedure; 0 when the window has none.
Result DispatchMessage(const Message& message);
// Delivers through the window procedure inside the call, as Windows does.
Result SendMessage(Handle window, uint32_t message, uint64_t wParam, int64_t lParam);
// The default procedure: answers 0 and records the call for tests.
Result DefWindowProc(Handle window, uint32_t message, uint64_t wParam, int64_t lParam);
uint32_t GetDefWindowProcCount();
Message GetLastDefWindowProcMessage();

// ---- Windows.
bool RegisterClass(const char* className, WindowProc procedure);
Handle CreateWindowEx(uint32_t exStyle, const char* className, const char16_t* caption, uint32_t style, int32_t x,
                      int32_t y, int32_t width, int32_t height);
bool DestroyWindow(Handle window);
bool IsWindow(Handle window);
// GWL_STYLE and GWL_EXSTYLE.
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t GWL_EXSTYLE = -20;
uint32_t SetWindowLong(Handle window, int32_t index, uint32_t value);
uint32_t GetWindowLong(Handle window, int32_t index);
// Moves and sizes the window (unless SWP_NOMOVE / SWP_NOSIZE) and sends WM_WINDOWPOSCHANGED.
bool SetWindowPos(Handle window, Handle insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);
bool GetWindowRect(Handle window, Rect& out);
bool GetClientRect(Handle window, Rect& out);
bool ClientToScreen(Handle window, int32_t& x, int32_t& y);
bool IsWindowVisible(Handle window);
// The headless frame is fixed: a window with WS_CAPTION has a border of kFrameBorder pixels
// on the left, right and bottom and kFrameBorder + kCaptionHeight on top; other styles
// have no frame.
constexpr int32_t kFrameBorder = 8;
constexpr int32_t kCaptionHeight = 23;
void AdjustWindowRectEx(Rect& rect, uint32_t style, bool menu, uint32_t exStyle);
Handle GetActiveWindow();
void SetActiveWindow(Handle window); // tests and scripts; sends nothing

// ---- Monitors. Handle = index + 1.
struct MonitorInfo
{
    Rect monitor;
    Rect work;
    uint32_t flags;
};
// The monitor holding the window's centre; else none or the primary, by flags.
Handle MonitorFromWindow(Handle window, uint32_t flags);
bool GetMonitorInfo(Handle monitor, MonitorInfo& out);
Handle GetPrimaryMonitor();
// Replaces the monitor list; the first entry with MONITORINFOF_PRIMARY is the primary.
void SetMonitors(const MonitorInfo* monitors, size_t count);
size_t GetMonitorCount();

// ---- Display facts. Default: one primary 1920x1080 monitor at 96 DPI, a mouse, no touch
// or pen, drag threshold 4, double-click time 500 ms. AUREVANT_HEADLESS_DISPLAY="WxH" or
// "WxH@DPI" changes the default monitor for runs.
struct DisplayFacts
{
    int32_t dpi = 96;
    int32_t maximumTouches = 0;
    uint32_t digitizer = 0; // NID_ bits: 0x1 integrated touch, 0x2 external touch, 0x4 integrated pen, 0x8 external pen
    bool mousePresent = true;
    int32_t dragX = 4;
    uint32_t doubleClickMs = 500;
};
DisplayFacts GetDisplayFacts();
void SetDisplayFacts(const DisplayFacts& facts);
// Primary monitor size.
int32_t GetScreenWidth();
int32_t GetScreenHeight();

// ---- Cursor.
// Null releases the clip.
void ClipCursor(const Rect* rect);
// False when the cursor is not clipped.
bool GetClipCursor(Rect& out);
// The display counter, as Windows keeps it: true adds one, false takes one away; the cursor
// shows while the counter is 0 or more. Returns the new counter.
int32_t ShowCursor(bool show);
bool IsCursorVisible();

// ---- Keyboard state: the high bit of the result is set while the key is down.
int16_t GetKeyState(uint32_t virtualKey);
void SetKeyDown(uint32_t virtualKey, bool down);

// ---- IME composition. A context exists while a composition string is set.
uint64_t ImmGetContext(Handle window);
// GCS_COMPSTR: copies the string (bytes) when the buffer is given and returns its size in
// bytes; GCS_CURSORPOS: the cursor position. Negative on a bad context.
int32_t ImmGetCompositionString(uint64_t context, uint32_t index, void* buffer, uint32_t bufferBytes);
void ImmReleaseContext(Handle window, uint64_t context);
// Tests: null clears the composition.
void SetImeComposition(const char16_t* text, int32_t cursor);

// ---- File drops: UTF-8 paths end to end.
// Makes a drop handle for WM_DROPFILES (wParam). Owned by the receiver, freed by DragFinish.
uint64_t CreateDrop(const char* const* utf8Paths, uint32_t count, int32_t x, int32_t y);
// index 0xFFFFFFFF: the file count. Otherwise copies name `index` (cut to size - 1) and
// returns its length in bytes without the terminator; with a null buffer only the length.
uint32_t DragQueryFile(uint64_t drop, uint32_t index, char* buffer, uint32_t size);
bool DragQueryPoint(uint64_t drop, int32_t& x, int32_t& y);
void DragFinish(uint64_t drop);

// ---- Test support: failures to inject, and a full reset between tests.
void SetFailRegisterClass(bool fail);
void SetFailCreateWindow(bool fail);
// Drops every window, class, message, monitor change, key and clip; facts back to default.
void ResetForTests();

// Message and virtual-key names as scripts write them ("WM_KEYDOWN", "VK_T"); false when
// unknown. Letters and digits are VK_A..VK_Z and VK_0..VK_9.
bool FindMessageId(const char* name, uint32_t& out);
bool FindVirtualKey(const char* name, uint32_t& out);
} // namespace Window
