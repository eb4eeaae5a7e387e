// Window records, monitors, display facts, cursor clip, key state, IME and file drops. One
// lock guards all of it; window procedures and the display back end are never called with
// the lock held. The records are the truth for both back ends: a display only follows them.
#include "Window/Window.h"
#include "Window/WindowState.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Window
{
namespace
{
// What the layer knows of one window. The bounds are those of the whole window, frame included, in
// screen coordinates; the client area is worked out from them and the style on demand. The
// WS_VISIBLE bit of the style is also the window's visibility state.
struct WindowRecord
{
    std::string className;
    // Copied from the class at creation, so registering the class again later does not change
    // windows that already exist.
    WindowProc procedure = nullptr;
    std::u16string caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    Rect rect{};
};

struct Drop
{
    // Own copies of the names, so the caller's strings need not outlive CreateDrop.
    std::vector<std::string> paths;
    int32_t x = 0;
    int32_t y = 0;
};

// The mutex is not recursive: a function that holds it must not call another that takes it.
// Helpers that receive a State& take no lock themselves and rely on the caller holding it.
struct State
{
    std::mutex lock;
    std::map<std::string, WindowProc> classes;
    std::map<Handle, WindowRecord> windows;
    // Not put back by ResetForTests, so a handle kept from before a reset does not match a window
    // made after it.
    Handle nextWindow = 0x100;
    Handle activeWindow = 0;
    std::vector<MonitorInfo> monitors;
    // Kept apart from the list itself, because SetMonitors may set an empty list on purpose and
    // that must not bring the default back.
    bool monitorsSet = false;
    DisplayFacts facts;
    bool factsSet = false;
    int32_t cursorCount = 0; // the display counter: visible while 0 or more
    bool clipped = false;
    Rect clip{};
    uint8_t keysDown[256] = {};
    std::u16string composition;
    // Tells an empty composition string, which still has a context, from no composition at all.
    bool hasComposition = false;
    int32_t compositionCursor = 0;
    std::map<uint64_t, Drop> drops;
    uint64_t nextDrop = 1;
    bool failRegister = false;
    bool failCreate = false;
};

// The local static is built on first use, and the language makes that initialisation thread-safe,
// so the first caller may be on any thread.
State& GetState()
{
    static State state;
    return state;
}

// AUREVANT_HEADLESS_DISPLAY: "WxH" or "WxH@DPI"; anything else keeps 1920x1080 at 96, with a
// line on stderr, so a run does not go on at another size than asked without a word.
void DefaultDisplay(int32_t& width, int32_t& height, int32_t& dpi)
{
    width = 1920;
    height = 1080;
    dpi = 96;
    const char* text = std::getenv("AUREVANT_HEADLESS_DISPLAY");
    if (!text)
        return;
    // sscanf leaves unmatched values alone, so "1280x720" gives n = 2 and d stays 96, while
    // "1280x720@192" gives n = 3 and d = 192.
    int w = 0, h = 0, d = 96;
    const int n = std::sscanf(text, "%dx%d@%d", &w, &h, &d);
    if (n >= 2 && w >= 320 && h >= 180 && w <= 32768 && h <= 32768 && d >= 48 && d <= 960)
    {
        width = w;
        height = h;
        dpi = d;
        return;
    }
    std::fprintf(stderr,
                 "AUREVANT_HEADLESS_DISPLAY \"%.64s\" ignored: it takes WxH or WxH@DPI, 320x180 to 32768x32768 at "
                 "48 to 960 DPI; the display stays 1920x1080 at 96 DPI\n",
                 text);
}

// Callers hold the lock.
void EnsureDefaults(State& state)
{
    // Once both halves are set the environment is not read again, which also keeps a refused value
    // from being reported on every getter call.
    if (state.monitorsSet && state.factsSet)
        return;
    int32_t width = 0, height = 0, dpi = 0;
    DefaultDisplay(width, height, dpi);
    // The halves are filled separately. After SetDisplayFacts alone, for instance, the monitor
    // still comes from the environment and the given facts stay as they are.
    if (!state.monitorsSet)
    {
        // The default work area equals the full monitor; no room is taken off for a taskbar.
        state.monitors.assign(1, MonitorInfo{{0, 0, width, height}, {0, 0, width, height}, MONITORINFOF_PRIMARY});
        state.monitorsSet = true;
    }
    if (!state.factsSet)
    {
        state.facts = DisplayFacts{};
        state.facts.dpi = dpi;
        state.factsSet = true;
    }
}

int32_t Width(const Rect& r)
{
    return r.right - r.left;
}
int32_t Height(const Rect& r)
{
    return r.bottom - r.top;
}

// The pointer leads into the map and may dangle once the window is erased, so use it only while
// the lock is held.
WindowRecord* FindWindow(State& state, Handle window)
{
    auto it = state.windows.find(window);
    return it == state.windows.end() ? nullptr : &it->second;
}

// The result holds thicknesses per side, not coordinates: a captioned window gets left 8, top 31,
// right 8 and bottom 8.
void FrameOf(uint32_t style, Rect& frame)
{
    // WS_CAPTION consists of two bits, and both must be present; a style with just one of them has
    // no frame.
    if ((style & WS_CAPTION) == WS_CAPTION)
        frame = Rect{kFrameBorder, kFrameBorder + kCaptionHeight, kFrameBorder, kFrameBorder};
    else
        frame = Rect{0, 0, 0, 0};
}

// Creating and destroying are split into a record step that holds the lock and a public function
// that tells the display after the lock is released.
Handle CreateRecord(uint32_t exStyle, const char* className, const char16_t* caption, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height);
bool DestroyRecord(Handle window);

// Call it without the lock: the back end may read the changed record through getters that take the
// lock. Without a back end it does nothing.
void TellDisplayChanged(Handle window)
{
    if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
        display->WindowChanged(window);
}
} // namespace

namespace Detail
{
// Takes the frame off the window bounds. A captioned window at 100,100 to 740,580 has its client
// at 108,131 to 732,572.
bool GetClientScreenRect(Handle window, Rect& out)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const WindowRecord* record = FindWindow(state, window);
    if (!record)
        return false;
    Rect frame;
    FrameOf(record->style, frame);
    out = Rect{record->rect.left + frame.left, record->rect.top + frame.top, record->rect.right - frame.right,
               record->rect.bottom - frame.bottom};
    // A window smaller than its frame gets an empty client, not a negative one. At 10 wide from x
    // 0, left is 8 and right would be 2, so right becomes 8.
    if (out.right < out.left)
        out.right = out.left;
    if (out.bottom < out.top)
        out.bottom = out.top;
    return true;
}

// The inverse of GetClientScreenRect: a client of 108,131 to 732,572 restores bounds of 100,100 to
// 740,580. An unknown window is ignored.
void SetClientScreenRect(Handle window, const Rect& client)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    WindowRecord* record = FindWindow(state, window);
    if (!record)
        return;
    Rect frame;
    FrameOf(record->style, frame);
    record->rect = Rect{client.left - frame.left, client.top - frame.top, client.right + frame.right,
                        client.bottom + frame.bottom};
}

// Hands out a copy of the pointer so the caller can run the procedure after the lock is released.
// Null means no such window.
WindowProc GetWindowProc(Handle window)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const WindowRecord* record = FindWindow(state, window);
    return record ? record->procedure : nullptr;
}
} // namespace Detail

bool RegisterClass(const char* className, WindowProc procedure)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.failRegister || !className || !procedure)
        return false;
    // A known name is overwritten, not refused, and the new procedure applies to windows created
    // from then on.
    state.classes[className] = procedure;
    return true;
}

Handle CreateWindowEx(uint32_t exStyle, const char* className, const char16_t* caption, uint32_t style, int32_t x,
                      int32_t y, int32_t width, int32_t height)
{
    // The record is in place before the back end hears of it, so the back end can query the new
    // handle at once. No message goes to the window procedure here.
    const Handle handle = CreateRecord(exStyle, className, caption, style, x, y, width, height);
    if (handle)
    {
        if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
            display->WindowCreated(handle, caption);
    }
    return handle;
}

bool DestroyWindow(Handle window)
{
    // The record goes first, so by the time the back end is told the handle no longer finds a
    // window. Destroying the same handle again returns false and tells nobody.
    if (!DestroyRecord(window))
        return false;
    if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
        display->WindowDestroyed(window);
    return true;
}

namespace
{
Handle CreateRecord(uint32_t exStyle, const char* className, const char16_t* caption, uint32_t style, int32_t x,
                    int32_t y, int32_t width, int32_t height)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.failCreate || !className)
        return 0;
    auto cls = state.classes.find(className);
    if (cls == state.classes.end())
        return 0;
    WindowRecord record;
    record.className = className;
    record.procedure = cls->second;
    record.caption = caption ? caption : u"";
    record.style = style;
    record.exStyle = exStyle;
    record.rect = Rect{x, y, x + width, y + height};
    // A handle is taken only after the checks have passed, so a refused creation uses none up.
    const Handle handle = state.nextWindow++;
    state.windows.emplace(handle, std::move(record));
    // A window created visible becomes the active one without any WM_ACTIVATE; a hidden one leaves
    // the active window as it was.
    if (style & WS_VISIBLE)
        state.activeWindow = handle;
    return handle;
}

bool DestroyRecord(Handle window)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.windows.erase(window) == 0)
        return false;
    // Clears the active window if it was this one; no other window is chosen in its place.
    if (state.activeWindow == window)
        state.activeWindow = 0;
    return true;
}
} // namespace

bool IsWindow(Handle window)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return FindWindow(state, window) != nullptr;
}

namespace
{
// Returns the previous value, and 0 also for an unknown window or index, so 0 alone does not tell
// failure from an old value of 0.
uint32_t SetRecordLong(Handle window, int32_t index, uint32_t value)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    WindowRecord* record = FindWindow(state, window);
    if (!record)
        return 0;
    uint32_t* field = index == GWL_STYLE ? &record->style : index == GWL_EXSTYLE ? &record->exStyle : nullptr;
    if (!field)
        return 0;
    // Read before the write, both to be returned and to keep its visible bit. With an old style of
    // 0x10C00000 and a value of 0x80000000, the record ends up with 0x90000000. The window bounds
    // stay, so a changed frame alters the client area.
    const uint32_t old = *field;
    // The visible bit is the window's state, not part of the style a caller sets.
    *field = index == GWL_STYLE ? (value & ~WS_VISIBLE) | (old & WS_VISIBLE) : value;
    return old;
}
} // namespace

uint32_t SetWindowLong(Handle window, int32_t index, uint32_t value)
{
    // The locked part is finished when this returns, so the display can be told below. A new
    // extended style is stored without telling it.
    const uint32_t old = SetRecordLong(window, index, value);
    // The visible bit is kept, not set (SetRecordLong): only a change of the rest counts.
    if (index == GWL_STYLE && ((old ^ value) & ~WS_VISIBLE) != 0)
        TellDisplayChanged(window);
    return old;
}

uint32_t GetWindowLong(Handle window, int32_t index)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const WindowRecord* record = FindWindow(state, window);
    if (!record)
        return 0;
    return index == GWL_STYLE ? record->style : index == GWL_EXSTYLE ? record->exStyle : 0;
}

bool SetWindowPos(Handle window, Handle insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags)
{
    // Carries the arguments as given, so with SWP_NOSIZE or SWP_NOMOVE the size or position in it
    // is not the window's real one. The insertAfter handle is passed on here and not stored.
    WindowPos pos{window, insertAfter, x, y, cx, cy, flags};
    {
        // The block ends the lock before the display and the procedure are called. Either may call
        // back into the layer, and locking the same mutex twice on one thread would hang or worse.
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        WindowRecord* record = FindWindow(state, window);
        if (!record)
            return false;
        Rect& r = record->rect;
        // Size and position are chosen independently. Moving a 640x480 window to 3000,100 with
        // SWP_NOSIZE gives 3000,100 to 3640,580, whatever cx and cy say.
        const int32_t width = (flags & SWP_NOSIZE) ? Width(r) : cx;
        const int32_t height = (flags & SWP_NOSIZE) ? Height(r) : cy;
        const int32_t left = (flags & SWP_NOMOVE) ? r.left : x;
        const int32_t top = (flags & SWP_NOMOVE) ? r.top : y;
        r = Rect{left, top, left + width, top + height};
        // Showing sets the bit only; the active window does not change.
        if (flags & SWP_SHOWWINDOW)
            record->style |= WS_VISIBLE;
    }
    TellDisplayChanged(window);
    // The procedure gets a pointer to the local above, which is valid only because SendMessage
    // delivers before it returns. A receiver that needs the values later must copy them.
    SendMessage(window, WM_WINDOWPOSCHANGED, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(&pos)));
    return true;
}

bool GetWindowRect(Handle window, Rect& out)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const WindowRecord* record = FindWindow(state, window);
    if (!record)
        return false;
    out = record->rect;
    return true;
}

bool GetClientRect(Handle window, Rect& out)
{
    // GetClientScreenRect takes the lock itself, so it must not be held here. The result is then
    // shifted to start at 0,0, which makes right and bottom the client's width and height.
    Rect screen{};
    if (!Detail::GetClientScreenRect(window, screen))
        return false;
    out = Rect{0, 0, Width(screen), Height(screen)};
    return true;
}

bool ClientToScreen(Handle window, int32_t& x, int32_t& y)
{
    Rect screen{};
    if (!Detail::GetClientScreenRect(window, screen))
        return false;
    // Adds the client's corner to the point in place. On failure the point is left unchanged.
    x += screen.left;
    y += screen.top;
    return true;
}

bool IsWindowVisible(Handle window)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    const WindowRecord* record = FindWindow(state, window);
    return record && (record->style & WS_VISIBLE);
}

// Uses the same frame as the client calculation, so a window created with the adjusted size has
// exactly the client size asked for. For a captioned style 0,0 to 800,600 becomes -8,-31 to
// 808,608. It needs no window and no lock.
void AdjustWindowRectEx(Rect& rect, uint32_t style, bool menu, uint32_t exStyle)
{
    (void)menu;
    (void)exStyle;
    Rect frame;
    FrameOf(style, frame);
    rect.left -= frame.left;
    rect.top -= frame.top;
    rect.right += frame.right;
    rect.bottom += frame.bottom;
}

Handle GetActiveWindow()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.activeWindow;
}

void SetActiveWindow(Handle window)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Stored without a lookup; 0 means no window is active.
    state.activeWindow = window;
}

Handle MonitorFromWindow(Handle window, uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureDefaults(state);
    const WindowRecord* record = FindWindow(state, window);
    if (record)
    {
        const int32_t cx = record->rect.left + Width(record->rect) / 2;
        const int32_t cy = record->rect.top + Height(record->rect) / 2;
        for (size_t i = 0; i < state.monitors.size(); ++i)
        {
            const Rect& m = state.monitors[i].monitor;
            // Left and top edges belong to the monitor, right and bottom do not, so with monitors
            // side by side a centre at x 1920 falls only on the one that starts there.
            if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom)
                return static_cast<Handle>(i + 1);
        }
    }
    // Reached when the centre is on no monitor and also when the window is unknown; both get the
    // same fallback.
    if (flags == MONITOR_DEFAULTTONULL)
        return 0;
    for (size_t i = 0; i < state.monitors.size(); ++i)
    {
        if (state.monitors[i].flags & MONITORINFOF_PRIMARY)
            return static_cast<Handle>(i + 1);
    }
    // With no entry flagged as primary the first one stands in; an empty list gives 0.
    return state.monitors.empty() ? 0 : 1;
}

bool GetMonitorInfo(Handle monitor, MonitorInfo& out)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureDefaults(state);
    // Handles count from 1, so 0 is refused before the subtraction below could wrap.
    if (monitor == 0 || monitor > state.monitors.size())
        return false;
    out = state.monitors[monitor - 1];
    return true;
}

Handle GetPrimaryMonitor()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureDefaults(state);
    for (size_t i = 0; i < state.monitors.size(); ++i)
    {
        if (state.monitors[i].flags & MONITORINFOF_PRIMARY)
            return static_cast<Handle>(i + 1);
    }
    return state.monitors.empty() ? 0 : 1;
}

void SetMonitors(const MonitorInfo* monitors, size_t count)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The entries are copied, so the caller's array may go away afterwards.
    state.monitors.assign(monitors, monitors + count);
    state.monitorsSet = true;
}

size_t GetMonitorCount()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureDefaults(state);
    return state.monitors.size();
}

DisplayFacts GetDisplayFacts()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    EnsureDefaults(state);
    return state.facts;
}

void SetDisplayFacts(const DisplayFacts& facts)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Replaces all facts at once, including a DPI taken from the environment. To change one value,
    // read the facts first and write them back.
    state.facts = facts;
    state.factsSet = true;
}

int32_t GetScreenWidth()
{
    MonitorInfo info{};
    // Each of the two calls takes and releases the lock on its own. With no monitors the handle is
    // 0, the lookup fails and the width is 0.
    return GetMonitorInfo(GetPrimaryMonitor(), info) ? Width(info.monitor) : 0;
}

int32_t GetScreenHeight()
{
    MonitorInfo info{};
    return GetMonitorInfo(GetPrimaryMonitor(), info) ? Height(info.monitor) : 0;
}

void ClipCursor(const Rect* rect)
{
    {
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        state.clipped = rect != nullptr;
        state.clip = rect ? *rect : Rect{};
    }
    if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
        display->CursorClipped(rect);
}

bool GetClipCursor(Rect& out)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Written even when there is no clip; the rectangle is then all zeros, so check the return
    // value first.
    out = state.clip;
    return state.clipped;
}

int32_t ShowCursor(bool show)
{
    int32_t count = 0;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        // The new value is copied under the lock, so the display and the caller see the result of
        // this very call. Two hides take the counter from 0 to -2, and it takes two shows to make
        // the cursor visible again.
        count = state.cursorCount += show ? 1 : -1;
    }
    if (Detail::DisplayBackend* display = Detail::GetDisplayBackend())
        display->CursorShown(count >= 0);
    return count;
}

bool IsCursorVisible()
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.cursorCount >= 0;
}

int16_t GetKeyState(uint32_t virtualKey)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The mask keeps the index inside the 256 entries. A key that is down gives a negative value,
    // as 0x8000 is the sign bit.
    return state.keysDown[virtualKey & 0xFF] ? static_cast<int16_t>(0x8000) : 0;
}

void SetKeyDown(uint32_t virtualKey, bool down)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.keysDown[virtualKey & 0xFF] = down ? 1 : 0;
}

uint64_t ImmGetContext(Handle window)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // There is one composition for the whole process, so the context is the constant 1 for any
    // existing window.
    return (state.hasComposition && FindWindow(state, window)) ? 1 : 0;
}

int32_t ImmGetCompositionString(uint64_t context, uint32_t index, void* buffer, uint32_t bufferBytes)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (context != 1 || !state.hasComposition)
        return -1;
    if (index == GCS_CURSORPOS)
        return state.compositionCursor;
    if (index != GCS_COMPSTR)
        return -1;
    const uint32_t bytes = static_cast<uint32_t>(state.composition.size() * sizeof(char16_t));
    if (!buffer)
        return static_cast<int32_t>(bytes);
    // An odd buffer size is rounded down so that no UTF-16 unit is cut in half: 4 bytes of text
    // into a 3-byte buffer copies 2. No terminator is added.
    const uint32_t copied = bytes < bufferBytes ? bytes : bufferBytes & ~1u;
    std::memcpy(buffer, state.composition.data(), copied);
    return static_cast<int32_t>(copied);
}

void ImmReleaseContext(Handle window, uint64_t context)
{
    (void)window;
    (void)context;
}

void SetImeComposition(const char16_t* text, int32_t cursor)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hasComposition = text != nullptr;
    state.composition = text ? text : u"";
    state.compositionCursor = cursor;
}

uint64_t CreateDrop(const char* const* utf8Paths, uint32_t count, int32_t x, int32_t y)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    Drop drop;
    for (uint32_t i = 0; i < count; ++i)
        drop.paths.emplace_back(utf8Paths[i] ? utf8Paths[i] : "");
    drop.x = x;
    drop.y = y;
    const uint64_t handle = state.nextDrop++;
    state.drops.emplace(handle, std::move(drop));
    return handle;
}

uint32_t DragQueryFile(uint64_t drop, uint32_t index, char* buffer, uint32_t size)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.drops.find(drop);
    if (it == state.drops.end())
        return 0;
    if (index == 0xFFFFFFFFu)
        return static_cast<uint32_t>(it->second.paths.size());
    if (index >= it->second.paths.size())
        return 0;
    const std::string& path = it->second.paths[index];
    if (!buffer)
        return static_cast<uint32_t>(path.size());
    if (size == 0)
        return 0;
    const size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
    return static_cast<uint32_t>(n);
}

bool DragQueryPoint(uint64_t drop, int32_t& x, int32_t& y)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto it = state.drops.find(drop);
    if (it == state.drops.end())
        return false;
    x = it->second.x;
    y = it->second.y;
    return true;
}

void DragFinish(uint64_t drop)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.drops.erase(drop);
}

void SetFailRegisterClass(bool fail)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.failRegister = fail;
}

void SetFailCreateWindow(bool fail)
{
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.failCreate = fail;
}

void ResetForTests()
{
    {
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        state.classes.clear();
        state.windows.clear();
        state.activeWindow = 0;
        state.monitors.clear();
        state.monitorsSet = false;
        state.factsSet = false;
        state.clipped = false;
        state.clip = Rect{};
        state.cursorCount = 0;
        std::memset(state.keysDown, 0, sizeof(state.keysDown));
        state.composition.clear();
        state.hasComposition = false;
        state.compositionCursor = 0;
        state.drops.clear();
        state.failRegister = false;
        state.failCreate = false;
    }
    Detail::ResetQueue();
}
} // namespace Window
