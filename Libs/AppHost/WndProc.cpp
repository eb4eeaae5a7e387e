// The window procedure: every message that matters becomes a host event for the
// application's HandleEvent.
#include "AppHost/ArxRecords.h"
#include "AppHost/Devices.h"
#include "AppHost/HostState.h"
#include "AppHost/MainWindow.h"

#include "Platform/Log.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace AppHost
{
namespace
{
using Window::Handle;
using Window::Result;

// Hands the message to the given procedure, or answers 0 when there is none, so a caller of
// WndProcEx may pass null.
Result Default(Window::WindowProc procedure, Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

// Takes the low 16 bits as a signed number, for coordinates that go negative left of the client
// area: 0xFFF6 becomes -10, where a plain mask would give 65526.
int32_t LowSigned16(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}

// The same for bits 16 to 31, so an lParam of 0x0005FFFE holds x = -2 and y = 5. The wheel case
// uses it on wParam.
int32_t HighSigned16(int64_t value)
{
    return static_cast<int16_t>(static_cast<uint16_t>((value >> 16) & 0xFFFF));
}

// Undoes what OnDeactivate did. WndProcEx calls it before sending Activated, so the application's
// handler already sees the restored state.
void OnActivate(Handle window)
{
    (void)window;
    HostState& state = GetHostState();
    UpdateCursorClip();
    const Settings& settings = state.application->m_settings;
    // The saved interval comes back only if the throttled one is still in force. With 16 saved and
    // 100 while inactive, 100 returns to 16, but a 33 set in between is kept.
    if (settings.throttleWhileInactive && state.tickInterval == ClampTickInterval(settings.inactiveTickInterval))
        state.tickInterval = state.savedTickInterval;
    SetAccessibilityShortcuts(settings.windowMode != 1);
    if (state.displayHooks)
        state.displayHooks->OnAppActivated();
}

// Runs before the Deactivated event. A Deactivated event that comes from a power message does not
// pass through here, so it leaves cursor, tick interval and shortcuts alone.
void OnDeactivate()
{
    HostState& state = GetHostState();
    // A null rectangle frees the cursor; otherwise it could stay confined while the user works in
    // another window.
    Window::ClipCursor(nullptr);
    const Settings& settings = state.application->m_settings;
    if (settings.throttleWhileInactive)
    {
        // Save first: the next line overwrites the value OnActivate needs.
        state.savedTickInterval = state.tickInterval;
        state.tickInterval = ClampTickInterval(settings.inactiveTickInterval);
    }
    SetAccessibilityShortcuts(true);
    if (state.displayHooks)
        state.displayHooks->OnAppDeactivated();
}

// For events whose only data are the type and the four message values.
bool SendSimple(HostEventType type, Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    HostEvent event = MakeHostEvent<HostEvent>(type, window, message, wParam, lParam);
    return SendHostEvent(event);
}

// Serves WM_KEYDOWN and WM_SYSKEYDOWN. One message can send two events, ToggleFullScreen and then
// KeyDown, and the default handling is skipped if either was handled.
Result OnKeyDown(Handle window, uint32_t message, uint64_t wParam, int64_t lParam, Window::WindowProc procedure)
{
    const int32_t keyCode = TranslateVirtualKey(wParam);
    const bool alt = Window::GetKeyState(Window::VK_LMENU) < 0 || Window::GetKeyState(Window::VK_RMENU) < 0;
    bool handled = false;
    if (keyCode == KEY_F11 || (keyCode == KEY_RETURN && alt))
    {
        Platform::LogLinePrintf(u"Renderer.log",
                                "AppHost::WndProcEx(): Alt-Enter or F11 received, toggling fullscreen.\r\n");
        handled = SendSimple(HostEventType::ToggleFullScreen, window, message, wParam, lParam);
    }
    auto event = MakeHostEvent<HostEventKeyDown>(HostEventType::KeyDown, window, message, wParam, lParam);
    event.keyCode = keyCode;
    // Bit 30 of lParam is the previous key state: set when the key was already down, so it marks
    // auto-repeat.
    event.repeat = (lParam & (int64_t(1) << 30)) != 0;
    // The send must stay left of ||: the other way round, a handled toggle would short-circuit and
    // the application would miss the KeyDown.
    handled = SendHostEvent(event) || handled;
    return handled ? 1 : Default(procedure, window, message, wParam, lParam);
}

// Asks the application before quitting. The procedure is not called, since the system's default
// for WM_CLOSE destroys the window; here only the quit flag is set.
Result OnClose(Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto event = MakeHostEvent<HostEventClose>(HostEventType::Close, window, message, wParam, lParam);
    // Quitting is the default: a handler has to set keepRunning to true to prevent it.
    event.keepRunning = false;
    SendHostEvent(event);
    if (!event.keepRunning)
        GetHostState().quit = true;
    return 1;
}

// Sends the composition text as one block: the fixed event part, the text behind it and two zero
// bytes. The storage ends with this call, so a handler must copy what it wants to keep.
Result OnImeComposition(Handle window, uint32_t message, uint64_t wParam, int64_t lParam, Window::WindowProc procedure)
{
    // The context is fetched only when the text or the cursor position changed. Once obtained it
    // must be released, on the allocation failure path too.
    const uint64_t context =
        (lParam & (Window::GCS_COMPSTR | Window::GCS_CURSORPOS)) ? Window::ImmGetContext(window) : 0;
    if (!context)
        return Default(procedure, window, message, wParam, lParam);
    // With a null buffer the call returns the size of the text in bytes, without a terminator.
    // Errors are negative and count as empty text.
    int32_t bytes = Window::ImmGetCompositionString(context, Window::GCS_COMPSTR, nullptr, 0);
    if (bytes < 0)
        bytes = 0;
    // Clears the lowest bit so that the size covers whole two-byte characters: 7 becomes 6.
    bytes &= ~1;
    const size_t needed = static_cast<size_t>(bytes) + 50;
    alignas(8) unsigned char local[4096];
    unsigned char* storage = local;
    unsigned char* heap = nullptr;
    // Short texts need no allocation: 4046 bytes plus 50 just fit in 4096, while 4048 bytes take
    // the heap.
    if (needed > sizeof(local))
    {
        heap = new (std::nothrow) unsigned char[needed];
        if (!heap)
        {
            ReportHostError("ALLOCATION FAILURE while handling WM_IME_COMPOSITION", 2, 0);
            Window::ImmReleaseContext(window, context);
            return 0;
        }
        storage = heap;
    }
    std::memset(storage, 0, needed);
    auto* event = new (storage) HostEventImeComposition();
    event->type = HostEventType::ImeComposition;
    event->window = window;
    event->message = message;
    event->wParam = wParam;
    event->lParam = lParam;
    event->cursor = Window::ImmGetCompositionString(context, Window::GCS_CURSORPOS, nullptr, 0);
    unsigned char* text = storage + kImeCompositionFixedSize;
    int32_t copied =
        Window::ImmGetCompositionString(context, Window::GCS_COMPSTR, text, static_cast<uint32_t>(bytes + 2));
    if (copied < 0)
        copied = 0;
    // The text may have changed since the first query. Capping the count at bytes keeps both zero
    // bytes below within the bytes + 2 offered to the call.
    if (copied > bytes)
        copied = bytes;
    text[copied] = 0;
    text[copied + 1] = 0;
    event->size = static_cast<int32_t>(kImeCompositionFixedSize + static_cast<size_t>(copied) + 2);
    Window::ImmReleaseContext(window, context);
    SendHostEvent(*event);
    delete[] heap;
    return Default(procedure, window, message, wParam, lParam);
}

// Gathers all dropped names into one block and hands the application an array of pointers into it.
// Block and array end with this call, so the handler must copy names it keeps.
Result OnDropFiles(Handle window, uint32_t message, uint64_t wParam, int64_t lParam, Window::WindowProc procedure)
{
    const uint64_t drop = wParam;
    const uint32_t count = Window::DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    // A null buffer yields a name's length without its terminator, hence the + 1 per file. Names
    // of 3 and 5 characters give a total of 4 + 6 = 10 and start at offsets 0 and 4.
    size_t total = 0;
    for (uint32_t i = 0; i < count; ++i)
        total += Window::DragQueryFile(drop, i, nullptr, 0) + 1;
    std::vector<char> block(total + 1);
    std::vector<const char*> names(count);
    size_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t length = Window::DragQueryFile(drop, i, nullptr, 0);
        Window::DragQueryFile(drop, i, block.data() + offset, length + 1);
        names[i] = block.data() + offset;
        offset += length + 1;
    }
    auto event = MakeHostEvent<HostEventDropFiles>(HostEventType::DropFiles, window, message, wParam, lParam);
    event.files = names.data();
    event.count = static_cast<int32_t>(count);
    Window::DragQueryPoint(drop, event.x, event.y);
    const bool handled = SendHostEvent(event);
    // Frees the drop handle, so the names and the drop point have to be read before this.
    Window::DragFinish(drop);
    return handled ? 1 : Default(procedure, window, message, wParam, lParam);
}

// Sends MonitorChanged when a drag has taken the main window to another monitor. Every path ends
// in the default handling, so the event only informs and can't stop the move.
Result OnMoving(Handle window, uint32_t message, uint64_t wParam, int64_t lParam, Window::WindowProc procedure)
{
    HostState& state = GetHostState();
    const Handle mainWindow = state.application->m_machine.mainWindow;
    if (!mainWindow)
        return Default(procedure, window, message, wParam, lParam);
    // Judged by where the main window is now, not by the proposed rectangle in lParam, which only
    // feeds the log. The result is null while the window touches no monitor.
    const Handle monitor = Window::MonitorFromWindow(mainWindow, Window::MONITOR_DEFAULTTONULL);
    if (!monitor || monitor == state.currentMonitor)
        return Default(procedure, window, message, wParam, lParam);
    const auto* rect = reinterpret_cast<const Window::Rect*>(static_cast<intptr_t>(lParam));
    Platform::LogLinePrintf(u"Renderer.log",
                            "AppHost::WndProcEx(): WM_MOVING message received with Position = (%d x %d), switching "
                            "monitors.\r\n",
                            rect ? rect->left : 0, rect ? rect->top : 0);
    // Recording the monitor stops the event from repeating: WM_MOVING arrives many times during a
    // drag, and the check above then returns early.
    state.currentMonitor = monitor;
    UpdateMonitorInfo(mainWindow);
    const Window::MonitorInfo& info = state.monitorCache;
    const int32_t width = std::abs(info.monitor.right - info.monitor.left);
    const int32_t height = std::abs(info.monitor.bottom - info.monitor.top);
    state.application->m_machine.screenWidth = width;
    state.application->m_machine.screenHeight = height;
    auto event = MakeHostEvent<HostEventMonitorChanged>(HostEventType::MonitorChanged, window, message, wParam, lParam);
    event.monitorWidth = width;
    event.monitorHeight = height;
    event.width = width;
    event.height = height;
    event.primary = info.flags == Window::MONITORINFOF_PRIMARY;
    SendHostEvent(event);
    return Default(procedure, window, message, wParam, lParam);
}

// Turns a record posted through WM_APP_ARX into an event. The unique_ptr owns the record, so it is
// freed on each way out, also for types without a case.
void OnArxMessage(Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const std::unique_ptr<ArxMessage> record = TakeArxRecord(wParam);
    if (!record)
    {
        Platform::LogLinePrintf(u"Window.log",
                                " WM_APP + 1 without a record this program posted (wParam 0x%llx): dropped\r\n",
                                static_cast<unsigned long long>(wParam));
        return;
    }
    switch (record->eventType)
    {
    case 8:
    case 16:
    {
        auto event = MakeHostEvent<HostEventArxDevice>(HostEventType::ArxDevice, window, message, wParam, lParam);
        // Type 8 is an arrival and carries its value; type 16 reports 0, whatever the record
        // holds.
        event.arrived = record->eventType == 8;
        event.value = record->eventType == 8 ? record->eventValue : 0;
        SendHostEvent(event);
        break;
    }
    case 4:
    {
        auto event = MakeHostEvent<HostEventArxTagTap>(HostEventType::ArxTagTap, window, message, wParam, lParam);
        // Copies the whole fixed-size array, then forces a terminator into the last unit, so a
        // text that fills the array loses its last unit but still ends.
        std::memcpy(event.text, record->text, sizeof(event.text));
        event.text[kArxTextUnits - 1] = u'\0';
        SendHostEvent(event);
        break;
    }
    case 1:
    {
        auto event = MakeHostEvent<HostEventArxFocus>(HostEventType::ArxFocus, window, message, wParam, lParam);
        event.focus = record->eventValue == 1;
        SendHostEvent(event);
        break;
    }
    default:
        break;
    }
}
} // namespace

Result WndProc(Handle window, uint32_t message, uint64_t wParam, int64_t lParam)
{
    return WndProcEx(window, message, wParam, lParam, &Window::DefWindowProc);
}

// Routes one message to one of three outcomes: the application's answer decides whether the
// default handling follows, the default runs whatever the application answered, or the message
// ends here with 1. Keep a message in its group when changing a case.
Result WndProcEx(Handle window, uint32_t message, uint64_t wParam, int64_t lParam, Window::WindowProc procedure)
{
    HostState& state = GetHostState();
    // The application is needed from here on: OnActivate, OnDeactivate and OnMoving dereference it
    // without a check.
    if (state.bypass || !state.application)
    {
        // Even unseen, a posted Arx record must not leak.
        if (message == Window::WM_APP_ARX)
            TakeArxRecord(wParam);
        return Default(procedure, window, message, wParam, lParam);
    }
    // SC_KEYMENU is the keyboard opening the window menu; swallowing it keeps a press of Alt from
    // putting the window into menu mode. WM_DESTROY ends here too and sends no event.
    if ((message == Window::WM_SYSCOMMAND && wParam == Window::SC_KEYMENU) || message == Window::WM_DESTROY)
        return 1;

    auto handledOrDefault = [&](bool handled) {
        return handled ? 1 : Default(procedure, window, message, wParam, lParam);
    };

    switch (message)
    {
    case Window::WM_CLOSE:
        return OnClose(window, message, wParam, lParam);
    case Window::WM_SYSKEYDOWN:
        // Alt+F4 goes the same way as WM_CLOSE, so the application can veto it, and no KeyDown is
        // sent for it. Other system keys, Alt+Enter among them, are ordinary key presses.
        if (wParam == Window::VK_F4)
            return OnClose(window, message, wParam, lParam);
        return OnKeyDown(window, message, wParam, lParam, procedure);
    case Window::WM_KEYDOWN:
        return OnKeyDown(window, message, wParam, lParam, procedure);
    case Window::WM_ENDSESSION:
    {
        if (!wParam)
            return Default(procedure, window, message, wParam, lParam);
        auto event = MakeHostEvent<HostEventSessionEnd>(HostEventType::SessionEnd, window, message, wParam, lParam);
        event.value = static_cast<int32_t>(wParam);
        SendHostEvent(event);
        // Unlike in OnClose there is no veto: quit is set whatever the handler did.
        state.quit = true;
        return 1;
    }
    case Window::WM_ACTIVATE:
        // The high word tells whether the window is minimised, so only the low word is compared:
        // 0x10000 must still count as inactive.
        if ((wParam & 0xFFFF) != Window::WA_INACTIVE)
        {
            OnActivate(window);
            SendSimple(HostEventType::Activated, window, message, wParam, lParam);
        }
        else
        {
            OnDeactivate();
            SendSimple(HostEventType::Deactivated, window, message, wParam, lParam);
        }
        return 1;
    case Window::WM_POWERBROADCAST:
    {
        const auto* setting = reinterpret_cast<const PowerBroadcastSetting*>(static_cast<intptr_t>(lParam));
        if (wParam != Window::PBT_POWERSETTINGCHANGE || !setting)
            return Default(procedure, window, message, wParam, lParam);
        if (setting->data == 0)
            return handledOrDefault(SendSimple(HostEventType::Deactivated, window, message, wParam, lParam));
        if (setting->data == 1)
            return handledOrDefault(SendSimple(HostEventType::Activated, window, message, wParam, lParam));
        return Default(procedure, window, message, wParam, lParam);
    }
    case Window::WM_KEYUP:
    case Window::WM_SYSKEYUP:
    {
        auto event = MakeHostEvent<HostEventKeyUp>(HostEventType::KeyUp, window, message, wParam, lParam);
        event.keyCode = TranslateVirtualKey(wParam);
        return handledOrDefault(SendHostEvent(event));
    }
    case Window::WM_CHAR:
    case Window::WM_IME_CHAR:
    {
        auto event = MakeHostEvent<HostEventChar>(HostEventType::Char, window, message, wParam, lParam);
        event.character = static_cast<uint16_t>(wParam & 0xFFFF);
        const bool handled = SendHostEvent(event);
        // WM_IME_CHAR must not reach the default procedure, which would turn it into WM_CHAR and
        // deliver the character twice.
        return message == Window::WM_IME_CHAR ? 1 : handledOrDefault(handled);
    }
    case Window::WM_INPUTLANGCHANGE:
    {
        auto event =
            MakeHostEvent<HostEventInputLanguage>(HostEventType::InputLanguageChanged, window, message, wParam, lParam);
        event.languageCode = GetLanguageCode(static_cast<uint64_t>(lParam));
        SendHostEvent(event);
        return Default(procedure, window, message, wParam, lParam);
    }
    case Window::WM_IME_SETCONTEXT:
        // Clearing lParam removes the flags that ask the system to show its own IME windows.
        return Default(procedure, window, message, wParam, 0);
    case Window::WM_IME_STARTCOMPOSITION:
        SendSimple(HostEventType::ImeStartComposition, window, message, wParam, lParam);
        return Default(procedure, window, message, wParam, lParam);
    case Window::WM_IME_ENDCOMPOSITION:
        SendSimple(HostEventType::ImeEndComposition, window, message, wParam, lParam);
        return Default(procedure, window, message, wParam, lParam);
    case Window::WM_IME_COMPOSITION:
        return OnImeComposition(window, message, wParam, lParam, procedure);
    case Window::WM_MOUSEMOVE:
    {
        auto event = MakeHostEvent<HostEventMouseMove>(HostEventType::MouseMove, window, message, wParam, lParam);
        event.x = LowSigned16(lParam);
        event.y = HighSigned16(lParam);
        return handledOrDefault(SendHostEvent(event));
    }
    case Window::WM_MOUSELEAVE:
        SendSimple(HostEventType::MouseLeave, window, message, wParam, lParam);
        return Default(procedure, window, message, wParam, lParam);
    case Window::WM_LBUTTONDOWN:
    case Window::WM_LBUTTONUP:
    case Window::WM_LBUTTONDBLCLK:
    case Window::WM_RBUTTONDOWN:
    case Window::WM_RBUTTONUP:
    case Window::WM_RBUTTONDBLCLK:
    case Window::WM_MBUTTONDOWN:
    case Window::WM_MBUTTONUP:
    case Window::WM_MBUTTONDBLCLK:
    {
        auto event = MakeHostEvent<HostEventMouseButton>(HostEventType::MouseButton, window, message, wParam, lParam);
        // Numbers the messages by their distance from WM_MOUSEMOVE: left down, up and double-click
        // are 1 to 3, right 4 to 6, middle 7 to 9.
        event.action = static_cast<int32_t>(message - Window::WM_MOUSEMOVE);
        return handledOrDefault(SendHostEvent(event));
    }
    case Window::WM_XBUTTONDOWN:
    case Window::WM_XBUTTONUP:
    case Window::WM_XBUTTONDBLCLK:
    {
        const uint32_t button = static_cast<uint32_t>((wParam >> 16) & 0xFFFF);
        if (button != Window::XBUTTON1 && button != Window::XBUTTON2)
            return handledOrDefault(false);
        auto event = MakeHostEvent<HostEventMouseButton>(HostEventType::MouseButton, window, message, wParam, lParam);
        // Carries on the numbering of the other buttons: the first extra button gives 10 to 12,
        // the second 13 to 15, so the second one's release is 13 + 1 = 14.
        event.action = (button == Window::XBUTTON1 ? 10 : 13) + static_cast<int32_t>(message - Window::WM_XBUTTONDOWN);
        return handledOrDefault(SendHostEvent(event));
    }
    case Window::WM_MOUSEWHEEL:
    case Window::WM_MOUSEHWHEEL:
    {
        auto event = MakeHostEvent<HostEventMouseWheel>(HostEventType::MouseWheel, window, message, wParam, lParam);
        event.horizontal = message == Window::WM_MOUSEHWHEEL;
        // The signed wheel distance is in the high word of wParam: 0xFF880000 gives -120, one
        // notch back.
        event.delta = HighSigned16(static_cast<int64_t>(wParam));
        return handledOrDefault(SendHostEvent(event));
    }
    case Window::WM_POINTERDOWN:
    case Window::WM_POINTERUPDATE:
    case Window::WM_POINTERUP:
    {
        // No pointer-message API here, so no pointer is ever the mouse.
        const int32_t pointerId = static_cast<int32_t>(wParam & 0xFFFF);
        if (message == Window::WM_POINTERUP)
        {
            auto event = MakeHostEvent<HostEventPointerUp>(HostEventType::PointerUp, window, message, wParam, lParam);
            event.pointerId = pointerId;
            return handledOrDefault(SendHostEvent(event));
        }
        // Pointer messages give screen coordinates, mouse messages client ones. Subtracting the
        // screen position of the client origin lines them up: 130 on screen with the origin at 100
        // becomes 30.
        int32_t originX = 0, originY = 0;
        Window::ClientToScreen(window, originX, originY);
        auto event = MakeHostEvent<HostEventPointer>(message == Window::WM_POINTERDOWN ? HostEventType::PointerDown
                                                                                       : HostEventType::PointerMove,
                                                     window, message, wParam, lParam);
        event.x = LowSigned16(lParam) - originX;
        event.y = HighSigned16(lParam) - originY;
        event.pointerId = pointerId;
        return handledOrDefault(SendHostEvent(event));
    }
    case Window::WM_DROPFILES:
        return OnDropFiles(window, message, wParam, lParam, procedure);
    case Window::WM_MOVING:
        return OnMoving(window, message, wParam, lParam, procedure);
    case Window::WM_WINDOWPOSCHANGED:
    {
        const auto* pos = reinterpret_cast<const Window::WindowPos*>(static_cast<intptr_t>(lParam));
        if (pos && (pos->flags & Window::SWP_NOMOVE))
        {
            Platform::LogLinePrintf(u"Renderer.log",
                                    "AppHost::WndProcEx(): Window change detected, resizing buffers...\r\n");
            if (pos->cx != 0 && pos->cy != 0 && state.displayHooks)
                state.displayHooks->ViewResized(0, 0);
        }
        // The default procedure would send WM_SIZE and WM_MOVE from here; answering 1 without
        // calling it means that neither is generated.
        return 1;
    }
    case Window::WM_DEVICECHANGE:
        ProbeController();
        return 1;
    case Window::WM_APP_ARX:
        OnArxMessage(window, message, wParam, lParam);
        return 1;
    default:
        return Default(procedure, window, message, wParam, lParam);
    }
}
} // namespace AppHost
